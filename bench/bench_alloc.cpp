// Allocators: the scalable allocator (and, where they fit the workload, the
// heap and block allocators) against glibc malloc and, loaded side by side
// with dlopen, mimalloc, jemalloc and tcmalloc, on the "alloc churn",
// "alloc fixed64" and "alloc xthread" workloads. A library that is not
// installed is left out of the run with a note. Implementations named
// "floor_..." are bounds rather than allocators (see "floors" below).
#include "engine/core/ZrBlockAllocator.h"
#include "engine/core/ZrHeapAllocator.h"
#include "engine/core/ZrScalableAllocator.h"
#include "engine/core/ZrLog.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Impl {
    const char* name;
    void* (*alloc)(size_t);
    void (*release)(void*);
};

// --- ours -------------------------------------------------------------------

ZrScalableAllocator* sOurs = nullptr;

void* oursAlloc(size_t size) { return sOurs->allocate(static_cast<uint32_t>(size), 16); }
void oursFree(void* p) { sOurs->free(p); }

ZrScalableAllocator* ours() {
    if (!sOurs) {
        // Its init line and figures are not part of the measurement.
        ZrLog::Callback saved = ZrLog::getCallback(ZrLog::CHANNEL_INFO);
        ZrLog::setInfoCallback([](const char*, uint32_t) -> int32_t { return 0; }, 0);
        sOurs = new ZrScalableAllocator;
        sOurs->initPool("Bench", ZrAllocator::TYPE_VIRTUAL, 512u << 20, ZrScalableAllocator::ATTR_DEFAULT,
                        ZrScalableAllocator::ALLOC_POOL_64KB, 8);
        ZrLog::setCallback(ZrLog::CHANNEL_INFO, saved, 0);
    }
    return sOurs;
}

// The heap allocator serves one thread (job-safe: no lock outside job batches); the
// block allocator serves fixed 64-byte blocks, locked for the threaded run.
ZrHeapAllocator* sHeap = nullptr;
ZrBlockAllocator* sBlocks = nullptr;
ZrBlockAllocator* sBlocksLocked = nullptr;

void* heapAlloc(size_t size) { return sHeap->allocate(static_cast<uint32_t>(size), 16); }
void heapFree(void* p) { sHeap->free(p); }
void* blockAlloc(size_t size) { return sBlocks->allocate(static_cast<uint32_t>(size), 16); }
void blockFree(void* p) { sBlocks->free(p); }
void* blockLockedAlloc(size_t size) { return sBlocksLocked->allocate(static_cast<uint32_t>(size), 16); }
void blockLockedFree(void* p) { sBlocksLocked->free(p); }

void makeSpecialHeaps() {
    ZrLog::Callback saved = ZrLog::getCallback(ZrLog::CHANNEL_INFO);
    ZrLog::setInfoCallback([](const char*, uint32_t) -> int32_t { return 0; }, 0);
    sHeap = new ZrHeapAllocator;
    sHeap->init("BenchHeap", ZrAllocator::TYPE_VIRTUAL, 256u << 20, ZrAllocator::ATTR_JOBSAFE);
    sBlocks = new ZrBlockAllocator;
    sBlocks->initOver("BenchBlocks", ZrAllocator::TYPE_VIRTUAL, 16u << 20, 64, nullptr, ZrAllocator::ATTR_JOBSAFE);
    sBlocksLocked = new ZrBlockAllocator;
    sBlocksLocked->initOver("BenchBlocksLocked", ZrAllocator::TYPE_VIRTUAL, 16u << 20, 64, nullptr,
                            ZrAllocator::ATTR_THREADSAFE);
    ZrLog::setCallback(ZrLog::CHANNEL_INFO, saved, 0);
}

// --- floors -----------------------------------------------------------------
//
// What no allocator of a kind can beat, measured through the same harness so that the
// ratios show how far a goal lies from it.

// "alloc fixed64": a plain intrusive free list (each free block holds the next one's
// address) and a bare stack of 32-bit block offsets, both without counters or checks.
constexpr size_t FLOOR_BLOCKS = 4096;
alignas(64) char sFloorRegion[FLOOR_BLOCKS * 64];
void* sFloorHead = nullptr;
uint32_t sFloorStack[FLOOR_BLOCKS];
uint32_t sFloorTop = 0;

void* freeListAlloc(size_t) {
    void* p = sFloorHead;
    sFloorHead = *static_cast<void**>(p);
    return p;
}
void freeListFree(void* p) {
    *static_cast<void**>(p) = sFloorHead;
    sFloorHead = p;
}
void* stackAlloc(size_t) { return sFloorRegion + sFloorStack[--sFloorTop]; }
void stackFree(void* p) { sFloorStack[sFloorTop++] = static_cast<uint32_t>(static_cast<char*>(p) - sFloorRegion); }

void makeFixedFloors() {
    for (size_t i = FLOOR_BLOCKS; i-- > 0;) freeListFree(sFloorRegion + i * 64);
    for (size_t i = 0; i < FLOOR_BLOCKS; ++i) sFloorStack[i] = static_cast<uint32_t>(i * 64);
    sFloorTop = FLOOR_BLOCKS;
}

// "alloc churn" with 4 threads and "alloc xthread": the shared work every allocation and free
// of the scalable allocator does by its design, and nothing else. An allocation chooses a
// manager as the scalable allocator does (the shared spread counter for 64 bytes and more),
// takes and leaves that manager's lock, adds to the used size atomically and raises the
// highest used size by compare-and-exchange; a free takes and leaves the block's manager's
// lock and subtracts from the used size. The counters change outside the lock, as in the
// allocator, and the lock is the cheapest there is (a spin on one exchange); the lists, nodes
// and block memory are left out: each thread hands out the same few lines of a buffer of its
// own, the manager coded in the address. Its figure is the
// ceiling of any allocator that shares these counters and locks between threads.
constexpr uint32_t FLOOR_MANAGERS = 8; // as the scalable allocator of this benchmark
constexpr uint32_t FLOOR_BYTES = 64;   // what a block adds to the used size: any amount costs the same

struct alignas(64) FloorLock {
    std::atomic<uint32_t> held{0};
    void enter() {
        while (held.exchange(1, std::memory_order_acquire))
            while (held.load(std::memory_order_relaxed)) {
#if defined(__x86_64__)
                __builtin_ia32_pause();
#endif
            }
    }
    void leave() { held.store(0, std::memory_order_release); }
};
struct alignas(64) FloorShared {
    std::atomic<uint32_t> spread{0};
    alignas(64) std::atomic<uint32_t> used{0};
    std::atomic<uint32_t> maxUsed{0};
    FloorLock managers[FLOOR_MANAGERS];
};
FloorShared sFloorShared;

// Every block of manager m (0 to 7) lies at 512 * m + 16 in a 4 KB-aligned buffer of the thread.
constexpr size_t FLOOR_SLOT = 512;
alignas(4096) thread_local char tFloorBuffer[FLOOR_SLOT * FLOOR_MANAGERS + 4096];

void* sharedAlloc(size_t size) {
    uint32_t m = FLOOR_MANAGERS - 1;
    if (size >= 64) {
        const uint32_t c = sFloorShared.spread.fetch_add(1, std::memory_order_relaxed) + 1;
        const uint32_t h = (static_cast<uint32_t>(size) * 0x9E377A00u) >> 30;
        m = (c + h) % (FLOOR_MANAGERS - 1);
    }
    FloorLock& lock = sFloorShared.managers[m];
    lock.enter();
    lock.leave();
    const uint32_t used = sFloorShared.used.fetch_add(FLOOR_BYTES) + FLOOR_BYTES;
    uint32_t seen = sFloorShared.maxUsed.load();
    while (seen < used && !sFloorShared.maxUsed.compare_exchange_weak(seen, used)) {
    }
    return tFloorBuffer + FLOOR_SLOT * m + 16;
}
void sharedFree(void* p) {
    const uint32_t m = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) / FLOOR_SLOT) % FLOOR_MANAGERS;
    FloorLock& lock = sFloorShared.managers[m];
    lock.enter();
    lock.leave();
    sFloorShared.used.fetch_sub(FLOOR_BYTES);
}

// --- anchors ----------------------------------------------------------------

void* glibcAlloc(size_t size) { return std::malloc(size); }
void glibcFree(void* p) { std::free(p); }

std::vector<Impl> loadImpls() {
    std::vector<Impl> impls;
    ours();
    impls.push_back({"ours", oursAlloc, oursFree});
    impls.push_back({"glibc", glibcAlloc, glibcFree});
    struct Lib {
        const char* name;
        const char* file;
        const char* alloc;
        const char* release;
    };
    const Lib libs[] = {
        {"mimalloc", "libmimalloc.so.2", "mi_malloc", "mi_free"},
        {"jemalloc", "libjemalloc.so.2", "malloc", "free"},
        {"tcmalloc", "libtcmalloc_minimal.so.4", "tc_malloc", "tc_free"},
    };
    for (const Lib& lib : libs) {
        void* h = dlopen(lib.file, RTLD_NOW | RTLD_LOCAL);
        void* a = h ? dlsym(h, lib.alloc) : nullptr;
        void* f = h ? dlsym(h, lib.release) : nullptr;
        if (!a || !f) {
            std::fprintf(stderr, "bench_alloc: %s left out: %s\n", lib.name, h ? "symbols missing" : dlerror());
            continue;
        }
        impls.push_back({lib.name, reinterpret_cast<void* (*)(size_t)>(a), reinterpret_cast<void (*)(void*)>(f)});
    }
    return impls;
}

// --- workloads --------------------------------------------------------------

// A log-uniform size between lo and hi.
size_t logUniform(std::mt19937& rng, double lo, double hi) {
    std::uniform_real_distribution<double> d(std::log(lo), std::log(hi));
    return static_cast<size_t>(std::exp(d(rng)));
}

struct ChurnOp {
    uint16_t slot;
    uint16_t size;
};

const std::vector<ChurnOp>& churnOps() {
    static const std::vector<ChurnOp> ops = [] {
        std::mt19937 rng(1);
        std::vector<ChurnOp> v(65536);
        for (ChurnOp& op : v) {
            op.slot = static_cast<uint16_t>(rng() % 4096);
            op.size = static_cast<uint16_t>(logUniform(rng, 16, 4096));
        }
        return v;
    }();
    return ops;
}

void touch(void* p, size_t size) {
    auto* c = static_cast<volatile char*>(p);
    c[0] = 1;
    c[size - 1] = 2;
}

void churn(benchmark::State& state, const Impl& impl) {
    const auto& ops = churnOps();
    std::vector<void*> slots(4096);
    // Warm up: every slot live before timing, so page faults stay out of the loop.
    for (size_t i = 0; i < slots.size(); ++i) {
        slots[i] = impl.alloc(ops[i].size);
        touch(slots[i], ops[i].size);
    }
    size_t at = static_cast<size_t>(state.thread_index()) * 4099;
    for (auto _ : state) {
        for (int k = 0; k < 256; ++k) {
            const ChurnOp& op = ops[at++ & 65535];
            impl.release(slots[op.slot]);
            void* p = impl.alloc(op.size);
            touch(p, op.size);
            slots[op.slot] = p;
        }
    }
    for (void* p : slots) impl.release(p);
    state.SetItemsProcessed(state.iterations() * 256);
}

void fixed64(benchmark::State& state, const Impl& impl) {
    std::vector<void*> blocks(1024);
    for (auto _ : state) {
        for (void*& b : blocks) {
            b = impl.alloc(64);
            static_cast<volatile char*>(b)[0] = 1;
            static_cast<volatile char*>(b)[63] = 2;
        }
        for (void* b : blocks) impl.release(b);
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}

// The ring of "alloc xthread": one mailbox per thread, holding one batch.
struct Mailbox {
    alignas(64) std::atomic<std::vector<void*>*> batch{nullptr};
};
std::array<Mailbox, 4> sMail;

void xthread(benchmark::State& state, const Impl& impl) {
    const int self = state.thread_index();
    const int threads = state.threads();
    std::mt19937 rng(2 + self);
    std::vector<size_t> sizes(256);
    for (size_t& s : sizes) s = logUniform(rng, 16, 1024);
    // Each thread starts with one batch vector; vectors travel round the ring with their blocks.
    static std::array<std::vector<void*>, 4> sStart;
    sStart[self].assign(256, nullptr);
    std::vector<void*>* out = &sStart[self];
    for (auto _ : state) {
        for (size_t i = 0; i < 256; ++i) {
            (*out)[i] = impl.alloc(sizes[i]);
            touch((*out)[i], sizes[i]);
        }
        // Pass the batch on, then free the one received from the previous thread.
        Mailbox& next = sMail[(self + 1) % threads];
        std::vector<void*>* expected = nullptr;
        while (!next.batch.compare_exchange_weak(expected, out, std::memory_order_acq_rel)) {
            expected = nullptr;
            std::this_thread::yield();
        }
        std::vector<void*>* got;
        while (!(got = sMail[self].batch.exchange(nullptr, std::memory_order_acq_rel))) std::this_thread::yield();
        for (void* p : *got) impl.release(p);
        // The received vector is free for our next batch; ours now belongs to the next thread.
        out = got;
    }
    state.SetItemsProcessed(state.iterations() * 256);
}

const int sThreads = static_cast<int>(std::min(4u, std::max(1u, std::thread::hardware_concurrency())));

const bool sRegistered = [] {
    static const std::vector<Impl> impls = loadImpls();
    makeSpecialHeaps();
    makeFixedFloors();
    // Our special allocators and the floors, each on the workloads it fits (threads 0: one).
    using Workload = void (*)(benchmark::State&, const Impl&);
    const struct {
        const char* group;
        Impl impl;
        Workload run;
        int threads;
    } special[] = {
        {"alloc_churn_1t", {"ours_heap", heapAlloc, heapFree}, churn, 0},
        {"alloc_fixed64_1t", {"ours_block", blockAlloc, blockFree}, fixed64, 0},
        {"alloc_fixed64_4t", {"ours_block", blockLockedAlloc, blockLockedFree}, fixed64, sThreads},
        {"alloc_fixed64_1t", {"floor_freelist", freeListAlloc, freeListFree}, fixed64, 0},
        {"alloc_fixed64_1t", {"floor_stack", stackAlloc, stackFree}, fixed64, 0},
        {"alloc_churn_4t", {"floor_scalable_shared", sharedAlloc, sharedFree}, churn, sThreads},
        {"alloc_xthread_4t", {"floor_scalable_shared", sharedAlloc, sharedFree}, xthread, 4},
    };
    for (const auto& s : special) {
        auto* b = benchmark::RegisterBenchmark((std::string(s.group) + "/" + s.impl.name).c_str(), s.run, s.impl);
        if (s.threads) b->Threads(s.threads)->UseRealTime();
    }
    for (const Impl& impl : impls) {
        const std::string n = impl.name;
        const std::string label = n == "ours" ? "ours_scalable" : n;
        benchmark::RegisterBenchmark(("alloc_churn_1t/" + label).c_str(), churn, impl);
        benchmark::RegisterBenchmark(("alloc_churn_4t/" + label).c_str(), churn, impl)->Threads(sThreads)->UseRealTime();
        benchmark::RegisterBenchmark(("alloc_fixed64_1t/" + label).c_str(), fixed64, impl);
        benchmark::RegisterBenchmark(("alloc_fixed64_4t/" + label).c_str(), fixed64, impl)->Threads(sThreads)->UseRealTime();
        benchmark::RegisterBenchmark(("alloc_xthread_4t/" + label).c_str(), xthread, impl)->Threads(4)->UseRealTime();
    }
    return true;
}();

} // namespace
