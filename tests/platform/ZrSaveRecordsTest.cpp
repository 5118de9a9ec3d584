// The packed records that save files store: the calendar time, the identifier
// with its text form, and the rich saved-game header.
#include "platform/core/ZrGuid.h"
#include "platform/core/ZrRichSavedGameHeader.h"
#include "platform/core/ZrSystemTime.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

ZrSystemTime saveRecordsTime(uint16_t y, uint16_t mo, uint16_t d, uint16_t h = 0, uint16_t mi = 0, uint16_t s = 0,
                             uint16_t ms = 0) {
    ZrSystemTime t;
    t.wYear = y;
    t.wMonth = mo;
    t.wDay = d;
    t.wHour = h;
    t.wMinute = mi;
    t.wSecond = s;
    t.wMilliseconds = ms;
    return t;
}

TEST(ZrSystemTimeTest, FileTimesCountFrom1601AndRefuseImpossibleDates) {
    uint64_t ft = 1;
    ASSERT_TRUE(saveRecordsTime(1601, 1, 1).toFileTime(&ft));
    EXPECT_EQ(ft, 0u);
    // The Unix epoch in 100 ns steps since 1601.
    ASSERT_TRUE(saveRecordsTime(1970, 1, 1).toFileTime(&ft));
    EXPECT_EQ(ft, 116444736000000000ull);
    // Leap days: 2000 is a leap year, 1900 was not.
    uint64_t feb28 = 0, mar1 = 0;
    ASSERT_TRUE(saveRecordsTime(2000, 2, 28).toFileTime(&feb28));
    ASSERT_TRUE(saveRecordsTime(2000, 3, 1).toFileTime(&mar1));
    EXPECT_EQ(mar1 - feb28, 2ull * 86400 * 10000000);
    ASSERT_TRUE(saveRecordsTime(2000, 2, 29, 23, 59, 59, 999).toFileTime(&ft));
    EXPECT_EQ(ft + 10000, mar1);

    const ZrSystemTime bad[] = {saveRecordsTime(1900, 2, 29),     saveRecordsTime(2001, 2, 29),
                                saveRecordsTime(2020, 13, 1),     saveRecordsTime(2020, 0, 1),
                                saveRecordsTime(2020, 4, 31),     saveRecordsTime(1600, 12, 31),
                                saveRecordsTime(2020, 1, 1, 24),  saveRecordsTime(2020, 1, 1, 0, 60),
                                saveRecordsTime(2020, 1, 1, 0, 0, 60), saveRecordsTime(2020, 1, 1, 0, 0, 0, 1000),
                                ZrSystemTime{}};
    for (const ZrSystemTime& t : bad) {
        ft = 7;
        EXPECT_FALSE(t.toFileTime(&ft)) << t.wYear << "-" << t.wMonth << "-" << t.wDay;
        EXPECT_EQ(ft, 7u);
    }
}

TEST(ZrSystemTimeTest, LocalTimeIsAValidDateAndTheRecordKeepsItsBytes) {
    const ZrSystemTime now = ZrSystemTime::getLocalTime();
    uint64_t ft = 0;
    EXPECT_TRUE(now.toFileTime(&ft));
    EXPECT_LT(now.wDayOfWeek, 7);

    uint8_t bytes[16];
    const ZrSystemTime t = saveRecordsTime(0x1234, 0x0102, 0xBEEF, 3, 4, 5, 6);
    t.write(bytes);
    EXPECT_EQ(bytes[0], 0x34);
    EXPECT_EQ(bytes[1], 0x12);
    EXPECT_EQ(bytes[2], 0x02);
    EXPECT_EQ(bytes[3], 0x01);
    EXPECT_EQ(ZrSystemTime::read(bytes), t);
}

TEST(ZrGuidTest, TheRegistryFormParsesOnlyWhenEveryFieldIsThere) {
    ZrGuid g;
    ASSERT_TRUE(parseGuidString(u"{6C2B9E41-3F0A-4D87-9B15-E2A4C7D05F38}", &g));
    EXPECT_EQ(g.Data1, 0x6C2B9E41u);
    EXPECT_EQ(g.Data2, 0x3F0A);
    EXPECT_EQ(g.Data3, 0x4D87);
    const uint8_t data4[8] = {0x9B, 0x15, 0xE2, 0xA4, 0xC7, 0xD0, 0x5F, 0x38};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(g.Data4[i], data4[i]) << i;
    uint8_t bytes[16];
    g.write(bytes);
    EXPECT_EQ(bytes[0], 0x41);
    EXPECT_EQ(bytes[4], 0x0A);
    EXPECT_EQ(bytes[8], 0x9B);
    EXPECT_EQ(ZrGuid::read(bytes), g);

    // Ten fields, a missing brace, letters that are not digits, text beyond ASCII: the
    // record comes back zeroed.
    for (const char16_t* bad : {u"{6C2B9E41-3F0A-4D87-9B15-E2A4C7D05F}", u"6C2B9E41-3F0A-4D87-9B15-E2A4C7D05F38",
                                u"{6C2B9E41-3F0A-4D87-9B15-E2A4C7D05FZZ}", u"{6C2B9E41-3F0A-\u00e9D87-9B15-E2A4C7D05F38}",
                                u""}) {
        g.Data1 = 5;
        EXPECT_FALSE(parseGuidString(bad, &g));
        EXPECT_EQ(g, ZrGuid{});
    }
    EXPECT_FALSE(parseGuidString(nullptr, &g));
    EXPECT_FALSE(parseGuidString(u"{6C2B9E41-3F0A-4D87-9B15-E2A4C7D05F38}", nullptr));
}

TEST(ZrRichSavedGameHeaderTest, FieldsLieAtTheirOffsetsAndTextsAreUtf16) {
    ZrRichSavedGameHeader h;
    h.mThumbnailSize = 1000;
    h.mThumbnailOffset = 0x0102030405060708ull;
    ASSERT_TRUE(parseGuidString(u"{00000001-0002-0003-0405-060708090A0B}", &h.mGameId));
    ZrRichSavedGameHeader::setText(h.mGameName, "KALDO");
    // A character beyond the basic plane takes a surrogate pair; a malformed byte U+FFFD.
    ZrRichSavedGameHeader::setText(h.mLevelName, "\xC3\xA9\xF0\x9F\x98\x80\xFF");
    std::vector<uint8_t> bytes(ZrRichSavedGameHeader::SIZE, 0xCC);
    h.write(bytes.data());
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RGMH");
    EXPECT_EQ(bytes[4], 1);
    EXPECT_EQ(bytes[8] | (bytes[9] << 8), 8232);
    EXPECT_EQ(bytes[12], 0x08);
    EXPECT_EQ(bytes[19], 0x01);
    EXPECT_EQ(bytes[20] | (bytes[21] << 8), 1000);
    EXPECT_EQ(bytes[24], 0x01);
    EXPECT_EQ(bytes[39], 0x0B);
    EXPECT_EQ(bytes[40], 'K');
    EXPECT_EQ(bytes[41], 0);
    EXPECT_EQ(bytes[48], 'O');
    EXPECT_EQ(bytes[50], 0); // zero-filled after the text
    const char16_t level[] = {0xE9, 0xD83D, 0xDE00, 0xFFFD, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(bytes[4136 + 2 * i] | (bytes[4137 + 2 * i] << 8), level[i]) << i;
    EXPECT_EQ(bytes[8231], 0);

    ZrRichSavedGameHeader back;
    EXPECT_FALSE(back.read(bytes.data(), bytes.size() - 1));
    EXPECT_EQ(back.mThumbnailSize, 0u);
    ASSERT_TRUE(back.read(bytes.data(), bytes.size()));
    std::vector<uint8_t> again(ZrRichSavedGameHeader::SIZE);
    back.write(again.data());
    EXPECT_EQ(again, bytes);
}

TEST(ZrRichSavedGameHeaderTest, LongTextsAreCutWithoutSplittingAPair) {
    ZrRichSavedGameHeader h;
    // 1,022 letters and then a character that needs two units: only one unit is left
    // before the terminator, so the pair is left out whole.
    std::string text(1022, 'a');
    text += "\xF0\x9F\x98\x80";
    ZrRichSavedGameHeader::setText(h.mComments, text.c_str());
    EXPECT_EQ(h.mComments[1021], u'a');
    EXPECT_EQ(h.mComments[1022], 0);
    EXPECT_EQ(h.mComments[1023], 0);
    ZrRichSavedGameHeader::setText(h.mComments, nullptr);
    EXPECT_EQ(h.mComments[0], 0);
}

} // namespace
