#include "engine/render/shader/nDrawTargetView.h"

ZR_DTI_DEFINE(nDraw::RenderTargetView, nDraw::Resource, 0)

ZR_DTI_DEFINE(nDraw::DepthStencilView, nDraw::Resource, 0)

namespace nDraw {

RenderTargetView::RenderTargetView(ZrGpuDevice* device, ZrGpuRenderTargetView* view, ZrGpuTexture* resource,
                                   uint32_t subresource, bool multisampled)
    : mpDevice(device), mpResource(resource), mpView(view), mSubresource(subresource), mbMultisampled(multisampled) {}

RenderTargetView::~RenderTargetView() {
    if (mpDevice) mpDevice->release(mpView);
}

DepthStencilView::DepthStencilView(ZrGpuDevice* device, ZrGpuDepthStencilView* view, ZrGpuTexture* resource,
                                   uint32_t subresource)
    : mpDevice(device), mpResource(resource), mpView(view), mSubresource(subresource) {}

DepthStencilView::~DepthStencilView() {
    if (mpDevice) mpDevice->release(mpView);
}

} // namespace nDraw
