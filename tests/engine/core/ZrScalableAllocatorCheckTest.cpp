// The scalable allocator's pool check and marker searches, and its behaviour under contention.

#include "engine/core/ZrScalableAllocator.h"

#include "tests/support/ZrTestSupport.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kScalableAllocatorCheckMB = 1024 * 1024;
using SA = ZrScalableAllocator;

struct ScalableAllocatorCheckDeleter {
    void operator()(ZrAllocator* a) const { delete a; }
};
using ScalableCheckPtr = std::unique_ptr<SA, ScalableAllocatorCheckDeleter>;

ScalableCheckPtr scalableAllocatorCheckMakePool(uint32_t size, uint32_t attr = SA::ATTR_DEFAULT, uint32_t managers = 8,
                     uint32_t poolType = SA::ALLOC_POOL_64KB) {
    ScalableCheckPtr a(new SA);
    EXPECT_TRUE(a->initPool("Scalable", ZrAllocator::TYPE_VIRTUAL, size, attr, poolType, managers));
    return a;
}

std::string hex(const void* p) {
    char b[32];
    std::snprintf(b, sizeof(b), "0x%08llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    return b;
}

// Lists the blocks whose user data is even and remembers every record it saw.
class cEvenFilter : public ZrAllocator::MarkerFilter {
public:
    bool filter(const ZrAllocator::BlockInfo& info) override {
        mSeen.push_back(info);
        return info.userData % 2 == 0;
    }
    std::vector<ZrAllocator::BlockInfo> mSeen;
};

class cRejectAll : public ZrAllocator::MarkerFilter {
public:
    bool filter(const ZrAllocator::BlockInfo&) override { return false; }
};

} // namespace

TEST(ZrScalableAllocatorCheck, HealthyPoolPassesSilently) {
    ZrLogCapture log;
    ScalableCheckPtr none(new SA);
    ASSERT_TRUE(none->initPool("Empty", ZrAllocator::TYPE_VIRTUAL, 0, SA::ATTR_DEFAULT, SA::ALLOC_POOL_64KB, 8));
    EXPECT_FALSE(none->checkMemory(true)) << "no pool";

    auto a = scalableAllocatorCheckMakePool(kScalableAllocatorCheckMB, SA::ATTR_DEFAULT | SA::ATTR_DEV_ENABLE_TERM);
    log.clear();
    EXPECT_TRUE(a->checkMemory(true)) << "an empty pool";
    std::vector<void*> blocks;
    for (uint32_t size : {1u, 13u, 48u, 64u, 100u, 1000u, 5000u, 70000u}) blocks.push_back(a->allocate(size, 16));
    blocks.push_back(a->allocate(200, 256));
    a->free(blocks[2]);
    a->free(blocks[5]);
    EXPECT_TRUE(a->checkMemory(true));
    EXPECT_TRUE(log.all().empty());
    for (void* p : blocks)
        if (p != blocks[2] && p != blocks[5]) a->free(p);
}

TEST(ZrScalableAllocatorCheck, OverrunPastTheDataIsReported) {
    ZrLogCapture log;
    auto a = scalableAllocatorCheckMakePool(kScalableAllocatorCheckMB, SA::ATTR_DEFAULT | SA::ATTR_DEV_ENABLE_TERM);
    char* before = static_cast<char*>(a->allocateEx(13, 16, 0, 6));
    char* p = static_cast<char*>(a->allocateEx(13, 16, SA::DTI.getId(), 7));
    ASSERT_NE(p, nullptr);
    // One byte past the 13 requested (written around the sanitizer, as a stray write would be).
    const uint8_t saved = ZrAllocator::peek8(p + 13);
    ZrAllocator::poke8(p + 13, 0);
    log.clear();
    EXPECT_FALSE(a->checkMemory(false));
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              (std::vector<std::string>{
                  "  Invalid termination point or buffer over-run at " + hex(p - 48) + "!\n",
                  "  [Scalable] Mgr:8-CallNo:0-UserTag:" + std::to_string(int(SA::DTI.getId())) +
                      "(ZrScalableAllocator)-UserData:7-Size:13 bytes.\n"}));
    ZrAllocator::poke8(p + 13, saved);
    log.clear();
    EXPECT_TRUE(a->checkMemory(false));
    EXPECT_TRUE(log.all().empty());

    // Without terminators there is nothing to compare.
    auto plain = scalableAllocatorCheckMakePool(kScalableAllocatorCheckMB);
    char* q = static_cast<char*>(plain->allocate(13, 16));
    ZrAllocator::poke8(q + 13, 0x55);
    EXPECT_TRUE(plain->checkMemory(false));
    plain->free(q);
    a->free(p);
    a->free(before);
}

TEST(ZrScalableAllocatorCheck, BrokenControlNodeStopsTheWalk) {
    ZrLogCapture log;
    auto a = scalableAllocatorCheckMakePool(kScalableAllocatorCheckMB);
    char* first = static_cast<char*>(a->allocateIn(100, 0, 16, 0, 9));
    char* second = static_cast<char*>(a->allocateIn(100, 0, 16, 0, 10));
    ASSERT_EQ(second - first, 176) << "neighbours in one chunk";

    // A smashed magic number: the node is named, then its predecessor with its block line.
    ZrAllocator::poke16(second - 48, 0x1234);
    log.clear();
    EXPECT_FALSE(a->checkMemory(true));
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              (std::vector<std::string>{"  Invalid control node at " + hex(second - 48) + "!\n",
                                        "  Previous control node at " + hex(first - 48) + "...\n",
                                        " [Scalable] Mgr:1-CallNo:0-UserTag:0(Unknown)-UserData:9-Size:100 bytes.\n"}));
    ZrAllocator::poke16(second - 48, SA::NODE_MAGIC);

    // A link that points backwards (it would loop) or out of the pool ends the walk with the same lines.
    const uint32_t savedNext = ZrAllocator::peek32(first - 48 + SA::NODE_NEXT);
    for (uint32_t bad : {16u, 0xFFFFFFF0u}) {
        ZrAllocator::poke32(first - 48 + SA::NODE_NEXT, bad);
        log.clear();
        EXPECT_FALSE(a->checkMemory(false));
        const auto lines = log.lines(ZrLog::CHANNEL_ERROR);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "  Invalid control node at " + hex(a->getMemoryHead() + (int64_t(bad) - 16)) + "!\n");
        EXPECT_EQ(lines[1], "  Previous control node at " + hex(first - 48) + "...\n");
    }
    ZrAllocator::poke32(first - 48 + SA::NODE_NEXT, savedNext);
    EXPECT_TRUE(a->checkMemory(false));
    a->free(first);
    a->free(second);
}

// The check holds every manager lock while it prints. A thread that allocates meanwhile waits
// far longer than its spin, so it goes to sleep; leaving the locks must wake it.
namespace {
struct HeldLockProbe {
    SA* allocator = nullptr;
    std::thread waiter;
    std::atomic<bool> waiterDone{false};
    bool doneWhileHeld = true;
    void* block = nullptr;
};
HeldLockProbe* sProbe = nullptr;

int32_t startWaiterWhileHeld(const char*, uint32_t) {
    HeldLockProbe& probe = *sProbe;
    if (probe.waiter.joinable()) return 0;
    probe.waiter = std::thread([&probe] {
        probe.block = probe.allocator->allocateIn(100, 0, 16, 0, 0);
        probe.waiterDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    probe.doneWhileHeld = probe.waiterDone.load();
    return 0;
}
} // namespace

TEST(ZrScalableAllocatorCheck, WaiterOnAHeldManagerIsWokenWhenTheCheckEnds) {
    ZrLogCapture log;
    auto a = scalableAllocatorCheckMakePool(kScalableAllocatorCheckMB);
    char* first = static_cast<char*>(a->allocateIn(100, 0, 16, 0, 0));
    char* second = static_cast<char*>(a->allocateIn(100, 0, 16, 0, 0));
    ZrAllocator::poke16(second - 48, 0x1234);

    HeldLockProbe probe;
    probe.allocator = a.get();
    sProbe = &probe;
    const ZrLog::Callback saved = ZrLog::getCallback(ZrLog::CHANNEL_ERROR);
    const uint32_t savedUser = ZrLog::getUserWord(ZrLog::CHANNEL_ERROR);
    ZrLog::setErrorCallback(startWaiterWhileHeld, 0);
    EXPECT_FALSE(a->checkMemory(false));
    ZrLog::setErrorCallback(saved, savedUser);
    ASSERT_TRUE(probe.waiter.joinable()) << "the check printed its error line";
    probe.waiter.join();
    sProbe = nullptr;

    EXPECT_FALSE(probe.doneWhileHeld) << "the waiter got manager 1 while the check held it";
    ASSERT_NE(probe.block, nullptr);
    EXPECT_EQ(a->getManagerOf(probe.block), 1u);
    ZrAllocator::poke16(second - 48, SA::NODE_MAGIC);
    EXPECT_TRUE(a->checkMemory(false));
    for (void* p : {static_cast<void*>(first), static_cast<void*>(second), probe.block}) a->free(p);
}

TEST(ZrScalableAllocatorCheck, MarkerSearches) {
    ZrLogCapture log;
    auto a = scalableAllocatorCheckMakePool(kScalableAllocatorCheckMB);
    void* old = a->allocateEx(1000, 16, 0, 1);
    ASSERT_TRUE(a->setMarker(3));
    char* p1 = static_cast<char*>(a->allocateIn(100, 6, 16, 0, 2));
    char* p2 = static_cast<char*>(a->allocateEx(20, 16, SA::DTI.getId(), 3));
    EXPECT_EQ(a->nextMarker(), 4u);
    void* later = a->allocateEx(40, 16, 0, 4);

    log.clear();
    EXPECT_TRUE(a->searchMarker(0x103, nullptr)) << "only the low 8 bits count";
    // Managers in order: p1 in manager 7, p2 (small) in manager 8.
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_INFO),
              (std::vector<std::string>{
                  "Search Marker... [num:3]\n", "Mark found!\n",
                  " [Scalable] Ptr:" + hex(p1) + "-Mgr:7-CallNo:0-UserTag:0(Unknown)-UserData:2-Size:100 bytes.\n",
                  " [Scalable] Ptr:" + hex(p2) + "-Mgr:8-CallNo:0-UserTag:" + std::to_string(int(SA::DTI.getId())) +
                      "(ZrScalableAllocator)-UserData:3-Size:20 bytes.\n",
                  "total found memory size [272 / 0x00000110]\n"}))
        << "blocks of 176 and 96 bytes";

    // Marker 4 and later: only the last block; from 0 on: all four.
    log.clear();
    EXPECT_TRUE(a->searchMarkerAfter(4, nullptr));
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_INFO).size(), 4u);
    log.clear();
    EXPECT_TRUE(a->searchMarkerAfter(0, nullptr));
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_INFO).size(), 7u);

    // The filter sees every matching block and lists the ones it accepts.
    cEvenFilter even;
    log.clear();
    EXPECT_TRUE(a->searchMarker(3, &even));
    ASSERT_EQ(even.mSeen.size(), 2u);
    EXPECT_EQ(even.mSeen[0].data, p1);
    EXPECT_EQ(even.mSeen[0].size, 100u);
    EXPECT_EQ(even.mSeen[0].registryIndex, a->getRegistryIndex());
    EXPECT_EQ(even.mSeen[1].tag, SA::DTI.getId());
    EXPECT_EQ(even.mSeen[1].userData, 3u);
    const auto lines = log.lines(ZrLog::CHANNEL_INFO);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], "total found memory size [176 / 0x000000b0]\n");
    EXPECT_EQ(lines[4], "total filtered out memory size [96 / 0x00000060]\n");

    // A filter that rejects everything: only the filtered total.
    cRejectAll none;
    log.clear();
    EXPECT_FALSE(a->searchMarkerAfter(0, &none));
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_INFO),
              (std::vector<std::string>{"Search Marker After... [num:0]\n",
                                        "total filtered out memory size [1456 / 0x000005b0]\n"}))
        << "1072 + 176 + 96 + 112";

    // Freed blocks are no longer found; nothing found prints only the heading.
    a->free(p1);
    a->free(p2);
    log.clear();
    EXPECT_FALSE(a->searchMarker(3, nullptr));
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_INFO), std::vector<std::string>{"Search Marker... [num:3]\n"});
    a->free(old);
    a->free(later);
}

// Several threads allocate and free mixed sizes through every manager while another thread
// checks the pool; at the end every block is back and the pool is whole again.
TEST(ZrScalableAllocatorCheck, ContentionEndsWithEveryBlockBack) {
    ZrLogCapture log;
    auto a = scalableAllocatorCheckMakePool(8 * kScalableAllocatorCheckMB, SA::ATTR_DEFAULT | SA::ATTR_DEV_ENABLE_TERM, 8, SA::ALLOC_POOL_16KB);
    constexpr int kThreads = 4;
    constexpr int kRounds = 3000;
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::atomic<int> badChecks{0};

    std::thread checker([&] {
        while (!done.load()) {
            if (!a->checkMemory(false)) ++badChecks;
            a->setMarker(a->nextMarker());
        }
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            std::mt19937 rng(1234 + t);
            std::vector<std::pair<unsigned char*, uint32_t>> live;
            for (int i = 0; i < kRounds; ++i) {
                if (live.size() < 64 && (live.empty() || rng() % 3 != 0)) {
                    // Mostly small sizes, some large ones, the odd large alignment.
                    const uint32_t pick = rng() % 10;
                    const uint32_t size = pick < 6 ? 1 + rng() % 63 : pick < 9 ? 64 + rng() % 2000 : 4000 + rng() % 30000;
                    const uint32_t align = rng() % 8 == 0 ? 128 : 16;
                    auto* p = static_cast<unsigned char*>(a->allocateEx(size, align, 0, uint32_t(t)));
                    if (!p || reinterpret_cast<uintptr_t>(p) % align != 0) {
                        ++failures;
                        continue;
                    }
                    std::memset(p, t + 1, size);
                    live.emplace_back(p, size);
                } else {
                    const size_t k = rng() % live.size();
                    auto [p, size] = live[k];
                    // Nobody else wrote into the block.
                    for (uint32_t j = 0; j < size; j += 7)
                        if (p[j] != t + 1) ++failures;
                    if (a->getSize(p) != size) ++failures;
                    a->free(p);
                    live[k] = live.back();
                    live.pop_back();
                }
            }
            for (auto [p, size] : live) a->free(p);
        });
    }
    for (std::thread& w : workers) w.join();
    done = true;
    checker.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(badChecks.load(), 0);
    EXPECT_TRUE(a->checkMemory(false));
    EXPECT_EQ(a->mUsedSize, 0u);
    EXPECT_EQ(a->getGlobalPoolCount(), 1u) << "the pool is one node again";
    EXPECT_EQ(a->getGlobalPoolSize(), a->mTotalSize);
    for (uint32_t m = 1; m <= SA::MANAGER_MAX; ++m) {
        EXPECT_EQ(a->getManagerActive(m), 0u) << m;
        EXPECT_EQ(a->getManagerInactive(m), 0u) << m;
    }
    log.clear();
    EXPECT_FALSE(a->searchMarkerAfter(0, nullptr));
    EXPECT_TRUE(log.lines(ZrLog::CHANNEL_ERROR).empty());
}
