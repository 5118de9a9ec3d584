#pragma once
// The shadow units as the scene system reads them: kind (0 or 1), whether the
// shadow belongs to one light, its order among shadows of a kind, its reach
// test and the operations that bind it to a draw context. The shadow-map
// kinds derive from it. `uShadowLight` is the shadow light: a unit that darkens
// approximate lighting by the amount it reports for a point.
//
// Both attach themselves to the scene when created and leave it when destroyed.
// `uShadow` is never created by name (its type record makes none).

#include "engine/app/cUnit.h"
#include "engine/core/ZrGeomTypes.h"

#include <cstdint>

class uLight;

class uShadow : public cUnit {
    ZR_DTI_DECLARE(uShadow)

    /// Unit kind 2: shadows.
    static constexpr uint64_t KIND_SHADOW = 2;

    uShadow();
    ~uShadow() override;

    uint64_t getUnitKind() override { return KIND_SHADOW; }

    /// Category 4, order 0.
    void getDefaultParams(int32_t* category, int32_t* order) override;

    /// True when the shadow reaches the drawable `drawable` describes; false in the base.
    virtual bool isReaching(const void* drawable);
    /// Applies the shadow to `context` outside the shadow slots. Nothing in the base.
    virtual void apply(cDraw* context, uint32_t a, uint32_t b);
    /// Binds the shadow to shadow slot `slot` (0-3) of `context`. Nothing in the base.
    virtual void applySlot(cDraw* context, uint32_t slot);
    /// Unbinds shadow slot `slot` of `context` through the shadow system (sShadow.h).
    static void clearSlot(cDraw* context, uint32_t slot);
    /// True when the shadow belongs to `light`.
    [[nodiscard]] bool isBoundTo(const uLight* light) const { return mbBound && mpLight == light; }
    /// The shadow slot number of the light blocks: bits 12-19 of the map attribute word.
    [[nodiscard]] uint32_t getSlotNo() const { return (mMapAttr >> 12) & 0xFF; }

    uint32_t mKind = 0;          ///< 0 or 1
    bool mbBound = false;        ///< belongs to `mpLight`
    uLight* mpLight = nullptr;
    uint32_t mOrder = 0;         ///< lower first among shadows of one kind
    uint32_t mMapAttr = 0;       ///< the attribute word of the shadow's map record

    // What models read of a shadow: `mKind` is its group; they average its direction.
    ZrVector4 mDirection;          ///< the first direction vector
    ZrVector4 mDirection2;         ///< the second one, used when `mbUseDirection2` is set
    bool mbUseDirection2 = false;

    // Settings of the shadow kinds: spot (3) and point (4) shadows list the limit range, the
    // near clip distance and the map cache; every kind lists "mMappedToLight".
    static constexpr uint32_t SHADOW_SPOT = 3;
    static constexpr uint32_t SHADOW_POINT = 4;
    /// cUnit's list, then "mMappedToLight", and for spot and point shadows
    /// "ShadowMapCacheEnable", "LimitRangeEnable" and "NearClipDistance".
    void createProperty(ZrPropertyList* list) override;
    /// The switch bytes as stored (0 off); the setters keep the low byte of their argument.
    [[nodiscard]] uint8_t getLimitRangeEnable() const { return mLimitRangeEnable; }
    void setLimitRangeEnable(uint32_t v) { mLimitRangeEnable = static_cast<uint8_t>(v); }
    [[nodiscard]] uint8_t getMappedToLight() const { return mMappedToLight; }
    void setMappedToLight(uint32_t v) { mMappedToLight = static_cast<uint8_t>(v); }
    [[nodiscard]] uint8_t getShadowMapCacheEnable() const { return mShadowMapCacheEnable; }
    void setShadowMapCacheEnable(uint32_t v) { mShadowMapCacheEnable = static_cast<uint8_t>(v); }
    [[nodiscard]] float getNearClipDistance() const { return mNearClipDistance; }
    void setNearClipDistance(float d) { mNearClipDistance = d; }

    uint32_t mShadowKind = 0;       ///< 3 spot, 4 point, 0 the others
    uint8_t mLimitRangeEnable = 0;
    uint8_t mMappedToLight = 0;
    uint8_t mShadowMapCacheEnable = 0;
    float mNearClipDistance = 0.0f;
};

class uShadowLight : public cUnit {
    ZR_DTI_DECLARE(uShadowLight)

    uShadowLight();
    ~uShadowLight() override;

    /// Category 9, order 0.
    void getDefaultParams(int32_t* category, int32_t* order) override;
    /// How much the unit shadows point `centre` (0 none, 1 full); 0 in the base.
    virtual float getShadowAmount(const ZrVector4& centre);

    uint32_t mLightGroup = 1;    ///< light groups it applies to
};
