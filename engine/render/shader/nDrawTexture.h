#pragma once
// Every texture of the renderer: a compact description in the engine's own
// format numbers (table in nDrawTexture.cpp) and the device objects made from
// it: the device texture and, where it can be sampled, its shader view.
//
//   nDraw::Texture* t = new nDraw::Texture();            // null when the class's heap is exhausted
//   if (t) t->initTexture2D(256, 256, 9, 1, nDraw::Texture::FORMAT_BC1, 0, 0, levels);
//   ...
//   t->release();                                          // the holder's reference
//
// The initial data of a creation holds every level of every array slice one
// after the other (slices outside, levels inside), each level as large as
// `calcPitch` says (times its depth for a volume texture). The device copies
// it; the caller keeps the buffer.
//
// A device failure goes to `sRender::checkResult`; the pointer concerned stays
// null and the object stays usable as far as its description goes.
//
// Render targets (usage 2) get one render-target view per subresource, depth
// targets (usage 5) one depth-stencil view per level and slice; a depth target
// is shader-readable only with flag bit 7. A texture may share the device
// objects of an equal one (`isCompatible`): then it holds a reference on that
// texture and makes only its own target views. Textures made with two names
// (`initShared`) find such a texture through the renderer's pool; the pool holds
// a reference of its own, and a pooled texture leaves the pool when its last
// other holder releases it. Any thread creates and releases textures.

#include "engine/render/resource/nDrawResource.h"
#include "platform/gpu/ZrGpuDevice.h"

#include <cstdint>
#include <vector>

namespace nDraw {

class RenderTargetView;
class DepthStencilView;

class Texture : public Buffer {
    ZR_DTI_DECLARE(Texture)

    /// Dimension kinds.
    enum Kind : uint32_t {
        KIND_1D = 1,
        KIND_2D = 2,
        KIND_3D = 3,
        KIND_1D_ARRAY = 4,
        KIND_2D_ARRAY = 5,
        KIND_CUBE = 6,
        KIND_2D_MS = 8,
        KIND_2D_MS_ARRAY = 9,
    };
    /// Bits of the flags word.
    enum Flag : uint32_t {
        FLAG_SCREEN_RELATIVE = 0x2,
        FLAG_CUBE = 0x8,             ///< creation only
        FLAG_READABLE_DEPTH = 0x80,
        FLAG_MSAA_MASK = 0xF00,
        FLAG_DECODE_MASK = 0xFF000,
        FLAG_SRGB_TARGET = 0x80000,
        FLAG_ENCODE_MASK = 0xF00000,
    };
    /// A few engine formats the engine names.
    enum Format : uint32_t {
        FORMAT_RGBA32F = 1, ///< four 32-bit floats a texel
        FORMAT_RGBA8 = 7,
        FORMAT_RGBA8_SRGB = 9,
        FORMAT_BC1 = 19,
        FORMAT_BC3 = 23,
    };
    /// Engine formats 0 to FORMAT_NUM - 1 exist; 48 and above have no device format.
    static constexpr uint32_t FORMAT_NUM = 53;

    /// The record of a pooled texture (`initShared`).
    struct SharedDesc {
        const char* mpOwner;
        const char* mpName;
        uint32_t mWidth, mHeight, mLevelCount, mArrayCount, mFormat, mUsage, mFlags;
    };

    Texture() = default;
    /// Releases the views, the staging copy, then the shared texture's reference or else
    /// the device textures.
    ~Texture() override;

    /// Gives one reference back. A pooled texture left with the pool's reference only
    /// leaves the pool (unless another thread took it meanwhile); others go at 0. Then
    /// deleted, or kept until the rendering thread is done with it. Any thread.
    void release() override;
    /// Drops every device object before a swap-chain reset (a sharing texture keeps
    /// nothing of the shared one).
    void releaseDeviceObjects() override;
    /// Re-creates them: a sharing texture takes the shared one's anew; a texture of its own
    /// re-sizes a screen-relative description first. Contents are not kept.
    void restoreDeviceObjects() override;

    /// The buffer's entries, then group "Desc": "Width", "Height", "Depth", "LevelCount",
    /// "ArrayCount", "Format", "GPUFormat", "SRGB", "MiscFlags", "EncodeMode", "DecodeMode",
    /// "MSAAMode".
    void createProperty(ZrPropertyList* list) override;

    /// A two-dimensional texture, array (`arrayCount` above 1) or cube map (flag 0x8, six
    /// slices); multisampled when the flags carry a multisample mode. `levelCount` 0 makes
    /// the full chain. Returns this object, whatever the device reported.
    /// `share`: a texture whose device objects to use when compatible (or null).
    Texture* initTexture2D(uint32_t width, uint32_t height, uint32_t levelCount, uint32_t arrayCount, uint32_t format,
                           uint32_t usage, uint32_t flags, const void* data, Texture* share = nullptr);
    /// A volume texture; `arrayCount` is 1.
    Texture* initTexture3D(uint32_t width, uint32_t height, uint32_t depth, uint32_t levelCount, uint32_t arrayCount,
                           uint32_t format, uint32_t usage, uint32_t flags, const void* data, Texture* share = nullptr);
    /// A one-dimensional texture, or array with `arrayCount` above 1; height and depth 1.
    Texture* initTexture1D(uint32_t width, uint32_t levelCount, uint32_t arrayCount, uint32_t format, uint32_t usage,
                           uint32_t flags, const void* data, Texture* share = nullptr);
    /// A pooled two-dimensional texture: shares the device objects of an equal texture the
    /// renderer's pool holds under the two names (see `sRender::findSharedTexture`), else
    /// makes its own. Without a renderer there is no pool.
    Texture* initShared(const SharedDesc& desc);

    /// True when the two descriptions may share device objects: equal size, levels, slices,
    /// kind, format, sRGB flag, encode mode and screen-relative flag.
    [[nodiscard]] bool isCompatible(const Texture& other) const;

    /// Maps subresource `sub` for lock mode `mode` (3: write all). `region` (left, top,
    /// right, bottom, or null) is the part that a copy-usage texture copies back at the
    /// unmap. A texture the device cannot map directly hands out a CPU block (mode 3) or a
    /// staging copy. Null with zero pitches when nothing can be mapped (multisampled
    /// textures, device refusals, a texture already mapped).
    void* map(uint32_t sub, uint32_t mode, const uint32_t* region, uint32_t* rowPitch, uint32_t* depthPitch);
    /// Ends the map of `sub`: uploads a CPU block, or copies a staging copy back.
    void unmap(uint32_t sub);

    /// Row pitch in bytes and row count of mip level `level` of a `width` x `height` surface.
    static void calcPitch(uint32_t width, uint32_t height, uint32_t level, uint32_t format, uint32_t* pitch,
                          uint32_t* rows);
    /// Bits per pixel of a format (of a pixel of the block for block formats); 0 for a
    /// format outside the table.
    [[nodiscard]] static uint32_t getBitsPerPixel(uint32_t format);
    /// The device format of an engine format; UNKNOWN for formats without one.
    [[nodiscard]] static ZrGpuFormat getGpuFormat(uint32_t format);
    /// True for the formats of 4 x 4 blocks.
    [[nodiscard]] static bool isBlockFormat(uint32_t format);
    /// Mip levels of a full chain down from `size`: floor(log2(size)) + 1, 0 for 0.
    [[nodiscard]] static uint32_t calcLevelCount(uint32_t size);

    [[nodiscard]] uint32_t getWidth() const { return mSizeWord & 0xFFFF; }
    [[nodiscard]] uint32_t getHeight() const { return (mSizeWord >> 16) & 0x3FFF; }
    [[nodiscard]] bool isSRGB() const { return (mSizeWord >> 30) & 1; }
    [[nodiscard]] uint32_t getArrayCount() const { return mLayoutWord & 0xFF; }
    [[nodiscard]] uint32_t getLevelCount() const { return (mLayoutWord >> 8) & 0xFF; }
    [[nodiscard]] uint32_t getDepth() const { return (mLayoutWord >> 16) & 0x7FF; }
    [[nodiscard]] uint32_t getKind() const { return (mLayoutWord >> 27) & 0xF; }
    [[nodiscard]] uint32_t getFormat() const { return mFormat; }
    [[nodiscard]] uint32_t getFlags() const { return mFlags; }
    [[nodiscard]] ZrGpuFormat getDeviceFormat() const { return mGpuFormat; }
    [[nodiscard]] ZrGpuTexture* getDeviceTexture() const { return mpDeviceTexture; }
    [[nodiscard]] ZrGpuShaderView* getShaderView() const { return mpShaderView; }
    [[nodiscard]] float getScreenScaleX() const { return mScreenScaleX; }
    [[nodiscard]] float getScreenScaleY() const { return mScreenScaleY; }
    /// The device that made the objects (null before creation).
    [[nodiscard]] ZrGpuDevice* getDevice() const { return mpDevice; }
    [[nodiscard]] bool isPooled() const { return (mSizeWord >> 31) & 1; }
    /// The texture whose device objects this one uses, or null.
    [[nodiscard]] Texture* getShared() const { return mpShared; }
    /// The device texture depth-stencil views look at (usage 5), or null.
    [[nodiscard]] ZrGpuTexture* getDepthStencil() const { return mpDepthStencil; }
    [[nodiscard]] uint32_t getTargetViewNum() const { return uint32_t(mTargetViews.size()); }
    /// The render-target view of subresource `sub` (usage 2), or null.
    [[nodiscard]] RenderTargetView* getTargetView(uint32_t sub = 0) const {
        return sub < mTargetViews.size() ? mTargetViews[sub] : nullptr;
    }
    [[nodiscard]] uint32_t getDepthStencilViewNum() const { return uint32_t(mDepthViews.size()); }
    /// The depth-stencil view of subresource `sub` (usage 5), or null.
    [[nodiscard]] DepthStencilView* getDepthStencilView(uint32_t sub = 0) const {
        return sub < mDepthViews.size() ? mDepthViews[sub] : nullptr;
    }

    /// The pool's side: marks the texture pooled and takes the pool's reference.
    void enterPool();
    /// Clears the pooled mark and gives the pool's reference back (the pool is emptied).
    void leavePool();

private:
    void setDesc(uint32_t width, uint32_t height, uint32_t depth, uint32_t levelCount, uint32_t arrayCount,
                 uint32_t kind, uint32_t format, uint32_t usage, uint32_t flags);
    void createDeviceObjects(const void* data, Texture* share);
    /// Uses the device objects of `share` (holding a reference on it already).
    void shareDeviceObjects(Texture* share);
    void createShaderView(ZrGpuTexture* texture);
    void createTargetViews();
    void releaseViews();
    /// Deleted now, or kept until the rendering thread is done with it.
    void destroyWhenUnused();

    uint32_t mSizeWord = 0;   ///< width 0-15, height 16-29, sRGB 30, pooled 31
    uint32_t mLayoutWord = 0; ///< array count 0-7, levels 8-15, depth 16-26, kind 27-30
    uint32_t mFormat = 0;
    uint32_t mFlags = 0;
    ZrGpuFormat mGpuFormat = ZrGpuFormat::UNKNOWN;
    ZrGpuDevice* mpDevice = nullptr; ///< the device that made the objects below
    ZrGpuTexture* mpDeviceTexture = nullptr;
    ZrGpuShaderView* mpShaderView = nullptr;
    bool mbOwnShaderView = true;             ///< false while the view is the shared texture's
    Texture* mpShared = nullptr;             ///< one reference held
    ZrGpuTexture* mpDepthStencil = nullptr;  ///< usage 5: the depth texture
    float mScreenScaleX = 1.0f;
    float mScreenScaleY = 1.0f;
    std::vector<RenderTargetView*> mTargetViews;
    std::vector<DepthStencilView*> mDepthViews;
    ZrGpuResource* mpStaging = nullptr;      ///< usage 4 keeps it; other usages during a map
    uint32_t mCopyRegion[4] = {};            ///< usage 4: left, top, right, bottom
    uint32_t mCpuCopySub = 0;                ///< the subresource `mpCpuCopy` belongs to
};

} // namespace nDraw
