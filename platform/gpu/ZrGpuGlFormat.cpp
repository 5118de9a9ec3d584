#include "platform/gpu/ZrGpuGlFormat.h"

#include <GL/glcorearb.h>

#ifndef GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT1_EXT 0x83F1
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0x83F2
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif
#ifndef GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT
#define GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT 0x8C4D
#define GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT 0x8C4E
#define GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT 0x8C4F
#endif

namespace {

using F = ZrGpuFormat;

constexpr uint32_t kGlFormatNoSwizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};

constexpr ZrGpuGlFormat glFormatPlain(uint32_t engine, F device, uint32_t internal, uint32_t format, uint32_t type) {
    ZrGpuGlFormat f;
    f.mEngineFormat = engine;
    f.mDeviceFormat = device;
    f.mInternal = internal;
    f.mFormat = format;
    f.mType = type;
    for (int i = 0; i < 4; ++i) f.mSwizzle[i] = kGlFormatNoSwizzle[i];
    return f;
}

constexpr ZrGpuGlFormat glFormatSwizzled(uint32_t engine, F device, uint32_t internal, uint32_t format, uint32_t type,
                                         uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    ZrGpuGlFormat f = glFormatPlain(engine, device, internal, format, type);
    f.mSwizzle[0] = r;
    f.mSwizzle[1] = g;
    f.mSwizzle[2] = b;
    f.mSwizzle[3] = a;
    return f;
}

constexpr ZrGpuGlFormat glFormatBlock(uint32_t engine, F device, uint32_t internal) {
    ZrGpuGlFormat f = glFormatPlain(engine, device, internal, 0, 0);
    f.mbCompressed = true;
    return f;
}

constexpr ZrGpuGlFormat glFormatNone(uint32_t engine) {
    ZrGpuGlFormat f;
    f.mEngineFormat = engine;
    return f;
}

constexpr ZrGpuGlFormat glFormatInteger(uint32_t engine, F device, uint32_t internal, uint32_t format, uint32_t type) {
    ZrGpuGlFormat f = glFormatPlain(engine, device, internal, format, type);
    f.mbInteger = true;
    return f;
}

constexpr ZrGpuGlFormat glFormatDepth(uint32_t engine, F device) {
    ZrGpuGlFormat f = glFormatPlain(engine, device, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
    f.mbDepthStencil = true;
    f.mbSwapDepthStencil = true;
    return f;
}

// Row i is engine format i.
constexpr ZrGpuGlFormat kGlFormats[ZrGpuGlFormat::ENGINE_FORMAT_NUM] = {
    glFormatNone(0),
    glFormatPlain(1, F::R32G32B32A32_FLOAT, GL_RGBA32F, GL_RGBA, GL_FLOAT),
    glFormatPlain(2, F::R16G16B16A16_FLOAT, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT),
    glFormatPlain(3, F::R16G16B16A16_UNORM, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT),
    glFormatPlain(4, F::R16G16B16A16_SNORM, GL_RGBA16_SNORM, GL_RGBA, GL_SHORT),
    glFormatPlain(5, F::R32G32_FLOAT, GL_RG32F, GL_RG, GL_FLOAT),
    glFormatPlain(6, F::R10G10B10A2_UNORM, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV),
    glFormatPlain(7, F::R8G8B8A8_UNORM, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE),
    glFormatPlain(8, F::R8G8B8A8_SNORM, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE),
    glFormatPlain(9, F::R8G8B8A8_UNORM_SRGB, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE),
    glFormatInteger(10, F::R16_UINT, GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT),
    glFormatPlain(11, F::R16G16_FLOAT, GL_RG16F, GL_RG, GL_HALF_FLOAT),
    glFormatPlain(12, F::R16G16_UNORM, GL_RG16, GL_RG, GL_UNSIGNED_SHORT),
    glFormatPlain(13, F::R16G16_SNORM, GL_RG16_SNORM, GL_RG, GL_SHORT),
    glFormatPlain(14, F::R32_FLOAT, GL_R32F, GL_RED, GL_FLOAT),
    glFormatDepth(15, F::R24G8_TYPELESS),
    glFormatPlain(16, F::R16_FLOAT, GL_R16F, GL_RED, GL_HALF_FLOAT),
    glFormatPlain(17, F::R16_UNORM, GL_R16, GL_RED, GL_UNSIGNED_SHORT),
    // Alpha only: kept in the red channel and read back as alpha.
    glFormatSwizzled(18, F::A8_UNORM, GL_R8, GL_RED, GL_UNSIGNED_BYTE, GL_ZERO, GL_ZERO, GL_ZERO, GL_RED),
    glFormatBlock(19, F::BC1_UNORM, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT),
    glFormatBlock(20, F::BC1_UNORM_SRGB, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT),
    glFormatBlock(21, F::BC2_UNORM, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT),
    glFormatBlock(22, F::BC2_UNORM_SRGB, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT),
    glFormatBlock(23, F::BC3_UNORM, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT),
    glFormatBlock(24, F::BC3_UNORM_SRGB, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT),
    glFormatBlock(25, F::BC4_UNORM, GL_COMPRESSED_RED_RGTC1),
    glFormatBlock(26, F::BC4_SNORM, GL_COMPRESSED_SIGNED_RED_RGTC1),
    glFormatBlock(27, F::BC5_SNORM, GL_COMPRESSED_SIGNED_RG_RGTC2),
    // Bits 11-15 red, 5-10 green, 0-4 blue: the packed type puts its first component highest.
    glFormatPlain(28, F::B5G6R5_UNORM, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5),
    // Bits 0-4 blue, 5-9 green, 10-14 red, 15 alpha: the reversed type puts blue lowest.
    glFormatPlain(29, F::B5G5R5A1_UNORM, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV),
    glFormatBlock(30, F::BC1_UNORM, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT),
    glFormatBlock(31, F::BC5_SNORM, GL_COMPRESSED_SIGNED_RG_RGTC2),
    glFormatBlock(32, F::BC3_UNORM, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT),
    glFormatBlock(33, F::BC3_UNORM, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT),
    // The fourth byte is padding: alpha reads as one.
    glFormatSwizzled(34, F::B8G8R8X8_UNORM, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, GL_RED, GL_GREEN, GL_BLUE, GL_ONE),
    glFormatBlock(35, F::BC3_UNORM_SRGB, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT),
    glFormatBlock(36, F::BC3_UNORM_SRGB, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT),
    glFormatBlock(37, F::BC3_UNORM, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT),
    glFormatPlain(38, F::R11G11B10_FLOAT, GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV),
    glFormatPlain(39, F::B8G8R8A8_UNORM, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE),
    glFormatPlain(40, F::B8G8R8A8_UNORM_SRGB, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE),
    glFormatBlock(41, F::BC1_UNORM, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT),
    glFormatBlock(42, F::BC3_UNORM, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT),
    glFormatBlock(43, F::BC3_UNORM, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT),
    glFormatPlain(44, F::R8_UNORM, GL_R8, GL_RED, GL_UNSIGNED_BYTE),
    glFormatPlain(45, F::R8G8B8A8_UNORM, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE),
    glFormatPlain(46, F::R10G10B10A2_UNORM, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV),
    glFormatBlock(47, F::BC3_UNORM_SRGB, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT),
    glFormatNone(48),
    glFormatNone(49),
    glFormatNone(50),
    glFormatNone(51),
    glFormatNone(52),
};

// The depth formats the device takes for views and depth targets only.
constexpr ZrGpuGlFormat kGlViewFormats[] = {
    glFormatDepth(0xFFFFFFFF, F::D24_UNORM_S8_UINT),
    glFormatDepth(0xFFFFFFFF, F::R24_UNORM_X8_TYPELESS),
    glFormatDepth(0xFFFFFFFF, F::X24_TYPELESS_G8_UINT),
};

constexpr bool glFormatRowsInOrder() {
    for (uint32_t i = 0; i < ZrGpuGlFormat::ENGINE_FORMAT_NUM; ++i) {
        if (kGlFormats[i].mEngineFormat != i) return false;
    }
    return true;
}
static_assert(glFormatRowsInOrder(), "row i of the GL format table is engine format i");

constexpr ZrGpuGlVertexFormat glVertex(F f, uint32_t size, uint32_t type, bool normalized, bool integer) {
    ZrGpuGlVertexFormat v;
    v.mDeviceFormat = f;
    v.mSize = size;
    v.mType = type;
    v.mbNormalized = normalized;
    v.mbInteger = integer;
    return v;
}

constexpr ZrGpuGlVertexFormat kGlVertexFormats[] = {
    glVertex(F::R32G32B32A32_FLOAT, 4, GL_FLOAT, false, false),
    glVertex(F::R32G32B32_FLOAT, 3, GL_FLOAT, false, false),
    glVertex(F::R32G32_FLOAT, 2, GL_FLOAT, false, false),
    glVertex(F::R32_FLOAT, 1, GL_FLOAT, false, false),
    glVertex(F::R16G16B16A16_FLOAT, 4, GL_HALF_FLOAT, false, false),
    glVertex(F::R16G16_FLOAT, 2, GL_HALF_FLOAT, false, false),
    glVertex(F::R16G16B16A16_SINT, 4, GL_SHORT, false, true),
    glVertex(F::R16G16_SINT, 2, GL_SHORT, false, true),
    glVertex(F::R16G16B16A16_UINT, 4, GL_UNSIGNED_SHORT, false, true),
    glVertex(F::R16G16_UINT, 2, GL_UNSIGNED_SHORT, false, true),
    glVertex(F::R16G16B16A16_SNORM, 4, GL_SHORT, true, false),
    glVertex(F::R16G16_SNORM, 2, GL_SHORT, true, false),
    glVertex(F::R16G16B16A16_UNORM, 4, GL_UNSIGNED_SHORT, true, false),
    glVertex(F::R16G16_UNORM, 2, GL_UNSIGNED_SHORT, true, false),
    glVertex(F::R8G8B8A8_SINT, 4, GL_BYTE, false, true),
    glVertex(F::R8G8B8A8_UINT, 4, GL_UNSIGNED_BYTE, false, true),
    glVertex(F::R8G8B8A8_SNORM, 4, GL_BYTE, true, false),
    glVertex(F::R8G8B8A8_UNORM, 4, GL_UNSIGNED_BYTE, true, false),
    glVertex(F::R10G10B10A2_UNORM, 4, GL_UNSIGNED_INT_2_10_10_10_REV, true, false),
};

} // namespace

const ZrGpuGlFormat* ZrGpuGlFormat::ofEngine(uint32_t engineFormat) {
    return engineFormat < ENGINE_FORMAT_NUM ? &kGlFormats[engineFormat] : nullptr;
}

const ZrGpuGlFormat* ZrGpuGlFormat::ofDevice(ZrGpuFormat format) {
    if (format == F::UNKNOWN) return nullptr;
    for (const ZrGpuGlFormat& row : kGlFormats) {
        if (row.mDeviceFormat == format) return &row;
    }
    for (const ZrGpuGlFormat& row : kGlViewFormats) {
        if (row.mDeviceFormat == format) return &row;
    }
    return nullptr;
}

const ZrGpuGlVertexFormat* ZrGpuGlVertexFormat::of(ZrGpuFormat format) {
    for (const ZrGpuGlVertexFormat& row : kGlVertexFormats) {
        if (row.mDeviceFormat == format) return &row;
    }
    return nullptr;
}
