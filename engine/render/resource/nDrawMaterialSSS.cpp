#include "engine/render/resource/nDrawMaterialSSS.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrVector.h"
#include "engine/render/cDraw.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/nDrawTargetView.h"
#include "engine/render/shader/nDrawTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ZR_DTI_DEFINE(nDraw::MaterialSSS, nDraw::Material, 0)

namespace nDraw {

namespace {

/// The owner name the shared targets are pooled under.
constexpr const char* SSS_OWNER = "nDraw::MaterialSSS";
/// Texture ids of the six diffuse targets (slot in bits 0-11, the constant of the data
/// word above).
constexpr uint32_t SSS_DIFFUSE_IDS[MaterialSSS::DIFFUSE_NUM] = {0x47A64397, 0x34AF2398, 0xA1B48399,
                                                               0xD2BDE39A, 0x9BE7D39B, 0xE8EEB39C};
constexpr uint32_t SSS_WEIGHT_SLOT = 644;
constexpr uint32_t SSS_WEIGHT_ROWS = 6;
/// Texture flags of the temporary targets.
constexpr uint32_t SSS_TEMP_FLAGS = 0x408000;
/// The blur quad: technique, its input layout, the copy slots.
constexpr uint32_t SSS_BLUR_TECHNIQUE = 0xA583BB55;
constexpr uint32_t SSS_BLUR_LAYOUT = 0xABEE5001;
constexpr uint32_t SSS_SLOT_FUNCTION = 1041;
constexpr uint32_t SSS_SLOT_SOURCE = 816;
constexpr uint32_t SSS_SOURCE_CONSTANT = 0x0AF34000;
constexpr uint32_t SSS_SLOT_DISTORTION = 837;
constexpr uint32_t SSS_DISTORTION_CONSTANT = 0x931B7000;

/// A float of the constant buffer as a whole number of `0 .. max`; -1 for a value that is
/// no number or lies outside (written so that NaN takes the refusing branch).
int32_t sssWhole(uint32_t bits, int32_t max) {
    float f;
    std::memcpy(&f, &bits, 4);
    if (!(f >= 0.0f && f < float(max) + 1.0f)) return -1;
    return int32_t(f);
}

Texture* sssOwnTarget(int32_t size, uint32_t flags) {
    Texture* t = new Texture();
    if (t) t->initTexture2D(uint32_t(size), uint32_t(size), 1, 1, Texture::FORMAT_RGBA8, 2, flags, nullptr);
    return t;
}

Texture* sssSharedTarget(const char* name, int32_t size, uint32_t flags) {
    Texture* t = new Texture();
    if (t) t->initShared({SSS_OWNER, name, uint32_t(size), uint32_t(size), 1, 1, Texture::FORMAT_RGBA8, 2, flags});
    return t;
}

void sssRelease(Texture*& t) {
    if (t) t->release();
    t = nullptr;
}

} // namespace

MaterialSSS::MaterialSSS() : Material(TECHNIQUE) { mDrawFlags &= ~(1u << 25); }

MaterialSSS::~MaterialSSS() { releaseTargets(); }

void MaterialSSS::createProperty(ZrPropertyList* list) {
    using P = ZrProperty;
    Material::createProperty(list);
    list->addField("mpDiffuseTexture", P::TYPE_CLASSREF, P::ATTR_ARRAY, this, mpDiffuseTexture, DIFFUSE_NUM);
    list->addField("mpDistortionTexture", P::TYPE_CLASSREF, 0, this, &mpDistortionTexture);
    list->addField("mpLightMaskTexture", P::TYPE_CLASSREF, 0, this, &mpLightMaskTexture);
}

void MaterialSSS::update(float delta) {
    Material::update(delta);
    const uint32_t* words = getCBuffer(ID_SSS_CBUFFER);
    // A size that is no texture size makes no targets; a count above six is six.
    int32_t size = words ? sssWhole(words[4], SIZE_MAX_TEXELS) : 0;
    if (size < 0) size = 0;
    int32_t count = words ? sssWhole(words[3], 0x7FFFFFFE) : 0;
    if (count < 0) count = 0;
    count = std::min<int32_t>(count, DIFFUSE_NUM);
    if (size == mTextureSize && count == mExtraCount) return;
    mTextureSize = size;
    mExtraCount = count;
    releaseTargets();
    createTargets();
}

void MaterialSSS::createTargets() {
    if (mTextureSize <= 0) return;
    mpLightMaskTexture = sssOwnTarget(mTextureSize, 0);
    mpDistortionTexture = sssSharedTarget("Distortion texture", mTextureSize, 0);
    mpTempTexture = sssSharedTarget("Temp texture", mTextureSize, SSS_TEMP_FLAGS);
    for (int32_t i = 1; i <= mExtraCount; ++i) mpDiffuseTexture[i - 1] = sssOwnTarget(mTextureSize, SSS_TEMP_FLAGS);
}

void MaterialSSS::releaseTargets() {
    sssRelease(mpLightMaskTexture);
    sssRelease(mpDistortionTexture);
    sssRelease(mpTempTexture);
    for (Texture*& t : mpDiffuseTexture) sssRelease(t);
}

uint32_t MaterialSSS::begin(cDraw& draw, uint32_t pass) {
    const uint32_t n = Material::begin(draw, pass);
    if (mExtraCount == 0) return 0;
    for (uint32_t i = 0; i < DIFFUSE_NUM; ++i) {
        Texture* t = mpDiffuseTexture[i];
        const uint32_t id = SSS_DIFFUSE_IDS[i];
        if (t) stampForFrame(t);
        putSlot(draw, id & 0xFFF, reinterpret_cast<uintptr_t>(t), (t ? t->mCRC : 0) | (id & ~0xFFFu));
    }
    const uint16_t kind = draw.mState.mBranchKind;
    if (kind & 0x1) normaliseWeights(draw);
    if (n == 0) return 0;
    return n + ((kind & 0x1) ? 2 : 0) + ((kind & 0x104) ? 1 : 0);
}

void MaterialSSS::normaliseWeights(cDraw& draw) const {
    const sShader2* shaders = sShader2::getInstance();
    const uint32_t words = shaders && SSS_WEIGHT_SLOT < shaders->getParamNum()
                               ? shaders->getParamDesc()[SSS_WEIGHT_SLOT].mSize
                               : 0;
    draw.mDrawFlags |= 2;
    // Six rows of four floats; a smaller buffer cannot hold them and is left alone.
    if (words >= SSS_WEIGHT_ROWS * 4) {
        const uint32_t bytes = (words * 4 + 15) & ~15u;
        const auto* old = reinterpret_cast<const float*>(getSlot(draw, SSS_WEIGHT_SLOT) & ~uintptr_t(15));
        if (auto* block = static_cast<float*>(draw.reserveCommand(bytes))) {
            if (old) std::memcpy(block, old, size_t(words) * 4);
            else std::memset(block, 0, bytes);
            const int32_t c = mExtraCount;
            for (uint32_t ch = 0; ch < 3; ++ch) {
                float w[SSS_WEIGHT_ROWS];
                float sum = 0.0f;
                for (uint32_t r = 0; r < SSS_WEIGHT_ROWS; ++r) sum += (w[r] = block[4 * r + ch]);
                // The rows past the last step fold into it; a channel without weight (or
                // one that is no number) gets none rather than a division by zero.
                const bool weighted = std::isfinite(sum) && sum != 0.0f;
                float tail = 0.0f;
                for (int32_t r = c - 1; r < int32_t(SSS_WEIGHT_ROWS); ++r) tail += w[r];
                for (int32_t r = 0; r < int32_t(SSS_WEIGHT_ROWS); ++r) {
                    const float v = r < c - 1 ? w[r] : r == c - 1 ? tail : 0.0f;
                    block[4 * r + ch] = weighted && r < c ? v / sum : 0.0f;
                }
            }
            const cDraw::Param* p = draw.getParam(SSS_WEIGHT_SLOT);
            draw.setParam(SSS_WEIGHT_SLOT, reinterpret_cast<uintptr_t>(block), p ? p->mKey : 0);
        }
    }
    draw.mDrawFlags &= ~2u;
}

void MaterialSSS::openBranch(cDraw& draw, uint32_t depth, uint16_t kind, const char* name) {
    draw.setPass(0, false);
    draw.mState.mPass = (draw.mState.mPass & 0x1F) | depth << 5;
    draw.beginBranch(kind, name);
}

void MaterialSSS::targetTexture(cDraw& draw, Texture* texture) {
    RenderTargetView* view = texture ? texture->getTargetView(0) : nullptr;
    draw.setRenderTarget(view, nullptr, 0);
    if (!texture) return;
    const int32_t rect[4] = {0, 0, int32_t(texture->getWidth()), int32_t(texture->getHeight())};
    draw.setViewport(rect);
}

bool MaterialSSS::beginExtra(cDraw& draw, uint32_t index) {
    cDraw::State& s = draw.mState;
    static constexpr float BLACK[4] = {0, 0, 0, 0};
    static constexpr float OPAQUE_BLACK[4] = {0, 0, 0, 1};
    // Colour, depth and stencil.
    constexpr uint32_t CLEAR_ALL = 0x3F;
    if (!(s.mBranchKind & 0x1)) {
        openBranch(draw, 20, s.mBranchKind, "SSSLightMask");
        draw.setPass(12, false);
        targetTexture(draw, mpLightMaskTexture);
        setOutputStates(draw, reinterpret_cast<uintptr_t>(s.mpBlendState), s.mBlendFactor, getSlot(draw, 435), 0,
                        reinterpret_cast<RasterizerState*>(getSlot(draw, 444)));
        return true;
    }
    if (index == 0) {
        openBranch(draw, 0, 1, "SSSLightMaskClear");
        draw.setPass(1, false);
        targetTexture(draw, mpLightMaskTexture);
        draw.clear(CLEAR_ALL, BLACK, 1.0f, 0);
        draw.endBranch();
        openBranch(draw, 30, 1, "SSSDist");
        draw.setPass(1, false);
        apply(draw, 2);
        targetTexture(draw, mpDistortionTexture);
        draw.clear(CLEAR_ALL, BLACK, 1.0f, 0);
        return true;
    }
    if (index == 1) {
        openBranch(draw, 40, 1, "SSSIrradiance");
        draw.setPass(1, false);
        if (mpLightMaskTexture) stampForFrame(mpLightMaskTexture);
        putSlot(draw, 879, reinterpret_cast<uintptr_t>(mpLightMaskTexture),
                (mpLightMaskTexture ? mpLightMaskTexture->mCRC : 0) | 0xC496E000);
        apply(draw, 1);
        targetTexture(draw, mpDiffuseTexture[0]);
        draw.clear(CLEAR_ALL, OPAQUE_BLACK, 1.0f, 0);
        return true;
    }
    return true;
}

void MaterialSSS::endDraw(cDraw& draw, uint32_t index) {
    if (!(draw.mState.mBranchKind & 0x1)) {
        draw.setPass(24, false);
    } else if (index <= 1) {
        draw.setPass(22, false);
        if (index == 1 && mExtraCount > 0) {
            blurFirst(draw, mpDiffuseTexture[0]);
            for (int32_t r = 1; r < mExtraCount; ++r) blurStep(draw, mpDiffuseTexture[r], mpDiffuseTexture[r - 1]);
        }
    } else {
        return;
    }
    draw.endBranch();
}

void MaterialSSS::blurQuad(cDraw& draw, Texture* target, Texture* source, uint32_t object, uint32_t key) {
    targetTexture(draw, target);
    putFunction(draw, SSS_SLOT_FUNCTION, object, key);
    if (source) stampForFrame(source);
    putSlot(draw, SSS_SLOT_SOURCE, reinterpret_cast<uintptr_t>(source),
            (source ? source->mCRC : 0) | SSS_SOURCE_CONSTANT);
    // Strip order: top-left, bottom-left, top-right, bottom-right (x, y, u, v).
    static constexpr float QUAD[16] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, 1, 1, 0, 1, -1, 1, 1};
    draw.applyShader();
    if (void* vertices = draw.allocVertex(4, 16)) std::memcpy(vertices, QUAD, sizeof(QUAD));
    draw.commitState();
}

void MaterialSSS::blurState(cDraw& draw, Texture* texture) {
    const int32_t rect[4] = {0, 0, texture ? int32_t(texture->getWidth()) : 0,
                             texture ? int32_t(texture->getHeight()) : 0};
    draw.setCamera(ZrMatrix44(), ZrMatrix44(), rect, 100.0f);
    setOutputStates(draw, getSlot(draw, 384), cDraw::WHITE, getSlot(draw, 435), 0,
                    reinterpret_cast<RasterizerState*>(getSlot(draw, 444)));
    cDraw::State& s = draw.mState;
    if (s.mInputKey[0] != SSS_BLUR_LAYOUT) s.mInput.mChanged = 1;
    s.mInputKey[0] = SSS_BLUR_LAYOUT;
    s.mShaderFlags = (s.mShaderFlags & ~(0xFFu << 21)) | (4u << 21); // triangle strips
    if (s.mTechnique != SSS_BLUR_TECHNIQUE || s.mTechniquePass != 0 || s.mTechniqueWord != 0) s.mShaderFlags |= 0x3;
    s.mTechnique = SSS_BLUR_TECHNIQUE;
    s.mTechniquePass = 0;
    s.mTechniqueWord = 0;
}

void MaterialSSS::blurFirst(cDraw& draw, Texture* texture) {
    blurState(draw, texture);
    blurQuad(draw, mpTempTexture, texture, 1860, 0xFCF33744);
    blurQuad(draw, texture, mpTempTexture, 1861, 0x0F250745);
}

void MaterialSSS::blurStep(cDraw& draw, Texture* texture, Texture* previous) {
    blurState(draw, texture);
    if (mpDistortionTexture) stampForFrame(mpDistortionTexture);
    putSlot(draw, SSS_SLOT_DISTORTION, reinterpret_cast<uintptr_t>(mpDistortionTexture),
            (mpDistortionTexture ? mpDistortionTexture->mCRC : 0) | SSS_DISTORTION_CONSTANT);
    blurQuad(draw, mpTempTexture, previous, 1862, 0xF7868746);
    blurQuad(draw, texture, mpTempTexture, 1863, 0x0450B747);
}

} // namespace nDraw
