#include "engine/core/ZrHeapAllocator.h"

#include "tests/engine/core/ZrAllocatorChurn.h"
#include "tests/support/ZrTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kHeapAllocatorMB = 1024 * 1024;

struct HeapAllocatorDeleter {
    void operator()(ZrAllocator* a) const { delete a; }
};
using HeapPtr = std::unique_ptr<ZrHeapAllocator, HeapAllocatorDeleter>;

HeapPtr heapAllocatorMakeHeap(uint32_t size, uint32_t attr = ZrAllocator::ATTR_THREADSAFE) {
    HeapPtr a(new ZrHeapAllocator);
    EXPECT_TRUE(a->init("Heap", ZrAllocator::TYPE_VIRTUAL, size, attr));
    return a;
}

uint32_t field(const void* p, uint32_t offset) { return ZrAllocator::peek32(static_cast<const char*>(p) + offset); }

// One header (the region's first) whose free tail spans the whole region.
void heapAllocatorExpectWhole(ZrHeapAllocator& a) {
    EXPECT_EQ(a.mUsedSize, 0u);
    EXPECT_EQ(field(a.getRegion(), ZrHeapAllocator::HEADER_NEXT), 0u);
    EXPECT_EQ(field(a.getRegion(), ZrHeapAllocator::HEADER_FREE_UNITS), (a.mTotalSize - 32) / 16);
    EXPECT_EQ(a.getMaxAvail(), a.mTotalSize - 32);
}

} // namespace

TEST(ZrHeapAllocator, SizeClasses) {
    const std::pair<uint32_t, uint32_t> cases[] = {{1, 0},    {2, 1},     {3, 1},      {31, 4},
                                                   {32, 5},   {1000, 9},  {65535, 15}, {65536, 16},
                                                   {1u << 20, 16}};
    for (auto [units, cls] : cases) EXPECT_EQ(ZrHeapAllocator::sizeClass(units), cls) << units;
}

// 100 bytes with alignment 16 take 10 units right after the region's first header.
TEST(ZrHeapAllocator, FirstBlockOfAFreshHeap) {
    ZrLogCapture log;
    auto a = heapAllocatorMakeHeap(kHeapAllocatorMB);
    char* p = static_cast<char*>(a->allocate(100, 16));
    ASSERT_EQ(p, a->getRegion() + 64);
    EXPECT_EQ(field(p - 32, ZrHeapAllocator::HEADER_UNITS), 10u);
    EXPECT_EQ(field(p - 32, ZrHeapAllocator::HEADER_FREE_UNITS), (kHeapAllocatorMB - 32) / 16 - 10);
    EXPECT_EQ(ZrAllocator::peek16(p - 32 + ZrHeapAllocator::HEADER_GAP), 0u);
    EXPECT_EQ(a->getSize(p), 100u);
    EXPECT_EQ(a->mUsedSize, 160u);
    EXPECT_EQ(a->getSize(nullptr), 0u);
    std::memset(p, 1, 100);
    a->free(p);
    heapAllocatorExpectWhole(*a);
    EXPECT_EQ(a->mMaxUsedSize, 160u);
}

TEST(ZrHeapAllocator, EveryFreeOrderMergesTheRegion) {
    ZrLogCapture log;
    for (int order = 0; order < 3; ++order) {
        SCOPED_TRACE(order);
        auto a = heapAllocatorMakeHeap(kHeapAllocatorMB);
        std::mt19937 rng(5 + order);
        std::vector<std::pair<char*, uint32_t>> blocks;
        for (int i = 0; i < 300; ++i) {
            const uint32_t size = 1 + rng() % 2000;
            const uint32_t alignment = 1u << (rng() % 8);
            char* p = static_cast<char*>(a->allocate(size, alignment));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
            std::memset(p, i & 0xFF, size);
            blocks.push_back({p, size});
        }
        // Free every other block first, so that later frees merge into tails of various classes.
        std::vector<std::pair<char*, uint32_t>> ordered;
        if (order == 0) {
            for (size_t i = 0; i < blocks.size(); i += 2) ordered.push_back(blocks[i]);
            for (size_t i = 1; i < blocks.size(); i += 2) ordered.push_back(blocks[i]);
        } else {
            ordered = blocks;
            if (order == 1) std::reverse(ordered.begin(), ordered.end());
            if (order == 2) std::shuffle(ordered.begin(), ordered.end(), rng);
        }
        for (auto [p, size] : ordered) {
            ASSERT_EQ(a->getSize(p), size);
            a->free(p);
        }
        heapAllocatorExpectWhole(*a);
        void* big = a->allocate(kHeapAllocatorMB - 32 - 48, 16);
        EXPECT_NE(big, nullptr);
        a->free(big);
    }
}

namespace {

// The header plain first fit picks for `units`, found from the headers alone for requests of
// the address-ordered classes: the lowest address in the request's class with room, else the
// lowest address of the next class that holds any header.
char* addressOrderFirstFit(ZrHeapAllocator& a, uint32_t units) {
    const uint32_t wanted = ZrHeapAllocator::sizeClass(units);
    char* best = nullptr;
    uint32_t bestClass = 17;
    for (char* h = a.getRegion(); h;) {
        const uint32_t freeUnits = field(h, ZrHeapAllocator::HEADER_FREE_UNITS);
        const uint32_t k = ZrHeapAllocator::sizeClass(freeUnits);
        if (freeUnits && k >= wanted && k < bestClass && (k > wanted || freeUnits >= units)) {
            best = h;
            bestClass = k;
        }
        const uint32_t next = field(h, ZrHeapAllocator::HEADER_NEXT);
        h = next ? a.getRegion() + next - 32 : nullptr;
    }
    return best;
}

// The free list seen from the headers: a header is listed exactly when it has a free tail,
// its neighbours on the list point back at it, and a neighbour that is a header (not one of the
// class sentinels, references 1 to 18) lies in the same class, above it from class 5 on. The
// region's first header is left out of the class checks: it starts out in the top class
// whatever its size.
void expectFreeListInOrder(ZrHeapAllocator& a) {
    char* region = a.getRegion();
    auto header = [&](uint32_t ref) { return region + ref - 32; };
    for (char* h = region; h;) {
        const uint32_t freeUnits = field(h, ZrHeapAllocator::HEADER_FREE_UNITS);
        const uint32_t prev = field(h, ZrHeapAllocator::HEADER_FREE_PREV);
        const uint32_t next = field(h, ZrHeapAllocator::HEADER_FREE_NEXT);
        const uint32_t self = uint32_t(h - region) + 32;
        ASSERT_EQ(prev != 0, freeUnits != 0) << self;
        if (freeUnits == 0) {
            ASSERT_EQ(next, 0u) << self;
        }
        if (prev > 18) {
            ASSERT_EQ(field(header(prev), ZrHeapAllocator::HEADER_FREE_NEXT), self) << self;
        }
        if (next > 18) {
            char* n = header(next);
            ASSERT_EQ(field(n, ZrHeapAllocator::HEADER_FREE_PREV), self) << self;
            const uint32_t k = ZrHeapAllocator::sizeClass(freeUnits);
            if (h != region && n != region) {
                ASSERT_EQ(ZrHeapAllocator::sizeClass(field(n, ZrHeapAllocator::HEADER_FREE_UNITS)), k) << self;
                if (k >= 5) {
                    ASSERT_GT(n, h) << self;
                }
            }
        }
        const uint32_t following = field(h, ZrHeapAllocator::HEADER_NEXT);
        h = following ? header(following) : nullptr;
    }
}

} // namespace

// First fit through the index, over two long seeded runs: a heap filled with mixed sizes,
// alignments and frees until requests fail, and a steady churn over a few live blocks, where
// the index's arrays are emptied and refilled in the same places over and over. Every request
// is carved from the start of the free tail that walking the free list finds; for requests of
// class 5 and up that is the lowest-addressed tail of the class that holds it, or else the
// lowest-addressed tail of the next class that has any. Along the way the free list keeps its
// shape.
TEST(ZrHeapAllocator, IndexedFirstFitTakesWhatTheListWalkTakes) {
    struct Run {
        const char* name;
        uint32_t heapSize;
        size_t maxLive; ///< a block is freed before each request once this many live
        int operations;
        bool mixed;     ///< mixed sizes and alignments, random frees
    };
    const Run runs[] = {{"filled", 2 * kHeapAllocatorMB, ~size_t(0), 40000, true}, {"churn", 4 * kHeapAllocatorMB, 64, 20000, false}};
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        ZrLogCapture log;
        auto a = heapAllocatorMakeHeap(run.heapSize);
        std::mt19937 rng(77);
        std::vector<char*> live;
        int checked = 0, failed = 0;
        auto release = [&](size_t i) {
            a->free(live[i]);
            live[i] = live.back();
            live.pop_back();
        };
        for (int op = 0; op < run.operations; ++op) {
            if (op % 16 == 0) {
                expectFreeListInOrder(*a);
                if (HasFatalFailure()) return;
            }
            if (run.mixed && !live.empty() && rng() % 100 < 45) {
                release(rng() % live.size());
                continue;
            }
            if (live.size() >= run.maxLive) release(rng() % live.size());
            // Mixed: mostly log-uniform sizes up to 8 KB, some large ones and some of the smallest
            // units. Churn: log-uniform from 16 bytes to 4 KB.
            const uint32_t pick = rng() % 100;
            uint32_t size = uint32_t(16 * std::exp2((rng() % 800) / 100.0));
            uint32_t alignment = 16;
            if (run.mixed) {
                size = pick < 5 ? rng() % 4 : pick < 8 ? 20000 + rng() % 60000 : uint32_t(std::exp2((rng() % 1300) / 100.0));
                alignment = pick % 7 == 0 ? 1u << (rng() % 9) : 16;
            }
            const uint32_t units = (size + alignment + 47) / 16;
            char* expected = a->firstFitByWalk(units);
            if (ZrHeapAllocator::sizeClass(units) >= 5) {
                ASSERT_EQ(expected, addressOrderFirstFit(*a, units)) << op;
            }
            char* p = static_cast<char*>(a->allocate(size, alignment));
            if (!expected) {
                ++failed;
                ASSERT_EQ(p, nullptr) << op;
                continue;
            }
            ASSERT_NE(p, nullptr) << op;
            // The block is carved from the start of that header's free tail.
            char* extentEnd = expected - ZrAllocator::peek16(expected + ZrHeapAllocator::HEADER_GAP) +
                              size_t(field(expected, ZrHeapAllocator::HEADER_UNITS)) * 16;
            const uintptr_t at =
                (reinterpret_cast<uintptr_t>(extentEnd) + 32 + alignment - 1) & ~uintptr_t(alignment - 1);
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p), at) << op;
            ++checked;
            live.push_back(p);
        }
        EXPECT_GT(checked, run.operations / 4);
        EXPECT_EQ(failed > 0, run.mixed);
        for (char* p : live) a->free(p);
        heapAllocatorExpectWhole(*a);
    }
}

TEST(ZrHeapAllocator, TooLargeRequestFails) {
    ZrLogCapture log;
    auto a = heapAllocatorMakeHeap(64 * 1024);
    void* p = a->allocate(1000, 16);
    const uint32_t used = a->mUsedSize;
    const uint32_t maxAvail = a->getMaxAvail();
    log.clear();
    EXPECT_EQ(a->allocate(64 * 1024, 16), nullptr);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              std::vector<std::string>{"heap malloc failed  called from Heap : No=0 Size=65536 MaxAvail=" +
                                       std::to_string(maxAvail) + "\n"});
    EXPECT_EQ(a->mUsedSize, used);
    EXPECT_EQ(a->getMaxAvail(), maxAvail);
    // An alignment the 16-bit header fields cannot describe is refused the same way.
    EXPECT_EQ(a->allocate(16, 0x10000), nullptr);
    a->free(p);
    heapAllocatorExpectWhole(*a);
}

TEST(ZrHeapAllocator, AlignedBlockHasASmallGap) {
    ZrLogCapture log;
    auto a = heapAllocatorMakeHeap(kHeapAllocatorMB);
    void* first = a->allocate(20, 16);
    for (uint32_t alignment : {64u, 256u, 4096u}) {
        char* p = static_cast<char*>(a->allocate(50, alignment));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
        EXPECT_LT(ZrAllocator::peek16(p - 32 + ZrHeapAllocator::HEADER_GAP), alignment);
        EXPECT_EQ(a->getSize(p), 50u);
        a->free(p);
    }
    a->free(first);
    heapAllocatorExpectWhole(*a);
}

TEST(ZrHeapAllocator, ZeroClear) {
    ZrLogCapture log;
    auto a = heapAllocatorMakeHeap(kHeapAllocatorMB, ZrAllocator::ATTR_ZEROCLEAR);
    char* p = static_cast<char*>(a->allocate(300, 16));
    std::memset(p, 0xFF, 300);
    a->free(p);
    char* q = static_cast<char*>(a->allocate(300, 16));
    ASSERT_EQ(q, p);
    EXPECT_TRUE(std::all_of(q, q + 300, [](char c) { return c == 0; }));
    a->free(q);
}

TEST(ZrHeapAllocator, LeakReportAndUsageLine) {
    ZrLogCapture log;
    auto a = heapAllocatorMakeHeap(kHeapAllocatorMB);
    void* p = a->allocate(100, 16);
    void* q = a->allocate(1000, 16);
    a->free(p);
    log.clear();
    a->printReport();
    const size_t used = (1000 + 16 + 47) / 16 * 16, avail = kHeapAllocatorMB - used, maxAvail = a->getMaxAvail();
    char expected[160];
    std::snprintf(expected, sizeof(expected), "%20s:%10zu/%10zu/%10zu(%2d%%)/%10zu(%2d%%)\n", "Heap", used, avail,
                  maxAvail, int(maxAvail * 100.0 / avail), size_t(kHeapAllocatorMB), int(used * 100.0 / kHeapAllocatorMB));
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_INFO), std::vector<std::string>{expected});
    log.clear();
    (void)q;
    a.reset();
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              std::vector<std::string>{"Memory leak detected Heap : No=0 Size=" + std::to_string(used) + "\n"});
}

TEST(ZrHeapAllocator, InvalidFreesAreRefused) {
    ZrLogCapture log;
    auto a = heapAllocatorMakeHeap(kHeapAllocatorMB);
    void* p = a->allocate(64, 16);
    void* q = a->allocate(64, 16);
    a->free(p);
    log.clear();
    a->free(p);
    int local = 0;
    a->free(&local);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), std::vector<std::string>(2, "Heap: Invalid block header!\n"));
    a->free(q);
    heapAllocatorExpectWhole(*a);
}

TEST(ZrHeapAllocator, InitOverGivenOrRootMemory) {
    ZrLogCapture log;
    alignas(16) static char memory[4096];
    HeapPtr a(new ZrHeapAllocator);
    EXPECT_TRUE(a->initOver("Over", ZrAllocator::TYPE_VIRTUAL, sizeof(memory), memory));
    EXPECT_EQ(a->getRegion(), memory);
    EXPECT_EQ(a->mbOwnsMemory, 0u);
    EXPECT_EQ(a->mAttr, ZrAllocator::ATTR_JOBSAFE);
    void* p = a->allocate(4000, 16);
    EXPECT_NE(p, nullptr);
    a->free(p);
    a.reset();
    HeapPtr b(new ZrHeapAllocator);
    EXPECT_TRUE(b->initOver("Root", ZrAllocator::TYPE_VIRTUAL, 65536, nullptr));
    EXPECT_EQ(b->mbOwnsMemory, 1u);
    EXPECT_NE(b->allocate(60000, 16), nullptr);
    // An empty heap has no region, and every request fails.
    HeapPtr c(new ZrHeapAllocator);
    EXPECT_FALSE(c->initOver("Empty", ZrAllocator::TYPE_VIRTUAL, 16, memory));
    EXPECT_EQ(c->allocate(1, 16), nullptr);
}

TEST(ZrHeapAllocator, ThreadSafeHeapUnderThreads) {
    ZrLogCapture log;
    auto a = heapAllocatorMakeHeap(8 * kHeapAllocatorMB, ZrAllocator::ATTR_THREADSAFE);
    std::vector<ZrAllocatorChurn::Block> kept;
    EXPECT_EQ(ZrAllocatorChurn{}.run(*a, kept), 0);
    heapAllocatorExpectWhole(*a);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(ZrHeapAllocator, OnlyTheCallersBytesAreAddressable) {
    ZrLogCapture log;
    auto a = heapAllocatorMakeHeap(kHeapAllocatorMB);
    char* p = static_cast<char*>(a->allocate(100, 16));
    EXPECT_FALSE(__asan_region_is_poisoned(p, 100));
    EXPECT_TRUE(__asan_address_is_poisoned(p + 100));
    EXPECT_TRUE(__asan_address_is_poisoned(p - 32));
    a->free(p);
    EXPECT_TRUE(__asan_address_is_poisoned(p));
}
#endif
