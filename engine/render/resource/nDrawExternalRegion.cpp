#include "engine/render/resource/nDrawExternalRegion.h"

#include "engine/app/sApp.h"
#include "engine/core/ZrPerformance.h"
#include "engine/render/sRender.h"
#include "engine/render/shader/nDrawTargetView.h"
#include "platform/window/ZrPlatformWindow.h"

#include <cstring>

ZR_DTI_DEFINE(nDraw::ExternalRegion, nDraw::Buffer, 0)

namespace nDraw {

ExternalRegion::ExternalRegion() : ExternalRegion(nullptr, true) {}

ExternalRegion::ExternalRegion(const int32_t rect[4], bool show)
    : Buffer(USAGE_RENDER_TARGET), mpDevice(sRender::getDevice()) {
    if (rect) std::memcpy(mRect, rect, sizeof(mRect));
    if (sApp* app = sApp::getInstance()) app->requestRegionWindow(&mpWindow, mRect, show);
    restoreDeviceObjects();
}

ExternalRegion::~ExternalRegion() {
    mbClosing = true;
    // A `present` that started before the mark ends first; none starts after it.
    while (mbPresenting.load()) ZrPerformance::sleep(1);
    if (mpTarget) mpTarget->release();
    mpTarget = nullptr;
    mpBackBuffer = nullptr;
    mpDevice->release(mpSwapChain);
    mpSwapChain = nullptr;
    if (mpWindow) {
        if (sApp* app = sApp::getInstance()) app->releaseRegionWindow(mpWindow);
        mpWindow = nullptr;
    }
}

void ExternalRegion::present() {
    if (mbClosing.load()) return;
    mbPresenting = true;
    // Checked again under the mark: the destructor may have begun in between.
    if (!mbClosing.load() && mpWindow && mpSwapChain) mpDevice->present(mpSwapChain, 0, 0);
    mbPresenting = false;
}

void ExternalRegion::releaseDeviceObjects() {
    if (!mpWindow) return;
    if (mpTarget) mpTarget->release();
    mpTarget = nullptr;
    mpBackBuffer = nullptr;
    mpDevice->release(mpSwapChain);
    mpSwapChain = nullptr;
}

void ExternalRegion::restoreDeviceObjects() {
    Buffer::restoreDeviceObjects();
    const int32_t width = mRect[2] - mRect[0];
    const int32_t height = mRect[3] - mRect[1];
    const sRender* render = sRender::getInstance();
    if (!mpWindow || width <= 0 || height <= 0 || mpSwapChain || (render && render->isFullScreen())) return;

    ZrGpuSwapChainDesc sd;
    sd.mWidth = uint32_t(width);
    sd.mHeight = uint32_t(height);
    sd.mRefreshNumerator = 60;
    sd.mRefreshDenominator = 1;
    sd.mFormat = ZrGpuFormat::R8G8B8A8_UNORM;
    sd.mBufferNum = 1;
    sd.mpWindow = mpWindow->getNativeHandle();
    sd.mbWindowed = true;
    sRender::checkResult(mpDevice->createSwapChain(sd, &mpSwapChain),
                         "pFactory->CreateSwapChain(IRender->getDevice(), &sd, &mpSwapChain)");
    if (!mpSwapChain) return;

    ZrGpuTexture* pbackbuffer = nullptr;
    sRender::checkResult(mpDevice->getBuffer(mpSwapChain, &pbackbuffer),
                         "mpSwapChain->GetBuffer(0,__uuidof( ID3D10Texture2D ), (LPVOID*)&pbackbuffer)");
    if (!pbackbuffer) return;
    ZrGpuTargetViewDesc rtvdesc;
    rtvdesc.mFormat = sd.mFormat;
    sRender::checkResult(mpDevice->createRenderTargetView(pbackbuffer, rtvdesc, &mpBackBuffer),
                         "IRender->getDevice()->CreateRenderTargetView( pbackbuffer,&rtvdesc, &mpBackBuffer )");
    if (mpBackBuffer)
        mpTarget = new RenderTargetView(mpDevice, mpBackBuffer, pbackbuffer, uint32_t(width), uint32_t(height),
                                        render && render->mSRGBEnable);
    // The chain keeps its buffer; the view looks at it from here on.
    mpDevice->release(pbackbuffer);
}

} // namespace nDraw
