#pragma once
// The shadow system: one instance, reached only through `getInstance`.
//
// Stands in for the renderer's shadow system until the lights-and-shadows code
// is built: the class, its type record and the calls the game's main system
// makes, each logged once (engine/core/ZrStandIn.h).

#include "engine/app/cSystem.h"

#include <cstdint>

class cDraw;

class sShadow : public cSystem {
    ZR_DTI_DECLARE(sShadow)

    /// Keeps the light count and publishes the instance.
    explicit sShadow(uint32_t lightNum = 64);
    ~sShadow() override;

    /// The one instance, or null.
    [[nodiscard]] static sShadow* getInstance() { return spInstance; }

    /// Releases what the system holds: nothing yet.
    void clear() override;
    /// Adds the system's menu entries: none yet.
    void createMenu(ZrPropertyList* menu) override;
    /// Unbinds shadow slot `slot` (0-3) of `context`: what a shadow unit bound there is
    /// taken back. The shadow maps are not built yet, so the base binds and unbinds nothing.
    virtual void clearShadowSlot(cDraw* context, uint32_t slot);

    uint32_t mLightNum = 0;

private:
    static sShadow* spInstance;
};
