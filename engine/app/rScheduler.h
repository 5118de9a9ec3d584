#pragma once
// A schedule ("sdl"): a time line of tracks whose key frames create units,
// bind objects and set properties of those objects frame by frame. The unit
// that plays it is `uScheduler` (uScheduler.h).
//
// File, little-endian; "data" offsets count from the data-area offset at 20,
// "file" offsets from the start; 0 marks an absent reference:
//
//   0  "SDL\0"          4 version (22)         6 track count
//   8  line-name checksum of the unit system (sUnit::getLineNameChecksum)
//   12 bits 0-23 length in frames, bit 24 floor-frame flag
//   16 index of the marker track (0: none)      20 offset of the data area
//   24 32-byte track definitions:
//      0 kind, 1 property type code, 2 key count, 4 move line or owner track,
//      8 name (data), 12 class id or element index, 16 group mask (64 bits),
//      24 key-frame words (file), 28 values (file)
//
// A key-frame word holds the key's frame in bits 0-23 and its interpolation
// mode in bits 24-31. Values of kind 13 are data offsets of {class id, path}
// records, requested from the resource system at load; values of kind 14 are
// data offsets of texts.
//
// The file carries no sizes of its key arrays, values and texts, so `load`
// checks every one of them against the image: each reference lies inside the
// file and each name, path and text ends inside it. A track class that is
// unknown, or not a unit for a unit track, leaves the track without a class.
// The image is kept as it was read; the definitions are unpacked beside it
// into native records that point into it.
//
// Threads: loaded by whichever thread loads it, then only read.

#include "engine/io/cResource.h"

#include <cstdint>

class rScheduler : public cResource {
    ZR_DTI_DECLARE(rScheduler)

    static constexpr uint32_t MAGIC = 0x004C4453; ///< "SDL\0"
    static constexpr uint32_t VERSION = 22;
    static constexpr uint32_t HEADER_SIZE = 24;
    static constexpr uint32_t TRACK_SIZE = 32;
    static constexpr uint32_t LENGTH_MASK = 0xFFFFFF;
    static constexpr uint32_t FLOOR_FRAME_BIT = 0x1000000;
    /// Values of kind-13 keys at or above this (and 0) name no resource.
    static constexpr uint32_t NO_RESOURCE = 0xFFFFFF;

    /// Track kinds.
    enum Kind : uint32_t {
        KIND_MARKER = 1,
        KIND_UNIT = 2,
        KIND_SYSTEM = 3,
        KIND_FOLDER = 4,
        KIND_OBJECT = 5,
        KIND_S32 = 6,
        KIND_S64 = 7,
        KIND_VECTOR4 = 8,
        KIND_F32 = 9,
        KIND_F64 = 10,
        KIND_BOOL = 11,
        KIND_OBJECT_REF = 12,
        KIND_RESOURCE = 13,
        KIND_STRING = 14,
        KIND_EVENT = 15,
        KIND_MATRIX44 = 16,
    };
    /// Interpolation modes of a key.
    enum Mode : uint32_t {
        MODE_STEP = 0,
        MODE_OFFSET = 1,
        MODE_TRIGGER = 2,
        MODE_LINEAR = 3,
        MODE_OFFSET2 = 4,
        MODE_SPLINE = 5,
    };

    /// One track definition, unpacked from the file. Pointers lead into the image.
    struct Track {
        uint32_t mKind = 0;
        uint16_t mPropertyType = 0;   ///< property tracks: type code of the target property
        uint32_t mKeyNum = 0;         ///< keys (and values) the track has
        uint32_t mLine = 0;           ///< unit tracks: move line; property tracks: owner track
        const char* mpName = nullptr; ///< unit, property or marker track name, or null
        const ZrDTI* mpClass = nullptr; ///< unit and system tracks: the class, or null
        uint32_t mElement = 0;        ///< property tracks: element of an indexed property
        uint64_t mGroupMask = 0;      ///< unit tracks: unit groups (0: the unit's defaults)
        const uint8_t* mpKeys = nullptr;
        const uint8_t* mpValues = nullptr;
        /// Kind 13: per key the resource (a reference held), or null; kind 14: per key the text.
        const void** mppRefs = nullptr;

        uint32_t getKeyFrame(uint32_t key) const { return keyWord(key) & LENGTH_MASK; }
        uint32_t getKeyMode(uint32_t key) const { return keyWord(key) >> 24; }
        /// Bytes of one value of a track of kind `kind` (0 for kinds without values).
        static uint32_t getValueSize(uint32_t kind);

    private:
        uint32_t keyWord(uint32_t key) const;
    };

    /// Native attribute (0x10).
    rScheduler();
    /// Releases the resources of kind-13 values and frees the image.
    ~rScheduler() override;

    const char* getExtension() override { return "sdl"; }
    /// Reads the image and unpacks its tracks; a wrong magic or version, a line-name checksum
    /// other than the unit system's, or a broken file prints its message and keeps nothing.
    bool load(ZrStream* stream) override;
    /// Nothing: the image stays until the resource goes.
    void clear() override {}

    /// 0 without an image.
    uint32_t getTrackCount() const { return mTrackNum; }
    /// Length in frames; 0 without an image.
    uint32_t getLength() const { return mLengthWord & LENGTH_MASK; }
    /// False without an image.
    bool isFloorFrame() const { return (mLengthWord & FLOOR_FRAME_BIT) != 0; }
    /// The marker track: null without an image, without markers or for an index not below
    /// the track count.
    const Track* getMarkerTrack() const;
    /// Track `index`, or null when not below the count.
    const Track* getTrack(uint32_t index) const { return index < mTrackNum ? &mpTracks[index] : nullptr; }
    bool hasImage() const { return mpImage != nullptr; }
    /// The file as it was read (null without one) and its size.
    const uint8_t* getImage() const { return mpImage; }
    uint32_t getImageSize() const { return mImageSize; }

private:
    /// Unpacks the track definitions; null on success, else why the file is broken.
    const char* unpack(uint32_t markerIndex);
    /// Requests the resources of a kind-13 track and points the texts of a kind-14 track.
    const char* resolveValues(Track& track);
    /// The zero-terminated text at data offset `offset` (0: null), or `bad` when it does not
    /// end inside the image.
    const char* dataText(uint32_t offset, const char* bad) const;
    /// Gives back every held resource and frees the image and the tracks.
    void freeImage();

    uint8_t* mpImage = nullptr;
    uint32_t mImageSize = 0;
    uint32_t mDataOffset = 0; ///< 0: no data area
    Track* mpTracks = nullptr;
    const void** mppRefBlock = nullptr; ///< every track's `mppRefs` in one block
    uint32_t mTrackNum = 0;
    uint32_t mLengthWord = 0;
    uint32_t mMarkerIndex = 0;
};
