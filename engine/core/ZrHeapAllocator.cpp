#include "engine/core/ZrHeapAllocator.h"

#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

ZR_DTI_DEFINE(ZrHeapAllocator, ZrAllocator, 0)

namespace {
// Header references are offsets plus 32: the region must stay below 4 GB minus that.
constexpr uint32_t kMaxRegion = 0xFFFFFFC0u;

double heapShare(double part, double whole) { return whole > 0 ? part * 100.0 / whole : 0.0; }
} // namespace

uint32_t ZrHeapAllocator::sizeClass(uint32_t units) {
    return units >= 65536 ? 16 : units ? static_cast<uint32_t>(std::bit_width(units)) - 1 : 0;
}

ZrHeapAllocator::~ZrHeapAllocator() { releaseRegion(); }

void ZrHeapAllocator::releaseRegion() {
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

void ZrHeapAllocator::createProperty(ZrPropertyList* list) {
    using P = ZrProperty;
    ZrAllocator::createProperty(list);
    list->addField("mRealSize", P::TYPE_U32, P::ATTR_READONLY, this, &mRealSize);
    list->addField("mBreakNo", P::TYPE_U32, 0, this, &mBreakNo);
    list->addField("CalledNo", P::TYPE_U32, P::ATTR_READONLY, this, mpRegion ? mpRegion + HEADER_CALL_NO : nullptr);
}

bool ZrHeapAllocator::init(const char* name, uint32_t type, uint32_t size, uint32_t attr) {
    releaseRegion();
    ZrAllocator::init(name, type, size, attr);
    setupRegion(static_cast<char*>(allocRootMemory(type, size)), size);
    return mpRegion != nullptr;
}

bool ZrHeapAllocator::initOver(const char* name, uint32_t type, uint32_t size, void* memory) {
    releaseRegion();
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
    mpIndexRef = nullptr;
}

void ZrHeapAllocator::setupIndex(uint32_t size) {
    releaseIndex();
    // Every header of class k owns a span of its own of at least 2 + 2^k units (its extent and
    // its free tail), which bounds the entries of each class; the arrays are reserved at that
    // size at once and only the pages in use are ever touched.
    size_t total = 0, refs = 0;
    for (uint32_t k = INDEX_FIRST; k <= INDEX_LAST; ++k) {
        const size_t most = size / ((size_t(2) + (size_t(1) << k)) * 16) + 1;
        mIndexAt[k] = static_cast<uint32_t>(total);
        mIndexNum[k] = mIndexFreeSlots[k] = 0;
        mIndexCap[k] = static_cast<uint32_t>(most);
        total += most;
        if (k < ORDERED_CLASS) {
            mRefAt[k] = static_cast<uint32_t>(refs);
            refs += most;
        }
    }
    mAppendCount = 0;
    // Without the arrays the lists are walked.
    mpIndex = static_cast<uint64_t*>(allocRootMemory(mType, static_cast<uint32_t>(total * 8 + refs * 4)));
    if (mpIndex) mpIndexRef = reinterpret_cast<uint32_t*>(mpIndex + total);
}

uint32_t ZrHeapAllocator::indexPlace(uint32_t k, uint32_t key) const {
    const uint64_t* e = mpIndex + mIndexAt[k];
    // Below every entry of `key` whatever its free units.
    const uint64_t wanted = indexEntry(key, 0);
    uint32_t lo = 0;
    uint32_t n = mIndexNum[k];
    // The place lies in [lo, lo + n]. Halving narrows it to a short window; the step is chosen
    // by arithmetic rather than a branch, since the keys compare as good as randomly here and
    // a mispredicted halving costs more than the whole window.
    while (n > 8) {
        const uint32_t half = n / 2;
        lo += half & (0u - uint32_t(e[lo + half - 1] < wanted));
        n -= half;
    }
    // In the window the entries below are counted, again without a branch on them.
    uint32_t below = 0;
    for (uint32_t i = 0; i < n; ++i) below += e[lo + i] < wanted ? 1u : 0u;
    return lo + below;
}

uint32_t ZrHeapAllocator::placeOf(const char* h, uint32_t k) const {
    if (!isIndexed(k)) return NO_PLACE;
    const uint32_t ref = refOf(h);
    const uint32_t place = indexPlace(k, k >= ORDERED_CLASS ? ref : peek32(tailEnd(const_cast<char*>(h)) - 4));
    return place < mIndexNum[k] && uint32_t(mpIndex[mIndexAt[k] + place]) && indexRef(k, place) == ref ? place
                                                                                                      : NO_PLACE;
}

uint32_t ZrHeapAllocator::indexInsert(uint32_t k, uint32_t place, uint32_t ref, uint32_t freeUnits, uint32_t key) {
    uint64_t* e = mpIndex + mIndexAt[k];
    uint32_t* r = k < ORDERED_CLASS ? mpIndexRef + mRefAt[k] : nullptr;
    uint32_t n = mIndexNum[k];
    // A free slot at the place or just before it takes the entry as it is: the keys around it
    // stay in order (the place is the first key not below this one).
    uint32_t at = place < n && uint32_t(e[place]) == 0 ? place
                  : place > 0 && uint32_t(e[place - 1]) == 0 ? place - 1
                                                             : NO_PLACE;
    if (at != NO_PLACE) {
        --mIndexFreeSlots[k];
    } else {
        if (n == mIndexCap[k]) {
            // Full: there is a free slot, since the live entries stay below the capacity.
            indexCompact(k);
            place = indexPlace(k, key);
            n = mIndexNum[k];
        }
        // The entries from the place up to the nearest free slot (or the end) move up by one.
        uint32_t hole = place;
        while (hole < n && uint32_t(e[hole]) != 0) ++hole;
        if (hole == n) {
            ++mIndexNum[k];
        } else {
            --mIndexFreeSlots[k];
        }
        std::memmove(e + place + 1, e + place, (hole - place) * sizeof(uint64_t));
        if (r) std::memmove(r + place + 1, r + place, (hole - place) * sizeof(uint32_t));
        at = place;
    }
    e[at] = indexEntry(key, freeUnits);
    if (r) r[at] = ref;
    return at;
}

void ZrHeapAllocator::indexErase(uint32_t k, uint32_t place) {
    uint64_t* e = mpIndex + mIndexAt[k];
    e[place] = indexEntry(uint32_t(e[place] >> 32), 0);
    uint32_t& n = mIndexNum[k];
    if (place + 1 == n) {
        // The last slot in use is always an entry: free slots before it go too.
        --n;
        for (; n && uint32_t(e[n - 1]) == 0; --n) --mIndexFreeSlots[k];
        return;
    }
    if (++mIndexFreeSlots[k] >= 16 && mIndexFreeSlots[k] * 4 > n) indexCompact(k);
}

void ZrHeapAllocator::indexCompact(uint32_t k) {
    uint64_t* e = mpIndex + mIndexAt[k];
    uint32_t* r = k < ORDERED_CLASS ? mpIndexRef + mRefAt[k] : nullptr;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < mIndexNum[k]; ++i) {
        if (uint32_t(e[i]) == 0) continue;
        e[kept] = e[i];
        if (r) r[kept] = r[i];
        ++kept;
    }
    mIndexNum[k] = kept;
    mIndexFreeSlots[k] = 0;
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
    // The property list reads the first header's call number in place; that header is never
    // handed out, so its word stays open to the sanitizer.
    unpoisonMemory(memory + HEADER_CALL_NO, 4);
    // Whatever its size, the first free tail starts out in the top class, which is walked.
    mFree.insertAfter(mFree.sentinel(16), memory);
    setupIndex(size);
}

void ZrHeapAllocator::renumberAppended() {
    // Keys of the appending classes restart from 1 in list order, which the arrays hold.
    mAppendCount = 0;
    for (uint32_t k = INDEX_FIRST; k < ORDERED_CLASS; ++k) {
        indexCompact(k);
        for (uint32_t i = 0; i < mIndexNum[k]; ++i) {
            uint64_t& e = mpIndex[mIndexAt[k] + i];
            e = indexEntry(++mAppendCount, uint32_t(e));
            poke32(tailEnd(at(indexRef(k, i))) - 4, mAppendCount);
        }
    }
}

uint32_t ZrHeapAllocator::appendKey(char* h) {
    if (mAppendCount == 0xFFFFFFFFu) renumberAppended();
    poke32(tailEnd(h) - 4, ++mAppendCount);
    return mAppendCount;
}

void ZrHeapAllocator::insertFree(char* h) {
    const uint32_t freeUnits = get(h, HEADER_FREE_UNITS);
    const uint32_t k = sizeClass(freeUnits);
    if (!isIndexed(k)) {
        // Walked classes: address order from class 5 up, appended below.
        char* end = mFree.sentinel(k + 1);
        char* where = mFree.at(get(end, ZrSizeClassList::LINK_PREV));
        if (k >= ORDERED_CLASS) {
            where = mFree.sentinel(k);
            for (char* x = mFree.next(where); x != end && x < h; x = mFree.next(x)) where = x;
        }
        mFree.insertAfter(where, h);
        return;
    }
    const uint32_t ref = refOf(h);
    if (k >= ORDERED_CLASS) {
        // Before the first entry above `h`.
        // Before the first entry above `h`, so after the last entry before it, passing free slots.
        const uint32_t place = indexInsert(k, indexPlace(k, ref), ref, freeUnits, ref);
        const uint64_t* e = mpIndex + mIndexAt[k];
        uint32_t before = place;
        while (before > 0 && uint32_t(e[before - 1]) == 0) --before;
        mFree.insertAfter(before ? at(indexRef(k, before - 1)) : mFree.sentinel(k), h);
    } else {
        mFree.insertAfter(mFree.at(get(mFree.sentinel(k + 1), ZrSizeClassList::LINK_PREV)), h);
        const uint32_t key = appendKey(h); // may close up the free slots
        indexInsert(k, mIndexNum[k], ref, freeUnits, key);
    }
}

void ZrHeapAllocator::removeFree(char* h) {
    const uint32_t k = sizeClass(get(h, HEADER_FREE_UNITS));
    removeFreeAt(h, k, placeOf(h, k));
}

void ZrHeapAllocator::removeFreeAt(char* h, uint32_t k, uint32_t place) {
    if (place != NO_PLACE) indexErase(k, place);
    mFree.unlink(h);
}

char* ZrHeapAllocator::firstFitByWalk(uint32_t units) const {
    if (!mpRegion) return nullptr;
    // Sentinels have no free units: the walk passes through them into the higher classes.
    for (char* x = mFree.next(mFree.sentinel(sizeClass(units))); x; x = mFree.next(x))
        if (get(x, HEADER_FREE_UNITS) >= units) return x;
    return nullptr;
}

namespace {
// The first of `n` index entries whose free units (the low word) hold `units`, or `n`.
uint32_t firstHolding(const uint64_t* e, uint32_t n, uint32_t units) {
    uint32_t i = 0;
#if defined(__SSE2__)
    // Four at a time; counts and requests of the indexed classes stay far below 2^31, so the
    // signed comparison serves.
    const __m128i below = _mm_set1_epi32(static_cast<int>(units - 1));
    for (; i + 4 <= n; i += 4) {
        const __m128 a = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(e + i)));
        const __m128 b = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(e + i + 2)));
        const __m128i freeUnits = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        const int hit = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(freeUnits, below)));
        if (hit) return i + static_cast<uint32_t>(std::countr_zero(static_cast<unsigned>(hit)));
    }
#endif
    for (; i < n; ++i)
        if (uint32_t(e[i]) >= units) return i;
    return n;
}
} // namespace

char* ZrHeapAllocator::findFirstFit(uint32_t units, uint32_t& k, uint32_t& place) const {
    // Class by class from the request's own, as the list walk passes them; an indexed class is
    // scanned in its array, which holds the class's headers in list order. Above the request's
    // class every tail holds the request, so the first entry is taken (free slots hold nothing).
    const uint32_t first = sizeClass(units);
    for (k = first; k < ZrSizeClassList::SENTINEL_NUM - 1; ++k) {
        if (isIndexed(k)) {
            const uint32_t n = mIndexNum[k];
            place = firstHolding(mpIndex + mIndexAt[k], n, k == first ? units : 1);
            if (place < n) return at(indexRef(k, place));
            continue;
        }
        place = NO_PLACE;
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
    uint32_t k = 0, place = NO_PLACE;
    if (mpRegion && alignment <= MAX_ALIGNMENT && units64 <= 0xFFFFFFFFu) {
        alignment = std::bit_ceil(alignment);
        f = findFirstFit(static_cast<uint32_t>(units64), k, place);
    }
    if (!f) {
        ZrLog::print("heap malloc failed  called from %s : No=%d Size=%d MaxAvail=%d\n", mName,
                     mpRegion ? int(get(mpRegion, HEADER_CALL_NO)) : 0, int(size), int(getMaxAvail()));
        unlockIf(locked);
        return nullptr;
    }
    const uint32_t units = static_cast<uint32_t>(units64);
    const uint32_t rest = get(f, HEADER_FREE_UNITS) - units;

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
    set(n, HEADER_FREE_UNITS, rest);
    poke16(n + HEADER_GAP, static_cast<uint16_t>(n - extentEnd));
    poke16(n + HEADER_SLACK, static_cast<uint16_t>(units * 16 - size));
    set(n, HEADER_CALL_NO, 0);
    if (nextRef) set(at(nextRef), HEADER_PREV, refOf(n));
    set(f, HEADER_NEXT, refOf(n));

    if (place != NO_PLACE && rest && sizeClass(rest) == k &&
        (k >= ORDERED_CLASS ? keyFits(k, place, refOf(n)) : place + 1 == mIndexNum[k])) {
        // N's tail stays in F's class and N would be listed where F is: no header lies between
        // them in address order, and an appended F was its class's last. N takes F's place.
        mFree.replace(f, n);
        uint32_t key = refOf(n);
        if (k < ORDERED_CLASS) {
            // An appended N is listed under a new count, in the last word of its tail, which ends
            // where F's did; a renumbering may close up the free slots, but F's entry stays last.
            mpIndexRef[mRefAt[k] + place] = key;
            key = appendKey(n);
            place = mIndexNum[k] - 1;
        }
        mpIndex[mIndexAt[k] + place] = indexEntry(key, rest);
    } else {
        // F leaves the free list while its free units still say where it is listed.
        removeFreeAt(f, k, place);
        if (rest) insertFree(n);
    }
    set(f, HEADER_FREE_UNITS, 0);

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
    char* prev = at(get(h, HEADER_PREV));
    poisonMemory(p, requested(h));
    mUsedSize -= get(h, HEADER_UNITS) * 16;
    // The block H and its free tail join the free tail of the previous header P. Where they are
    // listed is found while their free units still say so.
    const bool hListed = ZrSizeClassList::isListed(h);
    const uint32_t hClass = sizeClass(get(h, HEADER_FREE_UNITS));
    const uint32_t hPlace = hListed ? placeOf(h, hClass) : NO_PLACE;
    const bool listed = ZrSizeClassList::isListed(prev);
    const uint32_t oldFree = get(prev, HEADER_FREE_UNITS);
    const uint32_t k = sizeClass(oldFree);
    const uint32_t newFree = oldFree + get(h, HEADER_UNITS) + get(h, HEADER_FREE_UNITS);
    const uint32_t newClass = sizeClass(newFree);
    // P stays where it is when its class does not change: the class is in address order.
    const uint32_t place = listed && newClass == k && k >= ORDERED_CLASS ? placeOf(prev, k) : NO_PLACE;

    set(h, HEADER_PREV, 0);
    const uint32_t nextRef = get(h, HEADER_NEXT);
    set(prev, HEADER_NEXT, nextRef);
    if (nextRef) set(at(nextRef), HEADER_PREV, refOf(prev));
    if (place != NO_PLACE) {
        // (Before H's entry goes, which may close up the free slots.)
        mpIndex[mIndexAt[k] + place] = indexEntry(refOf(prev), newFree);
        set(prev, HEADER_FREE_UNITS, newFree);
        if (hListed) removeFreeAt(h, hClass, hPlace);
    } else if (hPlace != NO_PLACE && hClass == newClass && hClass >= ORDERED_CLASS &&
               keyFits(hClass, hPlace, refOf(prev))) {
        // P moves into H's class, where no header lies between them in address order: P is
        // listed where H was.
        if (listed) removeFree(prev);
        mFree.replace(h, prev);
        mpIndex[mIndexAt[hClass] + hPlace] = indexEntry(refOf(prev), newFree);
        set(prev, HEADER_FREE_UNITS, newFree);
    } else {
        if (hListed) removeFreeAt(h, hClass, hPlace);
        if (listed) removeFree(prev);
        set(prev, HEADER_FREE_UNITS, newFree);
        insertFree(prev);
    }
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
                     int(heapShare(double(maxAvail), double(avail))), size_t(mTotalSize),
                     int(heapShare(mUsedSize, mTotalSize)));
}
