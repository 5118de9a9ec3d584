#pragma once
// How the OpenGL device keeps each pixel format: one table over the engine's
// format numbers 0 to 52, each row with the device format the renderer gives
// for it and the GL internal format, the upload format and type, and the
// swizzle that makes the GL texture read as the device format does where the
// channel orders differ (A8 reads its one channel as alpha, B8G8R8X8 reads
// alpha as one). Rows without a device format (0 and 48 to 52) have no GL
// format either: the renderer never hands them to the device. The depth
// formats the device only uses for views (D24_UNORM_S8_UINT and the two
// typeless depth views) have rows of their own outside the engine's numbers.
//
// Byte order: uploads and read-backs use the device format's memory layout.
// Blue-first formats are uploaded as GL_BGRA, the 16-bit packed ones with the
// packed types whose bit positions match, and depth with stencil is turned
// from the device's layout (depth in the low 24 bits, stencil in the high 8)
// into GL's (depth high, stencil low) and back (`mbSwapDepthStencil`).

#include "platform/gpu/ZrGpuDevice.h"

#include <cstdint>

struct ZrGpuGlFormat {
    uint32_t mEngineFormat = 0; ///< 0 to 52; 0xFFFFFFFF for a view-only row
    ZrGpuFormat mDeviceFormat = ZrGpuFormat::UNKNOWN;
    uint32_t mInternal = 0;    ///< GL internal format; 0: none
    uint32_t mFormat = 0;      ///< GL upload format (compressed: 0)
    uint32_t mType = 0;        ///< GL upload type (compressed: 0)
    uint32_t mSwizzle[4] = {}; ///< GL swizzle of red, green, blue, alpha
    bool mbCompressed = false;
    bool mbInteger = false; ///< cleared and read as unsigned integers
    bool mbDepthStencil = false;
    bool mbSwapDepthStencil = false; ///< bytes differ in layout from GL's packed depth-stencil

    static constexpr uint32_t ENGINE_FORMAT_NUM = 53;

    /// The row of engine format `engineFormat`; null past 52.
    [[nodiscard]] static const ZrGpuGlFormat* ofEngine(uint32_t engineFormat);
    /// The row the device uses for `format`: the first engine row with it, else a view-only
    /// row; null for a format the GL device cannot keep.
    [[nodiscard]] static const ZrGpuGlFormat* ofDevice(ZrGpuFormat format);
};

/// How the OpenGL device feeds one vertex element format to a vertex attribute.
struct ZrGpuGlVertexFormat {
    ZrGpuFormat mDeviceFormat = ZrGpuFormat::UNKNOWN;
    uint32_t mSize = 0; ///< components, 1 to 4
    uint32_t mType = 0; ///< GL component type
    bool mbNormalized = false;
    bool mbInteger = false; ///< read as integers (glVertexAttribIFormat)

    /// The row of a vertex element format; null for one the device does not take.
    [[nodiscard]] static const ZrGpuGlVertexFormat* of(ZrGpuFormat format);
};
