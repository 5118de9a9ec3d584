#pragma once
// What the two effect preset files ("equr" EQ presets, "revr" reverb presets)
// share: the 12-byte header, the records of fixed size read as 32-bit words,
// and the index from preset id to position.
//
// File, little-endian: 0 magic, 4 version (1), 5 reserved byte, 6 preset count
// n (u16), 8 reserved word, 12 the n records.
//
// Threads: as the resource that holds it (loaded on a loading thread, then read).

#include "engine/io/ZrStream.h"
#include "engine/io/cResource.h"

#include <cstdint>
#include <vector>

class cSoundPresetTable {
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
