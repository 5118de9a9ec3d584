#pragma once
// A motion list ("lmt"): one bank of motions for a skeleton. A model holds up to
// sixteen banks and names a motion by bank and index.
//
// File (little-endian, offsets from the start of the file):
//   0x00 "LMT\0", 0x04 u16 version 67, 0x06 u16 motion count n,
//   0x08 n x u32 offset of each motion record (0: no motion at this index).
// Motion record (0x3C bytes read):
//   0x00 offset of the joint track array (36-byte track records), 0x04 track count,
//   0x08 frame count, 0x0C s32 loop frame (negative: no loop), 0x10 end translation
//   and 0x20 end rotation of the root (four floats each), 0x30 u16 motion flags,
//   0x32 u16: bits 0-4 key-frame value track count, bits 8-10 relocation flags,
//   0x34 offset of the four 72-byte sequence lists (0: none; each holds at +0x40 an
//   s32 entry count and at +0x44 the offset of its (mask, length) u32 pairs),
//   0x38 offset of the 12-byte key-frame value tracks (0: none).
// Track record (36 bytes): encoding, channel, joint type, joint number, f32 weight,
// a word not read, offset of the first key, four f32 constant value, offset of the
// 32-byte bounds record (scale, bias).
// Key-frame value track (12 bytes): value type (0 s32, 1 f32), 24-bit work id, key
// count, offset of its 16-byte keys.
//
// The file is kept whole and read only. `load` checks every table, record, key and
// bounds offset and every count against the file and builds native records beside
// it (tracks with the bytes their keys may occupy, sequence lists and key-frame
// tracks with resolved addresses); nothing in the file is rewritten, so two
// motions that name one record, or records whose relocation flags are set, read
// the same stored offsets. A bad file prints why and loads nothing.

#include "engine/io/cResource.h"
#include "engine/model/nMotionTrack.h"

#include <cstdint>
#include <vector>

class rMotionList : public cResource {
    ZR_DTI_DECLARE(rMotionList)

    static constexpr uint32_t MAGIC = 0x544D4C; // "LMT\0"
    static constexpr uint16_t VERSION = 67;
    static constexpr uint32_t RECORD_SIZE = 0x3C;
    static constexpr uint32_t TRACK_SIZE = 36;
    static constexpr uint32_t BOUNDS_SIZE = 32;
    static constexpr uint32_t SEQUENCE_LIST_NUM = 4;
    static constexpr uint32_t SEQUENCE_LIST_SIZE = 72;
    static constexpr uint32_t KEY_FRAME_TRACK_SIZE = 12;
    static constexpr uint32_t KEY_FRAME_KEY_SIZE = 16;
    static constexpr uint32_t KEY_FRAME_TRACK_MAX = 31;

    /// One sequence list: `mEntryNum` pairs of u32 (bit mask, length in frames).
    struct SequenceList {
        const uint8_t* mpEntry = nullptr;
        uint32_t mEntryNum = 0;
        uint32_t getMask(uint32_t i) const;
        uint32_t getLength(uint32_t i) const;
    };
    /// One key-frame value track.
    struct KeyFrameTrack {
        uint8_t mType = 0;       ///< 0 signed 32-bit integer values, 1 float
        uint32_t mWorkId = 0;    ///< 24 bits
        uint32_t mKeyNum = 0;
        const uint8_t* mpKeys = nullptr; ///< `mKeyNum` keys of KEY_FRAME_KEY_SIZE bytes; null when none
    };
    /// One motion.
    struct Motion {
        const MotionTrack* mpTrack = nullptr;
        uint32_t mTrackNum = 0;
        uint32_t mFrameNum = 0;
        int32_t mLoopFrame = -1;
        float mEndTranslation[4] = {};
        float mEndRotation[4] = {};
        uint16_t mFlags = 0;
        uint16_t mKeyFrameWord = 0; ///< key-frame track count (bits 0-4) and relocation flags (bits 8-10)
        bool mHasSequence = false;
        SequenceList mSequence[SEQUENCE_LIST_NUM];
        const KeyFrameTrack* mpKeyFrameTrack = nullptr; ///< null when the motion has none
        uint32_t getKeyFrameNum() const { return mKeyFrameWord & 0x1F; }
        uint32_t getRelocationFlags() const { return (mKeyFrameWord >> 8) & 7; }
    };

    /// What `write` lays out: the one writer of the layout (tests, tools).
    struct Image {
        struct Track {
            uint8_t mEncoding = 3, mChannel = 0, mJointType = 2, mJointNo = 0;
            float mWeight = 1.0f;
            float mConstant[4] = {};
            std::vector<uint8_t> mKeys;        ///< packed keys; empty: key offset 0
            bool mHasBounds = false;
            MotionTrackBounds mBounds = {};
        };
        struct KeyFrame {
            uint8_t mType = 1;
            uint32_t mWorkId = 0;
            std::vector<uint8_t> mKeys; ///< whole 16-byte keys; empty: key offset 0
        };
        struct Entry {
            bool mPresent = true; ///< false: table entry 0
            std::vector<Track> mTrack;
            uint32_t mFrameNum = 0;
            int32_t mLoopFrame = -1;
            float mEndTranslation[4] = {};
            float mEndRotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            uint16_t mFlags = 0;
            uint8_t mRelocationFlags = 0;
            bool mHasSequence = false;
            std::vector<std::pair<uint32_t, uint32_t>> mSequence[SEQUENCE_LIST_NUM];
            std::vector<KeyFrame> mKeyFrame; ///< at most 31
        };
        uint16_t mVersion = VERSION;
        std::vector<Entry> mMotion;
    };

    rMotionList();
    ~rMotionList() override;

    const char* getExtension() override { return "lmt"; }
    /// Reads a motion list; false (with the reason printed, nothing kept) for a bad one.
    bool load(ZrStream* stream) override;
    void clear() override;
    [[nodiscard]] static std::vector<uint8_t> write(const Image& image);

    /// Motion `index`: null when nothing is loaded, the index is not below the motion
    /// count, or the table has no motion there.
    [[nodiscard]] const Motion* getMotion(uint32_t index) const;
    [[nodiscard]] uint32_t getMotionNum() const { return static_cast<uint32_t>(mMotionAt.size()); }
    /// The file's bytes, unchanged (empty when nothing is loaded).
    [[nodiscard]] const std::vector<uint8_t>& getData() const { return mData; }

private:
    bool fail(const char* why);

    std::vector<uint8_t> mData;
    std::vector<Motion> mMotion;
    std::vector<int32_t> mMotionAt; ///< table index -> index in `mMotion`, -1 none
    std::vector<MotionTrack> mTrack;
    std::vector<MotionTrackBounds> mBounds;
    std::vector<KeyFrameTrack> mKeyFrame;
};
