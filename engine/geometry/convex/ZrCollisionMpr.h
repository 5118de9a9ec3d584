#pragma once
// The solver object of the Minkowski portal refinement routines: the settings
// they run with (tolerance 0.001, at most 64 refinements). The routines build
// one on their stack; the type record's factory makes one from the class's
// allocator.

#include "engine/core/ZrDTI.h"
#include "engine/core/ZrObject.h"

#include <cstdint>

class ZrCollisionMpr : public ZrObject {
    ZR_DTI_DECLARE(ZrCollisionMpr)

    ZrCollisionMpr() = default;
    ~ZrCollisionMpr() override = default;

    /// A solver with the standard settings from the class's allocator; null when it refuses.
    [[nodiscard]] static ZrCollisionMpr* newInstance();

    float mTolerance = 0.001f;
    uint32_t mIterationLimit = 64;
};
