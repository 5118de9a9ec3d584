#pragma once
// The contents of a vibration list file ("vib"): authored vibration patterns,
// each entry with an optional pad part (two motor ramps) and camera part (a
// sine shake). This class reads and writes the file's bytes; the vibration list
// resource holds one and hands it the bytes of its stream.
//
// File (little-endian): magic "VIB\0", version 0x20110824, data size (u32), base
// frame rate (u16), entry count (u16), then the data block: the entries (16 bytes
// each: pad reference, camera reference, 8 unused bytes), then the records they
// refer to. A reference holds the kind in bits 0-7 (0 none, 1 played) and the
// record's byte offset from the start of the block in bits 8-31 (0 none).
//
// The block is checked when it is loaded: the entries and every record an entry
// refers to lie inside it, so lookups never read past it.

#include "engine/core/ZrVector.h"

#include <cstdint>
#include <vector>

class ZrStream;

class cVibrationList {
public:
    static constexpr uint32_t MAGIC = 0x00424956; ///< "VIB\0"
    static constexpr uint32_t VERSION = 0x20110824;
    static constexpr uint32_t HEADER_SIZE = 16;
    static constexpr uint32_t ENTRY_SIZE = 16;
    static constexpr uint32_t PAD_RECORD_SIZE = 44;
    static constexpr uint32_t CAMERA_RECORD_SIZE = 44;
    /// Flag bit of both records: distance attenuation on.
    static constexpr uint32_t FLAG_ATTENUATION = 0x80000000u;

    /// A pad part: a left-motor and a right-motor ramp (levels 0 to 1, durations in the
    /// list's time units).
    struct PadRecord {
        uint32_t mFlags;
        float mNear, mFar;
        float mLeftStart, mLeftEnd;
        uint32_t mLeftDuration;
        float mRightStart, mRightEnd;
        uint32_t mRightDuration;
    };
    /// A camera part: a sine shake along the camera's axes.
    struct CameraRecord {
        uint32_t mFlags;
        float mNear, mFar;
        ZrVector3 mAmplitude;
        float mTargetFactor; ///< share of the shake applied to the target point
        uint32_t mPeriod, mDuration, mFadeTime;
    };

    /// Reads a whole file from `bytes`. On bad data prints the reason with the class
    /// name, path and extension (through `ZrLog::print`) and keeps the old contents.
    [[nodiscard]] bool load(const uint8_t* bytes, uint32_t size, const char* className, const char* path,
                            const char* ext);
    /// Reads the whole stream and loads it as above.
    [[nodiscard]] bool load(ZrStream* stream, const char* className, const char* path, const char* ext);
    /// Writes header and data in one call; false without data or when a byte was lost.
    [[nodiscard]] bool save(ZrStream* stream) const;
    /// The file's bytes; empty without data.
    [[nodiscard]] std::vector<uint8_t> toBytes() const;
    /// Forgets the data, the rate and the count.
    void clear();
    /// Replaces the data block with `size` bytes of `data` (zeros when null).
    void setData(const void* data, uint32_t size);

    [[nodiscard]] bool hasData() const { return !mData.empty(); }
    [[nodiscard]] uint32_t getDataSize() const { return static_cast<uint32_t>(mData.size()); }

    /// The entry's pad reference (0 without one or for a number out of range).
    [[nodiscard]] uint32_t getPadReference(uint32_t listNo) const { return readReference(listNo, 0); }
    [[nodiscard]] uint32_t getCameraReference(uint32_t listNo) const { return readReference(listNo, 4); }
    /// The record a reference points to; false when it points to none.
    [[nodiscard]] bool getPadRecord(uint32_t reference, PadRecord* out) const;
    [[nodiscard]] bool getCameraRecord(uint32_t reference, CameraRecord* out) const;

    float mBaseFps = 0;
    uint32_t mListNum = 0;

private:
    [[nodiscard]] uint32_t readReference(uint32_t listNo, uint32_t field) const;
    [[nodiscard]] bool recordFits(uint32_t reference, uint32_t size) const;
    [[nodiscard]] uint32_t readU32(uint32_t offset) const;
    [[nodiscard]] float readF32(uint32_t offset) const;

    std::vector<uint8_t> mData;
};
