#pragma once
// The texture resource ("tex"): one texture of the renderer (two-dimensional,
// volume or cube map) read from a "TEX" file with all its mip levels and handed
// to the renderer as an `nDraw::Texture`.
//
// While loading it leaves out large top levels by the player's texture detail
// (sScene "TextureDetail", lowered by the resource's quality) and small bottom
// levels by the mip limit (sScene "TextureMipLimite"), so that one file serves
// every detail level. `getLevelOffset` tells how many times the loaded top
// level is smaller than the full size.
//
// File, little-endian:
//   0   "TEX\0"
//   4   bits 0-15 version (0x009E for an sRGB renderer, 0x809E otherwise),
//       bits 24-27 build shift, bits 28-31 type (1, 2 plain, 3 volume, 6 cube)
//   8   bits 0-5 level count L, bits 6-18 width, bits 19-31 height
//   12  bits 0-7 image count F, bits 8-15 engine format, bits 16-28 depth
//   16  cube maps only: 27 floats of cube data
//   then F x L offsets from the start of the file (face f, level l at f * L + l),
//   then the image data, each level as large as nDraw::Texture::calcPitch says.
// The bytes are outside input: every count, size and offset is checked against
// the file before use, and a broken file fails the load with a printed reason.
//
//   rTexture* t = static_cast<rTexture*>(system->getResource(&rTexture::DTI, "ui\\font", 1));
//   nDraw::Texture* texture = t ? t->getTexture() : nullptr;

#include "engine/io/cResource.h"

#include <cstdint>

namespace nDraw {
class Texture;
}

class rTexture : public cResource {
    ZR_DTI_DECLARE(rTexture)

    static constexpr uint32_t MAGIC = 0x00584554; ///< "TEX\0"
    static constexpr uint32_t VERSION_SRGB = 0x009E;
    static constexpr uint32_t VERSION_LINEAR = 0x809E;
    static constexpr uint32_t HEADER_SIZE = 16;
    static constexpr uint32_t CUBE_DATA_NUM = 27;
    static constexpr uint32_t READ_BUFFER_SIZE = 64 * 1024;

    enum Type : uint32_t {
        TYPE_2D = 1,
        TYPE_2D_ALT = 2,
        TYPE_VOLUME = 3,
        TYPE_CUBE = 6,
    };

    /// The three header words after the magic, unpacked; files are read and written through it.
    struct Header {
        uint32_t mVersion = VERSION_LINEAR;
        uint32_t mShift = 0;     ///< build shift s: the stored sizes are the full ones >> s
        uint32_t mType = TYPE_2D;
        uint32_t mLevelNum = 1;  ///< 6 bits
        uint32_t mWidth = 0;     ///< 13 bits
        uint32_t mHeight = 0;    ///< 13 bits
        uint32_t mImageNum = 1;  ///< 8 bits; 6 faces for a cube map
        uint32_t mFormat = 0;    ///< the renderer's engine format
        uint32_t mDepth = 1;     ///< 13 bits

        void unpack(const uint32_t words[3]);
        /// Fields beyond their bit widths are cut.
        void pack(uint32_t words[3]) const;
    };

    /// Attribute 0x1010, no texture, sizes 0.
    rTexture();
    ~rTexture() override { clear(); }

    const char* getExtension() override { return "tex"; }
    /// Reads a "TEX" file and builds its texture. False with the magic or version message (and
    /// nothing changed), with a printed reason for a broken file (nothing changed), and for a
    /// type without a texture or a texture that could not be allocated (no texture then).
    bool load(ZrStream* stream) override;
    /// Gives the texture reference back.
    void clear() override;
    /// The properties of cResource, "mpTexture", then the texture's own when there is one.
    void createProperty(ZrPropertyList* list) override;

    /// Replaces the texture, clearing the old one first; takes over the caller's reference.
    void setTexture(nDraw::Texture* texture);
    [[nodiscard]] nDraw::Texture* getTexture() const { return mpTexture; }

    [[nodiscard]] float getInvWidth() const { return mInvWidth; }
    [[nodiscard]] float getInvHeight() const { return mInvHeight; }
    /// The size before any level was left out: the stored size << build shift.
    [[nodiscard]] uint32_t getWidth() const { return mWidth; }
    [[nodiscard]] uint32_t getHeight() const { return mHeight; }
    [[nodiscard]] uint32_t getDepth() const { return mDepth; }
    /// Build shift + top levels left out at load.
    [[nodiscard]] uint32_t getLevelOffset() const { return mLevelOffset; }
    /// The 27 floats stored in cube-map files; zero for other types.
    [[nodiscard]] const float* getCubeData() const { return mCubeData; }

    /// Which levels a load keeps of a file's `levelNum` levels of `width` x `height` (stored
    /// sizes) at texture detail `detail`, resource quality `quality`, build shift `shift` and
    /// mip limit `mipLimit`.
    struct LevelChoice {
        uint32_t mFirst = 0;    ///< top levels left out
        uint32_t mLevelNum = 1; ///< levels kept, from `mFirst` down
    };
    [[nodiscard]] static LevelChoice chooseLevels(uint32_t width, uint32_t height, uint32_t levelNum, int32_t detail,
                                                  int32_t quality, uint32_t shift, int32_t mipLimit);

private:
    float mCubeData[CUBE_DATA_NUM] = {};
    nDraw::Texture* mpTexture = nullptr;
    float mInvWidth = 0.0f;
    float mInvHeight = 0.0f;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    uint32_t mDepth = 0;
    uint32_t mLevelOffset = 0;
};
