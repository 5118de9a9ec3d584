#include "engine/core/ZrHeapAllocator.h"

#include "engine/core/ZrLog.h"

#include <bit>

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

void ZrHeapAllocator::setupRegion(char* memory, uint32_t size) {
    mUsedSize = mRealSize = mBreakNo = 0;
    mTotalSize = 0;
    mpRegion = nullptr;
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
    mFree.insertAfter(mFree.sentinel(16), memory);
}

void ZrHeapAllocator::insertFree(char* h) {
    const uint32_t k = sizeClass(get(h, HEADER_FREE_UNITS));
    char* end = mFree.sentinel(k + 1);
    char* where = mFree.at(get(end, ZrSizeClassList::LINK_PREV));
    if (k >= 5) {
        // Classes 5 and up are kept in address order: insert before the first entry above `h`.
        where = mFree.sentinel(k);
        for (char* e = mFree.next(where); e != end && e < h; e = mFree.next(e)) where = e;
    }
    mFree.insertAfter(where, h);
}

void* ZrHeapAllocator::allocate(uint32_t size, uint32_t alignment) {
    if (alignment == 0) alignment = 1;
    const bool locked = lockIfNeeded();
    // Header, data and the worst-case alignment gap.
    const uint64_t units64 = (uint64_t(size) + alignment + 47) / 16;
    char* f = nullptr;
    if (mpRegion && alignment <= MAX_ALIGNMENT && units64 <= 0xFFFFFFFFu) {
        alignment = std::bit_ceil(alignment);
        for (char* e = mFree.next(mFree.sentinel(sizeClass(static_cast<uint32_t>(units64)))); e; e = mFree.next(e))
            if (get(e, HEADER_FREE_UNITS) >= units64) {
                f = e;
                break;
            }
    }
    if (!f) {
        ZrLog::print("heap malloc failed  called from %s : No=%d Size=%d MaxAvail=%d\n", mName,
                     mpRegion ? int(get(mpRegion, HEADER_CALL_NO)) : 0, int(size), int(getMaxAvail()));
        unlockIf(locked);
        return nullptr;
    }
    const uint32_t units = static_cast<uint32_t>(units64);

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
    mFree.unlink(f);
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
    // The block and its free tail join the free tail of the previous header.
    char* prev = at(get(h, HEADER_PREV));
    set(prev, HEADER_FREE_UNITS, get(prev, HEADER_FREE_UNITS) + get(h, HEADER_UNITS) + get(h, HEADER_FREE_UNITS));
    set(h, HEADER_PREV, 0);
    const uint32_t nextRef = get(h, HEADER_NEXT);
    set(prev, HEADER_NEXT, nextRef);
    if (nextRef) set(at(nextRef), HEADER_PREV, refOf(prev));
    if (ZrSizeClassList::isListed(h)) mFree.unlink(h);
    if (ZrSizeClassList::isListed(prev)) mFree.unlink(prev);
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
