#pragma once
// A facial-animation resource ("fca"): the curves a facial unit plays. Tracks 0
// and 1 turn the right eye (angles about x and y), 2 and 3 the left eye, tracks 4
// and up are expression weights.
//
// File (little-endian; this project's own layout):
//   0 magic "FCA\0", 4 u32 version 1, 8 u32 track count, 12 u32 frame count,
//   16 s32 right eye joint number, 20 s32 left eye joint number, 24 u8 eye flag
//   (non-zero: the eyes are not turned), 25-27 zero;
//   28: one 12-byte record per track: u32 key count, f32 curve parameter, u32
//   offset of the track's keys from the start of the file;
//   keys: 8 bytes each, s32 frame, f32 value, in ascending frame order.
// The curve parameter blends the linear step between two keys with a smooth one:
// s = (1 - p) t + p (3t^2 - 2t^3), p clamped to [0, 1].
//
// `load` checks the header, the track table, every key run against the file and
// that each track's frames never go backwards; a bad file prints why and loads
// nothing. `rFacialAnimation::write` is the one writer of the layout.

#include "engine/io/cResource.h"

#include <cstdint>
#include <vector>

class rFacialAnimation : public cResource {
    ZR_DTI_DECLARE(rFacialAnimation)

    static constexpr uint32_t MAGIC = 0x414346; // "FCA\0"
    static constexpr uint32_t VERSION = 1;
    static constexpr uint32_t HEADER_SIZE = 28;
    static constexpr uint32_t TRACK_SIZE = 12;
    static constexpr uint32_t KEY_SIZE = 8;
    static constexpr uint32_t TRACK_MAX = 4096;

    struct Key {
        int32_t mFrame = 0;
        float mValue = 0;
    };
    struct Track {
        float mCurve = 0;
        std::vector<Key> mKey;
    };
    /// What `write` lays out and `load` fills.
    struct Image {
        uint32_t mFrameNum = 0;
        int32_t mEyeJointRight = -1;
        int32_t mEyeJointLeft = 0;
        uint8_t mEyeFlag = 0;
        std::vector<Track> mTrack;
    };

    rFacialAnimation() { mAttr = ATTR_NATIVE; }
    ~rFacialAnimation() override = default;

    const char* getExtension() override { return "fca"; }
    /// Reads a whole file; false (with a line saying why) leaves the resource empty.
    bool load(ZrStream* stream) override;
    void clear() override { mImage = Image(); }

    [[nodiscard]] uint32_t getTrackNum() const { return static_cast<uint32_t>(mImage.mTrack.size()); }
    [[nodiscard]] uint32_t getFrameNum() const { return mImage.mFrameNum; }
    [[nodiscard]] int32_t getEyeJointRight() const { return mImage.mEyeJointRight; }
    [[nodiscard]] int32_t getEyeJointLeft() const { return mImage.mEyeJointLeft; }
    [[nodiscard]] uint8_t getEyeFlag() const { return mImage.mEyeFlag; }

    /// The track's value at `frame` between key `cursor` and the next; the last key's value
    /// when there is no next key; 0 for a track without keys or past the count.
    [[nodiscard]] float evaluate(uint32_t track, float frame, uint32_t cursor) const;
    /// Index of the last key at or before `frame`, searching from `start`; 0 when none.
    [[nodiscard]] uint32_t findKey(uint32_t track, float frame, uint32_t start) const;
    /// Key `index` of the track, or null past the key count.
    [[nodiscard]] const Key* getKey(uint32_t track, uint32_t index) const;

    /// Installs an image as if loaded (tests and tools).
    void setImage(Image image) { mImage = std::move(image); }
    [[nodiscard]] static std::vector<uint8_t> write(const Image& image);

private:
    bool fail(const char* why);

    Image mImage;
};
