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

#include "engine/render/resource/nDrawResource.h"
#include "platform/gpu/ZrGpuDevice.h"

#include <cstdint>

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
        FORMAT_RGBA8 = 7,
        FORMAT_RGBA8_SRGB = 9,
        FORMAT_BC1 = 19,
        FORMAT_BC3 = 23,
    };
    /// Engine formats 0 to FORMAT_NUM - 1 exist; 48 and above have no device format.
    static constexpr uint32_t FORMAT_NUM = 53;

    Texture() = default;
    /// Releases the shader view, then the device texture.
    ~Texture() override;

    /// The buffer's entries, then group "Desc": "Width", "Height", "Depth", "LevelCount",
    /// "ArrayCount", "Format", "GPUFormat", "SRGB", "MiscFlags", "EncodeMode", "DecodeMode",
    /// "MSAAMode".
    void createProperty(ZrPropertyList* list) override;

    /// A two-dimensional texture, array (`arrayCount` above 1) or cube map (flag 0x8, six
    /// slices); multisampled when the flags carry a multisample mode. `levelCount` 0 makes
    /// the full chain. Returns this object, whatever the device reported.
    Texture* initTexture2D(uint32_t width, uint32_t height, uint32_t levelCount, uint32_t arrayCount, uint32_t format,
                           uint32_t usage, uint32_t flags, const void* data);
    /// A volume texture; `arrayCount` is 1.
    Texture* initTexture3D(uint32_t width, uint32_t height, uint32_t depth, uint32_t levelCount, uint32_t arrayCount,
                           uint32_t format, uint32_t usage, uint32_t flags, const void* data);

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

    // --- target views and the pool of shared textures (nDrawTextureTarget.cpp) ----------

    /// The render-target view of a colour target (usage 2) and the depth-stencil view of a
    /// depth target (usage 5), made with the device texture; null for other textures.
    [[nodiscard]] RenderTargetView* getTargetView() const { return mpTargetView; }
    [[nodiscard]] DepthStencilView* getDepthStencilView() const { return mpDepthStencilView; }
    /// A two-dimensional texture shared by the pair of names: an existing pooled texture of
    /// the same names and description gets one more reference; otherwise a new one is made
    /// and pooled until its last reference goes. Null when no object could be made.
    static Texture* createShared(const char* name, const char* name2, uint32_t width, uint32_t height,
                                 uint32_t format, uint32_t usage, uint32_t flags);
    /// Pooled textures alive (for tests and reports).
    [[nodiscard]] static uint32_t getSharedNum();

private:
    /// Makes the target view of a colour or depth target over the device texture.
    void createTargetViews();
    /// Releases the target views and leaves the pool.
    void releaseTargetViews();
    void setDesc(uint32_t width, uint32_t height, uint32_t depth, uint32_t levelCount, uint32_t arrayCount,
                 uint32_t kind, uint32_t format, uint32_t usage, uint32_t flags);
    void createDeviceObjects(const void* data);

    uint32_t mSizeWord = 0;   ///< width 0-15, height 16-29, sRGB 30, pooled 31
    uint32_t mLayoutWord = 0; ///< array count 0-7, levels 8-15, depth 16-26, kind 27-30
    uint32_t mFormat = 0;
    uint32_t mFlags = 0;
    ZrGpuFormat mGpuFormat = ZrGpuFormat::UNKNOWN;
    ZrGpuDevice* mpDevice = nullptr; ///< the device that made the objects below
    ZrGpuTexture* mpDeviceTexture = nullptr;
    ZrGpuShaderView* mpShaderView = nullptr;
    RenderTargetView* mpTargetView = nullptr;        ///< one reference
    DepthStencilView* mpDepthStencilView = nullptr;  ///< one reference
    float mScreenScaleX = 1.0f;
    float mScreenScaleY = 1.0f;
};

} // namespace nDraw
