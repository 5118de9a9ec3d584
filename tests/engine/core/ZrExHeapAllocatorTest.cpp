#include "engine/core/ZrExHeapAllocator.h"

#include "tests/support/ZrTestSupport.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using EX = ZrExHeapAllocator;
constexpr uint32_t kExHeapAllocatorMB = 1024 * 1024;

struct ExHeapAllocatorDeleter {
    void operator()(ZrAllocator* a) const { delete a; }
};
using ExPtr = std::unique_ptr<EX, ExHeapAllocatorDeleter>;

ExPtr exHeapAllocatorMakeHeap(uint32_t size = kExHeapAllocatorMB, uint32_t heapCount = 4, uint32_t attr = ZrAllocator::ATTR_THREADSAFE) {
    return ExPtr(new EX("Ex", ZrAllocator::TYPE_VIRTUAL, size, heapCount, attr));
}

const char* hdr(const EX& a, uint32_t ref) { return ref ? a.getRegion() + ref - 4 : nullptr; }
uint64_t sizeOf(const char* h) {
    return ZrAllocator::peek32(h + EX::HEADER_SIZE_LO) |
           (uint64_t(ZrAllocator::peek32(h + EX::HEADER_SIZE_HI) & 0xFF) << 32);
}
uint32_t gapOf(const char* h) { return ZrAllocator::peek32(h + EX::HEADER_SIZE_HI) >> 8; }
bool isFree(const char* h) { return ZrAllocator::peek16(h + EX::HEADER_FLAGS) & EX::FLAG_FREE; }

struct Shape {
    uint32_t blocks = 0;
    uint32_t freeAreas = 0;
    uint64_t largestFree = 0;
};

// Walks the default heap and checks what must always hold: the blocks tile the region after the
// table, no two free areas touch, the free list holds exactly the free areas in address order,
// the used list exactly the used blocks, and the used bytes are the region minus free data.
Shape checkHeap(const EX& a) {
    Shape s;
    const EX::HeapRecord& heap = a.getDefaultHeap();
    const char* expected = a.getRegion() + a.mHeapNum * EX::DESCRIPTOR_SIZE;
    std::vector<const char*> freeAreas;
    uint32_t used = 0;
    uint64_t freeBytes = 0;
    bool previousFree = false;
    const char* prev = nullptr;
    for (uint32_t r = heap.firstBlock; r; r = ZrAllocator::peek32(hdr(a, r) + EX::HEADER_NEXT)) {
        const char* h = hdr(a, r);
        EXPECT_EQ(h - gapOf(h), expected) << "blocks tile the region";
        EXPECT_EQ(hdr(a, ZrAllocator::peek32(h + EX::HEADER_PREV)), prev);
        EXPECT_EQ(a.getRegion() + ZrAllocator::peek32(h + EX::HEADER_DATA), h + 56);
        if (isFree(h)) {
            EXPECT_FALSE(previousFree) << "free neighbours are merged";
            EXPECT_EQ(gapOf(h), 0u);
            freeAreas.push_back(h);
            freeBytes += sizeOf(h);
            s.largestFree = std::max(s.largestFree, sizeOf(h));
        } else {
            ++used;
        }
        previousFree = isFree(h);
        expected = h + 56 + sizeOf(h);
        prev = h;
        ++s.blocks;
    }
    EXPECT_EQ(hdr(a, heap.lastBlock), prev);
    EXPECT_EQ(expected, a.getRegion() + a.mTotalSize) << "the last block ends the region";
    std::vector<const char*> listed;
    const char* back = nullptr;
    for (uint32_t r = heap.firstFree; r; r = ZrAllocator::peek32(hdr(a, r) + EX::HEADER_LINK1)) {
        EXPECT_EQ(hdr(a, ZrAllocator::peek32(hdr(a, r) + EX::HEADER_LINK0)), back);
        back = hdr(a, r);
        listed.push_back(back);
    }
    EXPECT_EQ(hdr(a, heap.lastFree), back);
    EXPECT_EQ(listed, freeAreas);
    uint32_t onUsedList = 0;
    for (uint32_t r = heap.newest; r; r = ZrAllocator::peek32(hdr(a, r) + EX::HEADER_LINK1)) ++onUsedList;
    EXPECT_EQ(onUsedList, used);
    EXPECT_EQ(a.mUsedSize, a.mTotalSize - freeBytes);
    EXPECT_EQ(heap.bytesInUse + (a.mTotalSize - heap.initialFree), a.mUsedSize);
    s.freeAreas = static_cast<uint32_t>(freeAreas.size());
    return s;
}

} // namespace

TEST(ZrExHeapAllocator, StartsWithTheTableAndOneFreeArea) {
    ZrLogCapture log;
    auto a = exHeapAllocatorMakeHeap();
    EXPECT_EQ(a->mTotalSize, kExHeapAllocatorMB);
    EXPECT_EQ(a->mUsedSize, 96u + 56u);
    EXPECT_EQ(a->mMaxUsedSize, 152u);
    EXPECT_EQ(a->getMaxAvail(), kExHeapAllocatorMB - 152);
    EXPECT_EQ(a->getDefaultHeap().initialFree, kExHeapAllocatorMB - 152);
    EXPECT_EQ(a->mHeapIndex, 0xFFFFu);
    EXPECT_EQ(a->mBlockIndex, 0xFFFFu);
    const Shape s = checkHeap(*a);
    EXPECT_EQ(s.blocks, 1u);
    EXPECT_EQ(s.freeAreas, 1u);
    for (uint32_t i = 0; i < 96; ++i) EXPECT_EQ(a->getRegion()[i], 0) << "the table is zeroed";

    // What the type record builds has no region and allocates nothing.
    ZrObject* bare = ZrDTI::findByName("ZrExHeapAllocator")->newInstance();
    ASSERT_NE(bare, nullptr);
    auto* e = static_cast<EX*>(bare);
    ASSERT_TRUE(e->init("Bare", ZrAllocator::TYPE_VIRTUAL, 0, 0));
    log.clear();
    EXPECT_EQ(e->allocate(16, 16), nullptr);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              std::vector<std::string>{
                  "Bare DefaultHeap memAlloc failed!! [size:16(0kb), maxAvaild:0(0kb), className:]\n"});
    delete bare;
}

TEST(ZrExHeapAllocator, LowEndBlocks) {
    ZrLogCapture log;
    auto a = exHeapAllocatorMakeHeap();
    char* p = static_cast<char*>(a->allocateEx(10, 16, EX::DTI.getId(), 0x12345));
    char* q = static_cast<char*>(a->allocateEx(10, 16, 0, 1));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    EXPECT_LT(p, q) << "from the low end";
    EXPECT_EQ(a->getSize(p), 12u) << "rounded up to 4";
    EXPECT_EQ(a->getSize(nullptr), 0u);
    const char* h = p - 56;
    EXPECT_EQ(ZrAllocator::peek32(h + EX::HEADER_CALL), 1u);
    EXPECT_EQ(ZrAllocator::peek32(q - 56 + EX::HEADER_CALL), 2u);
    EXPECT_EQ(ZrAllocator::peek16(h + EX::HEADER_FLAGS), 0x8000 | (0x12345 & 0x3FFF));
    EXPECT_EQ(ZrAllocator::peek16(h + EX::HEADER_HEAP), 0xFFFF);
    EXPECT_EQ(ZrAllocator::peek32(h + EX::HEADER_TAG), EX::DTI.getId());
    // The first block starts right after the table; its gap is the alignment padding.
    EXPECT_EQ(h - gapOf(h), a->getRegion() + 96);
    checkHeap(*a);
    const uint32_t peak = a->mMaxUsedSize;
    a->free(p);
    a->free(q);
    EXPECT_EQ(a->mUsedSize, 152u);
    EXPECT_EQ(a->mMaxUsedSize, peak);
    EXPECT_EQ(checkHeap(*a).freeAreas, 1u);
    EXPECT_EQ(a->getDefaultHeap().peak, peak - 152);
    EXPECT_TRUE(log.lines(ZrLog::CHANNEL_ERROR).empty());
}

TEST(ZrExHeapAllocator, HighEndBlocks) {
    ZrLogCapture log;
    auto a = exHeapAllocatorMakeHeap();
    const uintptr_t end = reinterpret_cast<uintptr_t>(a->getRegion()) + kExHeapAllocatorMB;
    for (uint32_t alignment : {4u, 16u, 64u, 4096u}) {
        char* p = static_cast<char*>(a->allocateHighEx(100, alignment, 0, 5));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p), (end - 100) & ~uintptr_t(alignment - 1)) << alignment;
        EXPECT_EQ(ZrAllocator::peek16(p - 56 + EX::HEADER_FLAGS), 5) << "bit 15 clear";
        EXPECT_EQ(checkHeap(*a).freeAreas, 1u);
        a->free(p);
        const Shape s = checkHeap(*a);
        EXPECT_EQ(s.freeAreas, 1u) << "merged back";
        EXPECT_EQ(s.largestFree, kExHeapAllocatorMB - 152);
    }
    // The highest area that fits is used first, then lower ones.
    char* top = static_cast<char*>(a->allocateHigh(1000, 16));
    char* below = static_cast<char*>(a->allocateHigh(1000, 16));
    EXPECT_LT(below, top);
    EXPECT_EQ(top - below, 1000 + 56) << "the lower block's data and the upper block's header";
    a->free(below);
    a->free(top);
    EXPECT_EQ(checkHeap(*a).freeAreas, 1u);
}

TEST(ZrExHeapAllocator, AreasTooSmallToSplitAreTakenWhole) {
    ZrLogCapture log;
    // 24 table + 56 header + 400 data.
    auto a = exHeapAllocatorMakeHeap(480, 1);
    char* p = static_cast<char*>(a->allocate(300, 4));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(a->getSize(p), 400u) << "a rest of 100 stays with the block";
    EXPECT_EQ(a->mUsedSize, 480u);
    EXPECT_EQ(a->allocate(4, 4), nullptr);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              std::vector<std::string>{"Ex DefaultHeap memAlloc failed!! [size:4(0kb), maxAvaild:0(0kb), className:]\n"});
    a->free(p);
    char* h = static_cast<char*>(a->allocateHigh(300, 4));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(a->getSize(h), 300u);
    EXPECT_EQ(gapOf(h - 56), 100u) << "the rest lies below the header";
    checkHeap(*a);
    a->free(h);
    EXPECT_EQ(checkHeap(*a).freeAreas, 1u);
}

TEST(ZrExHeapAllocator, EveryFreeOrderLeavesOneArea) {
    ZrLogCapture log;
    auto a = exHeapAllocatorMakeHeap();
    std::mt19937 rng(77);
    for (int round = 0; round < 20; ++round) {
        std::vector<void*> blocks;
        for (int i = 0; i < 40; ++i) {
            const uint32_t size = 1 + rng() % 3000;
            const uint32_t alignment = 4u << (rng() % 6);
            void* p = rng() % 2 ? a->allocateEx(size, alignment, 0, 0) : a->allocateHighEx(size, alignment, 0, 0);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
            EXPECT_GE(a->getSize(p), size);
            std::memset(p, i, size);
            blocks.push_back(p);
        }
        checkHeap(*a);
        std::shuffle(blocks.begin(), blocks.end(), rng);
        for (void* p : blocks) {
            a->free(p);
            checkHeap(*a);
        }
        const Shape s = checkHeap(*a);
        ASSERT_EQ(s.freeAreas, 1u) << round;
        ASSERT_EQ(s.largestFree, kExHeapAllocatorMB - 152);
    }
    EXPECT_TRUE(log.lines(ZrLog::CHANNEL_ERROR).empty());
}

TEST(ZrExHeapAllocator, MemoryFill) {
    ZrLogCapture log;
    auto a = exHeapAllocatorMakeHeap(kExHeapAllocatorMB, 0, ZrAllocator::ATTR_MEMORYFILL);
    unsigned char* p = static_cast<unsigned char*>(a->allocate(64, 16));
    unsigned char* q = static_cast<unsigned char*>(a->allocate(64, 16));
    for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0xCD);
    std::memset(p, 0x11, 64);
    a->free(p);
    // Freed memory is poisoned: read around the sanitizer.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(ZrAllocator::peek8(p + i), 0xCD) << i;
    a->free(q);
    EXPECT_EQ(checkHeap(*a).freeAreas, 1u);
}

TEST(ZrExHeapAllocator, BadFreesAreRefused) {
    ZrLogCapture log;
    auto a = exHeapAllocatorMakeHeap();
    char* p = static_cast<char*>(a->allocate(64, 16));
    char* q = static_cast<char*>(a->allocate(64, 16));
    a->free(p);
    log.clear();
    a->free(p);
    int local = 0;
    a->free(&local);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR).size(), 2u);
    EXPECT_EQ(a->getSize(p), 0u);
    a->free(q);
    EXPECT_EQ(checkHeap(*a).freeAreas, 1u);
}

TEST(ZrExHeapAllocator, HeapBlocks) {
    ZrLogCapture log;
    auto a = exHeapAllocatorMakeHeap(kExHeapAllocatorMB, 2);
    EXPECT_FALSE(a->isHeapBlockEmpty(0)) << "no records";
    EXPECT_FALSE(a->isHeapBlockEmpty(2)) << "out of range";
    EXPECT_TRUE(a->releaseHeapBlock(0)) << "nothing to release";
    EXPECT_FALSE(a->releaseHeapBlock(2));

    // A descriptor with two records: offset of the records from the region start, count, name.
    auto* records = static_cast<EX::HeapRecord*>(a->allocate(2 * sizeof(EX::HeapRecord), 16));
    ASSERT_NE(records, nullptr);
    records[0] = EX::HeapRecord{};
    records[1] = EX::HeapRecord{};
    char* d = a->getRegion() + EX::DESCRIPTOR_SIZE;
    const uint32_t offset = static_cast<uint32_t>(reinterpret_cast<char*>(records) - a->getRegion());
    const uint32_t count = 2;
    std::memcpy(d, &offset, 4);
    std::memcpy(d + 4, &count, 4);
    std::memcpy(d + 8, "Effects", 8);
    EXPECT_TRUE(a->isHeapBlockEmpty(1));

    records[1].newest = 1234; // a record that holds a used block
    EXPECT_FALSE(a->isHeapBlockEmpty(1));
    EXPECT_FALSE(a->releaseHeapBlock(1));
    EXPECT_FALSE(a->releaseAllHeapBlocks());
    a->mHeapIndex = 1;
    records[1].newest = 0;
    EXPECT_FALSE(a->releaseHeapBlock(1)) << "not while a heap block is current";
    // A current heap block without free areas names itself when an allocation fails.
    a->mBlockIndex = 1;
    log.clear();
    EXPECT_EQ(a->allocate(2048, 16), nullptr);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              std::vector<std::string>{
                  "Ex Effects block 1 memAlloc failed!! [size:2048(2kb), maxAvaild:0(0kb), className:]\n"});
    a->mBlockIndex = EX::DEFAULT_HEAP;
    a->mHeapIndex = EX::DEFAULT_HEAP;
    EXPECT_TRUE(a->releaseAllHeapBlocks());
    for (uint32_t i = 0; i < EX::DESCRIPTOR_SIZE; ++i) EXPECT_EQ(d[i], 0);
    EXPECT_EQ(a->mUsedSize, 24u * 2 + 56) << "the records went back";
    EXPECT_EQ(checkHeap(*a).freeAreas, 1u);
}

TEST(ZrExHeapAllocator, ThreadsShareTheHeap) {
    ZrLogCapture log;
    auto a = exHeapAllocatorMakeHeap(4 * kExHeapAllocatorMB, 0, ZrAllocator::ATTR_THREADSAFE);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 rng(t);
            std::vector<std::pair<unsigned char*, uint32_t>> live;
            for (int i = 0; i < 2000; ++i) {
                if (live.size() < 32 && (live.empty() || rng() % 3)) {
                    const uint32_t size = 1 + rng() % 2000;
                    auto* p = static_cast<unsigned char*>(rng() % 2 ? a->allocate(size, 16) : a->allocateHigh(size, 16));
                    if (!p) {
                        ++failures;
                        continue;
                    }
                    std::memset(p, t + 1, size);
                    live.emplace_back(p, size);
                } else {
                    const size_t k = rng() % live.size();
                    for (uint32_t j = 0; j < live[k].second; j += 5)
                        if (live[k].first[j] != t + 1) ++failures;
                    a->free(live[k].first);
                    live[k] = live.back();
                    live.pop_back();
                }
            }
            for (auto& b : live) a->free(b.first);
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(checkHeap(*a).freeAreas, 1u);
}

TEST(ZrExHeapAllocatorDeathTest, NoRootMemoryEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(EX("Shared", ZrAllocator::TYPE_SHARED, kExHeapAllocatorMB, 0, 0), ::testing::ExitedWithCode(1), "");
}
