#include "engine/core/ZrVirtualAllocator.h"

#include "tests/engine/core/ZrAllocatorChurn.h"
#include "tests/support/ZrTestSupport.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kVirtualAllocatorMB = 1024 * 1024;

struct VirtualAllocatorDeleter {
    void operator()(ZrAllocator* a) const { delete a; }
};
using VirtualPtr = std::unique_ptr<ZrVirtualAllocator, VirtualAllocatorDeleter>;

VirtualPtr makeVirtual(uint32_t size, uint32_t reserve) {
    VirtualPtr a(new ZrVirtualAllocator);
    EXPECT_TRUE(a->initReserve("Virtual", ZrAllocator::TYPE_VIRTUAL, size, reserve));
    return a;
}

// One free area spans the reservation and only its first page is committed.
void virtualAllocatorExpectWhole(ZrVirtualAllocator& a) {
    const char* h = a.getRegion();
    EXPECT_EQ(ZrAllocator::peek32(h + ZrVirtualAllocator::HEADER_EXTENT), a.getReserveSize() / 16);
    EXPECT_EQ(ZrAllocator::peek32(h + ZrVirtualAllocator::HEADER_SPARE), a.getReserveSize() / 16 - 2);
    EXPECT_EQ(a.getCommittedPages(), 1u);
    EXPECT_TRUE(a.isPageCommitted(0));
    EXPECT_EQ(a.mUsedSize, 32u);
}

} // namespace

TEST(ZrVirtualAllocator, SizeClasses) {
    const std::pair<uint32_t, uint32_t> cases[] = {{1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {1024, 10},
                                                   {1025, 11}, {32768, 15}, {1u << 24, 15}};
    for (auto [units, cls] : cases) EXPECT_EQ(ZrVirtualAllocator::sizeClass(units), cls) << units;
}

TEST(ZrVirtualAllocator, FreshAllocator) {
    ZrLogCapture log;
    VirtualPtr a(new ZrVirtualAllocator);
    ASSERT_TRUE(a->init("Big", ZrAllocator::TYPE_VIRTUAL, 3 * kVirtualAllocatorMB + 1, 0));
    EXPECT_EQ(a->getReserveSize(), 512u * kVirtualAllocatorMB);
    EXPECT_EQ(a->getCommitLimitPages(), 49u);
    EXPECT_EQ(a->mTotalSize, 49u * 65536u);
    virtualAllocatorExpectWhole(*a);
}

// A block of 100 bytes takes 7 units of data behind its header: capacity 112.
TEST(ZrVirtualAllocator, BlockCapacityAndAlignment) {
    ZrLogCapture log;
    auto a = makeVirtual(4 * kVirtualAllocatorMB, 16 * kVirtualAllocatorMB);
    char* p = static_cast<char*>(a->allocate(100, 16));
    ASSERT_EQ(p, a->getRegion() + 32);
    EXPECT_EQ(a->getSize(p), 112u);
    EXPECT_EQ(a->mUsedSize, 32u + 144u); // the new free area's header and the block
    char* q = static_cast<char*>(a->allocate(100, 64));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 64, 0u);
    // The size is rounded up to the alignment (128) and the capacity counts the gap before the data.
    EXPECT_EQ(a->getSize(q), 144u);
    char* r = static_cast<char*>(a->allocate(0, 4096));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r) % 4096, 0u);
    std::memset(p, 1, 100);
    std::memset(q, 2, 100);
    a->free(q);
    a->free(p);
    a->free(r);
    virtualAllocatorExpectWhole(*a);
}

// 1 MB of commit limit is 16 pages: the block that would touch a 17th page fails silently.
TEST(ZrVirtualAllocator, CommitLimit) {
    ZrLogCapture log;
    auto a = makeVirtual(kVirtualAllocatorMB, 4 * kVirtualAllocatorMB);
    EXPECT_EQ(a->getCommitLimitPages(), 16u);
    std::vector<void*> blocks;
    while (void* p = a->allocate(60000, 16)) blocks.push_back(p);
    EXPECT_EQ(blocks.size(), 17u); // 17 extents of 60032 bytes and the next header fit 1 MB
    EXPECT_EQ(a->getCommittedPages(), 16u);
    EXPECT_TRUE(log.lines(ZrLog::CHANNEL_ERROR).empty());
    for (void* p : blocks) a->free(p);
    virtualAllocatorExpectWhole(*a);
}

TEST(ZrVirtualAllocator, FreedPagesGoBack) {
    ZrLogCapture log;
    auto a = makeVirtual(8 * kVirtualAllocatorMB, 16 * kVirtualAllocatorMB);
    void* first = a->allocate(200000, 16);
    void* middle = a->allocate(400000, 16);
    void* last = a->allocate(200000, 16);
    const uint32_t committed = a->getCommittedPages();
    EXPECT_EQ(committed, (32 + 200032 + 400032 + 200032 + 32 - 1) / 65536 + 1);
    a->free(middle);
    EXPECT_LT(a->getCommittedPages(), committed - 4);
    // The freed pages are committed again when a block is placed on them.
    void* again = a->allocate(400000, 16);
    EXPECT_EQ(again, middle);
    std::memset(again, 3, 400000);
    a->free(again);
    a->free(last);
    a->free(first);
    virtualAllocatorExpectWhole(*a);
}

TEST(ZrVirtualAllocator, FailuresAndInvalidFrees) {
    ZrLogCapture log;
    auto a = makeVirtual(kVirtualAllocatorMB, kVirtualAllocatorMB);
    EXPECT_EQ(a->allocate(2 * kVirtualAllocatorMB, 16), nullptr);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              std::vector<std::string>{"heap malloc failed  called from Virtual : No=0 Size=2097152\n"});
    char* p = static_cast<char*>(a->allocate(64, 16));
    char* q = static_cast<char*>(a->allocate(64, 16));
    a->free(p);
    log.clear();
    a->free(p);
    int local = 0;
    a->free(&local);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), std::vector<std::string>(2, "Virtual: Invalid block header!\n"));
    EXPECT_EQ(a->getSize(p), 0u);
    a->free(q);
    virtualAllocatorExpectWhole(*a);
}

TEST(ZrVirtualAllocator, ThreadsOverAThreadSafeRange) {
    ZrLogCapture log;
    VirtualPtr a(new ZrVirtualAllocator);
    ASSERT_TRUE(a->init("Shared", ZrAllocator::TYPE_VIRTUAL, 32 * kVirtualAllocatorMB, ZrAllocator::ATTR_THREADSAFE));
    ZrAllocatorChurn churn;
    churn.operations = 1500;
    churn.request = [](std::mt19937& rng) { return std::make_pair(1 + uint32_t(rng() % 20000), 16u << (rng() % 3)); };
    std::vector<ZrAllocatorChurn::Block> kept;
    EXPECT_EQ(churn.run(*a, kept), 0);
    virtualAllocatorExpectWhole(*a);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(ZrVirtualAllocator, OnlyTheCallersBytesAreAddressable) {
    ZrLogCapture log;
    auto a = makeVirtual(kVirtualAllocatorMB, kVirtualAllocatorMB);
    char* p = static_cast<char*>(a->allocate(100, 16));
    EXPECT_FALSE(__asan_region_is_poisoned(p, 100));
    EXPECT_TRUE(__asan_address_is_poisoned(p + 100));
    EXPECT_TRUE(__asan_address_is_poisoned(p - 32));
    a->free(p);
    EXPECT_TRUE(__asan_address_is_poisoned(p));
}
#endif
