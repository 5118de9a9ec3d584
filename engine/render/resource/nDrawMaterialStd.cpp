#include "engine/render/resource/nDrawMaterialStd.h"

#include "engine/render/cDraw.h"
#include "engine/render/scene/nDrawScene.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/nDrawTexture.h"

#include <cstring>

ZR_DTI_DEFINE(nDraw::MaterialConstant, nDraw::Material, 0)
ZR_DTI_DEFINE(nDraw::MaterialStd, nDraw::Material, 0)
ZR_DTI_DEFINE(nDraw::MaterialStdDM, nDraw::MaterialStd, 0)
ZR_DTI_DEFINE(nDraw::MaterialStdPN, nDraw::MaterialStd, 0)
ZR_DTI_DEFINE(nDraw::MaterialStdEst, nDraw::MaterialStd, 0)

namespace nDraw {

namespace {

/// The renderer's scene attribute bit of the extra function variants is on.
bool sceneVariants() {
    const sRender* render = sRender::getInstance();
    return render && (render->mSceneAttribute & 0x200000);
}

} // namespace

uint32_t MaterialStd::begin(cDraw& draw, uint32_t pass) {
    uint32_t n = Material::begin(draw, pass);
    const uint32_t current = draw.mState.mPass & 0x1F;
    if (n == 0) {
        if (!((draw.mState.mBranchKind & 0x4000) && (current == 12 || current == 13))) return 0;
        if (sScene* scene = sScene::getInstance()) scene->applyPassUnit(&draw, 0);
        apply(draw, 3);
        return 1;
    }
    n = selectShadowFeatures(draw, n);
    const sRender* render = sRender::getInstance();
    const Scene* set = draw.mState.mpTargetSet;
    if ((mOptions & 1) && (current == 12 || current == 13) && render && render->mTangentRendering && set &&
        (set->mFlags & Scene::FLAG_TANGENT_BUFFER))
        return n + 1;
    return n;
}

uint32_t MaterialStd::selectShadowFeatures(cDraw& draw, uint32_t n) {
    const sRender* render = sRender::getInstance();
    const Scene* set = draw.mState.mpTargetSet;
    const uint32_t pass = draw.mState.mPass & 0x1F;
    if (render && render->mDeferredLightingForcedForwardRendering) return n;
    if (!set || !(set->mFlags & Scene::FLAG_DEFERRED)) return n;
    const bool main = pass == 12 || pass == 13 || pass == 15;
    const bool trans = pass == 17 && (set->mFlags & Scene::FLAG_TRANSPARENT_DEFERRED) && (mCounts & (1u << 30));
    if (!main && !trans) return n;
    if (!(draw.mState.mBranchKind & 0x11)) return n;
    if (!holdsObject(draw, 1371, 1371) && !holdsObject(draw, 1371, 1372)) return n;

    draw.mState.mDrawMode &= ~0x100u;
    // A texture slot takes a target of the set, stamped, with its CRC word and the constant.
    auto putTarget = [&](uint32_t slot, uint32_t p, uint32_t j, uint32_t constant) {
        Texture* t = set->mpPassTarget[p][j];
        if (!t) return;
        stampForFrame(t);
        putSlot(draw, slot, reinterpret_cast<uintptr_t>(t), t->mCRC | constant);
    };
    if (main) {
        putFunction(draw, 1375, 1375, 1375);
    } else {
        static constexpr uint32_t TRANS[3][2] = {{1376, 0x1E320560}, {1377, 0x22920561}, {1378, 0x9FFED562}};
        const uint32_t k = set->mTransMode < 2 ? set->mTransMode : 2;
        putFunction(draw, 1375, TRANS[k][0], TRANS[k][1]);
        // The transparency layer's row in a block of command memory bound to slot 536.
        static constexpr float LAYER[3][4] = {{1, 0, -0.4f, 0.4f}, {0, 1, 0.4f, -0.4f}, {1, 1, -0.4f, -0.4f}};
        uint32_t layer = (mDrawFlags >> 23) & 3;
        if (layer > 2) layer = 2;
        const sShader2* shaders = sShader2::getInstance();
        const uint32_t words = shaders && 536 < shaders->getParamNum() ? shaders->getParamDesc()[536].mSize : 0;
        draw.mDrawFlags |= 2;
        if (words >= 4) {
            const uint32_t bytes = (words * 4 + 15) & ~15u;
            if (auto* block = static_cast<float*>(draw.reserveCommand(bytes))) {
                const auto* old = reinterpret_cast<const uint8_t*>(getSlot(draw, 536) & ~uintptr_t(15));
                if (old) std::memcpy(block, old, size_t(words) * 4);
                else std::memset(block, 0, bytes);
                std::memcpy(block, LAYER[layer], sizeof LAYER[layer]);
                const cDraw::Param* p = draw.getParam(536);
                draw.setParam(536, reinterpret_cast<uintptr_t>(block), p ? p->mKey : 0);
            }
        }
        draw.mDrawFlags &= ~2u;
        putTarget(867, 8, 1, 0xF0061000);
    }
    putTarget(864, main ? 7 : 9, 0, 0x225B6000);
    static constexpr uint32_t ACCUMULATION[3][2] = {{1379, 0x3DCF8563}, {1380, 0xFA80B564}, {1381, 0x6820D565}};
    if (set->mLightAccumulationNum <= 2)
        putFunction(draw, 1373, ACCUMULATION[set->mLightAccumulationNum][0],
                    ACCUMULATION[set->mLightAccumulationNum][1]);
    if (set->mLightAccumulationNum == 2) putTarget(865, main ? 7 : 9, 1, 0x51520000);
    return n + 1;
}

bool MaterialStd::beginExtra(cDraw& draw, uint32_t index) {
    cDraw::State& s = draw.mState;
    s.mDrawMode |= 0x100;
    if (index == 1) {
        // The tangent buffer.
        draw.setPass(11, false);
        apply(draw, 0);
        for (uint32_t slot : {1421u, 1403u, 1393u, 1480u}) putFunction(draw, slot, slot, slot);
        putFunction(draw, 1373, 1411, 0xDC240583);
        for (uint32_t slot : {1434u, 1474u, 1484u, 1494u}) putFunction(draw, slot, slot, slot);
        putFunction(draw, 1506, 2210, 0x88F818A2);
        setOutputStates(draw, reinterpret_cast<uintptr_t>(s.mpBlendState), s.mBlendFactor, getSlot(draw, 438), 0,
                        s.mpRasterizerState);
        return true;
    }
    putFunction(draw, 1373, 1373, 1373);
    if (s.mDrawMode & 0x200) return false;
    const uint32_t pass = s.mPass & 0x1F;
    if (pass == 17) {
        // The transparent G-buffer, drawn back to front: the sort depth is mirrored.
        draw.setPass(8, false);
        const uint32_t depth = s.mPass >> 5;
        s.mPass = (s.mPass & 0x1F) | ((0x7FFF000u - depth) & 0x7FFFFFFu) << 5;
        apply(draw, 2);
        const Scene* set = s.mpTargetSet;
        if (!set || set->mTransMode != 0)
            setOutputStates(draw, getSlot(draw, 384), cDraw::WHITE, getSlot(draw, 436), 0, s.mpRasterizerState);
        else
            setOutputStates(draw, getSlot(draw, 384), cDraw::WHITE, getSlot(draw, 624), ((mDrawFlags >> 23) & 3) + 2,
                            s.mpRasterizerState);
    } else if (pass == 15) {
        draw.setPass(5, false);
        apply(draw, 1);
        setOutputStates(draw, getSlot(draw, 417), cDraw::WHITE, reinterpret_cast<uintptr_t>(s.mpDepthStencilState),
                        s.mStencilRef & 0xFF, s.mpRasterizerState);
        putFunction(draw, 1784, 1786, 0x9AC506FA);
        return true;
    } else {
        draw.setPass(4, false);
        apply(draw, 1);
    }
    if ((mOptions & 2) && sceneVariants()) putFunction(draw, 1784, 1785, 0x86C276F9);
    else putFunction(draw, 1784, 1784, 1784);
    return true;
}

void MaterialStd::endDraw(cDraw& draw, uint32_t) {
    if ((draw.mState.mPass & 0x1F) == 11) putFunction(draw, 1506, 1506, 1506);
}

} // namespace nDraw
