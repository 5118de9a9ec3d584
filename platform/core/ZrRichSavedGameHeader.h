#pragma once
// The rich saved-game header that heads every save file: 8,232 bytes, byte-
// packed, little-endian, texts in UTF-16 (char16_t, 1,024 units each,
// zero-filled).
//
//   offset  size   field
//        0     4   magic "RGMH"
//        4     4   header version (1)
//        8     4   header size (8,232)
//       12     8   thumbnail offset from the end of the header
//       20     4   thumbnail size
//       24    16   game identifier (ZrGuid)
//       40  2048   game name
//     2088  2048   save name
//     4136  2048   level name
//     6184  2048   comments
//
// Written and read field by field (`write`, `read`), never as a memory image.
// Plain value; any thread.

#include "platform/core/ZrGuid.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct ZrRichSavedGameHeader {
    static constexpr uint32_t SIZE = 8232;
    static constexpr uint32_t TEXT_LENGTH = 1024;
    static constexpr uint32_t VERSION = 1;
    /// "RGMH" as a little-endian word.
    static constexpr uint32_t MAGIC = 'R' | ('G' << 8) | ('M' << 16) | (uint32_t('H') << 24);

    uint32_t mMagic = MAGIC;
    uint32_t mVersion = VERSION;
    uint32_t mHeaderSize = SIZE;
    uint64_t mThumbnailOffset = 0;
    uint32_t mThumbnailSize = 0;
    ZrGuid mGameId;
    char16_t mGameName[TEXT_LENGTH] = {};
    char16_t mSaveName[TEXT_LENGTH] = {};
    char16_t mLevelName[TEXT_LENGTH] = {};
    char16_t mComments[TEXT_LENGTH] = {};

    /// Writes the 8,232 bytes.
    void write(uint8_t* out) const;
    /// Reads the header from the first `size` bytes of `in`; false (header untouched)
    /// when fewer than 8,232 bytes are there. The fields are taken as they stand.
    [[nodiscard]] bool read(const uint8_t* in, size_t size);

    /// Stores UTF-8 `text` into one of the text fields as UTF-16, zero-filled; text beyond
    /// 1,023 units is cut (never mid-pair), malformed bytes become U+FFFD.
    static void setText(char16_t (&field)[TEXT_LENGTH], const char* text);
};
#pragma pack(pop)
static_assert(sizeof(ZrRichSavedGameHeader) == ZrRichSavedGameHeader::SIZE);
static_assert(offsetof(ZrRichSavedGameHeader, mGameId) == 24);
static_assert(offsetof(ZrRichSavedGameHeader, mGameName) == 40);
static_assert(offsetof(ZrRichSavedGameHeader, mComments) == 6184);
