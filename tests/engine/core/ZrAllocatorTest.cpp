#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrBlockAllocator.h"
#include "engine/core/ZrDefaultAllocator.h"
#include "engine/core/ZrHeapAllocator.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Read during static initialisation, before any test code could change the table.
const bool sTableWasDefaultBeforeMain = [] {
    for (ZrAllocator* slot : gZrAllocatorTable)
        if (slot != ZrAllocator::getDefault()) return false;
    return ZrAllocator::getRegistryEntry(0) == ZrAllocator::getDefault();
}();

// True while the page holding `p` is mapped.
bool isMapped(const void* p) {
    const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    unsigned char resident = 0;
    void* start = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(p) & ~(page - 1));
    return ::mincore(start, page, &resident) == 0 || errno != ENOMEM;
}

// How many registry entries hold `a`.
int registryEntriesOf(const ZrAllocator* a) {
    int n = 0;
    for (uint32_t i = 0; i < ZrAllocator::getRegistryCount(); ++i) n += ZrAllocator::getRegistryEntry(i) == a;
    return n;
}

// The first cleared registry entry from 1 on, or the count when there is none.
uint32_t firstFreeEntry() {
    const uint32_t count = ZrAllocator::getRegistryCount();
    for (uint32_t i = 1; i < count; ++i)
        if (!ZrAllocator::getRegistryEntry(i)) return i;
    return count;
}

// Where the test's allocations escape to, so that none of them is optimised away.
void* volatile gAllocTableSink = nullptr;

// A recording allocator that counts only this test thread's own traffic: allocations made on
// the thread that created it and frees of the pointers it handed out. Other threads of the
// process (a sanitizer's, a worker left from an earlier test) may allocate through the global
// slot meanwhile; they are served but not counted. No container: keeping one would allocate.
class cAllocTableOwnRecorder : public ZrRecordingAllocator {
public:
    void* allocateEx(uint32_t size, uint32_t alignment, uint32_t tag, uint32_t userData) override {
        if (std::this_thread::get_id() != mOwner)
            return ZrAllocator::getDefault()->allocateEx(size, alignment, tag, userData);
        void* p = ZrRecordingAllocator::allocateEx(size, alignment, tag, userData);
        if (p && mOwnCount < OWN_MAX) mOwn[mOwnCount++] = p;
        return p;
    }
    void free(void* p) override {
        for (uint32_t i = 0; i < mOwnCount; ++i) {
            if (mOwn[i] != p) continue;
            mOwn[i] = mOwn[--mOwnCount];
            ZrRecordingAllocator::free(p);
            return;
        }
        ZrAllocator::getDefault()->free(p);
    }

private:
    static constexpr uint32_t OWN_MAX = 16;
    const std::thread::id mOwner = std::this_thread::get_id();
    void* mOwn[OWN_MAX] = {};
    uint32_t mOwnCount = 0;
};

} // namespace

TEST(ZrAllocatorTable, EverySlotHoldsTheDefaultAllocatorFromTheStart) {
    EXPECT_TRUE(sTableWasDefaultBeforeMain);
    ZrAllocator* d = ZrAllocator::getDefault();
    EXPECT_STREQ(d->getName(), "Default");
    EXPECT_EQ(d->mType, ZrAllocator::TYPE_VIRTUAL);
    EXPECT_EQ(d->mAttr, 0x46);
    EXPECT_EQ(d->getRegistryIndex(), 0u);
    EXPECT_EQ(d->getDTI(), &ZrDefaultAllocator::DTI);
}

TEST(ZrAllocatorTable, GlobalNewAndDeleteUseSlotOne) {
    cAllocTableOwnRecorder recorder;
    int allocations = 0, frees = 0;
    uint32_t lastSize = 0, lastAlignment = 0;
    bool aligned = false;
    {
        ZrScopedAllocatorSlot slot(ZrAllocator::CATEGORY_GLOBAL, &recorder);
        // Each pointer escapes through a volatile store: a new and delete pair whose pointer
        // goes nowhere else may be left out by the compiler (some builds do, some do not).
        int* one = new int(5);
        gAllocTableSink = one;
        delete one;
        char* many = new char[300];
        gAllocTableSink = many;
        lastSize = recorder.mLastSize;
        delete[] many;
        struct alignas(64) Wide {
            char bytes[64];
        };
        Wide* wide = new Wide;
        gAllocTableSink = wide;
        lastAlignment = recorder.mLastAlignment;
        aligned = reinterpret_cast<uintptr_t>(wide) % 64 == 0;
        delete wide;
        void* raw = ZrAllocator::globalNew(24);
        ZrAllocator::globalDelete(raw);
        ZrAllocator::globalDelete(nullptr); // ignored
        allocations = recorder.mAllocations;
        frees = recorder.mFrees;
    }
    // Checked after the slot is restored, so a failure report allocates normally.
    EXPECT_EQ(allocations, 4);
    EXPECT_EQ(frees, 4);
    EXPECT_EQ(lastSize, 300u);
    EXPECT_EQ(lastAlignment, 64u);
    EXPECT_TRUE(aligned);
}

TEST(ZrAllocatorTable, NothrowNewGivesNullWhenSlotOneRefuses) {
    ZrRecordingAllocator recorder;
    recorder.mRefuse = true;
    int* p = reinterpret_cast<int*>(1);
    {
        ZrScopedAllocatorSlot slot(ZrAllocator::CATEGORY_GLOBAL, &recorder);
        p = new (std::nothrow) int;
    }
    EXPECT_EQ(p, nullptr);
}

TEST(ZrAllocator, InitLineAndName) {
    ZrLogCapture log;
    ZrDefaultAllocator a;
    ASSERT_TRUE(a.init("Scratch", ZrAllocator::TYPE_PHYSICAL, 3 * 1048576 / 2, 0x46));
    ZrDefaultAllocator b;
    ASSERT_TRUE(b.init("ReadOnly", ZrAllocator::TYPE_CACHE, 0, 0x1));
    ZrDefaultAllocator c;
    ASSERT_TRUE(c.init("0123456789012345678901234567890123456789", 0, 0, 0xFE));
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_INFO),
              (std::vector<std::string>{
                  "ZrAllocator initialized: name:Scratch type:TYPE_PHYSICAL size:1.50 MB (1572864 bytes) "
                  "attr:ATTR_THREADSAFE | ATTR_JOBSAFE | ATTR_MEMORYFILL\n",
                  "ZrAllocator initialized: name:ReadOnly type:TYPE_CACHE size:0.00 MB (0 bytes) attr:\n",
                  "ZrAllocator initialized: name:0123456789012345678901234567890 type:TYPE_VIRTUAL size:0.00 MB "
                  "(0 bytes) attr:ATTR_THREADSAFE | ATTR_JOBSAFE | ATTR_FAST_STACKWALK | ATTR_TRACE | ATTR_DEBUG | "
                  "ATTR_MEMORYFILL | ATTR_ZEROCLEAR\n",
              }));
    EXPECT_STREQ(c.getName(), "0123456789012345678901234567890");
    EXPECT_EQ(std::strlen(c.getName()), 31u);
}

TEST(ZrAllocator, RegistryReusesClearedEntriesButNeverEntryZero) {
    ZrLogCapture log;
    auto* a = new ZrDefaultAllocator;
    auto* b = new ZrDefaultAllocator;
    a->init("A", 0, 0, 0);
    b->init("B", 0, 0, 0);
    EXPECT_NE(a->getRegistryIndex(), 0u);
    EXPECT_EQ(b->getRegistryIndex(), a->getRegistryIndex() + 1);
    EXPECT_EQ(ZrAllocator::getRegistryEntry(b->getRegistryIndex()), b);

    const uint32_t freed = b->getRegistryIndex();
    delete b;
    EXPECT_EQ(ZrAllocator::getRegistryEntry(freed), nullptr);
    const uint32_t count = ZrAllocator::getRegistryCount();
    const uint32_t expected = firstFreeEntry();
    EXPECT_LE(expected, freed);

    // The report lists live allocators only.
    log.clear();
    ZrAllocator::printMemoryReport();
    const std::string report = log.text(ZrLog::CHANNEL_INFO);
    EXPECT_NE(report.find("                   A:"), std::string::npos) << report;
    EXPECT_EQ(report.find("                   B:"), std::string::npos) << report;
    EXPECT_EQ(report.rfind("--------------------------------------------------------------------------\n"
                           "                    /      Used/     Avail/    MaxAvail(%)/       Total(%)\n",
                           0),
              0u)
        << report;

    auto* c = new ZrDefaultAllocator;
    c->init("C", 0, 0, 0);
    EXPECT_EQ(c->getRegistryIndex(), expected);
    EXPECT_EQ(ZrAllocator::getRegistryCount(), count) << "a cleared entry is reused before the count grows";

    // Entry 0 is never cleared.
    ZrAllocator::unregisterAllocator(ZrAllocator::getDefault());
    EXPECT_EQ(ZrAllocator::getRegistryEntry(0), ZrAllocator::getDefault());
    delete c;
    delete a;
}

// An allocator initialised a second time gives back its first region (reporting the
// blocks still in it, as destruction does) and keeps one registry entry, so that
// deleting it leaves no entry behind.
TEST(ZrAllocator, InitialisingAgainGivesBackTheFirstRegion) {
    ZrLogCapture log;
    auto* heap = new ZrHeapAllocator;
    ASSERT_TRUE(heap->init("Again", ZrAllocator::TYPE_VIRTUAL, 1 << 20, 0));
    char* first = heap->getRegion();
    ASSERT_NE(heap->allocate(100, 16), nullptr);
    log.clear();
    ASSERT_TRUE(heap->init("Again", ZrAllocator::TYPE_VIRTUAL, 1 << 16, 0));
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), std::vector<std::string>{"Memory leak detected Again : No=0 Size=160\n"});
    EXPECT_FALSE(isMapped(first));
    EXPECT_EQ(heap->mUsedSize, 0u);
    EXPECT_NE(heap->allocate(60000, 16), nullptr);
    // Over memory of the caller's, which stays the caller's; then back to root memory.
    alignas(16) static char memory[4096];
    char* second = heap->getRegion();
    ASSERT_TRUE(heap->initOver("Again", ZrAllocator::TYPE_VIRTUAL, sizeof(memory), memory));
    EXPECT_FALSE(isMapped(second));
    ASSERT_TRUE(heap->init("Again", ZrAllocator::TYPE_VIRTUAL, 1 << 16, 0));
    EXPECT_EQ(heap->mbOwnsMemory, 1u);
    EXPECT_EQ(registryEntriesOf(heap), 1);

    auto* blocks = new ZrBlockAllocator;
    ASSERT_TRUE(blocks->init("Blocks", ZrAllocator::TYPE_VIRTUAL, 1 << 20, 0));
    first = blocks->getRegion();
    ASSERT_NE(blocks->allocate(64, 16), nullptr);
    ASSERT_TRUE(blocks->init("Blocks", ZrAllocator::TYPE_VIRTUAL, 1 << 16, 0));
    EXPECT_FALSE(isMapped(first));
    EXPECT_EQ(blocks->mUsedSize, 0u);
    EXPECT_EQ(blocks->mEmptyPt, blocks->mBlockNum);
    EXPECT_EQ(registryEntriesOf(blocks), 1);

    delete heap;
    delete blocks;
    EXPECT_EQ(registryEntriesOf(heap), 0);
    EXPECT_EQ(registryEntriesOf(blocks), 0);
}

TEST(ZrAllocator, RootMemory) {
    EXPECT_EQ(ZrAllocator::allocRootMemory(ZrAllocator::TYPE_SHARED, 4096), nullptr);
    EXPECT_EQ(ZrAllocator::allocRootMemory(99, 4096), nullptr);
    int notRoot = 3;
    ZrAllocator::freeRootMemory(ZrAllocator::TYPE_SHARED, &notRoot); // does nothing
    ZrAllocator::freeRootMemory(ZrAllocator::TYPE_VIRTUAL, nullptr);
    EXPECT_EQ(notRoot, 3);

    for (uint32_t type = 0; type <= ZrAllocator::TYPE_CACHE; ++type) {
        const uint32_t size = 1 << 20;
        auto* p = static_cast<unsigned char*>(ZrAllocator::allocRootMemory(type, size));
        ASSERT_NE(p, nullptr) << ZrAllocator::getTypeName(type);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4096, 0u);
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(p[size - 1], 0);
        p[0] = 1;
        p[size - 1] = 2;
        ZrAllocator::freeRootMemory(type, p);
    }
    EXPECT_STREQ(ZrAllocator::getTypeName(7), "TYPE_SHARED");
    EXPECT_STREQ(ZrAllocator::getTypeName(8), "");
}

TEST(ZrAllocator, PhysicalMemoryIsReported) {
    const uint32_t total = ZrAllocator::getPhysicalMemoryTotal();
    EXPECT_GT(total, 0u);
    EXPECT_LE(ZrAllocator::getPhysicalMemoryAvail(), total);
}

// ---------------------------------------------------------------------------

class ZrDefaultAllocatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZrLogCapture quiet;
        ASSERT_TRUE(mHeap.init("TestDefault", 0, 0, 0x46));
    }
    ZrDefaultAllocator mHeap;
};

TEST_F(ZrDefaultAllocatorTest, CountsWhatItHandsOut) {
    void* p = mHeap.allocate(100, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(mHeap.getSize(p), 100u);
    EXPECT_EQ(mHeap.mUsedSize, 100u);
    EXPECT_EQ(mHeap.mTotalSize, 100u);
    std::memset(p, 0xAB, 100);
    {
        ZrLogCapture log;
        mHeap.printReport();
        EXPECT_EQ(log.lines(ZrLog::CHANNEL_INFO),
                  std::vector<std::string>{"         TestDefault:       100/         0/**********(**%)/       100(100%)\n"});
    }
    void* q = mHeap.allocate(28, 16);
    EXPECT_EQ(mHeap.mUsedSize, 128u);
    mHeap.free(p);
    EXPECT_EQ(mHeap.mUsedSize, 28u);
    EXPECT_EQ(mHeap.mTotalSize, 28u);
    EXPECT_EQ(mHeap.mMaxUsedSize, 128u);
    mHeap.free(q);
    mHeap.free(nullptr);
    EXPECT_EQ(mHeap.getSize(nullptr), 0u);
    EXPECT_EQ(mHeap.mUsedSize, 0u);

    // An allocator that hands out nothing shows an empty share instead of dividing by zero.
    ZrLogCapture log;
    mHeap.printReport();
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_INFO),
              std::vector<std::string>{"         TestDefault:         0/         0/**********(**%)/         0( 0%)\n"});
}

TEST_F(ZrDefaultAllocatorTest, HonoursAlignment) {
    for (uint32_t alignment : {1u, 4u, 16u, 64u, 4096u}) {
        for (uint32_t size : {0u, 1u, 17u, 5000u}) {
            auto* p = static_cast<char*>(mHeap.allocate(size, alignment));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << alignment;
            EXPECT_EQ(mHeap.getSize(p), size);
            if (size) {
                p[0] = 1;
                p[size - 1] = 2;
            }
            mHeap.free(p);
        }
    }
    EXPECT_EQ(mHeap.mUsedSize, 0u);
}

TEST_F(ZrDefaultAllocatorTest, WarningModeNamesTheClassOfTheTag) {
    mHeap.setWarningMode(ZrDefaultAllocator::WARNING_PRINT);
    ZrLogCapture log;
    void* p = mHeap.allocateTyped(8, 16, 0);
    void* q = mHeap.allocateTyped(8, 16, ZrDefaultAllocator::DTI.getId());
    void* r = mHeap.allocateTyped(8, 16, ZrDTI::makeId("cNoSuchClass"));
    const std::vector<std::string> lines = log.lines(ZrLog::CHANNEL_ERROR);
    ASSERT_EQ(lines.size(), 3u);
    char expected[128];
    std::snprintf(expected, sizeof(expected), "warning! memAllocTestDefault adr:0x%016llx, size:8, class name:",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    EXPECT_EQ(lines[0], std::string(expected) + "\"invalid user tag.\"\n");
    EXPECT_NE(lines[1].find("class name:ZrDefaultAllocator\n"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("class name:\"invalid user tag.\"\n"), std::string::npos) << lines[2];
    mHeap.setWarningMode(ZrDefaultAllocator::WARNING_NONE);
    log.clear();
    mHeap.free(mHeap.allocate(8, 16));
    EXPECT_TRUE(log.all().empty());
    mHeap.free(p);
    mHeap.free(q);
    mHeap.free(r);
}
