#pragma once
// The set of full-screen render targets one view of the world is drawn into:
// the main colour target and its resolved copy, the post-process target, depth
// and stencil targets, the deferred-lighting targets (G-buffer, light masks,
// light accumulation and their transparent variants), HDR and reduction
// targets, and the pass table that says, for each of the 25 draw passes, which
// colour targets and depth target a draw context binds when the pass is
// selected (`cDraw::setPass`) and which texture filters read as its result.
//
//   auto* scene = new nDraw::Scene(1280, 720, 0, 0, 0x4040, 0.0f, 0xFF404040, 1, 3, 0);
//   draw->mState.mpTargetSet = scene;  draw->setPass(4, true);   // binds the G-buffer
//   ...
//   scene->release();
//
// Targets named by a pair of names are shared through the texture pool: two
// scenes of one size hold one "GBuffer". A scene has a fixed size; another size
// needs another scene. Built and destroyed by its owner on the game thread; the
// rendering thread reads the targets only through recorded commands.
//
// The camera system's viewports that draw into a texture of their own use a
// set that holds only `mpColorTarget` (default construction makes no targets).

#include "engine/core/ZrColor.h"
#include "engine/render/resource/nDrawResource.h"

#include <cstdint>

namespace nDraw {

class Texture;

class Scene : public Resource {
    ZR_DTI_DECLARE(Scene)

    /// Draw passes of the pass table.
    static constexpr uint32_t PASS_NUM = 25;
    /// Feature bits of `mFlags`.
    enum Flag : uint32_t {
        FLAG_LIGHT_MASK = 0x4,
        FLAG_HDR = 0x8,
        FLAG_READABLE_DEPTH = 0x10,
        FLAG_REDUCTION = 0x20,
        FLAG_SCREEN_RELATIVE = 0x100,
        FLAG_TEMP_DISTORTION = 0x200,
        FLAG_FLOAT16_MAIN = 0x800,
        FLAG_TRANSPARENT_DEFERRED = 0x2000,
        FLAG_DEFERRED = 0x4000,
        FLAG_BACK_FACE_DEPTH = 0x10000,
        FLAG_AMBIENT_MASK = 0x20000,
        FLAG_TANGENT_BUFFER = 0x100000,
    };

    /// An empty set: no targets, an empty pass table.
    Scene() = default;
    /// Creates the targets of the description (see the member list) and fills the pass
    /// table. A target the device refused stays null, and so do its pass-table entries.
    Scene(uint32_t width, uint32_t height, uint32_t colorMode, uint32_t msaaMode, uint32_t flags, float hdrEmphasis,
          uint32_t clearColor, uint32_t lightAccumulationNum, uint32_t lightAccumulationPrecision, uint32_t transMode);
    /// Releases every target reference, in member order.
    ~Scene() override;

    /// The resource's entries, then group "Scene Textures": the shared and named targets,
    /// "mClearColor" and "mHDREmphasis".
    void createProperty(ZrPropertyList* list) override;

    /// Width and height of the main colour target (0, 0 without one).
    void getSize(uint32_t* result) const;

    /// The format of the light accumulation targets for the scene's precision and count
    /// and the renderer's feature bits (bit 1 16-bit float, bit 2 10-bit, bit 3 11-11-10
    /// float targets); lowers `mLightAccumulationPrecision` to 3 when the wanted format is
    /// not available.
    uint32_t chooseLightAccumulationFormat(uint32_t features);

    /// Colour target j of pass p, depth target of pass p, result texture of pass p (not
    /// owned: they point at the targets below).
    Texture* mpPassTarget[PASS_NUM][4] = {};
    Texture* mpPassDepth[PASS_NUM] = {};
    Texture* mpPassResult[PASS_NUM] = {};

    uint32_t mFlags = 0;
    float mHDREmphasis = 0;
    // The targets, each one counted reference.
    Texture* mpDepthStencil = nullptr;
    Texture* mpDepthStencilRO = nullptr;
    Texture* mpRTDepthStencil = nullptr;
    Texture* mpStencil = nullptr;
    Texture* mpSharedDepthStencilRO = nullptr;
    Texture* mpZPrepass = nullptr;
    Texture* mpReductionDepth = nullptr;
    Texture* mpRTMainTarget = nullptr;
    Texture* mpRTPostTarget = nullptr;
    Texture* mpMainTarget = nullptr;
    Texture* mpMainTargetReduction = nullptr;
    Texture* mpPostTarget = nullptr;
    Texture* mpLightMask = nullptr;
    Texture* mpAmbientMask = nullptr;
    Texture* mpHDRTarget = nullptr;
    Texture* mpHDRTargetQuarter = nullptr;
    Texture* mpBlendTarget = nullptr;
    Texture* mpGBuffer = nullptr;
    Texture* mpLightAccumulation0 = nullptr;
    Texture* mpLightAccumulation1 = nullptr;
    Texture* mpLightAccumulationResult = nullptr; ///< when set, the result of pass 7
    Texture* mpGBufferTrans = nullptr;
    Texture* mpDSFBufferTrans = nullptr;
    Texture* mpLightAccumulationTrans0 = nullptr;
    Texture* mpLightAccumulationTrans1 = nullptr;
    Texture* mpLightAccumulationTransResult = nullptr; ///< when set, the result of pass 9
    Texture* mpDepthStencilTrans = nullptr;
    Texture* mpBackFaceDepthStencil = nullptr;
    Texture* mpTempDistortionTex = nullptr;
    Texture* mpTanBuffer = nullptr;

    ZrColor mClearColor{0x40, 0x40, 0x40, 0xFF};
    uint32_t mColorMode = 0;
    uint32_t mMSAAMode = 0;
    uint32_t mLightAccumulationNum = 0;
    uint32_t mLightAccumulationPrecision = 0;
    uint32_t mTransMode = 0;
    uint8_t mbReduction = 0;

    /// The colour texture of a set made by the camera system for a viewport drawn into a
    /// texture of its own (not owned).
    Texture* mpColorTarget = nullptr;
};

} // namespace nDraw
