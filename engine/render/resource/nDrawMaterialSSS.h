#pragma once
// The subsurface-scattering material: the base material with its own technique
// and the targets and steps of a screen-space scattering of the light it
// receives. Its constant buffer 0x97D31283 gives the targets' size (word 4) and
// the number of diffuse steps (word 3), both as floats; `update` builds the
// targets whenever either changes:
//
//   light mask        size x size, format 7, render target, the material's own
//   distortion        shared under "nDraw::MaterialSSS" / "Distortion texture"
//   first temporary   shared under "nDraw::MaterialSSS" / "Temp texture"
//   diffuse 0 .. c-1  further temporaries of the first one's description, own
//
// Drawing: `begin` binds the diffuse targets and, in the main branch (kind bit
// 0x1), normalises the scattering weights of constant slot 644; it answers the
// base answer plus 2 extra passes in the main branch and 1 more in the branches
// of bits 0x104. Each extra pass records a branch of the draw context:
//
//   main branch  extra 0: "SSSLightMaskClear" (sort depth 0) clears the light mask;
//                         "SSSDist" (30) draws the distortion      -> pass 22
//                extra 1: "SSSIrradiance" (40) draws diffuse 0     -> pass 22, then
//                         the blur chain over the diffuse targets
//   other        any:     "SSSLightMask" (20) draws the light mask -> pass 24
//
// The step count is 0 to 6 (larger counts are taken as 6; the diffuse list has
// six entries), the size 1 to 8,192 texels (other sizes, and sizes that are no
// number, make no targets: a file's float must not reach the device as a
// texture size). Targets that could not be made stay null and bind as null.
//
// Threads: those of the base class.

#include "engine/render/resource/nDrawMaterial.h"

namespace nDraw {

class MaterialSSS : public Material {
    ZR_DTI_DECLARE(MaterialSSS)
    static constexpr uint32_t TECHNIQUE = 0xA48A5B6A;
    /// The constant buffer of the size (word 4) and the step count (word 3).
    static constexpr uint32_t ID_SSS_CBUFFER = 0x97D31283;
    static constexpr uint32_t DIFFUSE_NUM = 6;
    /// Sizes above this make no targets.
    static constexpr int32_t SIZE_MAX_TEXELS = 8192;

    /// No targets, size and count 0; draw-flags bit 25 cleared.
    MaterialSSS();
    /// Releases the targets, then the base.
    ~MaterialSSS() override;

    /// The base list, then "mpDiffuseTexture" (six references), "mpDistortionTexture",
    /// "mpLightMaskTexture".
    void createProperty(ZrPropertyList* list) override;
    /// The base update; then a changed size or count rebuilds the targets.
    void update(float delta) override;
    /// 0 without steps; otherwise binds the diffuse targets (and, in the main branch, the
    /// normalised weights) and answers the base answer with the scattering passes added.
    uint32_t begin(cDraw& draw, uint32_t pass) override;
    /// Opens the branch of extra pass `index` (see above); true.
    bool beginExtra(cDraw& draw, uint32_t index) override;
    /// Selects the closing pass, runs the blur chain after extra pass 1 of the main branch,
    /// and closes the branch `beginExtra` opened.
    void endDraw(cDraw& draw, uint32_t index) override;

    /// Makes the targets of the stored size and count (nothing for size 0).
    void createTargets();
    /// Releases every target.
    void releaseTargets();
    /// Blurs `texture` through the first temporary target and back (two quads).
    void blurFirst(cDraw& draw, Texture* texture);
    /// The same as `blurFirst` reading `previous` and writing `texture`, with the distortion
    /// bound.
    void blurStep(cDraw& draw, Texture* texture, Texture* previous);

    [[nodiscard]] int32_t getTextureSize() const { return mTextureSize; }
    [[nodiscard]] int32_t getExtraCount() const { return mExtraCount; }
    [[nodiscard]] Texture* getTempTexture() const { return mpTempTexture; }

    Texture* mpDistortionTexture = nullptr;
    Texture* mpDiffuseTexture[DIFFUSE_NUM] = {};
    Texture* mpLightMaskTexture = nullptr;

private:
    /// Opens a branch at sort depth `depth` after selecting pass 0.
    void openBranch(cDraw& draw, uint32_t depth, uint16_t kind, const char* name);
    /// Binds `texture`'s first target view with a viewport of its size.
    static void targetTexture(cDraw& draw, Texture* texture);
    /// Writes the normalised scattering weights into a new block bound to slot 644.
    void normaliseWeights(cDraw& draw) const;
    /// The camera (identity matrices, a viewport of `texture`'s size), output states,
    /// layout, strips and technique both quads of a blur step draw with.
    void blurState(cDraw& draw, Texture* texture);
    /// One blur quad from `source` into `target` with function object `object` (data word
    /// `key`) in slot 1041.
    void blurQuad(cDraw& draw, Texture* target, Texture* source, uint32_t object, uint32_t key);

    Texture* mpTempTexture = nullptr;
    int32_t mTextureSize = 0;
    int32_t mExtraCount = 0;
};

} // namespace nDraw
