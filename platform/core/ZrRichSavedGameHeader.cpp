#include "platform/core/ZrRichSavedGameHeader.h"

#include "platform/core/ZrLittleEndian.h"

namespace {

void richHeaderPutText(uint8_t* out, const char16_t (&text)[ZrRichSavedGameHeader::TEXT_LENGTH]) {
    for (uint32_t i = 0; i < ZrRichSavedGameHeader::TEXT_LENGTH; ++i) ZrLittleEndian::put16(out + 2 * i, text[i]);
}

void richHeaderGetText(const uint8_t* in, char16_t (&text)[ZrRichSavedGameHeader::TEXT_LENGTH]) {
    for (uint32_t i = 0; i < ZrRichSavedGameHeader::TEXT_LENGTH; ++i) text[i] = ZrLittleEndian::get16(in + 2 * i);
}

/// Decodes one UTF-8 sequence at `p`; advances `p`. Malformed input gives U+FFFD.
uint32_t richHeaderNextCodePoint(const unsigned char*& p) {
    const uint32_t c = *p++;
    if (c < 0x80) return c;
    int extra = c >= 0xF0 && c < 0xF5 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
    if (extra < 0 || c >= 0xF5) return 0xFFFD;
    uint32_t cp = c & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        if ((*p & 0xC0) != 0x80) return 0xFFFD; // stops at the terminator too
        cp = (cp << 6) | (*p++ & 0x3F);
    }
    // Overlong forms, surrogates and values past the last plane are refused.
    static constexpr uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || (cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) return 0xFFFD;
    return cp;
}

} // namespace

void ZrRichSavedGameHeader::write(uint8_t* out) const {
    ZrLittleEndian::put32(out, mMagic);
    ZrLittleEndian::put32(out + 4, mVersion);
    ZrLittleEndian::put32(out + 8, mHeaderSize);
    ZrLittleEndian::put64(out + 12, mThumbnailOffset);
    ZrLittleEndian::put32(out + 20, mThumbnailSize);
    mGameId.write(out + 24);
    richHeaderPutText(out + 40, mGameName);
    richHeaderPutText(out + 2088, mSaveName);
    richHeaderPutText(out + 4136, mLevelName);
    richHeaderPutText(out + 6184, mComments);
}

bool ZrRichSavedGameHeader::read(const uint8_t* in, size_t size) {
    if (!in || size < SIZE) return false;
    mMagic = ZrLittleEndian::get32(in);
    mVersion = ZrLittleEndian::get32(in + 4);
    mHeaderSize = ZrLittleEndian::get32(in + 8);
    mThumbnailOffset = ZrLittleEndian::get64(in + 12);
    mThumbnailSize = ZrLittleEndian::get32(in + 20);
    mGameId = ZrGuid::read(in + 24);
    richHeaderGetText(in + 40, mGameName);
    richHeaderGetText(in + 2088, mSaveName);
    richHeaderGetText(in + 4136, mLevelName);
    richHeaderGetText(in + 6184, mComments);
    return true;
}

void ZrRichSavedGameHeader::setText(char16_t (&field)[TEXT_LENGTH], const char* text) {
    uint32_t n = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*p) {
        const uint32_t cp = richHeaderNextCodePoint(p);
        const uint32_t units = cp >= 0x10000 ? 2 : 1;
        if (n + units > TEXT_LENGTH - 1) break;
        if (units == 2) {
            field[n++] = char16_t(0xD800 + ((cp - 0x10000) >> 10));
            field[n++] = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            field[n++] = char16_t(cp);
        }
    }
    while (n < TEXT_LENGTH) field[n++] = 0;
}
