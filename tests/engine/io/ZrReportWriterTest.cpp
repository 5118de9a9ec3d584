#include "engine/io/ZrReportWriter.h"

#include "engine/core/ZrTime.h"
#include "engine/io/ZrMemoryStream.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A stream that keeps every write as one piece and counts its flushes.
class cRecordingStream : public ZrStream {
public:
    bool isWritable() override { return true; }
    uint32_t write(const void* src, uint32_t count) override {
        mWrites.emplace_back(static_cast<const char*>(src), count);
        return count;
    }
    void flush() override { ++mFlushes; }
    std::vector<std::string> mWrites;
    int mFlushes = 0;
};

} // namespace

TEST(ZrReportWriter, HoldsTextUntilTheNextPieceWouldFill) {
    ZrLogCapture log;
    cRecordingStream s;
    ZrReportWriter w(&s, ZrReportWriter::ECHO_NONE);
    const std::string thousand(1000, 'a');
    const std::string hundred(100, 'b');

    // 1,000 pending and a piece of 100: the 1,000 go out, the 100 stay.
    w.print("%s", thousand.c_str());
    EXPECT_TRUE(s.mWrites.empty());
    w.print("%s", hundred.c_str());
    ASSERT_EQ(s.mWrites.size(), 1u);
    EXPECT_EQ(s.mWrites[0], thousand);
    EXPECT_EQ(w.getCount(), 100u);

    // 100 + 923 = 1,023 still fits beside the terminator; one more character does not.
    w.print("%s", std::string(923, 'c').c_str());
    EXPECT_EQ(s.mWrites.size(), 1u);
    EXPECT_EQ(w.getCount(), 1023u);
    w.print("d");
    ASSERT_EQ(s.mWrites.size(), 2u);
    EXPECT_EQ(s.mWrites[1], hundred + std::string(923, 'c'));

    // Null and empty formats do nothing; finish writes the rest and flushes the stream once.
    w.print(nullptr);
    w.print("%s", "");
    EXPECT_EQ(w.getCount(), 1u);
    EXPECT_TRUE(w.finish());
    ASSERT_EQ(s.mWrites.size(), 3u);
    EXPECT_EQ(s.mWrites[2], "d");
    EXPECT_EQ(s.mFlushes, 1);
    // Nothing pending: a second flush writes nothing.
    w.flush();
    EXPECT_EQ(s.mWrites.size(), 3u);
    EXPECT_TRUE(log.all().empty()) << "no echo";
}

TEST(ZrReportWriter, PieceIsCutAt1023Characters) {
    cRecordingStream s;
    ZrReportWriter w(&s, ZrReportWriter::ECHO_NONE);
    w.print("x%s", std::string(2000, 'y').c_str());
    EXPECT_EQ(w.getCount(), 1023u);
    EXPECT_TRUE(w.finish());
    ASSERT_EQ(s.mWrites.size(), 1u);
    EXPECT_EQ(s.mWrites[0], "x" + std::string(1022, 'y'));
}

TEST(ZrReportWriter, EchoesEveryPieceToTheInfoChannel) {
    ZrLogCapture log;
    {
        // Without a stream the writer only echoes.
        ZrReportWriter w(nullptr, ZrReportWriter::ECHO_INFO);
        w.print("one %d\n", 1);
        w.print("%s", "100%\n");
        EXPECT_TRUE(w.finish());
    }
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_INFO), (std::vector<std::string>{"one 1\n", "100%\n"}));

    log.clear();
    cRecordingStream s;
    ZrReportWriter w(&s, ZrReportWriter::ECHO_INFO);
    w.print("a\n");
    w.print("b\n");
    EXPECT_TRUE(w.finish());
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_INFO), (std::vector<std::string>{"a\n", "b\n"}));
    EXPECT_EQ(s.mWrites, std::vector<std::string>{"a\nb\n"});
}

TEST(ZrReportWriter, FinishReportsAShortWrite) {
    ZrLogCapture log;
    char memory[8];
    ZrMemoryStream s(memory, sizeof(memory), ZrMemoryStream::MODE_WRITE);
    ZrReportWriter w(&s, ZrReportWriter::ECHO_NONE);
    w.print("0123456789");
    EXPECT_FALSE(w.finish()) << "ten characters do not fit in eight bytes";

    ZrMemoryStream roomy(memory, sizeof(memory), ZrMemoryStream::MODE_WRITE);
    ZrReportWriter fits(&roomy, ZrReportWriter::ECHO_NONE);
    fits.print("0123");
    EXPECT_TRUE(fits.finish());
    EXPECT_EQ(std::string(memory, 4), "0123");
}

TEST(ZrReportWriter, DumpFileNames) {
    ZrTime t;
    t.set(2026, 1, 3, 9, 5, 0);
    ZrTime late;
    late.set(2026, 12, 31, 23, 59, 58);
    struct Case {
        const ZrTime* time;
        const char* name;
        const char* extension;
        uint32_t size;
        const char* expected;
    } cases[] = {
        // Numbers are not padded.
        {&t, "ZrHeapAllocator", "txt", 256, "ZrHeapAllocator_202613_950.txt"},
        {&late, "dump", "dmp", 256, "dump_20261231_235958.dmp"},
        // Colons and slashes anywhere become underscores.
        {&t, "a:b/c", "t:x/t", 256, "a_b_c_202613_950.t_x_t"},
        // Cut to size - 1 characters.
        {&t, "crash", "dmp", 9, "crash_20"},
        {&t, nullptr, nullptr, 64, "_202613_950."},
    };
    for (const Case& c : cases) {
        char buffer[256];
        const uint32_t length = makeDumpFileName(buffer, c.size, c.name, c.extension, *c.time);
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(length, std::string(c.expected).size());
    }
    char untouched[4] = "abc";
    EXPECT_EQ(makeDumpFileName(untouched, 0, "x", "y", t), 0u);
    EXPECT_STREQ(untouched, "abc");

    // The current time gives a name of the same shape.
    char now[256];
    const uint32_t length = makeDumpFileName(now, sizeof(now), "Now", "txt");
    EXPECT_EQ(std::string(now).rfind("Now_20", 0), 0u) << now;
    EXPECT_EQ(std::string(now).substr(length - 4), ".txt");
}
