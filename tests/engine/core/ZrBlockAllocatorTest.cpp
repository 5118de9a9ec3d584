#include "engine/core/ZrBlockAllocator.h"

#include "tests/engine/core/ZrAllocatorChurn.h"
#include "tests/support/ZrTestSupport.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {
struct BlockAllocatorDeleter {
    void operator()(ZrAllocator* a) const { delete a; }
};
using BlockPtr = std::unique_ptr<ZrBlockAllocator, BlockAllocatorDeleter>;
} // namespace

// 1 MB in blocks of 1024: the stack takes 4096 bytes, leaving 1020 blocks.
TEST(ZrBlockAllocator, OneMegabyteOfKilobyteBlocks) {
    ZrLogCapture log;
    BlockPtr a(new ZrBlockAllocator);
    ASSERT_TRUE(a->init("Block", ZrAllocator::TYPE_VIRTUAL, 1024 * 1024, 0));
    EXPECT_EQ(a->mBlockNum, 1020u);
    EXPECT_EQ(a->mEmptyPt, 1020u);
    EXPECT_EQ(a->mTotalSize, 1044480u);
    EXPECT_EQ(a->mBlockSize, 1024u);

    // A request larger than a block fails at once.
    EXPECT_EQ(a->allocate(1025, 16), nullptr);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              std::vector<std::string>{"block malloc failed called from Block Size=1025\n"});

    std::vector<char*> blocks;
    for (int i = 0; i < 1020; ++i) {
        char* p = static_cast<char*>(a->allocate(i % 2 ? 1024 : 1, 16));
        ASSERT_NE(p, nullptr) << i;
        blocks.push_back(p);
    }
    // The first block handed out is the one with the highest address.
    EXPECT_EQ(blocks[0], a->getRegion() + 1019 * 1024);
    EXPECT_EQ(a->getSize(blocks[0]), 1024u);
    EXPECT_EQ(a->mUsedSize, 1044480u);
    log.clear();
    EXPECT_EQ(a->allocate(16, 16), nullptr);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), std::vector<std::string>{"block malloc failed called from Block Size=16\n"});

    std::vector<char*> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(sorted[i], a->getRegion() + i * 1024);

    // The last block freed is the next one handed out.
    a->free(blocks[10]);
    a->free(blocks[20]);
    EXPECT_EQ(a->allocate(8, 16), blocks[20]);
    for (char* p : blocks)
        if (p != blocks[10]) a->free(p);
    EXPECT_EQ(a->mEmptyPt, 1020u);
    EXPECT_EQ(a->mUsedSize, 0u);
    EXPECT_EQ(a->mMaxUsedSize, 1044480u);
}

// Pointers that are no block, and a free beyond a full stack, are refused without writing.
TEST(ZrBlockAllocator, InvalidFreesAreRefused) {
    ZrLogCapture log;
    alignas(64) static char memory[64 * 17];
    BlockPtr a(new ZrBlockAllocator);
    ASSERT_TRUE(a->initOver("Small", ZrAllocator::TYPE_VIRTUAL, sizeof(memory), 64, memory, 0));
    EXPECT_EQ(a->mAttr, ZrAllocator::ATTR_JOBSAFE);
    EXPECT_EQ(a->mbOwnsMemory, 0u);
    EXPECT_EQ(a->mBlockNum, 15u); // 1088 - 17 * 4 = 1020 usable bytes
    char* p = static_cast<char*>(a->allocate(64, 16));
    const uint32_t free = a->mEmptyPt;
    log.clear();
    a->free(p + 1);
    int local = 0;
    a->free(&local);
    a->free(p);
    a->free(p); // every block is free already: the stack is full
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), std::vector<std::string>(3, "Small: Invalid block pointer!\n"));
    EXPECT_EQ(a->mEmptyPt, free + 1);
    EXPECT_EQ(a->mEmptyPt, a->mBlockNum);
}

// Block sizes other than powers of two: every block start is taken back (block 0 and the
// others alike), a pointer inside a block is refused, and the used size follows the stack.
TEST(ZrBlockAllocator, BlockSizeOtherThanPowerOfTwo) {
    ZrLogCapture log;
    alignas(64) static char memory[1088];
    BlockPtr a(new ZrBlockAllocator);
    ASSERT_TRUE(a->initOver("Odd", ZrAllocator::TYPE_VIRTUAL, sizeof(memory), 48, memory, 0));
    ASSERT_EQ(a->mBlockNum, 20u); // 1088 - 22 * 4 = 1000 usable bytes
    std::vector<char*> blocks;
    for (uint32_t i = 0; i < a->mBlockNum; ++i) blocks.push_back(static_cast<char*>(a->allocate(48, 16)));
    EXPECT_EQ(blocks.back(), a->getRegion());
    EXPECT_EQ(a->mUsedSize, 960u);

    a->free(blocks[3] + 16);
    a->free(blocks[3] + 47);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), std::vector<std::string>(2, "Odd: Invalid block pointer!\n"));
    EXPECT_EQ(a->mEmptyPt, 0u);

    for (char* p : blocks) a->free(p);
    EXPECT_EQ(a->mEmptyPt, 20u);
    EXPECT_EQ(a->mUsedSize, 0u);
    EXPECT_EQ(a->mMaxUsedSize, 960u);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR).size(), 2u);
    // The stack holds them in freeing order: the last freed comes first.
    EXPECT_EQ(a->allocate(1, 16), a->getRegion());
    EXPECT_EQ(a->allocate(1, 16), blocks[18]);
    EXPECT_EQ(a->mUsedSize, 96u);
}

TEST(ZrBlockAllocator, ZeroClearAndNoRegion) {
    ZrLogCapture log;
    BlockPtr a(new ZrBlockAllocator);
    ASSERT_TRUE(a->initOver("Zero", ZrAllocator::TYPE_VIRTUAL, 65536, 256, nullptr, ZrAllocator::ATTR_ZEROCLEAR));
    EXPECT_EQ(a->mbOwnsMemory, 1u);
    char* p = static_cast<char*>(a->allocate(200, 16));
    std::memset(p, 0x5A, 200);
    a->free(p);
    char* q = static_cast<char*>(a->allocate(200, 16));
    ASSERT_EQ(q, p);
    EXPECT_TRUE(std::all_of(q, q + 200, [](char c) { return c == 0; }));
    a->free(q);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_TRUE(__asan_address_is_poisoned(q));
#endif

    BlockPtr none(new ZrBlockAllocator);
    EXPECT_FALSE(none->initOver("None", ZrAllocator::TYPE_SHARED, 65536, 0, nullptr, 0));
    EXPECT_EQ(none->allocate(1, 16), nullptr);
}

// Under the lock (thread-safe, or job-safe while jobs run) threads share the stack without
// handing out a block twice or losing one.
TEST(ZrBlockAllocator, LockedStackUnderThreads) {
    ZrLogCapture log;
    const struct {
        uint32_t attr;
        bool jobMode;
    } cases[] = {{ZrAllocator::ATTR_THREADSAFE, false}, {ZrAllocator::ATTR_JOBSAFE, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attr);
        BlockPtr a(new ZrBlockAllocator);
        ASSERT_TRUE(a->initOver("Shared", ZrAllocator::TYPE_VIRTUAL, 4096 * 300, 4096, nullptr, c.attr));
        gZrJobMode = c.jobMode;
        std::vector<ZrAllocatorChurn::Block> kept;
        const int bad = ZrAllocatorChurn{}.run(*a, kept);
        gZrJobMode = false;
        EXPECT_EQ(bad, 0);
        EXPECT_EQ(a->mEmptyPt, a->mBlockNum);
        EXPECT_EQ(a->mUsedSize, 0u);
    }
}
