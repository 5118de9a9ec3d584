#pragma once
// Material animation: the keyframe clips of one material file entry. A clip
// changes shader parameters of the material that plays it (texture-coordinate
// scrolls and turns, colour pulses, texture and sampler swaps, oscillators);
// a material plays up to four clips at once and evaluates them once a frame
// (nDraw::Material::update). The animation itself is immutable after it is
// built and is shared by reference between the clones of a material.
//
//   nDraw::Animation* a = new nDraw::Animation(block, size, textures, textureNum);
//   if (!a->isValid()) ...        // the block was refused (reason logged)
//   material->setAnimation(a);    // the material takes its own reference
//   a->release();
//
// Source block (little-endian 32-bit words; every pointer of it is a byte offset
// from the start of the block, 4-byte aligned):
//   clip count n, then n clip offsets.
//   clip: length in frames; bits (0 loop, 1 start automatically, 2-17 track count,
//         18-31 constant-buffer id count); offset of the id list; name CRC; then
//         one offset per track (0 for a track without data).
//   track: parameter id; bits (0-3 type, 4-7 interpolation mode, 8-31 key count, or
//         the component count of type 4); the constant key (not for types 3 and 5);
//         then the keys, each a time word (frames) and the value of its type:
//         0 one f32, 1 four f32, 2 one u32, 3 a texture index into the table given
//         to the constructor, 5 a sampler object id, 6 and 7 five f32 (offset u, v,
//         scale u, v, rotation); type 4 has no keys but 80-byte components (header,
//         start, end, parameter, a 64-byte Hermite curve). Types 8-15 carry no data.
// Everything is checked against the block before use and copied into the native
// clips and tracks below; a bad block logs its reason and gives no clips.

#include "engine/render/resource/nDrawResource.h"

#include <cstdint>
#include <vector>

namespace nDraw {

class Texture;

class Animation : public Resource {
    ZR_DTI_DECLARE(Animation)

    /// Track types.
    enum Type : uint32_t {
        TYPE_FLOAT = 0,
        TYPE_VECTOR = 1,
        TYPE_WORD = 2,
        TYPE_TEXTURE = 3,
        TYPE_OSCILLATOR = 4,
        TYPE_SAMPLER = 5,
        TYPE_UV_CENTRE = 6,
        TYPE_UV_OFFSET = 7,
    };
    /// Interpolation modes (bits 4-7 of a track's bits); other values are linear.
    enum Mode : uint32_t { MODE_STEP = 0, MODE_LINEAR = 1, MODE_CUBIC = 2, MODE_LINEAR_LOOP = 3, MODE_CUBIC_LOOP = 4 };

    struct Track {
        uint32_t mId = 0;
        uint32_t mType = 0;
        uint32_t mMode = 0;
        uint32_t mKey = 0;      ///< the constant key (types other than 3 and 5)
        uint32_t mKeyNum = 0;   ///< keys, or the components of type 4
        /// Per key: the time word, then the value words of the type (type 3: the time
        /// only). Type 4: 20 words per component.
        std::vector<uint32_t> mWords;
        /// Type 3: the texture of each key (a reference each, null allowed).
        std::vector<Texture*> mTextures;

        [[nodiscard]] uint32_t getStride() const;
        [[nodiscard]] uint32_t getTime(uint32_t key) const { return mWords[size_t(key) * getStride()]; }
        [[nodiscard]] const uint32_t* getValue(uint32_t key) const { return &mWords[size_t(key) * getStride() + 1]; }
    };
    struct Clip {
        uint32_t mLength = 0;
        uint32_t mFlags = 0;    ///< bit 0 loop, bit 1 start automatically
        uint32_t mName = 0;     ///< CRC of the clip's name
        /// Tracks in order; tracks without data are left out.
        std::vector<Track> mTracks;
        std::vector<uint32_t> mIds; ///< the constant buffers the clip writes

        [[nodiscard]] bool isLoop() const { return (mFlags & 1) != 0; }
        [[nodiscard]] bool isAutoStart() const { return (mFlags & 2) != 0; }
    };

    /// The largest compact copy accepted (clips and tracks shared by offset are counted
    /// each time they are named, so a small block could otherwise ask for any amount).
    static constexpr uint32_t MAX_BLOCK_SIZE = 16u << 20;

    /// An empty animation (what the type record makes).
    Animation() = default;
    /// Checks and copies `block` (`size` bytes); type-3 keys take references on the
    /// textures of `textures` they name. A bad block logs its reason and leaves the
    /// animation empty and not valid.
    Animation(const void* block, uint32_t size, Texture* const* textures, uint32_t textureNum);
    /// Releases the texture of every type-3 key.
    ~Animation() override;

    /// Bytes the layout of `block` spans by its counts (4 + 4n, per clip 16 + 4 x (tracks +
    /// ids), per track its size by type), or 0 when the block is malformed, any part lies
    /// outside its `size` bytes or the total exceeds `MAX_BLOCK_SIZE`.
    [[nodiscard]] static uint32_t getBlockSize(const void* block, uint32_t size);

    /// The index of the clip whose name CRC is that of `name`, or -1.
    [[nodiscard]] int32_t findClip(const char* name) const;
    [[nodiscard]] int32_t findClipCrc(uint32_t crc) const;
    [[nodiscard]] uint32_t getClipNum() const { return uint32_t(mClips.size()); }
    [[nodiscard]] const Clip* getClip(int32_t index) const {
        return index >= 0 && uint32_t(index) < mClips.size() ? &mClips[size_t(index)] : nullptr;
    }
    /// False when the source block was refused.
    [[nodiscard]] bool isValid() const { return mbValid; }

private:
    bool build(const uint8_t* block, uint32_t size, Texture* const* textures, uint32_t textureNum);

    std::vector<Clip> mClips;
    bool mbValid = true;
};

} // namespace nDraw
