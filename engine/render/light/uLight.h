#pragma once
// The light units as the scene system reads them: what decides which lights
// reach a drawable (flag word, light groups, bounds, techniques, shadow) and
// the two operations a light offers the draw code (its approximate
// contribution and the writing of its light slot). The light kinds themselves
// (point, spot, directional and their volumes) derive from it and fill these.
//
// A light puts itself into the scene's pool when it is created and takes
// itself out, with its tree entry, when it is destroyed (sScene.h).

#include "engine/app/cUnit.h"
#include "engine/core/ZrGeomTypes.h"
#include "engine/render/scene/sScene.h"

#include <cstdint>

class uShadow;

class uLight : public cUnit {
    ZR_DTI_DECLARE(uLight)

    // Bits of `mLightFlag`.
    static constexpr uint32_t FLAG_APPROXIMATE = 0x2;      ///< contributes to approximate lighting
    static constexpr uint32_t FLAG_LOCAL = 0x4000;         ///< bounded light, kept in the light tree
    static constexpr uint32_t FLAG_FULL_TECHNIQUE = 0x10000; ///< full technique even in approximate mode
    static constexpr uint32_t PRIORITY_SHIFT = 17;         ///< bits 17-24: priority, higher wins

    /// Attaches itself to the scene (when there is one).
    uLight();
    /// Leaves the light tree and the scene's pool.
    ~uLight() override;

    /// Category 0 for a local light, 1 for a global one; order 255 minus the priority.
    void getDefaultParams(int32_t* category, int32_t* order) override;

    /// The approximate contribution to a drawable of bounding sphere `sphere`: three
    /// channels of 12 floats (spherical-harmonic coefficients 0-8) into `out`. False when
    /// the light contributes nothing; the base contributes nothing.
    virtual bool getApproximateLight(cDraw* context, const ZrSphere& sphere, float out[36]);
    /// Writes the light's blocks for light slot `slot` (0-7) into parameter 537 of
    /// `context` (and 538 when the context draws with the second block): blocks of all 8
    /// slots (`sScene::allocParamBlock` with 8 x 48 floats), of which the scene copies slot
    /// `slot`. Nothing in the base.
    virtual void applyLightSlot(cDraw* context, uint32_t slot, bool approximate);

    [[nodiscard]] uint32_t getPriority() const { return (mLightFlag >> PRIORITY_SHIFT) & 0xFF; }
    void setPriority(uint32_t p) { mLightFlag = (mLightFlag & ~(0xFFu << PRIORITY_SHIFT)) | (p & 0xFF) << PRIORITY_SHIFT; }

    uint32_t mLightFlag = 0;
    uint32_t mLightGroup = 1;         ///< bits "uLight::GROUP_0" to "uLight::GROUP_31"
    ZrSphere mBoundingSphere;         ///< centre and radius
    ZrAABB mBoundingBox;              ///< the box the light tree keys the light by
    uint32_t mTechnique = 0;          ///< full technique key; 0: the light is never selected
    uint32_t mApproxTechnique = 0;    ///< technique key in approximate mode
    uShadow* mpShadow = nullptr;      ///< the light's shadow, or null
    sScene::TreeEntry mTreeEntry;     ///< the light's place in the scene's light tree

    /// Bit 7 of `mLightFlag`: "LimitRangeEnable" of point and spot lights.
    static constexpr uint32_t FLAG_LIMIT_RANGE = 0x80;
    [[nodiscard]] bool getLimitRangeEnable() const { return (mLightFlag & FLAG_LIMIT_RANGE) != 0; }
    void setLimitRangeEnable(bool on) { mLightFlag = on ? (mLightFlag | FLAG_LIMIT_RANGE) : (mLightFlag & ~FLAG_LIMIT_RANGE); }

protected:
    /// Adds "LimitRangeEnable" (bool, not stored) over `getLimitRangeEnable` and
    /// `setLimitRangeEnable`: the setting point and spot lights list.
    void addLimitRangeProperty(ZrPropertyList* list);
};

/// The ambient light of a scene: a colour, two ambient values and an environment texture.
class uAmbientLight : public uLight {
    ZR_DTI_DECLARE(uAmbientLight)

    uAmbientLight() = default;
    /// Category 3; order 255 minus the priority.
    void getDefaultParams(int32_t* category, int32_t* order) override;

    float mAmbientColor[3] = {0, 0, 0};
    float mAmbientValue[2] = {1.0f, 1.0f};
    nDraw::Texture* mpEnvTexture = nullptr; ///< may be null
};
