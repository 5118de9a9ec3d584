#pragma once
// What the two effect preset files ("equr" EQ presets, "revr" reverb presets)
// share: the 12-byte header, the records of fixed size read as 32-bit words,
// the presets in file order and the index from preset id to position.
//
// File, little-endian: 0 magic, 4 version (1), 5 reserved byte, 6 preset count
// n (u16), 8 reserved word, 12 the n records.
//
//   cSoundPresetTable<cEQData> table;
//   table.load(*this, stream, MAGIC, 17, [](cEQData& p, const uint32_t* words) { ... });
//
// Threads: as the resource that holds it (loaded on a loading thread, then read).

#include "engine/io/ZrStream.h"
#include "engine/io/cResource.h"

#include <cstdint>
#include <vector>

/// The reading and the id index, apart from the preset type.
class cSoundPresetFile {
public:
    static constexpr uint32_t HEADER_SIZE = 12;
    static constexpr uint32_t VERSION = 1;
    static constexpr uint16_t NO_SLOT = 0xFFFF;
    static constexpr uint32_t NO_ID = 0xFFFFFFFF;

    struct Header {
        uint32_t mMagic = 0;
        uint8_t mVersion = VERSION;
        uint8_t mReserved = 0;
        uint16_t mCount = 0;
        uint32_t mReservedWord = 0;
    };

    /// How a read ended.
    enum Result { READ_OK, READ_EMPTY, READ_SHORT, READ_MAGIC, READ_VERSION, READ_SIZE };

    /// Reads the whole stream: the header and the records (`recordWords` words each) into
    /// `words`. Nothing is written unless the result is `READ_OK`.
    static Result read(ZrStream* stream, uint32_t magic, uint32_t recordWords, Header* header,
                       std::vector<uint32_t>* words);
    /// Prints the message of a failed read for `resource` (class, path, extension).
    static void printFailure(Result result, cResource& resource);
    /// The index over the presets' ids (one per preset, in order): a later preset of the
    /// same id wins; ids of 0xFFFF and above are left to the linear search.
    void buildIndex(const std::vector<uint32_t>& ids);
    /// The position of the preset with `id`, or -1.
    [[nodiscard]] int32_t find(uint32_t id, const std::vector<uint32_t>& ids) const;
    [[nodiscard]] uint32_t getIndexLength() const { return static_cast<uint32_t>(mIndex.size()); }

private:
    std::vector<uint16_t> mIndex;
};

/// The presets of one file, of type `Preset` (which has a `mId`).
template <class Preset>
class cSoundPresetTable {
public:
    /// Reads the file and fills one preset per record through `fill(preset, words)`. A file
    /// that fails prints its message and leaves the presets as they were.
    template <class Fill>
    bool load(cResource& resource, ZrStream* stream, uint32_t magic, uint32_t recordWords, Fill&& fill) {
        cSoundPresetFile::Header header;
        std::vector<uint32_t> words;
        const cSoundPresetFile::Result r = cSoundPresetFile::read(stream, magic, recordWords, &header, &words);
        if (r != cSoundPresetFile::READ_OK) {
            cSoundPresetFile::printFailure(r, resource);
            return false;
        }
        mHeader = header;
        mPreset.assign(header.mCount, Preset{});
        mIds.resize(header.mCount);
        for (uint32_t i = 0; i < header.mCount; ++i) {
            fill(mPreset[i], &words[size_t(i) * recordWords]);
            mIds[i] = mPreset[i].mId;
        }
        mIndex.buildIndex(mIds);
        return true;
    }
    /// The preset of `id`, or null.
    [[nodiscard]] const Preset* find(uint32_t id) const {
        const int32_t i = mIndex.find(id, mIds);
        return i >= 0 ? &mPreset[static_cast<size_t>(i)] : nullptr;
    }
    /// The preset at `position`, or null beyond the count.
    [[nodiscard]] const Preset* get(uint32_t position) const {
        return position < mPreset.size() ? &mPreset[position] : nullptr;
    }
    [[nodiscard]] uint32_t size() const { return static_cast<uint32_t>(mPreset.size()); }
    [[nodiscard]] const cSoundPresetFile::Header& getHeader() const { return mHeader; }
    void setMagic(uint32_t magic) { mHeader.mMagic = magic; }

private:
    cSoundPresetFile::Header mHeader;
    std::vector<Preset> mPreset;
    std::vector<uint32_t> mIds;
    cSoundPresetFile mIndex;
};
