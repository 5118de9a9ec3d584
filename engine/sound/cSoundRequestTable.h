#pragma once
// The part the two request resources share (rSoundRequest.h,
// rSoundStreamRequest.h): the file image they keep, the fixed-size request
// records inside it, the four linked speaker tables that follow them, and the
// number index that finds a record by request number.
//
// The records are used where they lie in the image; what a record points at
// once loaded (its bank, stream, speaker set) is kept beside it, one slot per
// record, so the image stays byte-exact. The speaker tables are unpacked into
// native records whose stored indexes have become pointers:
//   set (12 bytes: mode, speaker count, first speaker) -> speakers (28 bytes:
//   24 bytes of values, curve) -> curves (16 bytes: point count, two levels,
//   first point) -> points (8 bytes).
// Every count, offset and index is checked against the image before use.
//
// Threads: built by the loading thread, then only read.

#include "engine/core/ZrDTI.h"

#include <cstdint>

class ZrDataWriter;
class ZrStream;
class cResource;

class cSoundRequestTable {
public:
    static constexpr uint32_t TABLE_NUM = 4;
    static constexpr uint32_t NONE = 0xFFFFFFFF;
    /// Stored bytes of a record of each speaker table.
    static constexpr uint32_t TABLE_SIZE[TABLE_NUM] = {12, 28, 16, 8};

    struct Point {
        uint32_t mValue[2];
    };
    struct Curve {
        uint32_t mValue[3]; ///< point count, two levels
        const Point* mpPoint;
    };
    struct Speaker {
        uint8_t mValue[24];
        const Curve* mpCurve;
    };
    struct SpeakerSet {
        uint32_t mValue[2]; ///< coordinate mode, speaker count
        const Speaker* mpSpeaker;
    };

    /// `owner` allocates every block; records are `recordSize` bytes with the index of their
    /// speaker set at `setIndexOffset`.
    cSoundRequestTable(const ZrDTI* owner, uint32_t recordSize, uint32_t setIndexOffset);
    ~cSoundRequestTable() { clear(); }
    cSoundRequestTable(const cSoundRequestTable&) = delete;
    cSoundRequestTable& operator=(const cSoundRequestTable&) = delete;

    /// Reads the whole stream into the image; false when it cannot be had or read.
    [[nodiscard]] bool readImage(ZrStream* stream);
    /// The load both request tables share: clears `owner`, reads the image, checks the
    /// magic and version words, then runs the owner's `fixUp` (null on success, else why it
    /// failed). Every failure prints the owner's line and leaves the owner cleared.
    [[nodiscard]] bool load(cResource& owner, ZrStream* stream, uint32_t magic, uint32_t version,
                            const char* (*fixUp)(cResource&));
    /// The first word and the second word of the image (magic and version); 0 when missing.
    uint32_t word(uint32_t offset) const;
    /// True when `size` bytes at `offset` lie in the image.
    bool holds(uint64_t offset, uint64_t size) const { return offset + size <= mImageSize; }
    /// A zero-terminated text at `offset` inside the image, or null.
    const char* text(uint32_t offset) const;

    /// Places `count` records at `offset`; null reason on success, else why it failed.
    const char* setRequests(uint32_t offset, uint32_t count);
    /// Unpacks the speaker tables (count and offset each, offset NONE for none) and resolves
    /// every record's speaker set; null on success, else why it failed.
    const char* fixTables(const uint32_t counts[TABLE_NUM], const uint32_t offsets[TABLE_NUM]);
    /// Slot `number` holds the index of the last record with that number; 0xFFFF none.
    void buildNumberIndex();

    uint8_t* getRequest(uint32_t index) const {
        return index < mRequestNum ? mpRequest + uint64_t(index) * mRecordSize : nullptr;
    }
    uint8_t* findRequest(uint32_t number) const;
    /// The index of a record of this table.
    uint32_t getRequestIndex(const uint8_t* request) const {
        return static_cast<uint32_t>((request - mpRequest) / mRecordSize);
    }
    const SpeakerSet* getSpeakerSet(uint32_t index) const {
        return index < mRequestNum && mppRequestSet ? mppRequestSet[index] : nullptr;
    }

    /// Stored bytes of the four tables.
    uint32_t getTableBytes() const;
    /// Header offsets of the tables when they start at `at`: NONE for an empty one.
    void getTableOffsets(uint32_t at, uint32_t offsets[TABLE_NUM]) const;
    /// Writes the records with the 4-byte slots at `memoryOffsets` (what the records point
    /// at in memory) as zero.
    void writeRequests(ZrDataWriter& out, const uint32_t* memoryOffsets, uint32_t memoryNum) const;
    /// Writes the four tables with their pointers as indexes again.
    void writeTables(ZrDataWriter& out) const;
    /// Frees the image and everything built from it.
    void clear();

    uint8_t* allocate(uint64_t size) const;
    void deallocate(void* p) const;

    const ZrDTI* mpOwner;
    uint32_t mRecordSize;
    uint32_t mSetIndexOffset;
    uint8_t* mpImage = nullptr;
    uint32_t mImageSize = 0;
    uint32_t mRequestNum = 0;
    uint8_t* mpRequest = nullptr;
    SpeakerSet* mpSet = nullptr;
    Speaker* mpSpeaker = nullptr;
    Curve* mpCurve = nullptr;
    Point* mpPoint = nullptr;
    uint32_t mTableNum[TABLE_NUM] = {};
    const SpeakerSet** mppRequestSet = nullptr; ///< per record
    uint16_t* mpNumberIndex = nullptr;
    uint32_t mNumberIndexNum = 0;
};

/// Little-endian fields of a record.
inline uint16_t zrSoundU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t zrSoundU32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
