#pragma once
// Render-target and depth-stencil views: the device view, the device texture it
// looks at (the source of copies and resolves), its subresource, its size and
// the texture's flags (the encode mode pixel programs apply when they write
// it). A view of a texture subresource is made by the texture
// (`nDraw::Texture`); a view made around an existing device view (a swap
// chain's back buffer) has no texture object.

#include "engine/render/resource/nDrawResource.h"

namespace nDraw {

class Texture;

class RenderTargetView : public Resource {
    ZR_DTI_DECLARE(RenderTargetView)

    RenderTargetView() = default;
    /// Takes over `view` (one device reference) over `resource`.
    RenderTargetView(ZrGpuDevice* device, ZrGpuRenderTargetView* view, ZrGpuTexture* resource, uint32_t subresource,
                     bool multisampled);
    /// Around a swap chain's view (taken over) of `width` x `height`: with the renderer's
    /// sRGB output on, the size word's bit 31 and encode mode 5 ("FOutputEncodeSRGB").
    RenderTargetView(ZrGpuDevice* device, ZrGpuRenderTargetView* view, ZrGpuTexture* resource, uint32_t width,
                     uint32_t height, bool srgbOutput);
    /// Subresource `sub` of `texture` (level sub mod levels, slice sub / levels); the device
    /// view stays null when the device refuses it (checked and printed).
    RenderTargetView(Texture* texture, uint32_t sub);
    ~RenderTargetView() override;

    [[nodiscard]] uint32_t getWidth() const { return mSizeWord & 0xFFFF; }
    [[nodiscard]] uint32_t getHeight() const { return (mSizeWord >> 16) & 0x7FFF; }
    [[nodiscard]] bool isSRGB() const { return mSizeWord >> 31; }

    ZrGpuDevice* mpDevice = nullptr;
    Texture* mpTexture = nullptr;            ///< not owned; null for a back buffer
    ZrGpuTexture* mpResource = nullptr;      ///< not owned
    ZrGpuRenderTargetView* mpView = nullptr; ///< owned
    uint32_t mSubresource = 0;
    bool mbMultisampled = false;
    uint32_t mSizeWord = 0; ///< width 0-15, height 16-30, the texture's sRGB flag 31
    /// The texture's flags word: the encode mode in bits 20-23 is the format class the draw
    /// context compares; bit 31 marks targets that take the alternative output parameters.
    uint32_t mFlags = 0;
    ZrGpuFormat mFormat = ZrGpuFormat::UNKNOWN;
};

class DepthStencilView : public Resource {
    ZR_DTI_DECLARE(DepthStencilView)

    DepthStencilView() = default;
    DepthStencilView(ZrGpuDevice* device, ZrGpuDepthStencilView* view, ZrGpuTexture* resource, uint32_t subresource);
    /// Subresource `sub` of a depth target `texture`, in D24_UNORM_S8_UINT.
    DepthStencilView(Texture* texture, uint32_t sub);
    ~DepthStencilView() override;

    ZrGpuDevice* mpDevice = nullptr;
    Texture* mpTexture = nullptr;
    ZrGpuTexture* mpResource = nullptr;      ///< the depth resource copies read
    ZrGpuDepthStencilView* mpView = nullptr; ///< owned
    uint32_t mSubresource = 0;
    uint16_t mWidth = 0, mHeight = 0;
    uint32_t mFlags = 0; ///< the texture's flags word (bit 7: shaders may read the depth texture)
};

} // namespace nDraw
