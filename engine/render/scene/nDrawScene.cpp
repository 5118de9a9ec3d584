#include "engine/render/scene/nDrawScene.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/nDrawTargetView.h"
#include "engine/render/shader/nDrawTexture.h"

ZR_DTI_DEFINE(nDraw::Scene, nDraw::Resource, 0)

namespace nDraw {

namespace {

constexpr const char* SCENE_CLASS_NAME = "nDraw::Scene";

/// True when the renderer offers multisample mode `mode` (1-8) for engine format `format`:
/// modes 1-3 are 2, 4 and 8 plain samples, modes 4-8 the coverage-sample modes.
bool sceneSupportsMultisample(uint32_t format, uint32_t mode) {
    const sRender* render = sRender::getInstance();
    if (!render || mode == 0 || mode > 8) return false;
    int row;
    switch (format) {
    case 7:
    case 9: row = 0; break;
    case 6: row = 1; break;
    case 2: row = 2; break;
    case 38: row = 3; break;
    default: return false;
    }
    const sRender::Caps& caps = render->getCaps();
    return mode <= 3 ? (caps.mMultisampleMask[row] >> mode) & 1 : (caps.mCoverageMask[row] >> (mode - 4)) & 1;
}

/// A target of its own (not shared).
Texture* sceneTarget(uint32_t w, uint32_t h, uint32_t format, uint32_t usage, uint32_t flags) {
    auto* t = new Texture();
    if (t) t->initTexture2D(w, h, 1, 1, format, usage, flags, nullptr);
    return t;
}

/// A target shared under the pair of names through the renderer's pool: it uses the device
/// objects of an equal target pooled under them, else makes its own.
Texture* sceneShared(const char* owner, const char* name, uint32_t w, uint32_t h, uint32_t format, uint32_t usage,
                     uint32_t flags) {
    auto* t = new Texture();
    if (t) t->initShared({owner, name, w, h, 1, 1, format, usage, flags});
    return t;
}

/// A second reference to `t`, or null.
Texture* sceneShare(Texture* t) { return t && t->tryAddRef() ? t : nullptr; }

} // namespace

Scene::Scene(uint32_t width, uint32_t height, uint32_t colorMode, uint32_t msaaMode, uint32_t flags, float hdrEmphasis,
             uint32_t clearColor, uint32_t lightAccumulationNum, uint32_t lightAccumulationPrecision,
             uint32_t transMode)
    : mFlags(flags), mHDREmphasis(hdrEmphasis), mColorMode(colorMode), mMSAAMode(msaaMode),
      mLightAccumulationNum(lightAccumulationNum), mLightAccumulationPrecision(lightAccumulationPrecision),
      mTransMode(transMode), mbReduction((flags & FLAG_REDUCTION) ? 1 : 0) {
    // The colour word is A R G B from the most significant byte.
    mClearColor = ZrColor(uint8_t(clearColor >> 16), uint8_t(clearColor >> 8), uint8_t(clearColor),
                          uint8_t(clearColor >> 24));
    const uint32_t w = width, h = height;
    const bool deferred = (flags & FLAG_DEFERRED) != 0;
    if (deferred) mMSAAMode = 0;
    const uint32_t B = (flags & FLAG_SCREEN_RELATIVE) ? 2 : 0;
    const sShader2* shader = sShader2::getInstance();
    const uint32_t M = shader && shader->isSRGBEnable() ? 9 : 7;

    // Formats and flags of the main and post targets.
    uint32_t F = M, P = M, A = 0, Q = 0;
    if (colorMode == 1) A = 0x10D000;
    if (colorMode == 2) {
        F = 38;
        P = 6;
        A = 0x10D000;
    }
    if (flags & FLAG_FLOAT16_MAIN) {
        F = colorMode == 0 ? M : 2;
        P = M;
        A = Q = 0x80000000u;
    }
    uint32_t S = 0;
    if (sceneSupportsMultisample(F, mMSAAMode))
        S = mMSAAMode * 256;
    else
        mMSAAMode = 0;

    mpZPrepass = sceneShared("ZPrepass", "ZPrepass Dummy", w, h, F, 2, S | 0xD00000);
    const bool readableDepth = (flags & FLAG_READABLE_DEPTH) != 0;
    auto makeMasks = [&] {
        mpLightMask = (flags & FLAG_LIGHT_MASK) ? sceneShared(SCENE_CLASS_NAME, "LightMask", w, h, 7, 2, B)
                                                : nullptr;
        mpAmbientMask = (flags & FLAG_AMBIENT_MASK)
                            ? sceneShared(SCENE_CLASS_NAME, "AmbientMask", w, h, 7, 2, B)
                            : nullptr;
    };
    auto makeReadableDepth = [&] {
        mpDepthStencilRO = sceneTarget(w, h, 15, 0, B);
        mpStencil = sceneTarget(w, h, 15, 0, B | 0x10000);
    };
    // Targets described "over" another share nothing here: each is a target of its own
    // (the device layer has no aliasing of memory between resources).
    if (S != 0) {
        mpRTMainTarget = sceneTarget(w, h, F, 2, B | S | A);
        mpRTDepthStencil = sceneTarget(w, h, 15, 5, B | S);
        makeMasks();
        mpMainTarget = sceneTarget(w, h, F, 2, B | A);
        mpRTPostTarget = sceneTarget(w, h, P, 2, B | Q);
        mpPostTarget = sceneTarget(w, h, P, 2, B | Q);
        if (readableDepth) {
            mpDepthStencil = sceneTarget(w, h, 15, 5, B | 0x80);
            makeReadableDepth();
        } else {
            mpDepthStencil = sceneTarget(w, h, 15, 5, B);
        }
    } else {
        mpRTMainTarget = sceneTarget(w, h, F, 2, B | A);
        mpRTPostTarget = sceneTarget(w, h, P, 2, B | Q);
        mpMainTarget = sceneTarget(w, h, F, 2, B | A);
        mpPostTarget = sceneTarget(w, h, P, 2, B | Q);
        if (readableDepth) makeReadableDepth();
        mpDepthStencil = sceneTarget(w, h, 15, 5, B);
        mpRTDepthStencil = sceneShare(mpDepthStencil);
        makeMasks();
    }

    const sRender* render = sRender::getInstance();
    const uint32_t features = render ? render->getCaps().mCapsWord : 0;
    if (deferred) {
        mpGBuffer = sceneShared(SCENE_CLASS_NAME, "GBuffer", w, h, 7, 2, B);
        const uint32_t L = chooseLightAccumulationFormat(features);
        if (mLightAccumulationNum <= 2)
            mpLightAccumulation0 = sceneShared(SCENE_CLASS_NAME, "LightAccumulation0", w, h, L, 2, B);
        if (mLightAccumulationNum == 2)
            mpLightAccumulation1 = sceneShared(SCENE_CLASS_NAME, "LightAccumulation1", w, h, L, 2, B);
    }
    if (flags & FLAG_TANGENT_BUFFER) mpTanBuffer = sceneShared(SCENE_CLASS_NAME, "TanBuffer", w, h, 7, 2, 2);

    constexpr uint32_t transparent = FLAG_DEFERRED | FLAG_TRANSPARENT_DEFERRED;
    const uint32_t hw = w >> 1, hh = h >> 1;
    if ((flags & transparent) == transparent) {
        uint32_t tw = hw, th = hh;
        if (transMode == 2) {
            tw = w;
            th = h;
            mpDepthStencilTrans = sceneTarget(w, h, 15, 5, B);
            mpGBufferTrans = sceneTarget(w, h, 7, 2, B);
            mpDSFBufferTrans = sceneTarget(w, h, 7, 2, B);
        } else {
            mpReductionDepth = sceneShared("Reduction", "Depth", hw, hh, 15, 5, B);
            mpGBufferTrans = sceneShared(SCENE_CLASS_NAME, "GBuffer", hw, hh, 7, 2, B);
            mpDSFBufferTrans = sceneShared(SCENE_CLASS_NAME, "DSFBuffer", hw, hh, 7, 2, B);
        }
        const uint32_t L = chooseLightAccumulationFormat(features);
        mpLightAccumulationTrans0 =
            sceneShared(SCENE_CLASS_NAME, "LightAccumulationTrans0", tw, th, L, 2, B);
        if (mLightAccumulationNum == 2)
            mpLightAccumulationTrans1 =
                sceneShared(SCENE_CLASS_NAME, "LightAccumulationTrans1", tw, th, L, 2, B);
    }
    if (flags & FLAG_REDUCTION) {
        mpMainTargetReduction = sceneTarget(hw, hh, M, 2, 0x8010D000u);
        if (!mpReductionDepth) mpReductionDepth = sceneShared("Reduction", "Depth", hw, hh, 15, 5, B);
    }
    if (flags & FLAG_TEMP_DISTORTION) mpTempDistortionTex = sceneTarget(w, h, P, 2, B);
    if (flags & FLAG_HDR) {
        if (colorMode == 2) {
            mpHDRTarget = sceneTarget(hw, hh, 38, 2, B);
            mpHDRTargetQuarter = sceneTarget(w >> 2, h >> 2, 38, 2, B);
        } else {
            mpHDRTarget = sceneTarget(hw, hh, M, 2, B | 0x211000);
            mpHDRTargetQuarter = sceneTarget(w >> 2, h >> 2, M, 2, B | 0x211000);
        }
    }
    if (readableDepth) mpSharedDepthStencilRO = sceneShare(mpDepthStencilRO);
    if (flags & FLAG_BACK_FACE_DEPTH) mpBackFaceDepthStencil = sceneTarget(w, h, 15, 5, B | 0x80);

    // The pass table.
    auto pass = [this](uint32_t p, Texture* c0, Texture* c1, Texture* depth, Texture* result) {
        mpPassTarget[p][0] = c0;
        mpPassTarget[p][1] = c1;
        mpPassDepth[p] = depth;
        mpPassResult[p] = result;
    };
    pass(2, mpZPrepass, nullptr, mpBackFaceDepthStencil, nullptr);
    for (uint32_t p : {3u, 18u}) {
        if (readableDepth)
            pass(p, nullptr, nullptr, mpDepthStencil, nullptr);
        else
            pass(p, mpZPrepass, nullptr, mpRTDepthStencil, nullptr);
    }
    if (deferred) {
        pass(4, mpGBuffer, nullptr, mpDepthStencil, mpGBuffer);
        pass(5, mpGBuffer, nullptr, mpDepthStencil, mpGBuffer);
        pass(7, mpLightAccumulation0, mpLightAccumulation1, mpDepthStencil,
             mpLightAccumulationResult ? mpLightAccumulationResult : mpLightAccumulation0);
    }
    if (flags & FLAG_LIGHT_MASK) pass(6, mpLightMask, nullptr, mpDepthStencil, mpLightMask);
    if ((flags & transparent) == transparent) {
        Texture* depth = mpDepthStencilTrans ? mpDepthStencilTrans : mpReductionDepth;
        pass(8, mpGBufferTrans, mpDSFBufferTrans, depth, mpGBufferTrans);
        pass(9, mpLightAccumulationTrans0, mpLightAccumulationTrans1, depth,
             mpLightAccumulationTransResult ? mpLightAccumulationTransResult : mpLightAccumulationTrans0);
    }
    if (flags & FLAG_AMBIENT_MASK) pass(10, mpAmbientMask, nullptr, mpDepthStencil, mpAmbientMask);
    if (flags & FLAG_TANGENT_BUFFER) pass(11, mpTanBuffer, nullptr, mpRTDepthStencil, mpMainTarget);
    for (uint32_t p = 12; p <= 17; ++p) pass(p, mpRTMainTarget, nullptr, mpRTDepthStencil, mpMainTarget);
    if (mbReduction)
        pass(19, mpMainTargetReduction, nullptr, mpReductionDepth, mpMainTargetReduction);
    else
        pass(19, mpRTMainTarget, nullptr, mpRTDepthStencil, mpMainTarget);
    pass(20, mpRTMainTarget, nullptr, nullptr, mpMainTarget);
    for (uint32_t p = 21; p <= 24; ++p) pass(p, mpRTPostTarget, nullptr, mpDepthStencil, mpPostTarget);
}

Scene::~Scene() {
    for (Texture** t : {&mpDepthStencil, &mpDepthStencilRO, &mpRTDepthStencil, &mpStencil, &mpSharedDepthStencilRO,
                        &mpZPrepass, &mpReductionDepth, &mpRTMainTarget, &mpRTPostTarget, &mpMainTarget,
                        &mpMainTargetReduction, &mpPostTarget, &mpLightMask, &mpAmbientMask, &mpHDRTarget,
                        &mpHDRTargetQuarter, &mpBlendTarget, &mpGBuffer, &mpLightAccumulation0,
                        &mpLightAccumulation1, &mpLightAccumulationResult, &mpGBufferTrans, &mpDSFBufferTrans,
                        &mpLightAccumulationTrans0, &mpLightAccumulationTrans1, &mpLightAccumulationTransResult,
                        &mpDepthStencilTrans, &mpBackFaceDepthStencil, &mpTempDistortionTex, &mpTanBuffer}) {
        if (*t) (*t)->release();
        *t = nullptr;
    }
}

uint32_t Scene::chooseLightAccumulationFormat(uint32_t features) {
    const uint32_t p = mLightAccumulationPrecision, n = mLightAccumulationNum;
    if (p > 3 || n > 2) return 7;
    const bool f16 = (features >> 1) & 1, ten = (features >> 2) & 1, f11 = (features >> 3) & 1;
    const bool tenOk = mColorMode == 2 && ten;
    if (p == 0 || p == 3) return n == 2 && tenOk ? 6 : 7;
    if (n <= 1) {
        if (f16) return 2;
    } else if (p == 1) {
        if (f11) return 38;
        if (f16) return 2;
        if (tenOk) return 6;
    } else {
        if (f16) return 2;
        if (f11) return 38;
        if (tenOk) return 6;
    }
    mLightAccumulationPrecision = 3;
    return 7;
}

void Scene::getSize(uint32_t* result) const {
    const RenderTargetView* v = mpRTMainTarget ? mpRTMainTarget->getTargetView() : nullptr;
    result[0] = v ? v->mSizeWord & 0xFFFF : 0;
    result[1] = v ? (v->mSizeWord >> 16) & 0x7FFF : 0;
}

void Scene::createProperty(ZrPropertyList* list) {
    Resource::createProperty(list);
    using P = ZrProperty;
    const uint16_t ro = P::ATTR_READONLY | P::ATTR_NOSTORE;
    list->addField("Scene Textures", P::TYPE_GROUP, P::ATTR_HEADER | P::ATTR_NOSTORE, this, nullptr);
    const std::pair<const char*, Texture**> refs[] = {
        {"mpRTPostTarget", &mpRTPostTarget},
        {"mpRTMainTarget", &mpRTMainTarget},
        {"mpPostTarget", &mpPostTarget},
        {"mpMainTarget", &mpMainTarget},
        {"mpHDRTarget", &mpHDRTarget},
        {"mpLightMask", &mpLightMask},
        {"mpAmbientMask", &mpAmbientMask},
        {"mpDepthStencilRO", &mpDepthStencilRO},
        {"mpStencil", &mpStencil},
        {"mpBlendTarget", &mpBlendTarget},
        {"mpMainTargetReduction", &mpMainTargetReduction},
        {"mpGBuffer", &mpGBuffer},
        {"mpLightAccumulation0", &mpLightAccumulation0},
        {"mpLightAccumulation1", &mpLightAccumulation1},
        {"mpGBufferTrans", &mpGBufferTrans},
        {"mpDSFBufferTrans", &mpDSFBufferTrans},
        {"mpLightAccumulationTrans0", &mpLightAccumulationTrans0},
        {"mpLightAccumulationTrans1", &mpLightAccumulationTrans1},
        {"mpTempDistortionTex", &mpTempDistortionTex},
        {"mpBackFaceDepthStencil", &mpBackFaceDepthStencil},
        {"mpTanBuffer", &mpTanBuffer},
    };
    for (const auto& r : refs) list->addField(r.first, P::TYPE_CLASSREF, ro, this, r.second);
    list->addField("mClearColor", P::TYPE_COLOR, 0, this, &mClearColor);
    list->addField("mHDREmphasis", P::TYPE_F32, 0, this, &mHDREmphasis);
}

} // namespace nDraw
