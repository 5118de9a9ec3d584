// The per-frame preparation of a scene target set: `beginScene` opens the
// scene's branch, binds the scene-wide textures and switches of the deferred
// pipeline, and records the clears, depth copies and full-screen passes that
// build the derived targets before the units draw; `endScene` closes the
// branch.
//
// Steps that must run after everything the units draw into a pass are
// recorded with the sort depth at its maximum (the tag sort puts them last in
// their pass); clears that must come first with sort depth 0. The full-screen
// passes draw the fixed target technique over a rectangle of the scene.
//
// The target set's members used here, by role: the readable depth copy
// (`mpSharedDepthStencilRO`), the reduction pair (`mpReductionDepth`,
// `mpMainTargetReduction`), the HDR pair, the distortion texture, the result
// textures of passes 6, 12, 17, 19, 21, 22 and 23, and the description words
// (multisample mode, colour mode, light accumulation precision, transparent
// mode, clear colour, HDR emphasis as the scene value).

#include "engine/render/cDraw.h"

#include "engine/render/scene/nDrawScene.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/shader/nDrawTargetView.h"
#include "engine/render/shader/nDrawTexture.h"

#include <cmath>
#include <cstring>

using namespace nDraw;

namespace {

/// Sort depth bits of the pass word.
constexpr uint32_t kSceneDepthMask = ~0x1Fu;
/// The second full-screen technique: the anti-aliasing filter of pass 21.
constexpr uint32_t kSceneFilterTechnique = 0x47bf2b57;
/// Slots the preparation binds, and the tags of the texture slots.
constexpr uint32_t kSlotReadableDepth = 818, kTagReadableDepth = 0x377b6;
constexpr uint32_t kSlotSource = 816, kTagSource = 0xaf34;
constexpr uint32_t kSlotSecondSource = 822, kTagSecondSource = 0x8f23f;
constexpr uint32_t kSlotThirdSource = 821;
constexpr uint32_t kSlotFinal = 893, kTagFinal = 0x32105;
constexpr uint32_t kSlotFilterSource = 887;
constexpr uint32_t kSlotMaskBlock = 467, kSlotStencilBlock = 469, kSlotEmphasisBlock = 468;
/// The scene system's four published textures and the slots and tags they go to.
constexpr uint32_t kSysTextureSlot[4][2] = {{866, 0xd0e52}, {908, 0x811a3}, {909, 0xc1f66}, {910, 0xbb0eb}};
constexpr uint32_t kSysTextureIndex[4] = {sScene::SYSTEX_NORMAL_DECODE, sScene::SYSTEX_FACE_COLOR_CUBE,
                                          sScene::SYSTEX_FACE_INDEX_CUBE, sScene::SYSTEX_FACE_COORD_CUBE};

void sceneStamp(Resource* r) {
    const sRender* render = sRender::getInstance();
    if (r && render) r->mRefFrame.store(render->getFrameStamp() + render->getFrameLatency(), std::memory_order_release);
}

RenderTargetView* sceneView(const Texture* t) { return t ? t->getTargetView() : nullptr; }

} // namespace

void cDraw::endTag() { endScene(); }

void cDraw::endScene() {
    record(Call::END_TAG);
    endBranch();
}

void cDraw::beginScene(Scene* scene, uint16_t kind, const char* name) {
    Call& call = record(Call::BEGIN_SCENE);
    call.mpTarget = scene;
    call.mValue = kind;
    call.mName = name ? name : "";
    // A refused branch (full state stack) prepares nothing: nothing would restore the state.
    if (beginBranch(kind, name) != 0) return;
    State& s = mState;
    sceneStamp(scene);
    s.mpTargetSet = scene;
    s.mPass = 1;
    mPassPriority = (mPassPriority & ~PASS_MASK) | 1;

    // Clip state: clip enable off, mode 7, reference 0, the second enable on.
    constexpr uint32_t clipBits = 0x1FFFF8u, clipReset = 7u << 3 | 1u << 19;
    if ((s.mShaderFlags & clipBits) != clipReset) s.mShaderFlags = (s.mShaderFlags & ~clipBits) | clipReset | 1;

    if (!scene || s.mSceneMode == 8 || s.mSceneMode == 9) return;
    const sRender* render = sRender::getInstance();
    const bool linear = render && render->mSRGBEnable;
    const bool lightPass = render && render->mDeferredLightingLight != 0;
    const uint32_t filter = render ? render->mAltAntiAlias : 0;

    // Bindings by handle: the default of slot `from` under the key `from`.
    auto bind = [this](uint32_t slot, uint32_t from) { bindDefault(slot, from, from); };
    auto bindTexture = [this](uint32_t slot, Texture* t, uint32_t tag) {
        if (slot >= mParamNum) return;
        sceneStamp(t);
        const uint32_t key = t ? (uint32_t(reinterpret_cast<uintptr_t>(t)) & 0xFFF) | tag << 12 : 0;
        if (mParam[slot].mValue != reinterpret_cast<uintptr_t>(t) || mParam[slot].mKey != key)
            setParam(slot, reinterpret_cast<uintptr_t>(t), key);
    };
    auto unbind = [this](uint32_t slot) {
        if (slot < mParamNum && (mParam[slot].mValue || mParam[slot].mKey)) setParam(slot, 0, 0);
    };

    // Scene-wide switches.
    const Texture* post22 = scene->mpPassResult[22];
    if (scene->mFlags & 0x400)
        bind(1033, post22 && post22->getFormat() == 6 ? 1034 : 1035);
    else
        bind(1033, 1033);
    bind(1024, linear ? 1025 : 1024);
    bind(1310, linear ? 1311 : 1310);
    const bool whiteClear = scene->mLightAccumulationPrecision == 3;
    bind(1317, whiteClear ? 1825 : 1317);
    bind(1318, whiteClear ? 1320 : 1318);
    bind(1315, whiteClear ? 1316 : 1315);
    bind(1810, 1810);
    bind(1321, 1321);
    bind(1322, render && render->mDeferredLightingNormalType == 1 ? 1323 : 1322);
    bind(1791, render && render->mTangentRendering ? 1792 : 1791);
    if (const sScene* sys = sScene::getInstance()) {
        for (uint32_t i = 0; i < 4; ++i)
            bindTexture(kSysTextureSlot[i][0], sys->getSystemTexture(kSysTextureIndex[i]), kSysTextureSlot[i][1]);
    }

    static constexpr float zero[4] = {0, 0, 0, 0};
    static constexpr float white[4] = {1, 1, 1, 1};
    const float* clearQ = whiteClear ? white : zero;
    const uint32_t M = (scene->mFlags & 0x2) ? 0x0F : 0x3F;
    const sRender::Rect P = s.mViewport[0];
    const int32_t rectP[4] = {P.mLeft, P.mTop, P.mRight, P.mBottom};
    const int32_t posP[2] = {P.mLeft, P.mTop};
    uint32_t size[2] = {};
    scene->getSize(size);
    const sRender::Size sceneSize{int32_t(size[0]), int32_t(size[1])};

    // Clears first in their pass, copies last.
    auto atDepth = [this](uint32_t depthBits, auto&& step) {
        const uint32_t saved = mState.mPass;
        mState.mPass = (mState.mPass & 0x1F) | (depthBits & kSceneDepthMask);
        step();
        mState.mPass = (mState.mPass & 0x1F) | (saved & kSceneDepthMask);
    };
    auto copyDepth = [&](Texture* t) { atDepth(kSceneDepthMask, [&] { copyTexture(rectP, posP, t, 4, 0); }); };
    auto copyColorLast = [&](Texture* t) { atDepth(kSceneDepthMask, [&] { copyTexture(rectP, posP, t, 0, 0); }); };
    auto clearDS = [&] { atDepth(0, [&] { clear(0x30, zero, 1.0f, 0); }); };
    // A pass selected with its targets but without pass flags (unless given).
    auto pass = [&](uint32_t p, uint32_t flags) {
        if ((mState.mPass & 0x1F) == p && getPass() == p) return;
        mState.mPass = (mState.mPass & ~0x1Fu) | p;
        mPassPriority = (mPassPriority & ~PASS_MASK) | p;
        RenderTargetView* colors[4] = {};
        uint32_t count = 0;
        while (count < 4 && (colors[count] = getSceneTarget(scene, p, count))) ++count;
        DepthStencilView* depth = scene->mpPassDepth[p] ? scene->mpPassDepth[p]->getDepthStencilView() : nullptr;
        if (count >= 2)
            setRenderTargets(count, colors, depth, flags);
        else if (count == 1 || depth)
            setRenderTarget(colors[0], depth, flags);
    };
    auto hasPass = [&](uint32_t p) { return getSceneTarget(scene, p, 0) != nullptr; };
    // A full-screen quad of the target technique (or `technique`) in technique pass `tp`
    // over `dest`, reading `source` of a texture of `texSize`. The state is kept around it.
    auto fullScreen = [&](uint32_t tp, const sRender::Rect& dest, const sRender::Rect& source,
                          const sRender::Size& texSize, auto&& setup, uint32_t technique = TECHNIQUE_TARGET_QUAD) {
        const bool pushed = pushState(false);
        State& st = mState;
        st.mTechnique = technique;
        st.mTechniquePass = uint8_t(tp);
        st.mTechniqueArg = 0;
        st.mTechniqueWord = tp << 16 | (technique & 0xFFF);
        st.mShaderFlags = (st.mShaderFlags & ~(0xFFu << 21)) | nDraw::ShaderRecord::topologyFlags(4) | 0x3;
        setup();
        const int32_t r[4] = {dest.mLeft, dest.mTop, dest.mRight, dest.mBottom};
        setViewport(r);
        float quad[16];
        if (render) render->calcTextureQuad(source, texSize, false, quad);
        else std::memset(quad, 0, sizeof(quad));
        applyShader();
        if (void* v = allocVertex(4, 16)) std::memcpy(v, quad, sizeof(quad));
        commitState();
        if (pushed) popState(false);
    };
    auto blend = [this](uint32_t slot) {
        auto* b = reinterpret_cast<BlendState*>(slot < mParamNum ? mParam[slot].mValue : 0);
        if (b != mState.mpBlendState) mState.mStencilRef |= 0x1000;
        mState.mpBlendState = b;
    };
    auto blockFloats = [this](uint32_t slot, float a, float b) {
        if (float* f = allocParamBlock(slot, 4)) {
            f[0] = a;
            f[1] = b;
        }
    };
    auto readableDepthPass = [&] {
        fullScreen(6, P, P, sceneSize, [&] {
            if (float* f = allocParamBlock(kSlotMaskBlock, 4)) f[0] = 0;
            bindTexture(kSlotReadableDepth, scene->mpSharedDepthStencilRO, kTagReadableDepth);
        });
    };

    Texture* readable = scene->mpSharedDepthStencilRO;
    const bool maskResult = scene->mpPassResult[6] != nullptr;
    if (scene->mpTempDistortionTex) {
        pass(2, 0);
        clearDS();
        copyDepth(scene->mpTempDistortionTex);
    }
    if (scene->mMSAAMode != 0) {
        if (readable || (scene->mFlags & 0x2)) {
            pass(3, 0);
            clearDS();
        }
        if (readable) {
            pass(3, 0);
            copyDepth(readable);
            pass(18, 0);
            copyDepth(readable);
        }
        if (maskResult) {
            pass(6, 0);
            clear(M, zero, 1.0f, 0);
        }
    } else {
        if (scene->mFlags & 0x2) {
            pass(3, 0);
            clearDS();
        }
        if ((scene->mFlags & 0x2) && readable && (!lightPass || !hasPass(4))) {
            pass(3, 0);
            copyDepth(readable);
        }
        if (maskResult) {
            pass(6, 0);
            clear(M, zero, 1.0f, 0);
        }
        if (readable) {
            pass(14, 0);
            copyDepth(readable);
            pass(17, 0);
            setPass(17, true); // with the flags the pass itself gives
            copyDepth(readable);
        }
    }

    bool gbufferCleared = false;
    if (lightPass) {
        if (hasPass(4)) {
            pass(4, 0);
            clear(M, zero, 1.0f, 0);
            gbufferCleared = M == 0x3F;
            pass(5, 0);
            copyDepth(readable);
        }
        if (hasPass(7)) {
            pass(7, 0);
            clear(0x0F, clearQ, 1.0f, 0);
            atDepth(kSceneDepthMask, [&] { clear(0x20, zero, 1.0f, 0); });
        }
        if (hasPass(8)) {
            const bool half = (scene->mFlags & 0x6000) == 0x6000 && scene->mTransMode != 2;
            pass(8, half ? 0x20 : 0);
            clear(0x3F, zero, 1.0f, 1);
            readableDepthPass();
            if (scene->mTransMode == 0) {
                static constexpr float bits[3][2] = {{1, 0}, {0, 1}, {1, 1}};
                for (uint32_t i = 0; i < 3; ++i) {
                    fullScreen(25, P, P, sceneSize, [&] {
                        blockFloats(kSlotStencilBlock, bits[i][0], bits[i][1]);
                        auto* ds = reinterpret_cast<DepthStencilState*>(443 < mParamNum ? mParam[443].mValue : 0);
                        if (ds != mState.mpDepthStencilState || (mState.mStencilRef & 0xFF) != 2 + i)
                            mState.mStencilRef |= 0x1000;
                        mState.mpDepthStencilState = ds;
                        mState.mStencilRef = (mState.mStencilRef & ~0xFFu) | (2 + i);
                    });
                }
            }
        }
        if (hasPass(9)) {
            setPass(9, false);
            clear(0x0F, clearQ, 1.0f, 0);
        }
    }

    if (hasPass(10)) {
        setPass(10, false);
        setRenderTarget(getSceneTarget(scene, 10, 0), nullptr, 0);
        clear(0x0F, zero, 1.0f, 0);
    }

    // The background of pass 12: the scene's clear colour.
    setPass(12, false);
    {
        const ZrColor cc = scene->mClearColor;
        float color[4] = {cc.r / 255.0f, cc.g / 255.0f, cc.b / 255.0f, cc.a / 255.0f};
        const RenderTargetView* main = getSceneTarget(scene, 12, 0);
        if (main && !(main->mFlags & 0x80000000u) && linear) {
            for (uint32_t i = 0; i < 3; ++i) color[i] = std::pow(color[i], 2.2f);
        }
        const Texture* result = scene->mpPassResult[12];
        const uint32_t encode = result ? (result->getFlags() >> 20) & 0xF : 0;
        const Param* tone = getParam(SLOT_CLEAR_SCALE);
        const auto* toneBlock = tone ? reinterpret_cast<const float*>(tone->mValue & ~uintptr_t(15)) : nullptr;
        if (toneBlock && (encode == 1 || encode == 6 || encode == 2 || encode == 7)) {
            const float k = (encode == 1 || encode == 6) ? toneBlock[0] : toneBlock[2];
            for (uint32_t i = 0; i < 3; ++i) color[i] *= k;
        }
        clear(gbufferCleared ? 0x0F : 0x3F, color, 1.0f, 0);
    }

    // Reduction: the scene drawn at half size, brought back before pass 20.
    Texture* reduced = nullptr;
    Texture* main17 = scene->mpPassResult[17];
    if (scene->mpReductionDepth && scene->mpMainTargetReduction) {
        setPass(18, false);
        setRenderTarget(getSceneTarget(scene, 17, 0),
                        scene->mpPassDepth[17] ? scene->mpPassDepth[17]->getDepthStencilView() : nullptr, 0);
        if (scene->mColorMode != 0 || scene->mpHDRTarget) copyTexture(rectP, posP, main17, 0, 0);
        setPass(19, false);
        static constexpr float black[4] = {0, 0, 0, 1};
        clear(0x3F, black, 1.0f, 0);
        readableDepthPass();
        setPass(19, false);
        copyColorLast(scene->mpPassResult[19]);
        reduced = scene->mpPassResult[19];
    }

    setPass(20, false);
    if (reduced && scene->mColorMode != 2) {
        const bool pushed = pushState(false);
        setRenderTarget(sceneView(main17), nullptr, 0);
        fullScreen(0, P, P, sceneSize, [&] {
            blend(389);
            bindTexture(kSlotSource, reduced, kTagSource);
        });
        if (pushed) popState(false);
    }
    if (float* f = allocParamBlock(kSlotEmphasisBlock, 4)) f[0] = scene->mHDREmphasis;
    if (reduced && scene->mColorMode == 2)
        bindTexture(kSlotSecondSource, reduced, kTagSecondSource);
    else
        unbind(kSlotSecondSource);
    bindTexture(kSlotSource, main17, kTagSource);
    unbind(kSlotThirdSource);
    if (scene->mpHDRTarget) {
        const sRender::Rect halfRect{P.mLeft / 2, P.mTop / 2, P.mRight / 2, P.mBottom / 2};
        const sRender::Rect quarterRect{P.mLeft / 4, P.mTop / 4, P.mRight / 4, P.mBottom / 4};
        const sRender::Size halfSize{sceneSize.mWidth / 2, sceneSize.mHeight / 2};
        const bool pushed = pushState(false);
        setRenderTarget(sceneView(scene->mpHDRTarget), nullptr, 0);
        fullScreen(scene->mHDREmphasis == 0 ? 3 : 23, halfRect, P, sceneSize, [&] { blend(384); });
        setRenderTarget(sceneView(scene->mpHDRTargetQuarter), nullptr, 0);
        fullScreen(24, quarterRect, halfRect, halfSize, [&] {
            blend(384);
            bindTexture(kSlotSource, scene->mpHDRTarget, kTagSource);
            unbind(kSlotThirdSource);
        });
        if (pushed) popState(false);
    }

    // Pass 21: the post-process input, and the anti-aliasing filter when one is chosen.
    setPass(21, false);
    const bool filtered = filter >= 1 && filter <= 3;
    Texture* post21 = scene->mpPassResult[21];
    if (filtered) setRenderTarget(sceneView(post21), nullptr, 0);
    if (reduced || scene->mColorMode != 0) {
        fullScreen(5, P, P, sceneSize, [&] {
            bindTexture(kSlotSecondSource, reduced, kTagSecondSource);
            bindTexture(kSlotSource, main17, kTagSource);
            unbind(kSlotThirdSource);
            bind(1039, filter < 2 ? 1039 : 1040);
            blend(384);
        });
        unbind(kSlotSecondSource);
        unbind(kSlotThirdSource);
    }
    if (scene->mFlags & 0x200) {
        if (!filtered) copyTexture(rectP, posP, post21, 0, 0);
        bindTexture(kSlotFinal, post21, kTagFinal);
    } else {
        bindTexture(kSlotFinal, scene->mpPassResult[12], kTagFinal);
    }
    if (filtered) {
        setPass(21, true);
        fullScreen(filter - 1, P, P, sceneSize, [&] { bindTexture(kSlotFilterSource, post21, kTagSource); },
                   kSceneFilterTechnique);
    }

    // Back to the scene's viewport; the final picture kept for the filters.
    setViewport(rectP);
    const bool partial = sRender::Rect{0, 0, sceneSize.mWidth, sceneSize.mHeight} != P;
    if (!((scene->mFlags & 0x40) && partial)) {
        setPass(23, false);
        copyColorLast(scene->mpPassResult[23]);
    }
}
