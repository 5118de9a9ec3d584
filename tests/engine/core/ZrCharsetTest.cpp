#include "engine/core/ZrCharset.h"

#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {
// Runs a converter through its two calls: sizing, then converting into exactly that size.
using Converter = int32_t (*)(const char*, int32_t, char*, int32_t);

std::string convert(Converter fn, const std::string& in, int32_t* result = nullptr) {
    const int32_t size = fn(in.c_str(), -1, nullptr, 0);
    if (result) *result = size;
    if (size <= 0) return "<fail>";
    std::vector<char> out(static_cast<size_t>(size), '\x7f');
    const int32_t written = fn(in.c_str(), -1, out.data(), size);
    EXPECT_EQ(written, size) << "the sizing call and the conversion agree";
    if (written <= 0) return "<fail>";
    EXPECT_EQ(out[static_cast<size_t>(written) - 1], '\0');
    return std::string(out.data(), static_cast<size_t>(written) - 1);
}

uint32_t codeOf(const ZrCharset::TableEntry& e) { return (uint32_t{e.mLead} << 8) | e.mTrail; }
} // namespace

// The table must be what tools/sjis_table derives from the C library's CP932 converter:
// this re-derives every entry, so a hand edit or a stale table fails here.
TEST(ZrCharsetTable, MatchesTheCodePage) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    uint32_t index = 0, singles = 0;
    for (uint32_t code = 0x01; code <= 0xFCFC; ++code) {
        const uint8_t lead = static_cast<uint8_t>(code >> 8), trail = static_cast<uint8_t>(code);
        std::string expected;
        bool listed;
        if (lead == 0) {
            listed = true;
            if (trail < 0x80) expected = std::string(1, static_cast<char>(trail));
        } else {
            listed = ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) &&
                     !(lead >= 0xF0 && lead <= 0xF9) && trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
        }
        if ((lead == 0 && trail >= 0xA1 && trail <= 0xDF) || (lead != 0 && listed)) {
            char in[2] = {static_cast<char>(lead ? lead : trail), static_cast<char>(trail)};
            char out[8] = {};
            char* ip = in;
            char* op = out;
            size_t inLeft = lead ? 2 : 1, outLeft = sizeof(out);
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            const bool ok = iconv(cd, &ip, &inLeft, &op, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
            if (ok) expected.assign(out, sizeof(out) - outLeft);
            else if (lead) listed = false;
        }
        if (!listed) continue;
        ASSERT_LT(index, ZrCharset::TABLE_SIZE);
        const ZrCharset::TableEntry& e = ZrCharset::sTable[index++];
        ASSERT_EQ(codeOf(e), code) << std::hex << "missing or extra code near " << code;
        ASSERT_EQ(e.mUtf8Length, expected.size()) << std::hex << code;
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(e.mUtf8), e.mUtf8Length), expected) << std::hex << code;
        EXPECT_EQ(e.mZero, 0u);
        for (uint32_t k = e.mUtf8Length; k < 4; ++k) EXPECT_EQ(e.mUtf8[k], 0) << std::hex << code;
        // The code point agrees with the UTF-8 bytes.
        uint32_t cp = 0;
        const uint8_t* u = e.mUtf8;
        if (e.mUtf8Length == 1) cp = u[0];
        if (e.mUtf8Length == 2) cp = ((u[0] & 0x1Fu) << 6) | (u[1] & 0x3Fu);
        if (e.mUtf8Length == 3) cp = ((u[0] & 0x0Fu) << 12) | ((u[1] & 0x3Fu) << 6) | (u[2] & 0x3Fu);
        EXPECT_EQ(e.mCode, cp) << std::hex << code;
        if (lead == 0) ++singles;
    }
    iconv_close(cd);
    EXPECT_EQ(index, ZrCharset::TABLE_SIZE);
    EXPECT_EQ(singles, 255u);
}

TEST(ZrCharset, CharacterLengths) {
    const std::pair<uint8_t, uint32_t> utf8[] = {{0x00, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC0, 2}, {0xDF, 2},
                                                 {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 5}, {0xFB, 5},
                                                 {0xFC, 6}, {0xFD, 6}, {0xFE, 0}, {0xFF, 0}};
    for (auto [lead, length] : utf8) EXPECT_EQ(ZrCharset::getUTF8Length(lead), length) << std::hex << int(lead);

    struct Case {
        uint8_t first, next;
        uint32_t length, kind;
    };
    const Case sjis[] = {
        {0x41, 0x00, 1, ZrCharset::KIND_ASCII},   {0xA1, 0x00, 1, ZrCharset::KIND_KATAKANA},
        {0xDF, 0x82, 1, ZrCharset::KIND_KATAKANA}, {0x81, 0x40, 2, ZrCharset::KIND_DOUBLE},
        {0x9F, 0xFC, 2, ZrCharset::KIND_DOUBLE},  {0xEF, 0x80, 2, ZrCharset::KIND_DOUBLE},
        {0x81, 0x7F, 0, ZrCharset::KIND_INVALID}, {0x81, 0x3F, 0, ZrCharset::KIND_INVALID},
        {0x81, 0xFD, 0, ZrCharset::KIND_INVALID}, {0x81, 0x00, 0, ZrCharset::KIND_INVALID},
        {0x80, 0x40, 0, ZrCharset::KIND_INVALID}, {0xA0, 0x40, 0, ZrCharset::KIND_INVALID},
        {0xF0, 0x40, 0, ZrCharset::KIND_INVALID}, {0xFA, 0x40, 0, ZrCharset::KIND_INVALID},
    };
    for (const Case& c : sjis) {
        uint32_t kind = 99;
        EXPECT_EQ(ZrCharset::getSJISLength(c.first, c.next, &kind), c.length) << std::hex << int(c.first);
        EXPECT_EQ(kind, c.kind) << std::hex << int(c.first);
    }

    // The double-byte test of typed text also accepts leads 0xF0-0xFC.
    EXPECT_TRUE(ZrCharset::isSJISDoubleByte("\x82\xA0"));
    EXPECT_TRUE(ZrCharset::isSJISDoubleByte("\xFA\x40"));
    EXPECT_FALSE(ZrCharset::isSJISDoubleByte("\x82"));
    EXPECT_FALSE(ZrCharset::isSJISDoubleByte("\xA0\x40"));
    EXPECT_FALSE(ZrCharset::isSJISDoubleByte("a"));

    EXPECT_TRUE(ZrCharset::isAscii("plain", -1));
    EXPECT_FALSE(ZrCharset::isAscii("pl\x82\xA0", -1));
    EXPECT_TRUE(ZrCharset::isAscii("pl\x82\xA0", 2)); // only up to the length
    EXPECT_TRUE(ZrCharset::isAscii("pl\0\x82", 4));   // or the zero byte
}

TEST(ZrCharset, SizingOfPlainText) {
    for (Converter fn : {&ZrCharset::convertUTF8ToSJIS, &ZrCharset::convertSJISToUTF8, &ZrCharset::convertSJISToJIS}) {
        EXPECT_EQ(fn("abc", -1, nullptr, 0), 4);
        EXPECT_EQ(fn("abcdef", 3, nullptr, 0), 4);
        EXPECT_EQ(fn("", -1, nullptr, 0), 1);
        char out[4] = {'x', 'x', 'x', 'x'};
        EXPECT_EQ(fn("abc", -1, out, 4), 4);
        EXPECT_STREQ(out, "abc");
        EXPECT_EQ(fn("abc", -1, out, 0), -1);
        EXPECT_EQ(fn("abc", -1, out, -5), -1);
    }
}

TEST(ZrCharset, UTF8ToSJIS) {
    // U+FFE2 has three codes (81CA, EEF9, FA54): the lowest wins.
    EXPECT_EQ(convert(&ZrCharset::convertUTF8ToSJIS, "\xEF\xBF\xA2"), "\x81\xCA");
    // "あア" + half-width "ｱ" + ASCII.
    EXPECT_EQ(convert(&ZrCharset::convertUTF8ToSJIS, "\xE3\x81\x82\xE3\x82\xA2\xEF\xBD\xB1x"),
              "\x82\xA0\x83\x41\xB1x");

    struct Bad {
        const char* text;
        int32_t length;
    };
    const Bad bad[] = {
        {"\xF0\x9F\x98\x80", -1}, // beyond the basic plane
        {"a\x80", -1},            // stray continuation byte
        {"\xE3\x81", -1},         // the text ends inside a sequence
        {"\xE3\x81\x82", 2},      // the length ends inside a sequence
        {"\xC2\x80", -1},         // a character the code page lacks
    };
    for (const Bad& b : bad) {
        EXPECT_EQ(ZrCharset::convertUTF8ToSJIS(b.text, b.length, nullptr, 0), -1) << b.text;
        char out[16] = {'x'};
        EXPECT_EQ(ZrCharset::convertUTF8ToSJIS(b.text, b.length, out, sizeof(out)), -1) << b.text;
        EXPECT_EQ(std::memchr(out, 0, sizeof(out)) != nullptr, true) << "the destination is terminated";
    }
}

TEST(ZrCharset, SJISToUTF8) {
    EXPECT_EQ(convert(&ZrCharset::convertSJISToUTF8, "\x82\xA0\x83\x41\xB1x"), "\xE3\x81\x82\xE3\x82\xA2\xEF\xBD\xB1x");
    // A code the table lacks (an empty row) is left out.
    EXPECT_EQ(convert(&ZrCharset::convertSJISToUTF8, "a\x85\x40" "b"), "ab");
    // Leads 0xF0-0xFC never start a character here, though the table lists FA40 and up.
    int32_t size = 0;
    EXPECT_EQ(convert(&ZrCharset::convertSJISToUTF8, "\xFA\x40", &size), "<fail>");
    EXPECT_EQ(size, -1);
    EXPECT_EQ(ZrCharset::convertSJISToUTF8("\x82", -1, nullptr, 0), -1); // lead without trail
    EXPECT_EQ(ZrCharset::convertSJISToUTF8("\x82\xA0", 1, nullptr, 0), -1);
}

// Every character of a code with a Unicode equivalent comes back as the lowest code
// that maps to it.
TEST(ZrCharset, RoundTripGivesTheLowestCode) {
    std::map<uint32_t, uint32_t> lowest;
    for (const ZrCharset::TableEntry& e : ZrCharset::sTable)
        if (e.mUtf8Length) lowest.emplace(e.mCode, codeOf(e));
    int checked = 0;
    for (const ZrCharset::TableEntry& e : ZrCharset::sTable) {
        uint32_t kind = 0;
        if (e.mLead == 0 || !e.mUtf8Length || ZrCharset::getSJISLength(e.mLead, e.mTrail, &kind) != 2) continue;
        const char sjis[3] = {static_cast<char>(e.mLead), static_cast<char>(e.mTrail), 0};
        const std::string back = convert(&ZrCharset::convertUTF8ToSJIS, convert(&ZrCharset::convertSJISToUTF8, sjis));
        ASSERT_EQ(back.size(), 2u) << std::hex << codeOf(e);
        const uint32_t code = (uint32_t{static_cast<uint8_t>(back[0])} << 8) | static_cast<uint8_t>(back[1]);
        ASSERT_EQ(code, lowest[e.mCode]) << std::hex << codeOf(e);
        ++checked;
    }
    EXPECT_GT(checked, 7000);
}

TEST(ZrCharset, SJISToJIS) {
    struct Case {
        const char* sjis;
        const char* jis;
    };
    const Case cases[] = {
        {"\x82\xA0", "\x1B$B\x24\x22\x1B(B"},
        {"a\x82\xA0\x82\xA2z", "a\x1B$B\x24\x22\x24\x24\x1B(Bz"}, // one run, closed before the single byte
        {"\x88\x9F", "\x1B$B\x30\x21\x1B(B"},                     // 亜, first kanji of level 1
        {"\xEA\xA4", "\x1B$B\x74\x26\x1B(B"},                     // 熙, last of level 2
        {"\x81\x40\xB1", "\x1B$B\x21\x21\x1B(B\xB1"},            // half-width katakana passes as a byte
    };
    for (const Case& c : cases) EXPECT_EQ(convert(&ZrCharset::convertSJISToJIS, c.sjis), c.jis) << c.sjis;
    EXPECT_EQ(ZrCharset::convertSJISToJIS("\x80", -1, nullptr, 0), -1);
    EXPECT_EQ(ZrCharset::convertSJISToJIS("\xFA\x40", -1, nullptr, 0), -1);
}

TEST(ZrCharset, LackOfRoom) {
    ZrLogCapture log;
    char out[8];
    EXPECT_EQ(ZrCharset::convertUTF8ToSJIS("abc", -1, out, 3), -1);
    EXPECT_STREQ(out, "ab"); // terminated, nothing past the size
    EXPECT_EQ(ZrCharset::convertSJISToUTF8("\x82\xA0", -1, out, 3), -1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(ZrCharset::convertSJISToJIS("a\x82\xA0", -1, out, 5), -1);
    EXPECT_STREQ(out, "a");
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              (std::vector<std::string>{"[ZrCharset] : out of memory(nSJIS=3)\n", "[ZrCharset] : out of memory(nUTF8=3)\n",
                                        "[ZrCharset] : out of memory(nJIS=5)\n"}));

    // Only the closing escape lacks room: reported, and the text stands without it.
    log.clear();
    EXPECT_EQ(ZrCharset::convertSJISToJIS("\x82\xA0", -1, out, 8), 6);
    EXPECT_EQ(std::string(out, 6), std::string("\x1B$B\x24\x22\0", 6));
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), std::vector<std::string>{"[ZrCharset] : out of memory(nJIS=8)\n"});
}

TEST(ZrCharset, Detect) {
    struct Case {
        const char* text;
        uint32_t expected;
    };
    const Case cases[] = {
        {"letters", ZrCharset::CLASS_ASCII},
        {"", ZrCharset::CLASS_ASCII},
        {"\xEF\xBB\xBF", ZrCharset::CLASS_SJIS}, // the mark alone is also valid Shift-JIS
        {"\xEF\xBB\xBF\xE3\x81\x82", ZrCharset::CLASS_UTF8_BOM},
        {"\xE3\x81\x82\xE3\x81\x84", ZrCharset::CLASS_UTF8},
        {"\x82\xA0\x82\xA2", ZrCharset::CLASS_SJIS},
        {"\xC3\xA9", ZrCharset::CLASS_UTF8}, // valid in both (two katakana): UTF-8
        {"\x80\x80", ZrCharset::CLASS_UNKNOWN},
        {"\xFA\x40\xFF", ZrCharset::CLASS_UNKNOWN},
    };
    for (const Case& c : cases) EXPECT_EQ(ZrCharset::detect(c.text, -1), c.expected) << c.text;
    EXPECT_EQ(ZrCharset::detect("\xEF\xBB\xBF" "abc", 3), ZrCharset::CLASS_SJIS); // only up to the length
    EXPECT_EQ(ZrCharset::detect(nullptr, -1), ZrCharset::CLASS_ASCII);
}

TEST(ZrCharset, Scanner) {
    struct Case {
        const char* text;
        uint32_t klass;
        const char* starts;   // per byte: 's' begins a multi-byte character, '.' otherwise
        const char* complete; // per byte: 'c' no bytes still to come afterwards
    };
    const Case cases[] = {
        {"a\x82\xA0" "b\x83\x41", ZrCharset::CLASS_SJIS, ".s..s.", "c.cc.c"},
        {"a\xE3\x81\x82\xC3\xA9z", ZrCharset::CLASS_UTF8, ".s..s..", "c..c.cc"},
        {"plain", ZrCharset::CLASS_ASCII, ".....", "ccccc"},
    };
    for (const Case& c : cases) {
        ZrCharset::Scanner scan;
        EXPECT_TRUE(scan.isComplete());
        scan.setText(c.text);
        EXPECT_EQ(scan.getClass(), c.klass);
        std::string starts, complete;
        for (int32_t i = 0; c.text[i]; ++i) {
            scan.step(c.text, i);
            starts += scan.isCharStart() ? 's' : '.';
            complete += scan.isComplete() ? 'c' : '.';
        }
        EXPECT_EQ(starts, c.starts) << c.text;
        EXPECT_EQ(complete, c.complete) << c.text;
    }

    // A new text forgets a character cut off in the middle.
    ZrCharset::Scanner scan;
    scan.setText("\x82\xA0");
    scan.step("\x82\xA0", 0);
    EXPECT_EQ(scan.getRemaining(), 1u);
    scan.setText("x");
    EXPECT_TRUE(scan.isComplete());
}
