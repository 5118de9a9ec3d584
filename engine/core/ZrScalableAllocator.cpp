#include "engine/core/ZrScalableAllocator.h"

#include "engine/core/ZrCriticalSection.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <mutex>

ZR_DTI_DEFINE(ZrScalableAllocator, ZrAllocator, 0)

namespace {

struct PoolTypeInfo {
    const char* name;
    uint32_t units;
};
const PoolTypeInfo kPoolTypes[ZrScalableAllocator::ALLOC_POOL_NUM] = {
    {"ALLOC_POOL_NONE", 1},     {"ALLOC_POOL_4KB", 256},   {"ALLOC_POOL_8KB", 512},
    {"ALLOC_POOL_16KB", 1024},  {"ALLOC_POOL_32KB", 2048}, {"ALLOC_POOL_48KB", 3072},
    {"ALLOC_POOL_64KB", 4096},  {"ALLOC_POOL_96KB", 6144}, {"ALLOC_POOL_128KB", 8192},
};

// The largest pool whose node offsets (plus the 16 that keeps 0 free for "none") fit 32 bits.
constexpr uint32_t kMaxPool = 0xFFFFFFF0u;

char* scalableAlignUp(char* p, uint32_t alignment) {
    const uintptr_t a = alignment;
    return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(p) + a - 1) & ~(a - 1));
}

void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Node words in 8-byte steps, like the 4-byte peek and poke of the allocator base.
ZR_NO_ASAN uint64_t peek64(const void* p) {
    uint64_t v;
    __builtin_memcpy(&v, p, 8);
    return v;
}
ZR_NO_ASAN void poke64(void* p, uint64_t v) { __builtin_memcpy(p, &v, 8); }

// A free node's index fields: its 64-bit key in the words of the user tag and the requested size,
// which only live blocks use, and its class chain links in the first two words after the control
// node, which every free node (4 units at least) holds.
constexpr uint32_t FIT_KEY_LOW = ZrScalableAllocator::NODE_TAG;
constexpr uint32_t FIT_KEY_HIGH = ZrScalableAllocator::NODE_REQUEST;
constexpr uint32_t FIT_PREV = ZrScalableAllocator::NODE_SIZE;
constexpr uint32_t FIT_NEXT = ZrScalableAllocator::NODE_SIZE + 4;
constexpr uint64_t FIT_NONE = ~0ull;

uint64_t fitKey(const char* n) {
    return ZrAllocator::peek32(n + FIT_KEY_LOW) | uint64_t(ZrAllocator::peek32(n + FIT_KEY_HIGH)) << 32;
}

// Exact classes below 64 units, then four classes per power of two.
uint32_t fitClass(uint32_t units) {
    if (units < 64) return units;
    const uint32_t e = 31 - static_cast<uint32_t>(std::countl_zero(units));
    return 64 + (e - 6) * 4 + ((units >> (e - 2)) & 3);
}

double scalableShare(double part, double whole) { return whole > 0 ? part * 100.0 / whole : 0.0; }

} // namespace

void ZrScalableAllocator::Lock::enter() {
    const uintptr_t self = ZrCriticalSection::threadToken();
    uintptr_t seen = mOwner.load(std::memory_order_relaxed);
    if ((seen & ~WAITERS) == self) {
        ++mCount;
        return;
    }
    // Only a free lock is tried, so waiting threads do not pull its cache line away from the
    // owner with writes. The spin covers a holder that works through a few cache misses; past
    // it the holder has probably lost its processor, and the waiter sleeps until the lock is left.
    for (uint32_t spin = 0; spin < 64; ++spin) {
        if (seen == 0 &&
            mOwner.compare_exchange_weak(seen, self, std::memory_order_acquire, std::memory_order_relaxed)) {
            mCount = 1;
            return;
        }
        cpuRelax();
        seen = mOwner.load(std::memory_order_relaxed);
    }
    // A thread that has slept takes the lock with the waiters mark, as others may still sleep.
    for (;;) {
        seen = mOwner.load(std::memory_order_relaxed);
        if (seen == 0) {
            if (mOwner.compare_exchange_weak(seen, self | WAITERS, std::memory_order_acquire,
                                             std::memory_order_relaxed))
                break;
            continue;
        }
        if (!(seen & WAITERS) &&
            !mOwner.compare_exchange_weak(seen, seen | WAITERS, std::memory_order_relaxed, std::memory_order_relaxed))
            continue;
        mOwner.wait(seen | WAITERS, std::memory_order_relaxed);
    }
    mCount = 1;
}

void ZrScalableAllocator::Lock::leave() {
    if (--mCount != 0) return;
    if (mOwner.exchange(0, std::memory_order_release) & WAITERS) mOwner.notify_all();
}

uint32_t ZrScalableAllocator::getGranularity(uint32_t poolType) {
    return poolType < ALLOC_POOL_NUM ? kPoolTypes[poolType].units : 1;
}

const char* ZrScalableAllocator::getPoolTypeName(uint32_t poolType) {
    return poolType < ALLOC_POOL_NUM ? kPoolTypes[poolType].name : "";
}

ZrScalableAllocator::ZrScalableAllocator() {
    for (uint32_t i = 0; i < MANAGER_MAX; ++i) {
        mManager[i].number = i + 1;
        std::snprintf(mManager[i].name, sizeof(mManager[i].name), "Manager-%u", i + 1);
        resetFit(mManager[i].fit);
    }
}

ZrScalableAllocator::~ZrScalableAllocator() {
    if (mpMemoryHead) {
        uint32_t leaked = 0;
        for (Manager& m : mManager) {
            for (uint32_t r = m.used.front; r; r = get(node(r), NODE_BACK)) {
                const char* n = node(r);
                const uint32_t tag = get(n, NODE_TAG);
                const ZrDTI* dti = tag ? ZrDTI::from(tag) : nullptr;
                const uint32_t request = get(n, NODE_REQUEST);
                // glibc's %p writes the 0x itself.
                ZrLog::print("  [%s] %p-Mgr:%d-CallNo:%d-UserTag:%d(%s), leaking %d bytes...\n", mName,
                             static_cast<const void*>(n), int(m.number), 0,
                             int(tag), dti && dti->getName() ? dti->getName() : "Unknown", int(request));
                leaked += request;
            }
        }
        if (leaked != 0) {
            ZrLog::print("Critical: %s is leaking %d bytes!\n", mName, int(leaked));
            ZrLog::print("Memory leak detected!\n");
        }
        // The memory goes back clean: another mapping or the caller may use it next.
        unpoisonMemory(mpMemoryHead, static_cast<size_t>(mpMemoryEnd - mpMemoryHead));
        if (mbOwnsPool) freeRootMemory(mType, mpMemoryHead);
        mpMemoryHead = mpMemoryEnd = nullptr;
    }
}

// --- initialisation ----------------------------------------------------------------

bool ZrScalableAllocator::initCommon(const char* name, uint32_t type, uint32_t size, uint32_t attr,
                                     uint32_t poolType, uint32_t managerCount) {
    ZrAllocator::init(name, type, size, attr);
    mpMemoryHead = mpMemoryEnd = nullptr;
    mbOwnsPool = 0;
    mPoolUnits = 0;
    mSpread.value.store(0);
    mMarker = 0;
    mTrailerSize = 0;
    mRequestedSize = size;
    mGlobal = NodeList{};
    for (Manager& m : mManager) {
        m.used = NodeList{};
        m.freeList = NodeList{};
        m.bytesInUse = 0;
        resetFit(m.fit);
    }
    mPoolType = poolType;
    mGranularity = getGranularity(poolType);
    mManagerCount = managerCount == 0 ? 1 : managerCount > MANAGER_MAX ? MANAGER_MAX : managerCount;
    return true;
}

bool ZrScalableAllocator::init(const char* name, uint32_t type, uint32_t size, uint32_t attr) {
    return initPool(name, type, size, attr, ALLOC_POOL_64KB, MANAGER_MAX);
}

bool ZrScalableAllocator::initPool(const char* name, uint32_t type, uint32_t size, uint32_t attr, uint32_t poolType,
                                   uint32_t managerCount) {
    initCommon(name, type, size, attr, poolType, managerCount);
    if (size == 0) return true;
    const uint32_t poolSize = size > kMaxPool ? kMaxPool : (size + 15) & ~15u;
    char* memory = static_cast<char*>(allocRootMemory(type, poolSize));
    if (!memory) return false;
    mbOwnsPool = 1;
    setupPool(memory, poolSize);
    return mpMemoryHead != nullptr;
}

bool ZrScalableAllocator::initOver(const char* name, void* memory, uint32_t size, uint32_t attr, uint32_t poolType,
                                   uint32_t managerCount) {
    initCommon(name, TYPE_VIRTUAL, size, attr, poolType, managerCount);
    mbOwnsMemory = 0;
    if (size == 0 || !memory) return size == 0;
    // Only the bytes handed in are used: the start is aligned up to 16 and the size rounded down.
    char* start = scalableAlignUp(static_cast<char*>(memory), 16);
    const uint32_t lost = static_cast<uint32_t>(start - static_cast<char*>(memory));
    if (size <= lost) return false;
    setupPool(start, ((size - lost) > kMaxPool ? kMaxPool : size - lost) & ~15u);
    return mpMemoryHead != nullptr;
}

void ZrScalableAllocator::setupPool(char* memory, uint32_t poolSize) {
    // A pool must hold at least one control node.
    if (poolSize < NODE_SIZE) return;
    mpMemoryHead = memory;
    mpMemoryEnd = memory + poolSize;
    mPoolUnits = poolSize / 16;
    mTotalSize = poolSize;
    poisonMemory(memory, poolSize);

    char* n = memory;
    for (uint32_t f = 0; f < NODE_SIZE; f += 4) set(n, f, 0);
    poke16(n + NODE_MAGIC_AT, NODE_MAGIC);
    setInfo(n, KIND_BLOCK, 0, mRegistryIndex);
    setUnits(n, mPoolUnits);
    pushBack(mGlobal, n);
    mTrailerSize = (mAttr & ATTR_DEV_ENABLE_TERM) ? 8 : 4;
}

// --- lists -------------------------------------------------------------------------

// The list code reads the list and the pool head before it writes any node: node words are written
// bytewise, so the compiler would otherwise read them again after every node write.

void ZrScalableAllocator::push(NodeList& list, char* n, bool atBack) {
    // The same code serves both ends: the link toward the chosen end and the link away from it swap.
    const uint32_t outward = atBack ? NODE_BACK : NODE_FRONT;
    const uint32_t inward = atBack ? NODE_FRONT : NODE_BACK;
    uint32_t& end = atBack ? list.back : list.front;
    uint32_t& other = atBack ? list.front : list.back;
    const NodeList before = list;
    const uint32_t oldEnd = atBack ? before.back : before.front;
    char* const head = mpMemoryHead;
    const uint32_t self = static_cast<uint32_t>(n - head) + 16;
    const uint32_t u = units(n);
    set(n, outward, 0);
    set(n, inward, oldEnd);
    if (oldEnd)
        set(head + oldEnd - 16, outward, self);
    else
        other = self;
    end = self;
    list.count = before.count + 1;
    list.units = before.units + u;
}

void ZrScalableAllocator::unlink(NodeList& list, char* n) {
    const NodeList before = list;
    char* const head = mpMemoryHead;
    const uint32_t front = get(n, NODE_FRONT);
    const uint32_t back = get(n, NODE_BACK);
    const uint32_t u = units(n);
    if (front)
        set(head + front - 16, NODE_BACK, back);
    else
        list.front = back;
    if (back)
        set(head + back - 16, NODE_FRONT, front);
    else
        list.back = front;
    set(n, NODE_FRONT, 0);
    set(n, NODE_BACK, 0);
    list.count = before.count - 1;
    list.units = before.units - u;
}

void ZrScalableAllocator::insertBySize(NodeList& list, char* n) {
    const uint32_t u = units(n);
    if (!list.back || u >= units(node(list.back))) return pushBack(list, n);
    if (u <= units(node(list.front))) return pushFront(list, n);
    uint32_t r = list.front;
    while (units(node(r)) < u) r = get(node(r), NODE_BACK);
    // Before r, which is not the front.
    char* at = node(r);
    const uint32_t before = get(at, NODE_FRONT);
    set(n, NODE_FRONT, before);
    set(n, NODE_BACK, r);
    set(node(before), NODE_BACK, ref(n));
    set(at, NODE_FRONT, ref(n));
    ++list.count;
    list.units += u;
}

void ZrScalableAllocator::copyNode(char* to, const char* from) {
    // Nodes do not overlap: the whole node is read first, in words of 8 bytes.
    uint64_t words[NODE_SIZE / 8];
    for (uint32_t i = 0; i < NODE_SIZE / 8; ++i) words[i] = peek64(from + 8 * i);
    for (uint32_t i = 0; i < NODE_SIZE / 8; ++i) poke64(to + 8 * i, words[i]);
}

void ZrScalableAllocator::splitAfter(char* n, uint32_t keepUnits) {
    // The upper part becomes a node of its own with the same fields, linked after `n`. Its
    // memory is often touched for the first time here: it is only written, never read back.
    char* const head = mpMemoryHead;
    char* rest = n + size_t(keepUnits) * 16;
    const uint32_t self = static_cast<uint32_t>(n - head) + 16;
    const uint32_t restRef = self + keepUnits * 16;
    const uint32_t sizeWord = get(n, NODE_SIZE_AT);
    const uint32_t next = get(n, NODE_NEXT);
    copyNode(rest, n);
    set(rest, NODE_SIZE_AT, (((sizeWord >> 1) - keepUnits) << 1) | (sizeWord & 1));
    set(rest, NODE_PREV, self);
    set(rest, NODE_NEXT, next);
    set(n, NODE_SIZE_AT, (keepUnits << 1) | (sizeWord & 1));
    if (next) set(head + next - 16, NODE_PREV, restRef);
    set(n, NODE_NEXT, restRef);
}

void ZrScalableAllocator::absorbNext(char* n) {
    char* const head = mpMemoryHead;
    const uint32_t self = static_cast<uint32_t>(n - head) + 16;
    char* next = head + get(n, NODE_NEXT) - 16;
    const uint32_t after = get(next, NODE_NEXT);
    setUnits(n, units(n) + units(next));
    set(n, NODE_NEXT, after);
    if (after) set(head + after - 16, NODE_PREV, self);
}

// --- the local free list's index -------------------------------------------------------

void ZrScalableAllocator::resetFit(FitIndex& fit) {
    fit.frontKey = 1ull << 63;
    fit.backKey = (1ull << 63) - 1;
    for (uint32_t& r : fit.classFront) r = 0;
    for (uint32_t& r : fit.classBack) r = 0;
    for (uint64_t& k : fit.classKey) k = FIT_NONE;
    for (uint64_t& k : fit.groupKey) k = FIT_NONE;
}

void ZrScalableAllocator::lowerFit(FitIndex& fit, uint32_t c, uint64_t key) {
    fit.classKey[c] = key;
    uint64_t& group = fit.groupKey[c / FIT_GROUP];
    if (key < group) group = key;
}

void ZrScalableAllocator::raiseFit(FitIndex& fit, uint32_t c, uint64_t was, uint64_t key) {
    fit.classKey[c] = key;
    // Only a group whose smallest key was the old one changes.
    const uint32_t g = c / FIT_GROUP;
    if (fit.groupKey[g] != was) return;
    uint64_t least = FIT_NONE;
    for (uint32_t k = g * FIT_GROUP; k < (g + 1) * FIT_GROUP; ++k) least = std::min(least, fit.classKey[k]);
    fit.groupKey[g] = least;
}

void ZrScalableAllocator::pushFree(Manager& m, char* n, bool atBack) {
    push(m.freeList, n, atBack);
    FitIndex& fit = m.fit;
    const uint32_t c = fitClass(units(n));
    const uint32_t self = ref(n);
    const uint64_t key = atBack ? ++fit.backKey : --fit.frontKey;
    set(n, FIT_KEY_LOW, static_cast<uint32_t>(key));
    set(n, FIT_KEY_HIGH, static_cast<uint32_t>(key >> 32));
    if (atBack) {
        const uint32_t last = fit.classBack[c];
        set(n, FIT_PREV, last);
        set(n, FIT_NEXT, 0);
        if (last)
            set(node(last), FIT_NEXT, self);
        else
            fit.classFront[c] = self;
        fit.classBack[c] = self;
        if (!last) lowerFit(fit, c, key);
    } else {
        const uint32_t first = fit.classFront[c];
        set(n, FIT_PREV, 0);
        set(n, FIT_NEXT, first);
        if (first)
            set(node(first), FIT_PREV, self);
        else
            fit.classBack[c] = self;
        fit.classFront[c] = self;
        lowerFit(fit, c, key);
    }
}

void ZrScalableAllocator::unlinkFree(Manager& m, char* n) {
    FitIndex& fit = m.fit;
    const uint32_t c = fitClass(units(n));
    const uint32_t prev = get(n, FIT_PREV);
    const uint32_t next = get(n, FIT_NEXT);
    if (prev)
        set(node(prev), FIT_NEXT, next);
    else
        fit.classFront[c] = next;
    if (next)
        set(node(next), FIT_PREV, prev);
    else
        fit.classBack[c] = prev;
    if (!prev) raiseFit(fit, c, fit.classKey[c], next ? fitKey(node(next)) : FIT_NONE);
    unlink(m.freeList, n);
}

char* ZrScalableAllocator::firstFit(Manager& m, uint32_t u) {
    // The nodes at the front were mostly freed a moment ago and are still in the cache: the
    // first two are looked at before the index.
    uint32_t r = m.freeList.front;
    for (uint32_t step = 0; r && step < 2; ++step, r = get(node(r), NODE_BACK))
        if (units(node(r)) >= u) return node(r);
    if (!r) return nullptr;

    const FitIndex& fit = m.fit;
    const uint32_t c = fitClass(u);
    // Every node of a higher class is large enough: the smallest key among those classes, first
    // in the rest of the request's group, then over the groups after it and within the best one.
    uint64_t best = FIT_NONE;
    uint32_t at = FIT_CLASS_NUM;
    const uint32_t g = c / FIT_GROUP;
    for (uint32_t k = c + 1; k < (g + 1) * FIT_GROUP; ++k)
        if (fit.classKey[k] < best) best = fit.classKey[at = k];
    uint32_t bestGroup = FIT_GROUP_NUM;
    for (uint32_t h = g + 1; h < FIT_GROUP_NUM; ++h)
        if (fit.groupKey[h] < best) best = fit.groupKey[bestGroup = h];
    if (bestGroup < FIT_GROUP_NUM)
        for (uint32_t k = bestGroup * FIT_GROUP; k < (bestGroup + 1) * FIT_GROUP; ++k)
            if (fit.classKey[k] == best) {
                at = k;
                break;
            }
    // The request's own class holds nodes on both sides of it: its first large enough node, when
    // it comes before that.
    for (uint32_t r = fit.classFront[c]; r; r = get(node(r), FIT_NEXT)) {
        char* n = node(r);
        if (fitKey(n) > best) break;
        if (units(n) >= u) return n;
    }
    return at < FIT_CLASS_NUM ? node(fit.classFront[at]) : nullptr;
}

// --- allocation ----------------------------------------------------------------------

uint32_t ZrScalableAllocator::chooseManager(uint32_t size) {
    if (mManagerCount <= 1) return 1;
    if (size < 64) return mManagerCount;
    const uint32_t c = mSpread.value.fetch_add(1, std::memory_order_relaxed) + 1;
    // Fibonacci hash: the top two bits of size times the golden ratio in 32-bit fixed point.
    const uint32_t h = (size * 0x9E377A00u) >> 30;
    return ((c + h) % (mManagerCount - 1)) + 1;
}

void* ZrScalableAllocator::allocateEx(uint32_t size, uint32_t alignment, uint32_t tag, uint32_t userData) {
    if (!mpMemoryHead) {
        ZrLog::print("mpMemoryHead is NULL !\n");
        return nullptr;
    }
    return allocateFrom(size, chooseManager(size), alignment, tag, userData);
}

void* ZrScalableAllocator::allocateIn(uint32_t size, uint32_t managerIndex, uint32_t alignment, uint32_t tag,
                                      uint32_t userData) {
    if (!mpMemoryHead) {
        ZrLog::print("%s: mpMemoryHead is NULL !\n", mName);
        return nullptr;
    }
    const uint32_t first = managerIndex < mManagerCount ? managerIndex + 1 : mManagerCount;
    return allocateFrom(size, first, alignment, tag, userData);
}

void* ZrScalableAllocator::allocateFrom(uint32_t size, uint32_t first, uint32_t alignment, uint32_t tag,
                                        uint32_t userData) {
    if (void* p = allocateInManager(mManager[first - 1], size, alignment, tag, userData)) return p;
    for (uint32_t i = 0; i < mManagerCount; ++i)
        if (void* p = allocateInManager(mManager[i], size, alignment, tag, userData)) return p;
    ZrLog::print("Memory allocation failed. [name=%s size=%d usertag=%d userdata=%d maxAvail=%d]\n", mName, int(size),
                 int(tag), int(userData), int(getMaxAvail()));
    return nullptr;
}

void* ZrScalableAllocator::allocateInManager(Manager& m, uint32_t size, uint32_t alignment, uint32_t tag,
                                             uint32_t userData) {
    if (alignment < 16) alignment = 16;
    if (alignment > 0x80000000u) return nullptr;
    alignment = std::bit_ceil(alignment);
    // Node, worst-case alignment gap, data and trailer, in whole units.
    const uint64_t need = (uint64_t(size) + mTrailerSize + 2ull * alignment - 1) & ~uint64_t(alignment - 1);
    const uint64_t wanted = need / 16 + 3;
    if (wanted + 3 > mPoolUnits) return nullptr;
    const uint32_t u = static_cast<uint32_t>(wanted);

    m.lock.enter();
    char* n = findNode(m, u);
    if (!n) {
        m.lock.leave();
        return nullptr;
    }

    char* const head = mpMemoryHead;
    const uint32_t trailerSize = mTrailerSize;
    const uint32_t registry = mRegistryIndex;
    const uint32_t number = m.number;
    const uint32_t blockUnits = units(n);
    char* data = scalableAlignUp(n + NODE_SIZE, alignment);
    const uint32_t offset = static_cast<uint32_t>(data - n);
    char* end = n + size_t(blockUnits) * 16;
    uint16_t flags = static_cast<uint16_t>((std::atomic_ref<uint32_t>(mMarker).load(std::memory_order_relaxed) & 0xFF) |
                                           (trailerSize << 8));
    poke16(n + NODE_MAGIC_AT, NODE_MAGIC);
    set(n, NODE_LIVE, 0);
    set(n, NODE_TAG, tag);
    set(n, NODE_REQUEST, size);
    set(n, NODE_DATA, offset);
    poke32(data - 4, offset);
    poke32(end - 4, userData);
    if (trailerSize == 8) {
        // With ATTR_DEV_ENABLE_TERM the terminator may lie at any byte; the trailer names it unless it is the trailer's own first word.
        char* term = data + size;
        poke32(term, TERMINATOR);
        if (term != end - 8) {
            poke32(end - 8, static_cast<uint32_t>(term - head) + 16);
            flags |= 0x8000;
        }
    }
    poke16(n + NODE_FLAGS, flags);

    // The node becomes a live block at the back of the used list.
    setInfo(n, KIND_BLOCK, number, registry);
    setAllocated(n, true);
    const uint32_t bytes = blockUnits * 16;
    m.bytesInUse += bytes;
    pushBack(m.used, n);
    char* chunk = head + get(n, NODE_CHUNK) - 16;
    set(chunk, NODE_LIVE, get(chunk, NODE_LIVE) + 1);
    m.lock.leave();

    // The allocator-wide figures are atomic and no manager's lock guards them: they change
    // after the lock is left, so that the lock is not held while their cache line comes over
    // from the core that changed them last.
    const uint32_t used = std::atomic_ref<uint32_t>(mUsedSize).fetch_add(bytes) + bytes;
    std::atomic_ref<uint32_t> maxUsed(mMaxUsedSize);
    uint32_t seen = maxUsed.load();
    while (seen < used && !maxUsed.compare_exchange_weak(seen, used)) {
    }

    unpoisonMemory(data, size);
    return data;
}

char* ZrScalableAllocator::findNode(Manager& m, uint32_t u) {
    // First fit on the local free list.
    if (char* f = firstFit(m, u)) {
        unlinkFree(m, f);
        if (units(f) - u > 3) {
            const bool fresh = kind(f) == KIND_FRESH;
            splitAfter(f, u);
            pushFree(m, node(get(f, NODE_NEXT)), fresh);
        }
        return f;
    }

    // A fresh piece that did not fit goes back first, so that an empty chunk can rejoin the pool.
    if (m.freeList.back) {
        char* b = node(m.freeList.back);
        if (kind(b) == KIND_FRESH) {
            unlinkFree(m, b);
            releaseIntoManager(m, b, true);
        }
    }

    const uint32_t minimum = u + 3;
    const uint32_t wanted = (minimum + mGranularity - 1) & ~(mGranularity - 1);
    char* c = takeFromGlobal(m.number, minimum, wanted < minimum ? minimum : wanted);
    if (!c) return nullptr;
    set(c, NODE_CHUNK, 0);
    set(c, NODE_LIVE, 0);

    // The chunk header occupies 3 units; the first block follows it.
    const uint32_t room = units(c) - 3;
    char* b = c + NODE_SIZE;
    for (uint32_t f = 0; f < NODE_SIZE; f += 4) set(b, f, 0);
    poke16(b + NODE_MAGIC_AT, NODE_MAGIC);
    set(b, NODE_CHUNK, ref(c));
    setInfo(b, KIND_BLOCK, m.number, mRegistryIndex);
    setUnits(b, room);
    if (room - u > 3) {
        setInfo(b, KIND_FRESH, m.number, mRegistryIndex);
        splitAfter(b, u);
        pushFree(m, node(get(b, NODE_NEXT)), true);
    }
    return b;
}

char* ZrScalableAllocator::takeFromGlobal(uint32_t number, uint32_t minimum, uint32_t wanted) {
    std::lock_guard<Lock> guard(mGlobalLock);
    char* found = nullptr;
    for (uint32_t r = mGlobal.front; r; r = get(node(r), NODE_BACK))
        if (units(node(r)) >= wanted) {
            found = node(r);
            break;
        }
    if (found) {
        unlink(mGlobal, found);
        const uint32_t threshold = mGranularity == 1 ? 3 : mGranularity;
        if (units(found) - wanted >= threshold) {
            splitAfter(found, wanted);
            insertBySize(mGlobal, node(get(found, NODE_NEXT)));
        }
    } else {
        // Nothing of the wanted size: the largest node, whole, when it holds the minimum.
        if (!mGlobal.back || units(node(mGlobal.back)) < minimum) return nullptr;
        found = node(mGlobal.back);
        unlink(mGlobal, found);
    }
    poke16(found + NODE_MAGIC_AT, NODE_MAGIC);
    // A chunk header sits in the address chain beside other managers' chunks, whose returns
    // read its kind, owner and allocated bit under the global lock: they are written here,
    // under that lock, and not again until the chunk comes back.
    setInfo(found, KIND_CHUNK, number, mRegistryIndex);
    setAllocated(found, true);
    return found;
}

// --- freeing ---------------------------------------------------------------------------

char* ZrScalableAllocator::liveNodeOf(void* p) const {
    char* data = static_cast<char*>(p);
    if (!mpMemoryHead || data < mpMemoryHead + NODE_SIZE || data >= mpMemoryEnd) return nullptr;
    const uint32_t offset = peek32(data - 4);
    if (offset < NODE_SIZE || offset > static_cast<uint32_t>(data - mpMemoryHead)) return nullptr;
    char* n = data - offset;
    if ((n - mpMemoryHead) % 16 != 0 || peek16(n + NODE_MAGIC_AT) != NODE_MAGIC) return nullptr;
    if (!isAllocated(n) || kind(n) != KIND_BLOCK || get(n, NODE_DATA) != offset) return nullptr;
    const uint32_t number = managerOf(n);
    if (number == 0 || number > MANAGER_MAX) return nullptr;
    return n;
}

void ZrScalableAllocator::free(void* p) {
    if (!mpMemoryHead || !p) return;
    // A pointer that is no live block of this pool (a foreign pointer, a second free) is
    // reported and left alone: following its links would corrupt the lists.
    char* n = liveNodeOf(p);
    if (!n) {
        ZrLog::print("%s: Invalid control node!\n", mName);
        return;
    }
    Manager& m = mManager[managerOf(n) - 1];
    uint32_t bytes = 0;
    {
        std::lock_guard<Lock> guard(m.lock);
        if (!isAllocated(n)) {
            ZrLog::print("%s: Invalid control node!\n", mName);
            return;
        }
        bytes = units(n) * 16;
        m.bytesInUse -= bytes;
        unlink(m.used, n);
        setAllocated(n, false);
        char* chunk = mpMemoryHead + get(n, NODE_CHUNK) - 16;
        set(chunk, NODE_LIVE, get(chunk, NODE_LIVE) - 1);
        poisonMemory(p, get(n, NODE_REQUEST));
        releaseIntoManager(m, n, false);
    }
    // Outside the lock, as in allocation.
    std::atomic_ref<uint32_t>(mUsedSize).fetch_sub(bytes);
}

void ZrScalableAllocator::releaseIntoManager(Manager& m, char* n, bool fresh) {
    char* const head = mpMemoryHead;
    const uint32_t number = m.number;
    const uint32_t chunkRef = get(n, NODE_CHUNK);
    char* chunk = head + chunkRef - 16;
    auto isFreeNeighbour = [&](const char* x) {
        return !isAllocated(x) && managerOf(x) == number && get(x, NODE_CHUNK) == chunkRef;
    };

    // The next node: a freed block is absorbed; a fresh piece too, and the whole becomes the fresh end.
    if (const uint32_t nextRef = get(n, NODE_NEXT)) {
        char* next = head + nextRef - 16;
        if (isFreeNeighbour(next)) {
            unlinkFree(m, next);
            if (kind(next) == KIND_FRESH) fresh = true;
            absorbNext(n);
        }
    }

    // The previous node, when it is a freed block, absorbs this one.
    if (const uint32_t prevRef = get(n, NODE_PREV)) {
        char* prev = head + prevRef - 16;
        if (isFreeNeighbour(prev) && kind(prev) == KIND_BLOCK) {
            unlinkFree(m, prev);
            if (get(chunk, NODE_LIVE) == 0) return returnChunk(chunk);
            absorbNext(prev);
            if (fresh) setKind(prev, KIND_FRESH);
            pushFree(m, prev, fresh);
            return;
        }
    }

    if (get(chunk, NODE_LIVE) == 0) return returnChunk(chunk);
    setKind(n, fresh ? KIND_FRESH : KIND_BLOCK);
    setAllocated(n, false);
    pushFree(m, n, fresh);
}

void ZrScalableAllocator::returnChunk(char* c) {
    std::lock_guard<Lock> guard(mGlobalLock);
    setAllocated(c, false);
    setInfo(c, KIND_BLOCK, 0, mRegistryIndex);
    set(c, NODE_LIVE, 0);
    auto isFreeGlobal = [](const char* x) { return kind(x) == KIND_BLOCK && managerOf(x) == 0 && !isAllocated(x); };

    if (const uint32_t nextRef = get(c, NODE_NEXT)) {
        char* next = node(nextRef);
        if (isFreeGlobal(next)) {
            unlink(mGlobal, next);
            absorbNext(c);
        }
    }
    if (const uint32_t prevRef = get(c, NODE_PREV)) {
        char* prev = node(prevRef);
        if (isFreeGlobal(prev)) {
            unlink(mGlobal, prev);
            absorbNext(prev);
            c = prev;
        }
    }
    insertBySize(mGlobal, c);
}

// --- queries -----------------------------------------------------------------------------

uint32_t ZrScalableAllocator::getSize(void* p) {
    const char* n = liveNodeOf(p);
    return n ? get(n, NODE_REQUEST) : 0;
}

uint32_t ZrScalableAllocator::getManagerOf(void* p) {
    const char* n = liveNodeOf(p);
    return n ? managerOf(n) : 0;
}

uint32_t ZrScalableAllocator::nextMarker() {
    return (std::atomic_ref<uint32_t>(mMarker).fetch_add(1) + 1) & 0xFF;
}

bool ZrScalableAllocator::setMarker(uint32_t marker) {
    std::atomic_ref<uint32_t>(mMarker).store(marker & 0xFF);
    return true;
}

uint32_t ZrScalableAllocator::getMaxAvail() {
    if (!mpMemoryHead) return 0;
    uint32_t best = 0;
    {
        std::lock_guard<Lock> guard(mGlobalLock);
        if (mGlobal.back) best = units(node(mGlobal.back));
    }
    for (uint32_t i = 0; i < mManagerCount; ++i) {
        std::lock_guard<Lock> guard(mManager[i].lock);
        for (uint32_t r = mManager[i].freeList.front; r; r = get(node(r), NODE_BACK))
            if (units(node(r)) > best) best = units(node(r));
    }
    return best * 16;
}

uint32_t ZrScalableAllocator::getGlobalPoolCount() {
    std::lock_guard<Lock> guard(mGlobalLock);
    return mGlobal.count;
}

uint32_t ZrScalableAllocator::getGlobalPoolSize() {
    std::lock_guard<Lock> guard(mGlobalLock);
    return mGlobal.units * 16;
}

uint32_t ZrScalableAllocator::listFigure(uint32_t number, bool freeList, bool bytes) {
    if (number == 0 || number > MANAGER_MAX) return 0;
    return listFigureOf(mManager[number - 1], freeList, bytes);
}

uint32_t ZrScalableAllocator::listFigureOf(Manager& m, bool freeList, bool bytes) {
    std::lock_guard<Lock> guard(m.lock);
    const NodeList& list = freeList ? m.freeList : m.used;
    return bytes ? list.units * 16 : list.count;
}

void ZrScalableAllocator::createProperty(ZrPropertyList* list) {
    using P = ZrProperty;
    ZrAllocator::createProperty(list);

    // The pool type goes right after the inherited attributes.
    ZrPropertyList pool;
    pool.addField("mPoolType", P::TYPE_U32, P::ATTR_READONLY, this, &mPoolType);
    list->addListCopy(pool, list->find("mAttr"));

    // The groups go between the inherited "Avail" and "Map". A manager's figures are called on
    // its record, so that one getter per figure serves all eight.
    ZrPropertyList groups;
    groups.addField("Global Pool", P::TYPE_GROUP, P::ATTR_NOSTORE | P::ATTR_HEADER, this, nullptr);
    groups.addAccessor("Num. of nodes", P::TYPE_U32, P::ATTR_READONLY, this,
                       +[](void* a) { return static_cast<ZrScalableAllocator*>(a)->getGlobalPoolCount(); }, nullptr);
    groups.addAccessor("Available size", P::TYPE_U32, P::ATTR_READONLY, this,
                       +[](void* a) { return static_cast<ZrScalableAllocator*>(a)->getGlobalPoolSize(); }, nullptr);
    groups.addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    groups.addField("Manager#", P::TYPE_U32, P::ATTR_READONLY, this, &mManagerCount);
    for (Manager& m : mManager) {
        groups.addField(m.name, P::TYPE_GROUP, P::ATTR_NOSTORE, this, nullptr);
        groups.addAccessor("Active", P::TYPE_U32, P::ATTR_READONLY, &m,
                           +[](void* r) { return listFigureOf(*static_cast<Manager*>(r), false, false); }, nullptr);
        groups.addAccessor("Used size", P::TYPE_U32, P::ATTR_READONLY, &m,
                           +[](void* r) { return listFigureOf(*static_cast<Manager*>(r), false, true); }, nullptr);
        groups.addAccessor("Inactive", P::TYPE_U32, P::ATTR_READONLY, &m,
                           +[](void* r) { return listFigureOf(*static_cast<Manager*>(r), true, false); }, nullptr);
        groups.addAccessor("Unused size", P::TYPE_U32, P::ATTR_READONLY, &m,
                           +[](void* r) { return listFigureOf(*static_cast<Manager*>(r), true, true); }, nullptr);
        groups.addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    }
    list->addListCopy(groups, list->find("Avail"));
}

void ZrScalableAllocator::printReport() {
    const uint32_t avail = mTotalSize - mUsedSize;
    const uint32_t maxAvail = getMaxAvail();
    ZrLog::printInfo("%20s:%10d/%10d/%10d(%2d%%)/%10d(%2d%%)\n", mName, int(mUsedSize), int(avail), int(maxAvail),
                     int(scalableShare(maxAvail, avail)), int(mTotalSize), int(scalableShare(mUsedSize, mTotalSize)));
}
