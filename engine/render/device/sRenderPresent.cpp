// The primary scene and the presentation of its final picture. `move` draws
// the frame's main view into the primary scene (a scene target set of the
// screen's size), then selects its pass 24 for the overlay and the system
// menu, and finally copies the picture into each display's back buffer: the
// copy quad sorted after everything else of the frame, over `mPresentRect`,
// with the rest of the back buffer cleared to black.

#include "engine/app/sCamera.h"
#include "engine/core/ZrCrc32.h"
#include "engine/core/ZrLog.h"
#include "engine/render/cDraw.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader2.h"
#include "engine/render/scene/nDrawScene.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/nDrawTargetView.h"
#include "engine/render/shader/nDrawTexture.h"

#include <algorithm>
#include <cstring>

namespace {

/// The clear colour the renderer gives its scenes.
constexpr uint32_t kPrimaryClearColor = 0xFF404040;
/// Scene flags the renderer always adds.
constexpr uint32_t kPrimaryFlags = 0x40;

} // namespace

void sRender::createPrimaryScene() {
    if (!mbPrimaryScene || mpPrimaryScene || mScreenSize.mWidth <= 0 || mScreenSize.mHeight <= 0) return;
    mpPrimaryScene = new nDraw::Scene(uint32_t(mScreenSize.mWidth), uint32_t(mScreenSize.mHeight), mHDRMode,
                                      mAntiAliasMode, mSceneAttribute | kPrimaryFlags, mHDREmphasis,
                                      kPrimaryClearColor, mDeferredLightingLight, mDeferredLightingHDR,
                                      mDeferredLightingTransparentType);
}

void sRender::releasePrimaryScene() {
    if (!mpPrimaryScene) return;
    mpPrimaryScene->release();
    mpPrimaryScene = nullptr;
}

bool sRender::bindPrimaryScene(cDraw* draw) {
    if (!draw || !mpPrimaryScene) return false;
    draw->mState.mpTargetSet = mpPrimaryScene;
    draw->setPass(24, true);
    // The camera system's viewport of the context first: the views left it on the last
    // viewport drawn, and a render-state viewport already equal to the screen would not
    // change it.
    if (sCamera* camera = sCamera::getInstance())
        camera->setContextViewport(draw, ZrRect{0, 0, mScreenSize.mWidth, mScreenSize.mHeight});
    const int32_t screen[4] = {0, 0, mScreenSize.mWidth, mScreenSize.mHeight};
    draw->setViewport(screen);
    return true;
}

void sRender::drawPresent(cDraw* draw, uint32_t display) {
    if (!draw || !mpPrimaryScene || display >= mDisplayNum) return;
    nDraw::RenderTargetView* backBuffer = mDisplay[display].mpBackBuffer;
    nDraw::Texture* picture = mpPrimaryScene->mpPassResult[24];
    if (!backBuffer || !picture) return;
    cDraw::State& s = draw->mState;
    // The back buffer is no pass of the scene: bound by itself, without depth.
    s.mpTargetSet = nullptr;
    draw->setRenderTarget(backBuffer, nullptr, 0);
    // Every sort-depth bit: the presentation follows everything of the frame.
    s.mPass |= ~cDraw::PASS_MASK;
    bindCopySource(draw, picture);
    selectPlainCopy(draw);
    // The shader data may have changed since the last present: the function is looked up
    // again by its name hash (a bisection of the object index).
    mCopyGammaFunction = findCopyGammaFunction();
    // Windowed the output has no ramp: the copy raises the picture to 1 / Gamma. A gamma of
    // exactly 1 would leave every texel as it is, so the plain copy serves.
    if (!mbFullScreen && mCopyGammaFunction != 0 && mGamma != 1.0f) {
        if (SLOT_COPY_LEVEL < draw->mParamNum) {
            const uint32_t size = draw->mpParamDesc ? draw->mpParamDesc[SLOT_COPY_LEVEL].mSize : 0;
            const uint32_t bytes = (std::max(size, 4u) * 4 + 15) & ~15u;
            if (auto* block = static_cast<float*>(draw->reserveCommand(bytes))) {
                std::memset(block, 0, bytes);
                block[0] = mGamma > 0 ? 1.0f / mGamma : 1.0f;
                // The block's key stays the slot's: a constant block selects no variant.
                draw->setParam(SLOT_COPY_LEVEL, reinterpret_cast<uintptr_t>(block), draw->mParam[SLOT_COPY_LEVEL].mKey);
            }
        }
        const uint32_t from = mCopyGammaFunction & 0xFFF;
        if (from < draw->mParamNum)
            draw->setParam(SLOT_COPY_FUNCTION, draw->mpParamDefault ? draw->mpParamDefault[from].mValue : 0,
                           mCopyGammaFunction);
    }
    drawTexture(draw, Rect{0, 0, mScreenSize.mWidth, mScreenSize.mHeight},
                Rect{0, 0, mScreenSize.mWidth, mScreenSize.mHeight}, mScreenSize, 0, true);
}

uint32_t sRender::findCopyObject(uint32_t hash, uint32_t kind) {
    const sShader2* shaders = sShader2::getInstance();
    if (!shaders) return 0;
    const uint32_t id = shaders->findObject(hash << 12);
    const uint32_t index = id & 0xFFF;
    if (id == 0 || index >= shaders->getParamNum()) return 0;
    // An object of another kind under that hash is not the one asked for.
    const rShader2* db = shaders->getDatabase();
    const rShader2::Object* o = db ? db->getObject(index) : nullptr;
    return o && o->mKind == kind ? id : 0;
}

uint32_t sRender::findCopyGammaFunction() {
    constexpr uint32_t hash = calcCrc32StringConst(COPY_GAMMA_FUNCTION_NAME, 0xFFFFFFFFu) & 0xFFFFF;
    const uint32_t id = findCopyObject(hash, rShader2::KIND_FUNCTION);
    const sShader2* shaders = sShader2::getInstance();
    const uint32_t slot = shaders ? shaders->getObjectId(SLOT_COPY_FUNCTION) : 0;
    if (id == 0 || slot == 0 || SLOT_COPY_FUNCTION >= shaders->getParamNum()) return 0;
    return ((slot ^ id) & ~0xFFFu) | (id & 0xFFF);
}

uint32_t sRender::findCopyLayout() {
    constexpr uint32_t hash = calcCrc32StringConst(COPY_LAYOUT_NAME, 0xFFFFFFFFu) & 0xFFFFF;
    return findCopyObject(hash, rShader2::KIND_INPUT_LAYOUT);
}
