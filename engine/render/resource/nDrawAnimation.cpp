#include "engine/render/resource/nDrawAnimation.h"

#include "engine/core/ZrCrc32.h"
#include "engine/core/ZrLog.h"
#include "engine/render/shader/nDrawTexture.h"

#include <cstring>

ZR_DTI_DEFINE(nDraw::Animation, nDraw::Resource, 0)

namespace nDraw {

namespace {

/// Value words after the time word of one key, by type (type 4: words per component).
uint32_t valueWords(uint32_t type) {
    switch (type) {
    case Animation::TYPE_FLOAT:
    case Animation::TYPE_WORD:
    case Animation::TYPE_SAMPLER:
    case Animation::TYPE_TEXTURE: return 1;
    case Animation::TYPE_VECTOR: return 4;
    case Animation::TYPE_OSCILLATOR: return 20;
    case Animation::TYPE_UV_CENTRE:
    case Animation::TYPE_UV_OFFSET: return 5;
    default: return 0;
    }
}

/// Header bytes of a track of `type` (no constant key for types 3 and 5).
uint32_t trackHeader(uint32_t type) { return type == Animation::TYPE_TEXTURE || type == Animation::TYPE_SAMPLER ? 8 : 12; }

/// Bytes of a track of `type` with `count` keys (components); 0 for types without data.
uint64_t trackBytes(uint32_t type, uint32_t count) {
    if (type >= 8) return 0;
    const uint64_t per = type == Animation::TYPE_OSCILLATOR ? 80 : 4 + 4ull * valueWords(type);
    return trackHeader(type) + per * count;
}

/// Reads the word at byte `at` of a block known to hold it.
uint32_t word(const uint8_t* block, uint64_t at) {
    uint32_t v;
    std::memcpy(&v, block + at, 4);
    return v;
}

/// A checked reader of the source block: every read names its reason on failure.
struct BlockReader {
    const uint8_t* mpBlock;
    uint32_t mSize;

    /// True when `bytes` at `at` lie in the block and `at` is 4-byte aligned.
    [[nodiscard]] bool holds(uint64_t at, uint64_t bytes) const {
        return (at & 3) == 0 && at <= mSize && bytes <= mSize - at;
    }
};

bool refuse(const char* reason, uint64_t value) {
    ZrLog::print("nDraw::Animation : bad block (%s %llu)\n", reason, static_cast<unsigned long long>(value));
    return false;
}

/// Walks the block's layout; with `out` also builds the native clips. The total size the
/// layout spans goes to `*span`.
bool walk(const BlockReader& r, std::vector<Animation::Clip>* out, uint64_t* span, Texture* const* textures,
          uint32_t textureNum) {
    if (!r.holds(0, 4)) return refuse("size", r.mSize);
    const uint32_t clipNum = word(r.mpBlock, 0);
    if (!r.holds(4, 4ull * clipNum)) return refuse("clip count", clipNum);
    uint64_t total = 4 + 4ull * clipNum;
    if (out) out->resize(clipNum);
    for (uint32_t c = 0; c < clipNum; ++c) {
        const uint64_t at = word(r.mpBlock, 4 + 4ull * c);
        if (!r.holds(at, 16)) return refuse("clip offset", at);
        const uint32_t bits = word(r.mpBlock, at + 4);
        const uint32_t trackNum = (bits >> 2) & 0xFFFF;
        const uint32_t idNum = bits >> 18;
        if (!r.holds(at + 16, 4ull * trackNum)) return refuse("track count", trackNum);
        const uint64_t idAt = word(r.mpBlock, at + 8);
        if (idNum && !r.holds(idAt, 4ull * idNum)) return refuse("id list", idAt);
        total += 16 + 4ull * (trackNum + idNum);
        Animation::Clip* clip = out ? &(*out)[c] : nullptr;
        if (clip) {
            clip->mLength = word(r.mpBlock, at);
            clip->mFlags = bits & 3;
            clip->mName = word(r.mpBlock, at + 12);
            clip->mIds.resize(idNum);
            for (uint32_t i = 0; i < idNum; ++i) clip->mIds[i] = word(r.mpBlock, idAt + 4ull * i);
        }
        for (uint32_t t = 0; t < trackNum; ++t) {
            const uint64_t tat = word(r.mpBlock, at + 16 + 4ull * t);
            if (tat == 0) continue; // a track without data
            if (!r.holds(tat, 8)) return refuse("track offset", tat);
            const uint32_t tbits = word(r.mpBlock, tat + 4);
            const uint32_t type = tbits & 0xF;
            const uint32_t count = tbits >> 8;
            if (type >= 8) continue;
            const uint64_t bytes = trackBytes(type, count);
            if (!r.holds(tat, bytes)) return refuse("key count", count);
            total += bytes;
            if (!clip) continue;
            Animation::Track track;
            track.mId = word(r.mpBlock, tat);
            track.mType = type;
            track.mMode = (tbits >> 4) & 0xF;
            track.mKeyNum = count;
            const uint64_t head = trackHeader(type);
            if (head == 12) track.mKey = word(r.mpBlock, tat + 8);
            const uint64_t words = (bytes - head) / 4;
            track.mWords.resize(words);
            if (words) std::memcpy(track.mWords.data(), r.mpBlock + tat + head, words * 4);
            clip->mTracks.push_back(std::move(track));
            if (type == Animation::TYPE_TEXTURE) {
                // Keys name textures by index (all bits set: none); the native key keeps the
                // time and a pointer. Taken in place, so a refusal gives back what was taken.
                Animation::Track& t = clip->mTracks.back();
                t.mTextures.assign(count, nullptr);
                for (uint32_t k = 0; k < count; ++k) {
                    const uint32_t index = t.mWords[2 * k + 1];
                    if (index != 0xFFFFFFFFu && index >= textureNum) return refuse("texture index", index);
                    Texture* tex = index == 0xFFFFFFFFu || !textures ? nullptr : textures[index];
                    if (tex && !tex->tryAddRef()) tex = nullptr;
                    t.mTextures[k] = tex;
                }
            }
        }
    }
    *span = total;
    return true;
}

/// Releases the textures of every type-3 key.
void releaseTextures(std::vector<Animation::Clip>& clips) {
    for (Animation::Clip& clip : clips)
        for (Animation::Track& track : clip.mTracks) {
            for (Texture* tex : track.mTextures)
                if (tex) tex->release();
            track.mTextures.clear();
        }
}

} // namespace

uint32_t Animation::Track::getStride() const { return mType == TYPE_OSCILLATOR ? 20 : 1 + valueWords(mType); }

Animation::Animation(const void* block, uint32_t size, Texture* const* textures, uint32_t textureNum) {
    if (block) mbValid = build(static_cast<const uint8_t*>(block), size, textures, textureNum);
}

Animation::~Animation() { releaseTextures(mClips); }

bool Animation::build(const uint8_t* block, uint32_t size, Texture* const* textures, uint32_t textureNum) {
    // Clips and tracks may be shared by offset, so the copy can outgrow the block: its size
    // is checked before anything is copied.
    uint64_t span = 0;
    if (!walk(BlockReader{block, size}, nullptr, &span, nullptr, 0)) return false;
    if (span > MAX_BLOCK_SIZE) return refuse("compact size", span);
    if (walk(BlockReader{block, size}, &mClips, &span, textures, textureNum)) return true;
    releaseTextures(mClips);
    mClips.clear();
    return false;
}

uint32_t Animation::getBlockSize(const void* block, uint32_t size) {
    if (!block) return 0;
    uint64_t span = 0;
    if (!walk(BlockReader{static_cast<const uint8_t*>(block), size}, nullptr, &span, nullptr, 0)) return 0;
    return span > MAX_BLOCK_SIZE ? 0 : uint32_t(span);
}

int32_t Animation::findClipCrc(uint32_t crc) const {
    for (size_t i = 0; i < mClips.size(); ++i)
        if (mClips[i].mName == crc) return int32_t(i);
    return -1;
}

int32_t Animation::findClip(const char* name) const {
    return name ? findClipCrc(calcCrc32String(name, 0xFFFFFFFFu)) : -1;
}

} // namespace nDraw
