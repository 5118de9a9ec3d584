#pragma once
// Writes message files ("msg") and font textures ("tex") for tests, fuzz
// seeds and small data sets: messages are given as word lists, the header
// through `rMessage::Header` (the loader's own layout), and the font texture
// is a one-level RGBA8 texture of the requested size stored small with a
// build shift (its texels carry no glyph images, only its size matters).
//
//   cMsgBuilder b;
//   b.addMessage({cMsgBuilder::chr(10), cMsgBuilder::tag(3), cMsgBuilder::chr(11)});
//   std::vector<uint8_t> file = b.build();

#include "game/data/rMessage.h"

#include <cstdint>
#include <vector>

class cMsgBuilder {
public:
    using Word = rMessage::Word;

    /// A character of glyph `code` advancing `width`/128 of the font width, one cell wide
    /// unless `doubleWidth`.
    static Word chr(uint16_t code, uint8_t width = 64, bool doubleWidth = false) {
        return Word{code, width, uint8_t(doubleWidth ? 0 : rMessage::FLAG_SINGLE)};
    }
    /// A tag of `opcode`.
    static Word tag(uint8_t opcode) { return Word{0, opcode, rMessage::FLAG_TAG}; }
    /// A tag parameter of value `value`.
    static Word param(uint16_t value) { return Word{value, 0, rMessage::FLAG_TAG}; }

    /// The header fields other than offsets and count (defaults: 16-bit mode, a 512-texel
    /// font of 24 x 24 cells, end opcode 1).
    rMessage::Header mHeader = makeDefaultHeader();
    /// Written as the header's message count when 0 or more; else the messages added.
    int32_t mCountOverride = -1;

    /// Appends a message; its end tag is added unless `terminate` is false.
    void addMessage(std::vector<Word> words, bool terminate = true);
    /// The file: header, then the words of every message in order.
    [[nodiscard]] std::vector<uint8_t> build() const;

    /// A "TEX" file of a `width` x `height` RGBA8 texture (both multiples of 32), stored
    /// with a build shift of 5.
    [[nodiscard]] static std::vector<uint8_t> buildFontTexture(uint32_t width, uint32_t height);

private:
    static rMessage::Header makeDefaultHeader() {
        rMessage::Header h;
        h.mFontWidth = 512;
        h.mCellWidth = 24;
        h.mCellHeight = 24;
        h.mEndOpcode = 1;
        return h;
    }

    std::vector<Word> mWords;
    uint32_t mMessageNum = 0;
};
