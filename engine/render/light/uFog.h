#pragma once
// The fog units as the scene system reads them: their order among fogs, the
// kind mask the draw code asks for and the operation that writes the fog's
// parameters into a draw context. The fog kinds (plain, colour and
// light-scattering fogs) derive from it; it is never created by name. Attaches itself to the scene when
// created and leaves it when destroyed.

#include "engine/app/cUnit.h"

#include <cstdint>

class uFog : public cUnit {
    ZR_DTI_DECLARE(uFog)

    /// Unit kind 8: fogs.
    static constexpr uint64_t KIND_FOG = 8;

    uFog();
    ~uFog() override;

    uint64_t getUnitKind() override { return KIND_FOG; }

    /// Category 5 with `mOrder` as the order value.
    void getDefaultParams(int32_t* category, int32_t* order) override;
    /// Writes the fog's parameters into `context`. Nothing in the base.
    virtual void applyFog(cDraw* context);

    int32_t mOrder = 0;        ///< later (larger) fogs win among those that match
    uint32_t mKindMask = 1;    ///< matched against the caller's kind mask
};
