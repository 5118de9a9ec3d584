// The stream scheduler list: its table operations, the file through the
// serialiser's binary form, and a count in the file that disagrees with its table.

#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrMemoryStream.h"
#include "game/data/rStreamScheduler.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string tablePath(const rStreamScheduler& r, int32_t i) {
    const cSchedulerPath* p = r.getTablePath(i);
    return p ? p->mSdlPath.getText() : "(empty)";
}

/// A table [A, empty, B].
void makeAEmptyB(rStreamScheduler& r) {
    ASSERT_TRUE(r.resizeTable(3));
    cSchedulerPath a, b;
    a.mSdlPath = "demo\\a";
    b.mSdlPath = "demo\\b";
    r.setTablePath(&a, 0);
    r.setTablePath(nullptr, 1);
    r.setTablePath(&b, 2);
}

TEST(rStreamSchedulerTest, ResizingKeepsThePathsInOrderWithoutTheEmptyPlaces) {
    struct Case {
        int32_t n;
        std::vector<std::string> table;
    };
    const Case cases[] = {
        {2, {"demo\\a", "demo\\b"}},
        {4, {"demo\\a", "demo\\b", "", ""}},
        {1, {"demo\\a"}},
        {0, {}},
    };
    for (const Case& c : cases) {
        rStreamScheduler r;
        makeAEmptyB(r);
        EXPECT_EQ(tablePath(r, 1), "(empty)");
        EXPECT_EQ(r.getTableNum(), 3); // deleting a place keeps the count
        ASSERT_TRUE(r.resizeTable(c.n));
        ASSERT_EQ(r.getTableNum(), c.n);
        for (int32_t i = 0; i < c.n; ++i) EXPECT_EQ(tablePath(r, i), c.table[static_cast<size_t>(i)]) << c.n << " " << i;
        EXPECT_EQ(r.getTablePath(c.n), nullptr);
        EXPECT_EQ(r.getTablePath(-1), nullptr);
    }
    rStreamScheduler r;
    EXPECT_FALSE(r.resizeTable(-1));
    // Places outside the table are left alone.
    cSchedulerPath a;
    r.setTablePath(&a, 0);
    EXPECT_EQ(r.getTableNum(), 0);
}

TEST(rStreamSchedulerTest, AFileReadsBackAndASecondLoadStartsEmpty) {
    rStreamScheduler written;
    written.mBaseScheduler.mSdlPath = "demo\\base";
    written.mSoundScheduler.mSdlPath = "demo\\sound";
    written.mLanguageGermany.mSdlPath = "demo\\ger";
    makeAEmptyB(written);
    ZrMemoryStream out(1024, ZrMemoryStream::MODE_WRITE | ZrMemoryStream::MODE_EXPAND, nullptr);
    ASSERT_TRUE(written.write(&out));
    EXPECT_FALSE(written.save(&out));

    rStreamScheduler r;
    EXPECT_STREQ(r.getExtension(), "ssd");
    ASSERT_TRUE(r.resizeTable(7));
    ZrMemoryStream in(out.getBuffer(), out.tell(), ZrMemoryStream::MODE_READ);
    ASSERT_TRUE(r.load(&in));
    EXPECT_STREQ(r.mBaseScheduler.mSdlPath.getText(), "demo\\base");
    EXPECT_STREQ(r.mSoundScheduler.mSdlPath.getText(), "demo\\sound");
    EXPECT_STREQ(r.getLanguageScheduler(rStreamScheduler::GERMAN)->mSdlPath.getText(), "demo\\ger");
    EXPECT_EQ(r.getLanguageScheduler(rStreamScheduler::LANGUAGE_NUM), nullptr);
    ASSERT_EQ(r.getTableNum(), 3);
    EXPECT_EQ(tablePath(r, 0), "demo\\a");
    EXPECT_EQ(tablePath(r, 2), "demo\\b");

    // A copy takes every path and a table of its own.
    rStreamScheduler copy;
    ASSERT_TRUE(copy.copyFrom(r));
    EXPECT_STREQ(copy.mLanguageGermany.mSdlPath.getText(), "demo\\ger");
    ASSERT_EQ(copy.getTableNum(), 3);
    EXPECT_NE(copy.getTablePath(0), r.getTablePath(0));
    EXPECT_EQ(tablePath(copy, 1), ""); // an empty place becomes an empty path
}

TEST(rStreamSchedulerTest, TheStoredCountNeverOutgrowsTheTable) {
    // The count entry is written from the table and its value is not taken back.
    rStreamScheduler r;
    ASSERT_TRUE(r.resizeTable(2));
    ZrPropertyList list;
    r.createProperty(&list);
    ZrProperty* count = list.find("mSchedulerTableNum");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->getU32(), 2u);
    count->setU32(1000);
    EXPECT_EQ(r.getTableNum(), 2);
    EXPECT_EQ(r.getTablePath(999), nullptr);
    // Broken bytes are refused and leave a bounded, empty table.
    ZrLogCapture log;
    std::vector<uint8_t> junk = {1, 2, 3, 4, 5, 6, 7, 8};
    ZrMemoryStream in(junk.data(), static_cast<uint32_t>(junk.size()), ZrMemoryStream::MODE_READ);
    EXPECT_FALSE(r.load(&in));
    EXPECT_EQ(r.getTableNum(), 0);
}

} // namespace
