#include "engine/core/ZrHeapAllocator.h"

#include "engine/core/ZrLog.h"

#include <bit>
#include <cstring>

ZR_DTI_DEFINE(ZrHeapAllocator, ZrAllocator, 0)

namespace {
// Header references are offsets plus 32: the region must stay below 4 GB minus that.
constexpr uint32_t kMaxRegion = 0xFFFFFFC0u;

double share(double part, double whole) { return whole > 0 ? part * 100.0 / whole : 0.0; }
} // namespace

uint32_t ZrHeapAllocator::sizeClass(uint32_t units) {
    return units >= 65536 ? 16 : units ? static_cast<uint32_t>(std::bit_width(units)) - 1 : 0;
}

ZrHeapAllocator::~ZrHeapAllocator() {
    if (!mpRegion) return;
    for (char* h = at(get(mpRegion, HEADER_NEXT)); h; h = at(get(h, HEADER_NEXT)))
        ZrLog::print("Memory leak detected %s : No=%d Size=%d\n", mName, int(get(h, HEADER_CALL_NO)),
                     int(get(h, HEADER_UNITS) * 16));
    // The memory goes back clean: another mapping or the caller may use it next.
    unpoisonMemory(mpRegion, mTotalSize);
    if (mbOwnsMemory) freeRootMemory(mType, mpRegion);
    mpRegion = nullptr;
    releaseIndex();
}

bool ZrHeapAllocator::init(const char* name, uint32_t type, uint32_t size, uint32_t attr) {
    ZrAllocator::init(name, type, size, attr);
    setupRegion(static_cast<char*>(allocRootMemory(type, size)), size);
    return mpRegion != nullptr;
}

bool ZrHeapAllocator::initOver(const char* name, uint32_t type, uint32_t size, void* memory) {
    ZrAllocator::init(name, type, size, ATTR_JOBSAFE);
    if (!memory) {
        setupRegion(static_cast<char*>(allocRootMemory(type, size)), size);
        return mpRegion != nullptr;
    }
    mbOwnsMemory = 0;
    // Headers lie on 16-byte boundaries: an unaligned start is skipped.
    char* start = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(memory) + 15) & ~uintptr_t(15));
    const uint32_t lost = static_cast<uint32_t>(start - static_cast<char*>(memory));
    setupRegion(size > lost ? start : nullptr, size > lost ? size - lost : 0);
    return mpRegion != nullptr;
}

void ZrHeapAllocator::releaseIndex() {
    if (mpIndex) freeRootMemory(mType, mpIndex);
    mpIndex = nullptr;
}

void ZrHeapAllocator::setupIndex(uint32_t size) {
    releaseIndex();
    // Every header of class k owns a span of its own of at least 2 + 2^k units (its extent and
    // its free tail), which bounds the entries of each class; the arrays are reserved at that
    // size at once and only the pages in use are ever touched.
    size_t total = 0;
    for (uint32_t k = INDEX_FIRST; k <= INDEX_LAST; ++k) {
        mIndexAt[k] = static_cast<uint32_t>(total);
        mIndexNum[k] = 0;
        total += size / ((size_t(2) + (size_t(1) << k)) * 16) + 1;
    }
    mAppendCount = 0;
    // Without the arrays the lists are walked.
    mpIndex = static_cast<IndexEntry*>(allocRootMemory(mType, static_cast<uint32_t>(total * sizeof(IndexEntry))));
}

uint32_t ZrHeapAllocator::indexPlace(uint32_t k, uint32_t key) const {
    // The first entry whose key is not below `key`; the halving takes no branch on the keys,
    // which are as good as random here.
    const IndexEntry* e = mpIndex + mIndexAt[k];
    const IndexEntry* base = e;
    uint32_t n = mIndexNum[k];
    while (n > 1) {
        const uint32_t half = n / 2;
        base = base[half - 1].key < key ? base + half : base;
        n -= half;
    }
    return static_cast<uint32_t>(base - e) + (n == 1 && base->key < key ? 1 : 0);
}

void ZrHeapAllocator::setupRegion(char* memory, uint32_t size) {
    mUsedSize = mRealSize = mBreakNo = 0;
    mTotalSize = 0;
    mpRegion = nullptr;
    releaseIndex();
    mFree.reset(memory);
    // Without room for the first header there is no region; every allocation then fails.
    if (!memory || size < HEADER_SIZE) {
        if (memory && mbOwnsMemory) freeRootMemory(mType, memory);
        return;
    }
    if (size > kMaxRegion) size = kMaxRegion;
    mpRegion = memory;
    mTotalSize = size;
    poisonMemory(memory, size);
    for (uint32_t f = 0; f < HEADER_SIZE; f += 4) set(memory, f, 0);
    set(memory, HEADER_UNITS, 2);
    set(memory, HEADER_FREE_UNITS, (size - HEADER_SIZE) / 16);
    // Whatever its size, the first free tail starts out in the top class, which is walked.
    mFree.insertAfter(mFree.sentinel(16), memory);
    setupIndex(size);
}

void ZrHeapAllocator::renumberAppended() {
    // Keys of the appending classes restart from 1 in list order, which the arrays hold.
    mAppendCount = 0;
    for (uint32_t k = INDEX_FIRST; k < ORDERED_CLASS; ++k) {
        IndexEntry* e = mpIndex + mIndexAt[k];
        for (uint32_t i = 0; i < mIndexNum[k]; ++i) {
            e[i].key = ++mAppendCount;
            poke32(tailEnd(at(e[i].ref)) - 4, e[i].key);
        }
    }
}

void ZrHeapAllocator::insertFree(char* h) {
    const uint32_t freeUnits = get(h, HEADER_FREE_UNITS);
    const uint32_t k = sizeClass(freeUnits);
    char* end = mFree.sentinel(k + 1);
    char* where = mFree.at(get(end, ZrSizeClassList::LINK_PREV));
    const bool indexed = mpIndex && k >= INDEX_FIRST && k <= INDEX_LAST;
    IndexEntry* e = indexed ? mpIndex + mIndexAt[k] : nullptr;
    uint32_t place = indexed ? mIndexNum[k] : 0;
    uint32_t key = refOf(h);
    if (k >= ORDERED_CLASS) {
        // Classes 5 and up are kept in address order: insert before the first entry above `h`.
        if (indexed) {
            place = indexPlace(k, key);
            where = place ? at(e[place - 1].ref) : mFree.sentinel(k);
        } else {
            where = mFree.sentinel(k);
            for (char* x = mFree.next(where); x != end && x < h; x = mFree.next(x)) where = x;
        }
    } else if (indexed) {
        // Appended: its key, the next count, goes into the last word of the free tail (64 bytes
        // or more here), where removal finds it.
        if (mAppendCount == 0xFFFFFFFFu) renumberAppended();
        key = ++mAppendCount;
        poke32(tailEnd(h) - 4, key);
    }
    mFree.insertAfter(where, h);
    if (indexed) {
        std::memmove(e + place + 1, e + place, (mIndexNum[k] - place) * sizeof(IndexEntry));
        e[place] = {refOf(h), freeUnits, key};
        ++mIndexNum[k];
    }
}

void ZrHeapAllocator::removeFree(char* h) {
    const uint32_t k = sizeClass(get(h, HEADER_FREE_UNITS));
    if (mpIndex && k >= INDEX_FIRST && k <= INDEX_LAST) {
        IndexEntry* e = mpIndex + mIndexAt[k];
        const uint32_t ref = refOf(h);
        const uint32_t place = indexPlace(k, k >= ORDERED_CLASS ? ref : peek32(tailEnd(h) - 4));
        // The region's first header starts out in the top class whatever its size, unindexed.
        if (place < mIndexNum[k] && e[place].ref == ref) {
            std::memmove(e + place, e + place + 1, (mIndexNum[k] - place - 1) * sizeof(IndexEntry));
            --mIndexNum[k];
        }
    }
    mFree.unlink(h);
}

char* ZrHeapAllocator::firstFitByWalk(uint32_t units) const {
    if (!mpRegion) return nullptr;
    // Sentinels have no free units: the walk passes through them into the higher classes.
    for (char* x = mFree.next(mFree.sentinel(sizeClass(units))); x; x = mFree.next(x))
        if (get(x, HEADER_FREE_UNITS) >= units) return x;
    return nullptr;
}

char* ZrHeapAllocator::findFirstFit(uint32_t units) const {
    // Class by class from the request's own, as the list walk passes them; an indexed class is
    // scanned in its array, which holds the class's headers in list order.
    for (uint32_t k = sizeClass(units); k < ZrSizeClassList::SENTINEL_NUM - 1; ++k) {
        if (mpIndex && k >= INDEX_FIRST && k <= INDEX_LAST) {
            const IndexEntry* e = mpIndex + mIndexAt[k];
            for (uint32_t i = 0, n = mIndexNum[k]; i < n; ++i)
                if (e[i].free >= units) return at(e[i].ref);
            continue;
        }
        const char* end = mFree.sentinel(k + 1);
        for (char* x = mFree.next(mFree.sentinel(k)); x && x != end; x = mFree.next(x))
            if (get(x, HEADER_FREE_UNITS) >= units) return x;
    }
    return nullptr;
}

void* ZrHeapAllocator::allocate(uint32_t size, uint32_t alignment) {
    if (alignment == 0) alignment = 1;
    const bool locked = lockIfNeeded();
    // Header, data and the worst-case alignment gap.
    const uint64_t units64 = (uint64_t(size) + alignment + 47) / 16;
    char* f = nullptr;
    if (mpRegion && alignment <= MAX_ALIGNMENT && units64 <= 0xFFFFFFFFu) {
        alignment = std::bit_ceil(alignment);
        f = findFirstFit(static_cast<uint32_t>(units64));
    }
    if (!f) {
        ZrLog::print("heap malloc failed  called from %s : No=%d Size=%d MaxAvail=%d\n", mName,
                     mpRegion ? int(get(mpRegion, HEADER_CALL_NO)) : 0, int(size), int(getMaxAvail()));
        unlockIf(locked);
        return nullptr;
    }
    const uint32_t units = static_cast<uint32_t>(units64);

    // F leaves the free list while its free units still say where it is listed.
    removeFree(f);
    // The new block N is carved from the start of F's free tail.
    char* extentEnd = f - peek16(f + HEADER_GAP) + size_t(get(f, HEADER_UNITS)) * 16;
    const uintptr_t a = alignment;
    char* data = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(extentEnd) + HEADER_SIZE + a - 1) & ~(a - 1));
    char* n = data - HEADER_SIZE;
    const uint32_t nextRef = get(f, HEADER_NEXT);
    set(n, HEADER_PREV, refOf(f));
    set(n, HEADER_NEXT, nextRef);
    set(n, HEADER_FREE_PREV, 0);
    set(n, HEADER_FREE_NEXT, 0);
    set(n, HEADER_UNITS, units);
    set(n, HEADER_FREE_UNITS, get(f, HEADER_FREE_UNITS) - units);
    poke16(n + HEADER_GAP, static_cast<uint16_t>(n - extentEnd));
    poke16(n + HEADER_SLACK, static_cast<uint16_t>(units * 16 - size));
    set(n, HEADER_CALL_NO, 0);
    if (nextRef) set(at(nextRef), HEADER_PREV, refOf(n));

    set(f, HEADER_FREE_UNITS, 0);
    set(f, HEADER_NEXT, refOf(n));
    if (get(n, HEADER_FREE_UNITS)) insertFree(n);

    return handOut(data, size, units * 16, locked);
}

char* ZrHeapAllocator::headerOf(void* p) const {
    char* data = static_cast<char*>(p);
    if (!mpRegion || data < mpRegion + 2 * HEADER_SIZE || data >= mpRegion + mTotalSize) return nullptr;
    char* h = data - HEADER_SIZE;
    if ((h - mpRegion) % 16 != 0) return nullptr;
    // A live block is the next header of its previous one; a freed block has no previous header.
    const uint32_t prevRef = get(h, HEADER_PREV);
    if (prevRef < HEADER_SIZE || prevRef - HEADER_SIZE >= mTotalSize) return nullptr;
    return get(at(prevRef), HEADER_NEXT) == refOf(h) ? h : nullptr;
}

void ZrHeapAllocator::free(void* p) {
    if (!p) return;
    const bool locked = lockIfNeeded();
    char* h = headerOf(p);
    if (!h) {
        // A second free or a foreign pointer would corrupt the region: it is refused.
        unlockIf(locked);
        ZrLog::print("%s: Invalid block header!\n", mName);
        return;
    }
    poisonMemory(p, requested(h));
    mUsedSize -= get(h, HEADER_UNITS) * 16;
    // The block and its free tail join the free tail of the previous header. Both leave the
    // free list first, while their free units still say where they are listed.
    char* prev = at(get(h, HEADER_PREV));
    if (ZrSizeClassList::isListed(h)) removeFree(h);
    if (ZrSizeClassList::isListed(prev)) removeFree(prev);
    set(prev, HEADER_FREE_UNITS, get(prev, HEADER_FREE_UNITS) + get(h, HEADER_UNITS) + get(h, HEADER_FREE_UNITS));
    set(h, HEADER_PREV, 0);
    const uint32_t nextRef = get(h, HEADER_NEXT);
    set(prev, HEADER_NEXT, nextRef);
    if (nextRef) set(at(nextRef), HEADER_PREV, refOf(prev));
    insertFree(prev);
    unlockIf(locked);
}

uint32_t ZrHeapAllocator::getSize(void* p) {
    if (!p) return 0;
    const bool locked = lockIfNeeded();
    const char* h = headerOf(p);
    const uint32_t size = h ? requested(h) : 0;
    unlockIf(locked);
    return size;
}

uint32_t ZrHeapAllocator::getMaxAvail() {
    const bool locked = lockIfNeeded();
    uint32_t best = 0;
    for (char* h = mpRegion; h; h = at(get(h, HEADER_NEXT)))
        if (get(h, HEADER_FREE_UNITS) > best) best = get(h, HEADER_FREE_UNITS);
    unlockIf(locked);
    return best * 16;
}

void ZrHeapAllocator::printReport() {
    const size_t avail = mTotalSize - mUsedSize;
    const size_t maxAvail = getMaxAvail();
    ZrLog::printInfo("%20s:%10zu/%10zu/%10zu(%2d%%)/%10zu(%2d%%)\n", mName, size_t(mUsedSize), avail, maxAvail,
                     int(share(double(maxAvail), double(avail))), size_t(mTotalSize),
                     int(share(mUsedSize, mTotalSize)));
}
