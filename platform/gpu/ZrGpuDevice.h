#pragma once
// The graphics device the renderer talks to: our own small interface in the
// shape of the Direct3D 10 calls the renderer makes, with only the kinds and
// formats it uses so far (textures of one, two and three dimensions, arrays
// and cube maps, created with their initial data, and their shader views).
//
// Calls answer a result code (`ZrGpuDevice::OK` or one of the failure codes
// below); objects come back through an out-pointer and are given back with
// `release`. A device is used from one thread at a time.
//
//   ZrGpuDevice* device = ZrGpuDevice::getCurrent();   // the recording device unless one was set
//   ZrGpuTexture* tex = nullptr;
//   if (device->createTexture(desc, data, &tex) == ZrGpuDevice::OK) { ...; device->release(tex); }
//
// Backends: the recording device (ZrGpuRecordingDevice.h), which checks and
// logs every call and is the default wherever no other device was set.

#include <cstdint>

/// Device pixel formats; the numbers are the ones of the DXGI format list, so that a
/// format shown by the renderer's property lists reads the same on every backend.
enum class ZrGpuFormat : uint32_t {
    UNKNOWN = 0,
    R32G32B32A32_FLOAT = 2,
    R16G16B16A16_FLOAT = 10,
    R16G16B16A16_UNORM = 11,
    R16G16B16A16_SNORM = 13,
    R32G32_FLOAT = 16,
    R10G10B10A2_UNORM = 24,
    R11G11B10_FLOAT = 26,
    R8G8B8A8_UNORM = 28,
    R8G8B8A8_UNORM_SRGB = 29,
    R8G8B8A8_SNORM = 31,
    R16G16_FLOAT = 34,
    R16G16_UNORM = 35,
    R16G16_SNORM = 37,
    R32_FLOAT = 41,
    R24G8_TYPELESS = 44,
    D24_UNORM_S8_UINT = 45,
    R24_UNORM_X8_TYPELESS = 46,
    X24_TYPELESS_G8_UINT = 47,
    R16_FLOAT = 54,
    R16_UNORM = 56,
    R16_UINT = 57,
    R8_UNORM = 61,
    A8_UNORM = 65,
    BC1_UNORM = 71,
    BC1_UNORM_SRGB = 72,
    BC2_UNORM = 74,
    BC2_UNORM_SRGB = 75,
    BC3_UNORM = 77,
    BC3_UNORM_SRGB = 78,
    BC4_UNORM = 80,
    BC4_SNORM = 81,
    BC5_SNORM = 84,
    B5G6R5_UNORM = 85,
    B5G5R5A1_UNORM = 86,
    B8G8R8A8_UNORM = 87,
    B8G8R8X8_UNORM = 88,
    B8G8R8A8_UNORM_SRGB = 91,
};

/// What the device knows of a format: the bytes of one block and the block's side in
/// pixels (1 for plain formats, 4 for the block-compressed ones).
struct ZrGpuFormatInfo {
    uint32_t mBlockBytes = 0; ///< 0 for a format the device does not know
    uint32_t mBlockSide = 1;

    /// The format's entry; a zero entry for an unknown format.
    [[nodiscard]] static ZrGpuFormatInfo of(ZrGpuFormat format);
    /// The format's name ("R8G8B8A8_UNORM"), "?" for an unknown one.
    [[nodiscard]] static const char* name(ZrGpuFormat format);
    /// Tightly packed bytes of one row of blocks (or pixels) `width` pixels wide, and the rows
    /// of blocks of `height` pixels; both at least 1. 0 bytes for an unknown format.
    void packedSize(uint32_t width, uint32_t height, uint32_t* rowBytes, uint32_t* rows) const;
};

/// How the device keeps a resource and who may touch it.
enum class ZrGpuUsage : uint32_t {
    DEFAULT = 0, ///< device memory, written by the device or by an update
    IMMUTABLE = 1,
    DYNAMIC = 2, ///< written by the CPU through a map
    STAGING = 3, ///< CPU copies of device resources
};

/// Bind flags: where a resource may be bound.
enum ZrGpuBind : uint32_t {
    BIND_SHADER_RESOURCE = 0x08,
    BIND_RENDER_TARGET = 0x20,
    BIND_DEPTH_STENCIL = 0x40,
};

/// CPU access flags.
enum ZrGpuCpuAccess : uint32_t {
    CPU_ACCESS_WRITE = 0x10000,
    CPU_ACCESS_READ = 0x20000,
};

/// A texture to create.
struct ZrGpuTextureDesc {
    uint32_t mDimension = 2; ///< 1, 2 or 3
    uint32_t mWidth = 0;
    uint32_t mHeight = 1;
    uint32_t mDepth = 1;     ///< three-dimensional textures only
    uint32_t mLevelNum = 1;  ///< mip levels, 1 up to the full chain of the largest side
    uint32_t mArrayNum = 1;  ///< slices; 1 for three-dimensional textures
    ZrGpuFormat mFormat = ZrGpuFormat::UNKNOWN;
    uint32_t mSampleCount = 1;
    uint32_t mSampleQuality = 0;
    ZrGpuUsage mUsage = ZrGpuUsage::DEFAULT;
    uint32_t mBindFlags = 0;
    uint32_t mCpuAccess = 0;
    bool mbCube = false;     ///< a cube map: two-dimensional, square, slices in sixes
};

/// Initial contents of one subresource (mip level `l` of slice `s` is record s * levels + l).
struct ZrGpuSubresourceData {
    const void* mpData = nullptr;
    uint32_t mRowPitch = 0;   ///< bytes from one row of blocks to the next
    uint32_t mSlicePitch = 0; ///< bytes from one depth slice to the next (three-dimensional)
};

/// Kinds of shader view.
enum class ZrGpuViewDimension : uint32_t {
    TEXTURE1D = 2,
    TEXTURE1DARRAY = 3,
    TEXTURE2D = 4,
    TEXTURE2DARRAY = 5,
    TEXTURE2DMS = 6,
    TEXTURE2DMSARRAY = 7,
    TEXTURE3D = 8,
    TEXTURECUBE = 9,
};

/// A shader view of a texture.
struct ZrGpuShaderViewDesc {
    ZrGpuFormat mFormat = ZrGpuFormat::UNKNOWN;
    ZrGpuViewDimension mDimension = ZrGpuViewDimension::TEXTURE2D;
    uint32_t mFirstLevel = 0;
    uint32_t mLevelNum = 1;
    uint32_t mFirstSlice = 0; ///< array kinds only
    uint32_t mSliceNum = 1;   ///< array kinds only
};

/// Device objects; each backend derives its own, and only the device that made one may
/// take it.
class ZrGpuTexture {
public:
    virtual ~ZrGpuTexture() = default;
};
class ZrGpuShaderView {
public:
    virtual ~ZrGpuShaderView() = default;
};

class ZrGpuDevice {
public:
    static constexpr uint32_t OK = 0;
    static constexpr uint32_t E_FAIL = 0x80004005;
    static constexpr uint32_t E_INVALIDARG = 0x80070057;
    static constexpr uint32_t E_OUTOFMEMORY = 0x8007000E;

    /// Largest sides the device accepts.
    static constexpr uint32_t MAX_TEXTURE_1D = 8192;
    static constexpr uint32_t MAX_TEXTURE_2D = 8192;
    static constexpr uint32_t MAX_TEXTURE_3D = 2048;
    static constexpr uint32_t MAX_ARRAY = 512;

    virtual ~ZrGpuDevice() = default;

    /// Creates a texture; `data` is null or holds one record per subresource, whose bytes
    /// the device copies before it returns. `*out` is null on failure.
    virtual uint32_t createTexture(const ZrGpuTextureDesc& desc, const ZrGpuSubresourceData* data,
                                   ZrGpuTexture** out) = 0;
    /// Creates a shader view of a texture made with `BIND_SHADER_RESOURCE`.
    virtual uint32_t createShaderView(ZrGpuTexture* texture, const ZrGpuShaderViewDesc& desc,
                                      ZrGpuShaderView** out) = 0;
    /// Gives an object back; a null pointer is ignored.
    virtual void release(ZrGpuTexture* texture) = 0;
    virtual void release(ZrGpuShaderView* view) = 0;

    /// The device the renderer uses: the one set last, else the process's recording device.
    [[nodiscard]] static ZrGpuDevice* getCurrent();
    /// Makes `device` current (null: back to the recording device). The caller keeps it.
    static void setCurrent(ZrGpuDevice* device);

    /// The number of mip levels of a full chain down from `size`: floor(log2) + 1, 0 for 0.
    [[nodiscard]] static uint32_t fullLevelNum(uint32_t size);
};
