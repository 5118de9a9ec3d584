#include "game/screen/uCapture.h"

#include "engine/core/ZrLog.h"
#include "engine/render/prim/cPrim.h"
#include "engine/render/prim/cPrimBuffer.h"
#include "engine/render/prim/nPrim.h"
#include "engine/render/sPrimitive.h"
#include "engine/render/sRender.h"
#include "engine/render/scene/rTexture.h"
#include "engine/render/resource/rRenderTargetTexture.h"
#include "engine/render/shader/nDrawTexture.h"
#include "game/main/services/sKaldoResource.h"

ZR_DTI_DEFINE(uCapture, cUnit, 0)

namespace {

/// Screen-space recorder mode of the picture quad (pass 23) and its primitive type, a
/// four-vertex strip, with the default blend.
constexpr uint32_t kCaptureQuadMode = 2;
constexpr uint32_t kCaptureQuadType = 11;
constexpr uint32_t kCaptureQuadBlend = 1;
/// Texture coordinates are stored x 4096.
constexpr int16_t kCaptureUvOne = 4096;

nDraw::Texture* captureDeviceTexture(const rTexture* texture) { return texture ? texture->getTexture() : nullptr; }

} // namespace

uCapture::uCapture() : uCapture(nullptr) {
    mpTexture = loadTexture(SCENE_TEXTURE_PATH);
}

uCapture::uCapture(rTexture* texture) : mpTexture(texture) {
    mDrawMode = DRAW_MODE_DEFAULT;
    if (mpTexture) mpTexture->addRef();
}

uCapture::~uCapture() {
    if (sRender* render = sRender::getInstance()) render->cancelSceneCopy(this);
    if (mpTexture) mpTexture->release();
    mpTexture = nullptr;
}

rTexture* uCapture::loadTexture(const char* path) {
    sKaldoResource* res = sKaldoResource::getInstance();
    if (!res || !path) return nullptr;
    cResource* r = res->loadResource(&rRenderTargetTexture::DTI, path, 1);
    const bool usable = r && r->isKindOf(&rTexture::DTI) && (r->getState() & cResource::STATE_LOADED) &&
                        !(r->getState() & cResource::STATE_FAILED) &&
                        captureDeviceTexture(static_cast<rTexture*>(r)) != nullptr;
    if (usable) return static_cast<rTexture*>(r);
    // The capture goes on without a picture.
    ZrLog::print("uCapture : the texture %s could not be loaded; the capture shows nothing.\n", path);
    if (r) r->release();
    return nullptr;
}

void uCapture::start() {
    sRender* render = sRender::getInstance();
    if (mRequested && !mCaptured && render && render->isSceneCopyPending(this)) return;
    mRequested = true;
    mCaptured = false;
    nDraw::Texture* texture = captureDeviceTexture(mpTexture);
    // Nothing to wait for: no renderer to copy, no texture to copy into, or no room left.
    if (!render || !texture || !render->requestSceneCopy(texture, this)) mCaptured = true;
}

bool uCapture::isCaptured() {
    if (mRequested && !mCaptured) {
        sRender* render = sRender::getInstance();
        if (!render || !render->isSceneCopyPending(this)) mCaptured = true;
    }
    return mCaptured;
}

void uCapture::move() { (void)isCaptured(); }

void uCapture::draw(cDraw* context) {
    if (!mCaptured || !mpTexture || !context) return;
    sPrimitive* primitive = sPrimitive::getInstance();
    cPrim* prim = primitive ? primitive->getCPrim2D(context, kCaptureQuadMode, 0) : nullptr;
    if (!prim || !prim->mpBuffer) return;
    const uint32_t texSet = prim->setTextures(mpTexture, nullptr, nullptr, nullptr);
    auto* v = static_cast<nPrim::Vertex*>(prim->mpBuffer->lock(4 * nPrim::VERTEX_SIZE));
    if (!v) return; // the frame's vertex pool is spent
    const sRender* render = sRender::getInstance();
    const float w = render ? float(render->mScreenSize.mWidth) : 1280.0f;
    const float h = render ? float(render->mScreenSize.mHeight) : 720.0f;
    // The picture replaces the screen: the colour tints it, opaque (the flow's white has
    // alpha 0, and the picture must show while the next room loads).
    const uint32_t colour = mColor | 0xFF000000u;
    for (int i = 0; i < 4; ++i) {
        v[i] = nPrim::Vertex{};
        v[i].x = (i & 1) ? w : 0.0f;
        v[i].y = (i & 2) ? h : 0.0f;
        v[i].mColor = colour;
        v[i].u = (i & 1) ? kCaptureUvOne : 0;
        v[i].v = (i & 2) ? kCaptureUvOne : 0;
    }
    prim->mpBuffer->commit();
    (void)prim->addPrim(nPrim::makeHeader(kCaptureQuadType, kCaptureQuadBlend, texSet), 0, 0, v, 4, 6);
}
