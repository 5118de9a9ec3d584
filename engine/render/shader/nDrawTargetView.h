#pragma once
// Render-target and depth-stencil views as the command executor binds them:
// the device view, the device texture it looks at (the source of copies and
// resolves), its subresource, and whether that texture is multisampled. The
// texture object (`nDraw::Texture`) is null for a swap chain's back buffer.
//
// This is the least form the executor needs; the textures complete the
// views (their creation from textures, formats and device resets).

#include "engine/render/resource/nDrawResource.h"

namespace nDraw {

class Texture;

class RenderTargetView : public Resource {
    ZR_DTI_DECLARE(RenderTargetView)

    RenderTargetView() = default;
    /// Takes over `view` (one device reference) over `resource`.
    RenderTargetView(ZrGpuDevice* device, ZrGpuRenderTargetView* view, ZrGpuTexture* resource, uint32_t subresource,
                     bool multisampled);
    ~RenderTargetView() override;

    ZrGpuDevice* mpDevice = nullptr;
    Texture* mpTexture = nullptr;            ///< not owned; null for a back buffer
    ZrGpuTexture* mpResource = nullptr;      ///< not owned
    ZrGpuRenderTargetView* mpView = nullptr; ///< owned
    uint32_t mSubresource = 0;
    bool mbMultisampled = false;
    uint32_t mSizeWord = 0;   ///< width bits 0-15, height bits 16-30
    uint32_t mFormatWord = 0; ///< bits 20-23 the format class; bit 31 the alternative output defaults
};

class DepthStencilView : public Resource {
    ZR_DTI_DECLARE(DepthStencilView)

    DepthStencilView() = default;
    DepthStencilView(ZrGpuDevice* device, ZrGpuDepthStencilView* view, ZrGpuTexture* resource, uint32_t subresource);
    ~DepthStencilView() override;

    ZrGpuDevice* mpDevice = nullptr;
    Texture* mpTexture = nullptr;
    ZrGpuTexture* mpResource = nullptr;      ///< the depth resource copies read
    ZrGpuDepthStencilView* mpView = nullptr; ///< owned
    uint32_t mSubresource = 0;
    uint32_t mSizeWord = 0;   ///< width bits 0-15, height bits 16-30
    uint32_t mFormatWord = 0; ///< bit 7: the depth texture is readable by shaders
};

} // namespace nDraw
