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
    /// The system's properties: "ShadowMapCacheEnable" (bool, through the accessors below).
    void createProperty(ZrPropertyList* list) override;
    /// The shadow-map-cache switch byte as stored (0 off).
    [[nodiscard]] uint8_t getShadowMapCacheEnable() const { return mShadowMapCacheEnable; }
    /// Stores the low byte of `v` as the shadow-map-cache switch.
    void setShadowMapCacheEnable(uint32_t v) { mShadowMapCacheEnable = static_cast<uint8_t>(v); }
    /// Unbinds shadow slot `slot` (0-3) of `context`: what a shadow unit bound there is
    /// taken back. The shadow maps are not built yet, so the base binds and unbinds nothing.
    virtual void clearShadowSlot(cDraw* context, uint32_t slot);

    uint32_t mLightNum = 0;
    /// Whether shadow maps are kept from frame to frame (off by default).
    uint8_t mShadowMapCacheEnable = 0;

private:
    static sShadow* spInstance;
};
