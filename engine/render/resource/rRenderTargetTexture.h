#pragma once
// The render-target texture resource ("rtex"): a texture resource whose file
// describes an empty render target (kind, size, mip count, format) instead of
// holding pixels. Loading makes the target; from then on it is bound and
// released like any other texture resource.
//
// File, 16 bytes, little-endian:
//   0   "RTX\0"
//   4   bits 0-15 version 0x009F (only these bits are compared), bits 28-31 kind:
//       1 two-dimensional, 2 two-dimensional with a format chosen by the file name
//       (a name token "NM", "PM" or "DM" makes it RGBA8), 6 cube
//   8   bits 0-5 mip levels (0: the full chain), bits 6-18 width, bits 19-31 height
//   12  bits 0-7 the texture's slice count (written, not read), bits 8-15 engine
//       format, bits 16-28 a user value (written, not read), bit 29 relative size,
//       bit 30 render target (must be set)
// A relative size is a fraction of the back buffer in units of 1/4096. An
// absolute size larger than the back buffer is halved (one mip level less each
// time) until it fits; the stored size keeps the file's numbers.
//
// The bytes are outside input: a target the device could not make (empty or
// too large, a format without a device format or a block format, more levels
// than the size has) fails the load with a printed reason and no texture.
//
//   rRenderTargetTexture* t = static_cast<rRenderTargetTexture*>(
//       sResource::getInstance()->getResource(&rRenderTargetTexture::DTI, "effect\\glow", 1));

#include "engine/render/scene/rTexture.h"

#include <cstdint>

class rRenderTargetTexture : public rTexture {
    ZR_DTI_DECLARE(rRenderTargetTexture)

    static constexpr uint32_t MAGIC = 0x00585452; ///< "RTX\0"
    static constexpr uint32_t VERSION = 0x009F;
    static constexpr uint32_t FILE_SIZE = 16;
    /// Word 3: the relative-size and render-target bits.
    static constexpr uint32_t WORD3_RELATIVE = 1u << 29;
    static constexpr uint32_t WORD3_RENDER_TARGET = 1u << 30;
    /// A relative size of this many units is the whole back-buffer side.
    static constexpr uint32_t RELATIVE_UNIT = 4096;

    enum Kind : uint32_t {
        KIND_2D = 1,
        KIND_2D_NAMED = 2, ///< the format follows the file name's tokens
        KIND_CUBE = 6,
    };
    /// Flags a kind-2 target named "NM", "PM" or "DM" is made with (format RGBA8).
    static constexpr uint32_t NAMED_FLAGS = 0xB0F000;
    /// Flags of a cube target (cube creation and its decode and encode modes).
    static constexpr uint32_t CUBE_FLAGS = 0x408008;

    /// Attribute 0x10, no texture.
    rRenderTargetTexture();
    ~rRenderTargetTexture() override = default;

    const char* getExtension() override { return "rtex"; }
    /// Reads the 16 bytes and makes the target. False (no texture left) with the magic or
    /// version message, "header render target is null", a printed reason for a target the
    /// device could not make, or the creation's message.
    bool load(ZrStream* stream) override;
    /// Writes the 16 bytes of the current texture: the size as read (or made), with its
    /// level count (the texture's, plus one for each halving at load); false without one, when a relative size
    /// has no back buffer to be measured against, or when the stream takes fewer bytes.
    bool save(ZrStream* stream) override;

    /// Makes the target texture of `kind` (see the file comment), replacing the current one,
    /// and stores its size as the size read:
    /// `width` x `height` (a cube: `width` square), `mips` levels (0: all), engine `format`;
    /// `relative` marks a two-dimensional target as sized by the screen. False, with
    /// "create Render Target failed.ptex is null", and no texture for any other kind or when
    /// no texture object can be allocated.
    bool create(uint32_t kind, uint32_t width, uint32_t height, uint32_t mips, uint32_t format, bool relative);

    /// The 16 bytes of a file (see the file comment): `kind`, the size fields `width` and
    /// `height` (pixels, or units of `RELATIVE_UNIT` with `relative`), `mips` levels (0: all),
    /// engine `format`, the slice count and the user value; the render-target bit is set.
    /// `save` and the data tools write through it.
    static void writeHeader(uint8_t out[FILE_SIZE], uint32_t kind, uint32_t width, uint32_t height, uint32_t mips,
                            uint32_t format, bool relative, uint32_t slices, uint32_t userValue);

    /// True when the upper-cased file name of `path` (after its last backslash) has "NM",
    /// "PM" or "DM" as one token between the separators "_-0123456789".
    [[nodiscard]] static bool isNamedNormalMap(const char* path);

    /// The size read from the file (a relative one in pixels), and its inverse.
    [[nodiscard]] uint32_t getTargetWidth() const { return mTargetWidth; }
    [[nodiscard]] uint32_t getTargetHeight() const { return mTargetHeight; }
    [[nodiscard]] float getTargetInvWidth() const { return mTargetInvWidth; }
    [[nodiscard]] float getTargetInvHeight() const { return mTargetInvHeight; }
    /// The kind the target was made as (0 before).
    [[nodiscard]] uint32_t getKind() const { return mKind; }
    /// Made with a size relative to the back buffer (a cube's texture has no flag telling it).
    [[nodiscard]] bool isRelative() const { return mRelative; }
    /// The 13-bit user value `save` writes (bits 16-28 of word 3); a load sets it to 0.
    uint32_t mUserValue = 0;

private:
    /// `create` without storing the size.
    bool createTarget(uint32_t kind, uint32_t width, uint32_t height, uint32_t mips, uint32_t format, bool relative);

    uint32_t mHalvingNum = 0; ///< times the load halved an absolute size to fit the back buffer
    float mTargetInvWidth = 0.0f;
    float mTargetInvHeight = 0.0f;
    uint32_t mTargetWidth = 0;
    uint32_t mTargetHeight = 0;
    uint32_t mKind = 0;
    bool mRelative = false; ///< made with a relative size
};
