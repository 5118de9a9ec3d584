#include "engine/core/ZrScalableAllocator.h"

#include "tests/engine/core/ZrAllocatorChurn.h"
#include "tests/support/ZrTestSupport.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kScalableAllocatorMB = 1024 * 1024;

struct ScalableAllocatorDeleter {
    void operator()(ZrAllocator* a) const { delete a; }
};
using ScalableTestPtr = std::unique_ptr<ZrScalableAllocator, ScalableAllocatorDeleter>;

ScalableTestPtr scalableAllocatorMakePool(uint32_t size, uint32_t poolType = ZrScalableAllocator::ALLOC_POOL_64KB,
                     uint32_t managers = 8, uint32_t attr = ZrScalableAllocator::ATTR_DEFAULT) {
    ScalableTestPtr a(new ZrScalableAllocator);
    EXPECT_TRUE(a->initPool("Scalable", ZrAllocator::TYPE_VIRTUAL, size, attr, poolType, managers));
    return a;
}

// Every block is back when the global pool holds one node spanning the pool and no manager holds anything.
void expectAllReturned(ZrScalableAllocator& a) {
    EXPECT_EQ(a.mUsedSize, 0u);
    EXPECT_EQ(a.getGlobalPoolCount(), 1u);
    EXPECT_EQ(a.getGlobalPoolSize(), a.mTotalSize);
    EXPECT_EQ(a.getMaxAvail(), a.mTotalSize);
    for (uint32_t m = 1; m <= ZrScalableAllocator::MANAGER_MAX; ++m) {
        EXPECT_EQ(a.getManagerActive(m), 0u) << m;
        EXPECT_EQ(a.getManagerInactive(m), 0u) << m;
    }
}

} // namespace

// A block of 100 bytes: need 128, 11 units; node 48 bytes before the data; user data in the last word.
TEST(ZrScalableAllocator, BlockLayout) {
    ZrLogCapture log;
    auto a = scalableAllocatorMakePool(kScalableAllocatorMB);
    char* p = static_cast<char*>(a->allocateEx(100, 16, 0, 0x12345678));
    ASSERT_NE(p, nullptr);
    const char* node = p - 48;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    EXPECT_EQ(ZrAllocator::peek16(node), ZrScalableAllocator::NODE_MAGIC);
    EXPECT_EQ(ZrAllocator::peek32(p - 4), 48u);
    EXPECT_EQ(ZrAllocator::peek32(node + ZrScalableAllocator::NODE_SIZE_AT), (11u << 1) | 1u);
    EXPECT_EQ(ZrAllocator::peek32(node + 11 * 16 - 4), 0x12345678u);
    EXPECT_EQ((ZrAllocator::peek16(node + 2) >> 8) & 0x7F, 4u) << "trailer size";
    EXPECT_EQ(a->getSize(p), 100u);
    EXPECT_EQ(a->mUsedSize, 176u);
    EXPECT_EQ(a->mMaxUsedSize, 176u);
    std::memset(p, 0xAB, 100);
    a->free(p);
    expectAllReturned(*a);
    EXPECT_EQ(a->mMaxUsedSize, 176u);
}

TEST(ZrScalableAllocator, TerminatorAfterData) {
    ZrLogCapture log;
    auto a = scalableAllocatorMakePool(kScalableAllocatorMB, ZrScalableAllocator::ALLOC_POOL_64KB, 8,
                      ZrScalableAllocator::ATTR_DEFAULT | ZrScalableAllocator::ATTR_DEV_ENABLE_TERM);
    for (uint32_t size : {1u, 13u, 100u, 1000u}) {
        char* p = static_cast<char*>(a->allocate(size, 16));
        ASSERT_NE(p, nullptr);
        uint32_t term = 0;
        for (uint32_t i = 0; i < 4; ++i) term |= uint32_t(ZrAllocator::peek8(p + size + i)) << (8 * i);
        EXPECT_EQ(term, 0xDEADBEEFu) << size;
        const char* node = p - 48;
        EXPECT_EQ((ZrAllocator::peek16(node + 2) >> 8) & 0x7F, 8u);
        EXPECT_TRUE(ZrAllocator::peek16(node + 2) & 0x8000) << "terminator is not the trailer's first word";
        a->free(p);
    }
    expectAllReturned(*a);
}

TEST(ZrScalableAllocator, SmallRequestsGoToTheLastManager) {
    ZrLogCapture log;
    auto a = scalableAllocatorMakePool(4 * kScalableAllocatorMB);
    std::vector<void*> small, large;
    for (int i = 0; i < 1000; ++i) small.push_back(a->allocate(16, 16));
    EXPECT_EQ(a->getManagerActive(8), 1000u);
    for (int i = 0; i < 1000; ++i) large.push_back(a->allocate(1000, 16));
    EXPECT_EQ(a->getManagerActive(8), 1000u);
    uint32_t spread = 0;
    for (uint32_t m = 1; m <= 7; ++m) {
        EXPECT_GT(a->getManagerActive(m), 0u) << "manager " << m;
        spread += a->getManagerActive(m);
    }
    EXPECT_EQ(spread, 1000u);
    for (void* p : small) EXPECT_EQ(a->getManagerOf(p), 8u);
    for (void* p : large) {
        EXPECT_GE(a->getManagerOf(p), 1u);
        EXPECT_LE(a->getManagerOf(p), 7u);
    }
    for (void* p : small) a->free(p);
    for (void* p : large) a->free(p);
    expectAllReturned(*a);
}

TEST(ZrScalableAllocator, OneManagerServesEverything) {
    ZrLogCapture log;
    auto a = scalableAllocatorMakePool(kScalableAllocatorMB, ZrScalableAllocator::ALLOC_POOL_4KB, 1);
    std::vector<void*> blocks;
    for (uint32_t size : {8u, 64u, 500u, 3000u}) blocks.push_back(a->allocate(size, 16));
    for (void* p : blocks) EXPECT_EQ(a->getManagerOf(p), 1u);
    EXPECT_EQ(a->getManagerActive(1), 4u);
    void* q = a->allocateIn(100, 5, 16, 0, 0); // an index past the count still lands in a manager
    EXPECT_EQ(a->getManagerOf(q), 1u);
    a->free(q);
    for (void* p : blocks) a->free(p);
    expectAllReturned(*a);
}

TEST(ZrScalableAllocator, AllocateInPrefersTheGivenManager) {
    ZrLogCapture log;
    auto a = scalableAllocatorMakePool(kScalableAllocatorMB);
    void* p = a->allocateIn(16, 2, 16, 0, 0);
    EXPECT_EQ(a->getManagerOf(p), 3u);
    a->free(p);
    expectAllReturned(*a);
}

// Freeing in any order, over pool types whose granularity is 1 unit, not a power of two, or 64 KB,
// merges everything back into one global node.
TEST(ZrScalableAllocator, EveryFreeOrderRestoresThePool) {
    ZrLogCapture log;
    for (uint32_t poolType : {ZrScalableAllocator::ALLOC_POOL_NONE, ZrScalableAllocator::ALLOC_POOL_4KB,
                              ZrScalableAllocator::ALLOC_POOL_48KB, ZrScalableAllocator::ALLOC_POOL_64KB}) {
        for (int order = 0; order < 3; ++order) {
            SCOPED_TRACE(testing::Message() << "pool type " << poolType << " order " << order);
            auto a = scalableAllocatorMakePool(2 * kScalableAllocatorMB, poolType);
            std::mt19937 rng(11 + order);
            std::vector<std::pair<char*, uint32_t>> blocks;
            for (int i = 0; i < 400; ++i) {
                const uint32_t size = 1 + rng() % 3000;
                char* p = static_cast<char*>(a->allocate(size, 16));
                ASSERT_NE(p, nullptr);
                std::memset(p, i & 0xFF, size);
                blocks.push_back({p, size});
            }
            if (order == 1) std::reverse(blocks.begin(), blocks.end());
            if (order == 2) std::shuffle(blocks.begin(), blocks.end(), rng);
            for (auto& [p, size] : blocks) {
                EXPECT_EQ(a->getSize(p), size);
                a->free(p);
            }
            expectAllReturned(*a);
            // After the merge the whole pool is available again.
            void* big = a->allocate(a->mTotalSize - 1024, 16);
            EXPECT_NE(big, nullptr);
            a->free(big);
        }
    }
}

// A request takes the first freed block on the manager's free list that holds it: the most recently
// freed one first, whatever its size or address. Each case frees three blocks (kept apart by live
// neighbours) in the given order and then two small ones that fit no request, so the fit lies
// deeper in the list, and asks for a size. Sizes of 1040 to 1100 bytes share a size class that a
// larger request reaches too, so that the first fit may lie behind a block of the same class that
// is too small.
TEST(ZrScalableAllocator, FirstFitFollowsTheFreeListOrder) {
    struct Case {
        uint32_t sizes[3];
        int freeOrder[3];
        uint32_t request;
        int expected; ///< index into sizes
    };
    const Case cases[] = {
        {{1000, 100, 500}, {0, 1, 2}, 400, 2},  // the latest freed fits
        {{1000, 100, 500}, {0, 1, 2}, 800, 0},  // two later ones are too small
        {{500, 1000, 100}, {0, 1, 2}, 80, 2},   // the smallest, freed last
        {{2000, 1100, 1040}, {0, 1, 2}, 1080, 1}, // same class: the front one is too small
        {{1100, 2000, 1040}, {0, 1, 2}, 1080, 1}, // a larger class's block comes first
        {{1100, 1040, 2000}, {0, 2, 1}, 1080, 2},
        {{1040, 1100, 3000}, {2, 0, 1}, 1060, 1},
    };
    ZrLogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "request " << c.request << " expects block " << c.expected);
        auto a = scalableAllocatorMakePool(kScalableAllocatorMB);
        char* blocks[3];
        void* small[2];
        std::vector<void*> keep;
        for (int i = 0; i < 3; ++i) {
            blocks[i] = static_cast<char*>(a->allocateIn(c.sizes[i], 0, 16, 0, 0));
            keep.push_back(a->allocateIn(16, 0, 16, 0, 0));
        }
        for (void*& p : small) {
            p = a->allocateIn(32, 0, 16, 0, 0);
            keep.push_back(a->allocateIn(16, 0, 16, 0, 0));
        }
        for (int i : c.freeOrder) a->free(blocks[i]);
        for (void* p : small) a->free(p);
        void* p = a->allocateIn(c.request, 0, 16, 0, 0);
        EXPECT_EQ(p, blocks[c.expected]);
        a->free(p);
        for (void* k : keep) a->free(k);
        expectAllReturned(*a);
    }
}

TEST(ZrScalableAllocator, AlignedBlocks) {
    ZrLogCapture log;
    auto a = scalableAllocatorMakePool(kScalableAllocatorMB);
    std::vector<void*> blocks;
    for (uint32_t alignment : {32u, 64u, 256u, 4096u}) {
        char* p = static_cast<char*>(a->allocateTyped(77, alignment, 5));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << alignment;
        EXPECT_EQ(a->getSize(p), 77u);
        std::memset(p, 1, 77);
        blocks.push_back(p);
    }
    for (void* p : blocks) a->free(p);
    expectAllReturned(*a);
}

// The largest global node is taken whole when none has the wanted chunk size.
TEST(ZrScalableAllocator, TakesTheLargestNodeWholeWhenNothingHasTheWantedSize) {
    ZrLogCapture log;
    auto a = scalableAllocatorMakePool(48 * 1024); // 3072 units: less than one 64 KB chunk
    void* p = a->allocate(100, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(a->getGlobalPoolCount(), 0u);
    a->free(p);
    expectAllReturned(*a);
}

TEST(ZrScalableAllocator, FailuresAreReported) {
    ZrLogCapture log;
    {
        auto empty = scalableAllocatorMakePool(0);
        EXPECT_EQ(empty->allocate(16, 16), nullptr);
        EXPECT_EQ(empty->allocateIn(16, 0, 16, 0, 0), nullptr);
        EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
                  (std::vector<std::string>{"mpMemoryHead is NULL !\n", "Scalable: mpMemoryHead is NULL !\n"}));
        empty->free(nullptr);
    }
    log.clear();
    auto a = scalableAllocatorMakePool(64 * 1024);
    void* p = a->allocate(1000, 16);
    const uint32_t used = a->mUsedSize;
    const uint32_t maxAvail = a->getMaxAvail();
    EXPECT_EQ(a->allocateEx(200000, 16, 7, 9), nullptr);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              std::vector<std::string>{"Memory allocation failed. [name=Scalable size=200000 usertag=7 userdata=9 "
                                       "maxAvail=" + std::to_string(maxAvail) + "]\n"});
    EXPECT_EQ(a->mUsedSize, used);
    EXPECT_EQ(a->getMaxAvail(), maxAvail);
    a->free(p);
    expectAllReturned(*a);
}

// A second free or a pointer that is no block is reported and changes nothing.
TEST(ZrScalableAllocator, InvalidFreesAreRefused) {
    ZrLogCapture log;
    auto a = scalableAllocatorMakePool(kScalableAllocatorMB);
    char* p = static_cast<char*>(a->allocate(64, 16));
    char* q = static_cast<char*>(a->allocate(64, 16));
    a->free(p);
    const uint32_t used = a->mUsedSize;
    log.clear();
    a->free(p);
    int local = 0;
    a->free(&local);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), std::vector<std::string>(2, "Scalable: Invalid control node!\n"));
    EXPECT_EQ(a->mUsedSize, used);
    EXPECT_EQ(a->getSize(p), 0u);
    a->free(q);
    expectAllReturned(*a);
}

TEST(ZrScalableAllocator, LeakReportAtDestruction) {
    ZrLogCapture log;
    auto a = scalableAllocatorMakePool(kScalableAllocatorMB);
    void* p = a->allocateTyped(40, 16, ZrScalableAllocator::DTI.getId());
    ASSERT_NE(p, nullptr);
    char* node = static_cast<char*>(p) - 48;
    log.clear();
    a.reset();
    char address[32];
    std::snprintf(address, sizeof(address), "%p", static_cast<void*>(node));
    ASSERT_EQ(std::string(address, 2), "0x"); // one prefix, from %p itself
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              (std::vector<std::string>{"  [Scalable] " + std::string(address) + "-Mgr:8-CallNo:0-UserTag:" +
                                            std::to_string(ZrScalableAllocator::DTI.getId()) +
                                            "(ZrScalableAllocator), leaking 40 bytes...\n",
                                        "Critical: Scalable is leaking 40 bytes!\n", "Memory leak detected!\n"}));
}

TEST(ZrScalableAllocator, MarkersAreStampedIntoNewBlocks) {
    ZrLogCapture log;
    auto a = scalableAllocatorMakePool(kScalableAllocatorMB);
    EXPECT_TRUE(a->setMarker(0x1FE));
    char* p = static_cast<char*>(a->allocate(32, 16));
    EXPECT_EQ(a->nextMarker(), 0xFFu);
    EXPECT_EQ(a->nextMarker(), 0x00u);
    char* q = static_cast<char*>(a->allocate(32, 16));
    EXPECT_EQ(ZrAllocator::peek16(p - 48 + 2) & 0xFF, 0xFEu);
    EXPECT_EQ(ZrAllocator::peek16(q - 48 + 2) & 0xFF, 0x00u);
    a->free(p);
    a->free(q);
}

TEST(ZrScalableAllocator, UsageLineAndFactory) {
    ZrLogCapture log;
    ZrObject* object = ZrScalableAllocator::DTI.newInstance();
    ASSERT_NE(object, nullptr);
    ScalableTestPtr a(static_cast<ZrScalableAllocator*>(object));
    a->initPool("Report", ZrAllocator::TYPE_VIRTUAL, 65536, ZrScalableAllocator::ATTR_DEFAULT,
                ZrScalableAllocator::ALLOC_POOL_NONE, 8);
    void* p = a->allocate(16, 16); // a block of 6 units in a chunk of 9 taken from the pool
    log.clear();
    a->printReport();
    const uint32_t avail = 65536 - 96;
    const uint32_t maxAvail = a->getMaxAvail();
    char expected[160];
    std::snprintf(expected, sizeof(expected), "%20s:%10d/%10d/%10d(%2d%%)/%10d(%2d%%)\n", "Report", 96, int(avail),
                  int(maxAvail), int(maxAvail * 100.0 / avail), 65536, 0);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_INFO), std::vector<std::string>{expected});
    EXPECT_EQ(maxAvail, 65536u - 9u * 16u);
    a->free(p);
    expectAllReturned(*a);
}

TEST(ZrScalableAllocator, InitOverUsesOnlyTheGivenMemory) {
    ZrLogCapture log;
    alignas(16) static char memory[64 * 1024 + 40];
    ScalableTestPtr a(new ZrScalableAllocator);
    EXPECT_TRUE(a->initOver("Over", memory + 8, 64 * 1024 + 20, 0, ZrScalableAllocator::ALLOC_POOL_4KB, 2));
    EXPECT_EQ(a->getMemoryHead(), memory + 16);
    EXPECT_EQ(a->mbOwnsMemory, 0u);
    EXPECT_EQ(a->mTotalSize, 64u * 1024u);
    void* p = a->allocate(60000, 16);
    EXPECT_NE(p, nullptr);
    a->free(p);
    expectAllReturned(*a);
}

// Several threads allocate and free mixed sizes (small ones meet in the last manager, larger ones
// spread over the others); some blocks are freed by another thread. Every block comes back.
TEST(ZrScalableAllocator, ThreadsReturnEveryBlock) {
    ZrLogCapture log;
    auto a = scalableAllocatorMakePool(16 * kScalableAllocatorMB);
    ZrAllocatorChurn churn;
    churn.keep = 16;
    churn.request = [](std::mt19937& rng) {
        const uint32_t size = rng() % 2 ? 1 + rng() % 63 : 64 + rng() % 4000;
        return std::make_pair(size, 16u << (rng() % 3));
    };
    std::vector<ZrAllocatorChurn::Block> kept;
    EXPECT_EQ(churn.run(*a, kept), 0);
    EXPECT_EQ(kept.size(), 4u * 16u);
    // The threads' atomic updates of the used and highest used sizes were none of them lost.
    EXPECT_GT(a->mUsedSize, 0u);
    EXPECT_GE(a->mMaxUsedSize, a->mUsedSize);
    // The rest is freed by the main thread, away from the threads that allocated it.
    for (auto [p, size] : kept) a->free(p);
    expectAllReturned(*a);
    EXPECT_TRUE(log.lines(ZrLog::CHANNEL_ERROR).empty());
}

#if defined(__SANITIZE_ADDRESS__)
// Only the caller's bytes are addressable: an overrun into the trailer or the next node is reported.
TEST(ZrScalableAllocator, OnlyTheCallersBytesAreAddressable) {
    ZrLogCapture log;
    auto a = scalableAllocatorMakePool(kScalableAllocatorMB);
    char* p = static_cast<char*>(a->allocate(100, 16));
    EXPECT_FALSE(__asan_region_is_poisoned(p, 100));
    EXPECT_TRUE(__asan_address_is_poisoned(p + 100));
    EXPECT_TRUE(__asan_address_is_poisoned(p - 1));
    EXPECT_TRUE(__asan_address_is_poisoned(p - 48));
    a->free(p);
    EXPECT_TRUE(__asan_address_is_poisoned(p));
}
#endif
