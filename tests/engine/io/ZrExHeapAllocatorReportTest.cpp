// The extended heap's dump log on the info channel, to a stream, and at destruction.

#include "engine/core/ZrCharset.h"
#include "engine/core/ZrExHeapAllocator.h"
#include "engine/core/ZrPerformanceTimer.h"
#include "engine/io/ZrMemoryStream.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using EX = ZrExHeapAllocator;

uint32_t gNow = 0;
uint32_t fakeClock() { return gNow; }

std::string exHeapAllocatorReportSjis(const std::string& utf8) {
    char out[512];
    EXPECT_GT(ZrCharset::convertUTF8ToSJIS(utf8.c_str(), int32_t(utf8.size()), out, sizeof(out)), 0);
    return out;
}

std::string row(const char* state, const void* data, int size, int call, int time, uint32_t userData, uint32_t tag,
                const char* name) {
    char b[256];
    std::snprintf(b, sizeof(b), "  %s: 0x%08llx, %10d, %6d, %10d, %10d, 0x%08x, 0x%08x, 0x%08x, %s\n", state,
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(data)), size, 0, call, time, userData,
                  tag, 0u, name);
    return b;
}

// A 4 KB heap with one heap-block descriptor and one block of 100 bytes made 25 ms after the heap.
class ZrExHeapAllocatorReport : public ::testing::Test {
protected:
    void SetUp() override {
        ZrPerformanceTimer::setTimeSource(fakeClock);
        gNow = 1000;
        mHeap = new EX("Ex", ZrAllocator::TYPE_VIRTUAL, 4096, 1, ZrAllocator::ATTR_THREADSAFE);
        gNow = 1025;
        mBlock = static_cast<char*>(mHeap->allocateEx(100, 16, EX::DTI.getId(), 7));
        ASSERT_EQ(mBlock, mHeap->getRegion() + 24 + 56) << "no gap";
    }
    void TearDown() override {
        if (mHeap) {
            mHeap->free(mBlock);
            delete mHeap;
        }
        ZrPerformanceTimer::setTimeSource(nullptr);
    }

    std::vector<std::string> expectedLog() const {
        const std::string hyphens = std::string(114, '-') + "\n";
        const std::string section = "=========================\n";
        return {hyphens,
                "ZrExHeapAllocator Ex dumpLog\n\n",
                "totalSize : 4096(4kb), usedSize : 236(0kb), maxUsedSize : 236(0kb), maxAvailSize : 3860(3kb)\n",
                "mHeapNum : 1, mHeapIndex : 65535, mBlockIndex : 65535\n\n",
                section,
                "DefaultHeap\n",
                section,
                " state:     memAdr,    memSize, offset,     callNo, createTime,   userData,    userTag,  systemTag, "
                "className\n",
                row("used", mBlock, 100, 1, 25, 7, EX::DTI.getId(), "ZrExHeapAllocator"),
                row("free", mBlock + 100 + 56, 3860, 0, 0, 0, 0, ""),
                // 24 + 56 at the start, then 100 + 56 for the block; the free area is the largest.
                exHeapAllocatorReportSjis("\nUse        236/Free       3860/Max Free       3860(断片化率: 0%)/Total       4096(使用率: 5%)\n"),
                hyphens};
    }

    EX* mHeap = nullptr;
    char* mBlock = nullptr;
};

} // namespace

TEST_F(ZrExHeapAllocatorReport, DumpLog) {
    ZrLogCapture log;
    mHeap->dumpLog();
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_INFO), expectedLog());

    log.clear();
    ZrMemoryStream out;
    ASSERT_TRUE(mHeap->dumpLogTo(&out));
    std::string all;
    for (const std::string& l : expectedLog()) all += l;
    EXPECT_EQ(std::string(out.getBuffer(), out.tell()), all);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_INFO), expectedLog()) << "echoed";
}

TEST_F(ZrExHeapAllocatorReport, HeapBlocksHaveTheirOwnSections) {
    ZrLogCapture log;
    // A descriptor with one empty record: the record array's offset from the region start, the
    // count and the name.
    auto* records = static_cast<EX::HeapRecord*>(mHeap->allocate(sizeof(EX::HeapRecord), 16));
    *records = EX::HeapRecord{};
    const uint32_t offset = static_cast<uint32_t>(reinterpret_cast<char*>(records) - mHeap->getRegion());
    const uint32_t count = 1;
    std::memcpy(mHeap->getRegion(), &offset, 4);
    std::memcpy(mHeap->getRegion() + 4, &count, 4);
    std::memcpy(mHeap->getRegion() + 8, "Effects", 8);
    mHeap->dumpLog();
    const std::vector<std::string> lines = log.lines(ZrLog::CHANNEL_INFO);
    ASSERT_EQ(lines.size(), expectedLog().size() + 1 + 4);
    const std::vector<std::string> section(lines.end() - 6, lines.end() - 2);
    EXPECT_EQ(section, (std::vector<std::string>{"=========================\n", "HeapBlock Effects : 0\n",
                                                 "=========================\n", expectedLog()[7]}));
    EXPECT_TRUE(mHeap->releaseAllHeapBlocks());
}

TEST_F(ZrExHeapAllocatorReport, DestructionWithLiveBlocksDumpsTheLog) {
    ZrLogCapture log;
    const std::vector<std::string> expected = expectedLog();
    delete mHeap;
    mHeap = nullptr;
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_INFO), expected);

    // Without live blocks nothing is printed.
    EX* quiet = new EX("Quiet", ZrAllocator::TYPE_VIRTUAL, 4096, 0, 0);
    quiet->free(quiet->allocate(10, 16));
    log.clear();
    delete quiet;
    EXPECT_TRUE(log.lines(ZrLog::CHANNEL_INFO).empty());
}
