#include "engine/core/ZrString.h"

#include "engine/core/ZrAllocator.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {
// Records the STRING and TEMPORARY slots' traffic for the test's length.
class ZrStringTest : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(mStrings.mAllocations, mStrings.mFrees) << "string blocks leaked or freed twice";
        EXPECT_EQ(mTemporary.mAllocations, mTemporary.mFrees) << "scratch buffers leaked or freed twice";
    }
    ZrRecordingAllocator mStrings;
    ZrRecordingAllocator mTemporary;
    ZrScopedAllocatorSlot mStringSlot{ZrAllocator::CATEGORY_STRING, &mStrings};
    ZrScopedAllocatorSlot mTemporarySlot{ZrAllocator::CATEGORY_TEMPORARY, &mTemporary};
};
} // namespace

TEST_F(ZrStringTest, EmptyTextsOwnNoBlock) {
    for (const char* text : {static_cast<const char*>(nullptr), ""}) {
        ZrString s(text);
        EXPECT_EQ(s.getBlock(), nullptr);
        EXPECT_EQ(s.getLength(), 0u);
        EXPECT_STREQ(s.getText(), "");
        EXPECT_EQ(s.getRefCount(), 0);
    }
    // Every empty string shows the same static text.
    EXPECT_EQ(ZrString().getText(), ZrString("").getText());
    EXPECT_EQ(mStrings.mAllocations, 0);
}

TEST_F(ZrStringTest, BlockFromTheStringAllocator) {
    ZrString s("hello");
    EXPECT_EQ(mStrings.mAllocations, 1);
    EXPECT_EQ(mStrings.mLastSize, 5u + 12u);
    EXPECT_EQ(mStrings.mLastAlignment, 16u);
    EXPECT_EQ(s.getLength(), 5u);
    EXPECT_STREQ(s.getText(), "hello");
    EXPECT_EQ(s.getRefCount(), 1);
    // The text is a copy, not the caller's buffer.
    char buffer[] = "abc";
    ZrString c(buffer);
    buffer[0] = 'x';
    EXPECT_STREQ(c.getText(), "abc");
}

TEST_F(ZrStringTest, CopiesShareAndTheLastReleaseFreesOnce) {
    {
        ZrString a("shared");
        ZrString b(a);
        EXPECT_EQ(a.getBlock(), b.getBlock());
        EXPECT_EQ(a.getRefCount(), 2);
        EXPECT_EQ(mStrings.mAllocations, 1);

        a.release();
        EXPECT_TRUE(a.isEmpty());
        EXPECT_STREQ(b.getText(), "shared");
        EXPECT_EQ(b.getRefCount(), 1);
        EXPECT_EQ(mStrings.mFrees, 0);

        b.release();
        EXPECT_EQ(mStrings.mFrees, 1);
        b.release(); // releasing an empty handle does nothing
    }
    EXPECT_EQ(mStrings.mFrees, 1);
}

TEST_F(ZrStringTest, Assignment) {
    ZrString a("one");
    ZrString b("two");
    const ZrString::Block* blockOfA = a.getBlock();

    ZrString& self = a;
    a = self; // the same block: nothing changes
    EXPECT_EQ(a.getBlock(), blockOfA);
    EXPECT_EQ(a.getRefCount(), 1);

    ZrString c(a);
    a = c; // both already hold the same block
    EXPECT_EQ(a.getRefCount(), 2);

    a = b; // lets go of "one" (still held by c), shares "two"
    EXPECT_EQ(a.getBlock(), b.getBlock());
    EXPECT_EQ(b.getRefCount(), 2);
    EXPECT_EQ(c.getRefCount(), 1);
    EXPECT_EQ(mStrings.mFrees, 0);

    c = ZrString(); // the last handle of "one" lets go
    EXPECT_EQ(mStrings.mFrees, 1);
    EXPECT_TRUE(c.isEmpty());
}

TEST_F(ZrStringTest, Append) {
    ZrString s("ab");
    const ZrString::Block* before = s.getBlock();

    // An empty right operand changes nothing: same block, same count.
    s.append(ZrString());
    EXPECT_EQ(s.getBlock(), before);
    EXPECT_EQ(s.getRefCount(), 1);

    // A string appended to itself doubles.
    s.append(s);
    EXPECT_STREQ(s.getText(), "abab");
    EXPECT_EQ(s.getLength(), 4u);
    EXPECT_EQ(s.getRefCount(), 1);
    EXPECT_EQ(mStrings.mFrees, 1); // the old "ab" block

    // A shared block is never written: the other handle keeps its text.
    ZrString other(s);
    s.append(ZrString("c"));
    EXPECT_STREQ(s.getText(), "ababc");
    EXPECT_STREQ(other.getText(), "abab");

    // An empty left operand shares the right operand's block.
    ZrString empty;
    empty.append(other);
    EXPECT_EQ(empty.getBlock(), other.getBlock());
    EXPECT_EQ(other.getRefCount(), 2);
}

TEST_F(ZrStringTest, Concat) {
    ZrString joined = ZrString::concat(ZrString("left-"), ZrString("right"));
    EXPECT_STREQ(joined.getText(), "left-right");
    EXPECT_EQ(joined.getLength(), 10u);
    EXPECT_EQ(joined.getRefCount(), 1);
    EXPECT_EQ(mStrings.mLastSize, 10u + 12u);
}

TEST_F(ZrStringTest, CharactersAreUninterpretedBytes) {
    const char sjis[] = "\x83\x65\x83\x58\x83\x67"; // Shift-JIS text, high bytes
    ZrString s(sjis);
    EXPECT_EQ(s.getLength(), 6u);
    EXPECT_EQ(std::memcmp(s.getText(), sjis, 7), 0);
}

TEST_F(ZrStringTest, CompareChars) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"abc", "abc", 0},
        {"abc", "abcd", 0},            // only the first string's length is compared
        {"", "anything", 0},           // an empty first string compares equal
        {"abd", "abc", 'd' - 'c'},
        {"abc", "abd", 'c' - 'd'},
        {"a\xff", "a\x01", 0xff - 0x01}, // unsigned bytes
        {"abcd", "ab", 'c' - 0},        // stops at the shorter string's terminator
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZrString::compareChars(ZrString(c.a), ZrString(c.b)), c.expected) << c.a << " / " << c.b;
}

TEST_F(ZrStringTest, Format) {
    ZrString s("old");
    EXPECT_EQ(&s.format("%s-%03d", "id", 7), &s);
    EXPECT_STREQ(s.getText(), "id-007");
    // The scratch buffer: 1,024 bytes at 16 from TEMPORARY, freed before returning.
    EXPECT_EQ(mTemporary.mAllocations, 1);
    EXPECT_EQ(mTemporary.mLastSize, 1024u);
    EXPECT_EQ(mTemporary.mLastAlignment, 16u);
    EXPECT_EQ(mTemporary.mFrees, 1);
    EXPECT_EQ(mStrings.mFrees, 1); // "old"

    // Empty output leaves the string empty.
    s.format("%s", "");
    EXPECT_TRUE(s.isEmpty());
}

TEST_F(ZrStringTest, FormatKeepsAtMost1022Characters) {
    const std::string longText(3000, 'x');
    for (size_t length : {size_t{1021}, size_t{1022}, size_t{1023}, size_t{3000}}) {
        ZrString s;
        s.format("%.*s", static_cast<int>(length), longText.c_str());
        EXPECT_EQ(s.getLength(), std::min<size_t>(length, ZrString::FORMAT_MAX)) << length;
    }
}

TEST_F(ZrStringTest, FormatMayReadItsOwnText) {
    ZrString s("base");
    s.format("%s/%s", s.getText(), s.getText());
    EXPECT_STREQ(s.getText(), "base/base");
}

TEST_F(ZrStringTest, RefusedAllocationsLeaveEmptyStrings) {
    ZrLogCapture log;
    mStrings.mRefuse = true;
    ZrString s("text");
    EXPECT_TRUE(s.isEmpty());
    EXPECT_STREQ(s.getText(), "");
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "allocation of 16 bytes failed"));
    EXPECT_EQ(mStrings.mFrees, 0);

    mStrings.mRefuse = false;
    ZrString t("keep");
    mTemporary.mRefuse = true;
    t.format("%d", 1);
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(mStrings.mFrees, 1); // "keep" went all the same

    // Refused requests are counted too; only granted ones must balance.
    mStrings.mAllocations -= 1;
    mTemporary.mAllocations -= 1;
}

TEST_F(ZrStringTest, HandlesOnManyThreadsReleaseTheBlockOnce) {
    {
        ZrString shared("threads");
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([shared] {
                for (int n = 0; n < 10000; ++n) {
                    ZrString copy(shared);
                    ZrString other;
                    other = copy;
                    ASSERT_EQ(other.getLength(), 7u);
                }
            });
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(shared.getRefCount(), 1);
    }
    EXPECT_EQ(mStrings.mAllocations, 1);
    EXPECT_EQ(mStrings.mFrees, 1);
}

TEST(ZrFindTextNoCase, Cases) {
    const char* text = "Window";
    EXPECT_EQ(findTextNoCase(text, "DOW"), text + 3);
    EXPECT_EQ(findTextNoCase(text, "window"), text);
    EXPECT_EQ(findTextNoCase(text, "Windows"), nullptr); // longer than the text
    EXPECT_EQ(findTextNoCase(text, ""), nullptr);
    EXPECT_EQ(findTextNoCase(text, nullptr), nullptr);
    EXPECT_EQ(findTextNoCase(nullptr, "w"), nullptr);

    const char* line = "game.exe -NoConsole -multidisplay";
    EXPECT_EQ(findTextNoCase(line, "-noconsole"), line + 9);
    const char* repeat = "aaab";
    EXPECT_EQ(findTextNoCase(repeat, "AAB"), repeat + 1); // a partial match restarts one byte on

    // Only ASCII letters fold: '{' is not '[' upper-cased, and high bytes match exactly.
    EXPECT_EQ(findTextNoCase("a{b", "A[B"), nullptr);
    const char* high = "x\xe0y";
    EXPECT_EQ(findTextNoCase(high, "\xc0"), nullptr);
    EXPECT_EQ(findTextNoCase(high, "\xe0Y"), high + 1);
}
