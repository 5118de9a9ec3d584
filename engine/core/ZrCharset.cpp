#include "engine/core/ZrCharset.h"

#include "engine/core/ZrLog.h"

#include <algorithm>
#include <cstring>

namespace {
// A source text with its length resolved: bytes at and past the length read as 0,
// and no byte past the first zero is ever read.
struct Source {
    const uint8_t* mText;
    int32_t mLength;

    Source(const char* text, int32_t length) : mText(reinterpret_cast<const uint8_t*>(text)), mLength(0) {
        if (!text) return;
        if (length < 0) {
            const size_t n = std::strlen(text);
            mLength = n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(n);
        } else {
            mLength = length;
        }
    }
    uint8_t at(int32_t i) const { return i < mLength ? mText[i] : 0; }
};

// The destination of a conversion, or a byte count when there is none. One byte
// always stays reserved for the terminator.
struct Output {
    char* mDest;
    int32_t mSize;
    int64_t mWritten = 0;

    bool fits(int64_t n) const { return mDest ? mWritten + n + 1 <= mSize : mWritten + n + 1 <= 0x7FFFFFFF; }
    void put(uint8_t b) {
        if (mDest) mDest[mWritten] = static_cast<char>(b);
        ++mWritten;
    }
    void put(const uint8_t* bytes, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) put(bytes[i]);
    }
    void terminate() {
        if (mDest) mDest[mWritten] = '\0';
    }
    int32_t finish() {
        terminate();
        return static_cast<int32_t>(mWritten + 1);
    }
    int32_t fail() {
        terminate();
        return -1;
    }
    // Prints the out-of-room message (`what` names the output) and fails.
    int32_t outOfRoom(const char* what) {
        if (mDest) ZrLog::print("[ZrCharset] : out of memory(%s=%x)\n", what, static_cast<unsigned>(mSize));
        return fail();
    }
};

const ZrCharset::TableEntry* findSJIS(uint8_t lead, uint8_t trail) {
    // The table is sorted by code, lead byte 0 for the single bytes.
    const uint32_t key = (uint32_t{lead} << 8) | trail;
    const ZrCharset::TableEntry* end = ZrCharset::sTable + ZrCharset::TABLE_SIZE;
    const ZrCharset::TableEntry* e = std::lower_bound(
        ZrCharset::sTable, end, key,
        [](const ZrCharset::TableEntry& t, uint32_t k) { return ((uint32_t{t.mLead} << 8) | t.mTrail) < k; });
    return (e != end && e->mLead == lead && e->mTrail == trail) ? e : nullptr;
}

const ZrCharset::TableEntry* findUTF8(const uint8_t* bytes, uint32_t length) {
    // From the start: with several codes for one character the lowest wins.
    for (const ZrCharset::TableEntry& e : ZrCharset::sTable)
        if (e.mUtf8Length == length && std::memcmp(e.mUtf8, bytes, length) == 0) return &e;
    return nullptr;
}
} // namespace

bool ZrCharset::isAscii(const char* text, int32_t length) {
    const Source src(text, length);
    for (int32_t i = 0; src.at(i) != 0; ++i)
        if (src.at(i) >= 0x80) return false;
    return true;
}

bool ZrCharset::isSJISDoubleByte(const char* p) {
    if (!p) return false;
    const uint8_t lead = static_cast<uint8_t>(p[0]);
    if (!((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC))) return false;
    const uint8_t trail = static_cast<uint8_t>(p[1]);
    return (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC);
}

uint32_t ZrCharset::getUTF8Length(uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC0 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    if (lead >= 0xF8 && lead <= 0xFB) return 5;
    if (lead >= 0xFC && lead <= 0xFD) return 6;
    return 0;
}

uint32_t ZrCharset::getSJISLength(uint8_t first, uint8_t next, uint32_t* kind) {
    uint32_t k = KIND_INVALID, length = 0;
    if (first < 0x80) {
        k = KIND_ASCII;
        length = 1;
    } else if (first >= 0xA1 && first <= 0xDF) {
        k = KIND_KATAKANA;
        length = 1;
    } else if (((first >= 0x81 && first <= 0x9F) || (first >= 0xE0 && first <= 0xEF)) &&
               ((next >= 0x40 && next <= 0x7E) || (next >= 0x80 && next <= 0xFC))) {
        k = KIND_DOUBLE;
        length = 2;
    }
    if (kind) *kind = k;
    return length;
}

int32_t ZrCharset::convertUTF8ToSJIS(const char* source, int32_t length, char* dest, int32_t destSize) {
    if (dest && destSize <= 0) return -1;
    const Source src(source, length);
    Output out{dest, destSize};
    for (int32_t i = 0; src.at(i) != 0;) {
        const uint32_t n = getUTF8Length(src.at(i));
        if (n == 0 || n > 3) return out.fail(); // stray continuation bytes, and nothing in the table is longer
        uint8_t bytes[3];
        for (uint32_t k = 0; k < n; ++k) {
            bytes[k] = src.at(i + static_cast<int32_t>(k));
            if (bytes[k] == 0) return out.fail(); // the text ends inside the sequence
        }
        const TableEntry* e = findUTF8(bytes, n);
        if (!e) return out.fail();
        const uint32_t size = e->mLead ? 2 : 1;
        if (!out.fits(size)) return out.outOfRoom("nSJIS");
        if (e->mLead) out.put(e->mLead);
        out.put(e->mTrail);
        i += static_cast<int32_t>(n);
    }
    return out.finish();
}

int32_t ZrCharset::convertSJISToUTF8(const char* source, int32_t length, char* dest, int32_t destSize) {
    if (dest && destSize <= 0) return -1;
    const Source src(source, length);
    Output out{dest, destSize};
    for (int32_t i = 0; src.at(i) != 0;) {
        const uint8_t first = src.at(i);
        uint32_t kind = KIND_INVALID;
        const uint32_t n = getSJISLength(first, src.at(i + 1), &kind);
        if (n == 0) return out.fail();
        if (kind == KIND_ASCII) {
            if (!out.fits(1)) return out.outOfRoom("nUTF8");
            out.put(first);
        } else {
            const TableEntry* e = kind == KIND_KATAKANA ? findSJIS(0, first) : findSJIS(first, src.at(i + 1));
            // Codes without a Unicode equivalent are left out.
            if (e && e->mUtf8Length) {
                if (!out.fits(e->mUtf8Length)) return out.outOfRoom("nUTF8");
                out.put(e->mUtf8, e->mUtf8Length);
            }
        }
        i += static_cast<int32_t>(n);
    }
    return out.finish();
}

int32_t ZrCharset::convertSJISToJIS(const char* source, int32_t length, char* dest, int32_t destSize) {
    static constexpr uint8_t ENTER_KANJI[3] = {0x1B, 0x24, 0x42}; // ESC $ B
    static constexpr uint8_t LEAVE_KANJI[3] = {0x1B, 0x28, 0x42}; // ESC ( B
    if (dest && destSize <= 0) return -1;
    const Source src(source, length);
    Output out{dest, destSize};
    bool inKanji = false;
    for (int32_t i = 0; src.at(i) != 0;) {
        const uint8_t s1 = src.at(i);
        uint32_t kind = KIND_INVALID;
        const uint32_t n = getSJISLength(s1, src.at(i + 1), &kind);
        if (n == 0) return out.fail();
        if (kind == KIND_DOUBLE) {
            const uint8_t s2 = src.at(i + 1);
            const uint32_t r = s1 <= 0x9F ? s1 - 0x71u : s1 - 0xB1u;
            const uint32_t t = s2 > 0x7E ? s2 - 1u : s2;
            const uint8_t pair[2] = {static_cast<uint8_t>(t < 0x9E ? 2 * r + 1 : 2 * r + 2),
                                     static_cast<uint8_t>(t < 0x9E ? t - 0x1F : t - 0x7D)};
            if (!out.fits(inKanji ? 2 : 5)) return out.outOfRoom("nJIS");
            if (!inKanji) out.put(ENTER_KANJI, 3);
            out.put(pair, 2);
            inKanji = true;
        } else {
            // ASCII and half-width katakana pass as single bytes, after leaving a kanji run.
            if (!out.fits(inKanji ? 4 : 1)) return out.outOfRoom("nJIS");
            if (inKanji) out.put(LEAVE_KANJI, 3);
            out.put(s1);
            inKanji = false;
        }
        i += static_cast<int32_t>(n);
    }
    if (inKanji) {
        // A closing escape that does not fit is reported and left out; the text stands.
        if (out.fits(3)) out.put(LEAVE_KANJI, 3);
        else ZrLog::print("[ZrCharset] : out of memory(nJIS=%x)\n", static_cast<unsigned>(destSize));
    }
    return out.finish();
}

uint32_t ZrCharset::detect(const char* text, int32_t length) {
    if (isAscii(text, length)) return CLASS_ASCII;
    const Source src(text, length);
    int32_t end = 0;
    while (src.at(end) != 0) ++end;

    // Shift-JIS: every character must be valid; double-byte characters count 2.
    bool sjis = true;
    int32_t sjisCount = 0;
    for (int32_t i = 0; i < end;) {
        uint32_t kind = KIND_INVALID;
        const uint32_t n = getSJISLength(src.at(i), src.at(i + 1), &kind);
        if (n == 0) {
            sjis = false;
            sjisCount = 0;
            break;
        }
        if (kind == KIND_DOUBLE) sjisCount += 2;
        i += static_cast<int32_t>(n);
    }
    uint32_t result = sjis ? CLASS_SJIS : CLASS_UNKNOWN;

    // UTF-8: after an optional mark, well-formed sequences of any length up to 6.
    int32_t i = 0;
    uint32_t candidate = CLASS_UTF8;
    if (src.at(0) == 0xEF && src.at(1) == 0xBB && src.at(2) == 0xBF) {
        candidate = CLASS_UTF8_BOM;
        i = 3;
    }
    bool utf8 = true;
    int32_t utf8Count = 0;
    while (utf8 && i < end) {
        const uint32_t n = getUTF8Length(src.at(i));
        if (n == 0) {
            utf8 = false;
            break;
        }
        for (uint32_t k = 1; k < n; ++k) {
            const uint8_t c = src.at(i + static_cast<int32_t>(k));
            if (c < 0x80 || c > 0xBF) {
                utf8 = false;
                break;
            }
        }
        i += static_cast<int32_t>(n);
        utf8Count += static_cast<int32_t>(n);
    }
    if (utf8) result = utf8Count < sjisCount ? CLASS_SJIS : candidate;
    return result;
}

void ZrCharset::Scanner::setText(const char* text) {
    mClass = detect(text, -1);
    mFirst = mLast = 0;
    mLength = mRemaining = 0;
}

void ZrCharset::Scanner::step(const char* text, int32_t position) {
    const uint8_t b = static_cast<uint8_t>(text[position]);
    if (mLength == 0) {
        if (mClass == CLASS_SJIS && ((b >= 0x80 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC))) {
            mFirst = b;
            mLength = mRemaining = 2;
        } else if ((mClass == CLASS_UTF8_BOM || mClass == CLASS_UTF8) && getUTF8Length(b) > 1) {
            mFirst = b;
            mLength = mRemaining = getUTF8Length(b);
        }
    }
    mLast = b;
    if (mRemaining > 0) --mRemaining;
    if (mRemaining == 0) {
        mFirst = 0;
        mLength = 0;
    }
}

bool ZrCharset::Scanner::isCharStart() const {
    if (mClass < CLASS_SJIS || mClass > CLASS_UTF8) return false;
    return mLength != 0 && mLength == mRemaining + 1 && mFirst == mLast;
}
