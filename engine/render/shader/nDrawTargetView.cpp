#include "engine/render/shader/nDrawTargetView.h"

#include "engine/render/sRender.h"
#include "engine/render/shader/nDrawTexture.h"

#include <algorithm>

ZR_DTI_DEFINE(nDraw::RenderTargetView, nDraw::Resource, 0)

ZR_DTI_DEFINE(nDraw::DepthStencilView, nDraw::Resource, 0)

namespace nDraw {

RenderTargetView::RenderTargetView(ZrGpuDevice* device, ZrGpuRenderTargetView* view, ZrGpuTexture* resource,
                                   uint32_t subresource, bool multisampled)
    : mpDevice(device), mpResource(resource), mpView(view), mSubresource(subresource), mbMultisampled(multisampled) {}

RenderTargetView::RenderTargetView(ZrGpuDevice* device, ZrGpuRenderTargetView* view, ZrGpuTexture* resource,
                                   uint32_t width, uint32_t height, bool srgbOutput)
    : mpDevice(device), mpResource(resource), mpView(view) {
    mSizeWord = (width & 0xFFFF) | (height & 0x7FFF) << 16 | (srgbOutput ? 1u << 31 : 0);
    mFlags = srgbOutput ? 5u << 20 : 0;
    mFormat = ZrGpuFormat::R8G8B8A8_UNORM;
}

RenderTargetView::RenderTargetView(Texture* texture, uint32_t sub)
    : mpDevice(texture->getDevice()), mpTexture(texture), mpResource(texture->getDeviceTexture()),
      mSubresource(sub) {
    const uint32_t kind = texture->getKind();
    mbMultisampled = kind == Texture::KIND_2D_MS || kind == Texture::KIND_2D_MS_ARRAY;
    const uint32_t levels = mbMultisampled ? 1 : std::max(1u, texture->getLevelCount());
    const uint32_t level = sub % levels;
    const uint32_t w = std::max(1u, texture->getWidth() >> level);
    const uint32_t h = std::max(1u, texture->getHeight() >> level);
    mSizeWord = (w & 0xFFFF) | (h & 0x7FFF) << 16 | (texture->isSRGB() ? 1u << 31 : 0);
    mFlags = texture->getFlags();
    mFormat = texture->getDeviceFormat();
    if (!mpResource) return;
    ZrGpuTargetViewDesc desc;
    desc.mFormat = mFormat;
    desc.mLevel = level;
    desc.mFirstSlice = sub / levels; // the depth slice of a volume, the array slice otherwise
    desc.mSliceNum = 1;
    sRender::checkResult(mpDevice->createRenderTargetView(mpResource, desc, &mpView),
                         "IRender->getDevice()->CreateRenderTargetView(ptex->getHandle(),&rtvdesc,&mpHandle)");
}

RenderTargetView::~RenderTargetView() {
    if (mpDevice) mpDevice->release(mpView);
}

DepthStencilView::DepthStencilView(ZrGpuDevice* device, ZrGpuDepthStencilView* view, ZrGpuTexture* resource,
                                   uint32_t subresource)
    : mpDevice(device), mpResource(resource), mpView(view), mSubresource(subresource) {}

DepthStencilView::DepthStencilView(Texture* texture, uint32_t sub)
    : mpDevice(texture->getDevice()), mpTexture(texture), mpResource(texture->getDepthStencil()),
      mSubresource(sub) {
    const uint32_t kind = texture->getKind();
    const bool multisampled = kind == Texture::KIND_2D_MS || kind == Texture::KIND_2D_MS_ARRAY;
    const uint32_t levels = multisampled ? 1 : std::max(1u, texture->getLevelCount());
    const uint32_t level = sub % levels;
    mWidth = uint16_t(std::max(1u, texture->getWidth() >> level));
    mHeight = uint16_t(std::max(1u, texture->getHeight() >> level));
    mFlags = texture->getFlags();
    if (!mpResource) return;
    ZrGpuTargetViewDesc desc;
    desc.mFormat = ZrGpuFormat::D24_UNORM_S8_UINT;
    desc.mLevel = level;
    desc.mFirstSlice = sub / levels;
    desc.mSliceNum = 1;
    sRender::checkResult(mpDevice->createDepthStencilView(mpResource, desc, &mpView),
                         "IRender->getDevice()->CreateDepthStencilView(ptex->getDepthStencil(),&dsvdesc,&mpHandle)");
}

DepthStencilView::~DepthStencilView() {
    if (mpDevice) mpDevice->release(mpView);
}

} // namespace nDraw
