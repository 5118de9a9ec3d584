#pragma once
// One file of game text ("msg"): a numbered list of messages, each a run of
// 4-byte words (characters with their advance, tags with their parameters)
// closed by a tag whose opcode is the file's end opcode.
//
// File, little-endian:
//   0x00  u32  not read
//   0x04  u32  offset of the first word
//   0x08  u32  offset of the end of the words (first byte after the last)
//   0x0C  u8   character mode (non-zero: 8-bit strings with double-byte characters)
//   0x0E  u16  width of the font texture in texels
//   0x10  u16  glyph cell width in texels
//   0x12  u16  glyph cell height in texels
//   0x1C  u16  message count
//   0x1E  u8   end opcode
//   [0x04] .. [0x08]  the words, messages one after the other
//
// The bytes are outside input: the offsets are checked against the file and
// the header, and the start table has room for the header's count only (a
// number past the messages found names no message). In memory the words are
// followed by a few end words, so a message whose end tag is missing stops at
// the stream's end and a tag whose parameters run past it reads them as 0.
//
// Threads: loaded on the resource loader thread, read on the game thread.

#include "engine/io/cResource.h"

#include <cstdint>
#include <vector>

class rMessage : public cResource {
    ZR_DTI_DECLARE(rMessage)

    /// One word of a message stream.
    struct Word {
        uint16_t mCode = 0;  ///< glyph code of a character, value of a tag parameter
        uint8_t mWidth = 0;  ///< advance in 1/128 of the font width, or a tag's opcode
        uint8_t mFlags = 0;  ///< FLAG_TAG, FLAG_SINGLE
    };
    static_assert(sizeof(Word) == 4, "message words are 4 bytes");

    static constexpr uint8_t FLAG_SINGLE = 0x02; ///< a character one cell wide
    static constexpr uint8_t FLAG_TAG = 0x04;    ///< a tag or a tag parameter
    static constexpr uint32_t HEADER_SIZE = 0x20;
    /// The most words a file may hold (the count is 16-bit).
    static constexpr uint32_t WORD_MAX = 0xFFFF;
    /// End words kept after the stream: more than the longest tag's parameters.
    static constexpr uint32_t GUARD_NUM = 4;

    /// The header fields, as read and written.
    struct Header {
        uint32_t mStart = HEADER_SIZE;
        uint32_t mEnd = HEADER_SIZE;
        uint8_t mCharMode = 0;
        uint16_t mFontWidth = 0;
        uint16_t mCellWidth = 0;
        uint16_t mCellHeight = 0;
        uint16_t mMessageNum = 0;
        uint8_t mEndOpcode = 0;

        /// Reads the fields from `bytes` (at least HEADER_SIZE of them).
        void read(const uint8_t* bytes);
        /// Writes the fields into `bytes` (HEADER_SIZE of them; unread bytes zero).
        void write(uint8_t* bytes) const;
    };

    rMessage() { mAttr = ATTR_NATIVE; } // read from the native folder
    ~rMessage() override { clear(); }

    const char* getExtension() override { return "msg"; }
    /// Reads a whole file. False, with a log line and nothing kept, for an empty or short
    /// file, offsets outside it or before the words may start, no words or too many.
    bool load(ZrStream* stream) override;
    /// Frees the words and the start table.
    void clear() override;
    /// Loads from bytes in memory (the loader's body; the tools and fuzz targets call it).
    bool loadBytes(const uint8_t* bytes, uint32_t size);

    [[nodiscard]] bool isReady() const { return !mWords.empty(); }
    [[nodiscard]] const Header& getHeader() const { return mHeader; }
    [[nodiscard]] uint32_t getWordCount() const { return mWordNum; }
    [[nodiscard]] uint8_t getTerminator() const { return mHeader.mEndOpcode; }
    /// The header's message count (the start table's size).
    [[nodiscard]] uint16_t getMessageNum() const { return mHeader.mMessageNum; }
    /// First word of message `n`; null for a number outside the count or past the messages found.
    [[nodiscard]] const Word* getMessageStart(int32_t n) const;
    /// First word of the stream; null when nothing is loaded.
    [[nodiscard]] const Word* getFirstWord() const { return mWords.empty() ? nullptr : mWords.data(); }
    /// One past the last word of the stream (the guard end words begin there).
    [[nodiscard]] const Word* getStreamEnd() const { return mWords.empty() ? nullptr : mWords.data() + mWordNum; }
    /// The last guard word: no walk may go past it.
    [[nodiscard]] const Word* getGuardEnd() const {
        return mWords.empty() ? nullptr : mWords.data() + mWords.size() - 1;
    }
    /// True for a tag carrying the end opcode.
    [[nodiscard]] bool isEnd(const Word* w) const {
        return w && (w->mFlags & FLAG_TAG) && w->mWidth == mHeader.mEndOpcode;
    }
    /// True when the stream's last word is the end tag.
    [[nodiscard]] bool endsWithEnd() const { return mbEndsWithEnd; }

private:
    Header mHeader;
    std::vector<Word> mWords;      ///< the stream and GUARD_NUM end words
    std::vector<int32_t> mStarts;  ///< word index of each message, -1 none
    uint32_t mWordNum = 0;
    bool mbEndsWithEnd = false;
};
