#include "engine/core/ZrVirtualAllocator.h"

#include "engine/core/ZrLog.h"

#include <bit>
#include <cstring>
#include <sys/mman.h>

ZR_DTI_DEFINE(ZrVirtualAllocator, ZrAllocator, 0)

namespace {
// Header references are offsets plus 32: the range stays below 4 GB by one page.
constexpr uint32_t kMaxReserve = 0xFFFF0000u;

char* virtualAlignUp(char* p, uint64_t alignment) {
    return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(p) + alignment - 1) & ~uintptr_t(alignment - 1));
}
} // namespace

uint32_t ZrVirtualAllocator::sizeClass(uint32_t units) {
    const uint32_t c = units <= 1 ? 0 : static_cast<uint32_t>(std::bit_width(units - 1));
    return c > 15 ? 15 : c;
}

ZrVirtualAllocator::~ZrVirtualAllocator() {
    if (mpRegion) {
        // The memory goes back clean: another mapping or the caller may use it next.
        for (uint32_t page = 0; page < mReserveSize / PAGE_SIZE; ++page)
            if (isPageCommitted(page)) unpoisonMemory(mpRegion + size_t(page) * PAGE_SIZE, PAGE_SIZE);
        if (mbOwnsMemory) ::munmap(mpRegion, mReserveSize);
        mpRegion = nullptr;
    }
    if (mpBitmap) freeRootMemory(TYPE_VIRTUAL, mpBitmap);
    mpBitmap = nullptr;
}

bool ZrVirtualAllocator::init(const char* name, uint32_t type, uint32_t size, uint32_t attr) {
    ZrAllocator::init(name, type, size, attr);
    return setup(nullptr, size, DEFAULT_RESERVE);
}

bool ZrVirtualAllocator::initReserve(const char* name, uint32_t type, uint32_t size, uint32_t reserveSize) {
    ZrAllocator::init(name, type, size, ATTR_JOBSAFE);
    return setup(nullptr, size, reserveSize);
}

bool ZrVirtualAllocator::initOver(const char* name, uint32_t, uint32_t size, uint32_t reserveSize, void* memory) {
    ZrAllocator::init(name, TYPE_VIRTUAL, size, ATTR_JOBSAFE);
    return setup(static_cast<char*>(memory), size, reserveSize);
}

bool ZrVirtualAllocator::setup(char* range, uint32_t size, uint32_t reserveSize) {
    mpRegion = nullptr;
    mCommittedPages = 0;
    mCommitLimitPages = static_cast<uint32_t>((uint64_t(size) + PAGE_SIZE - 1) / PAGE_SIZE);
    mCommitLimitSize = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(mCommitLimitPages) * PAGE_SIZE, kMaxReserve));
    mTotalSize = mCommitLimitSize;
    if (reserveSize > kMaxReserve) reserveSize = kMaxReserve;
    if (range) {
        // A range handed in is used in whole pages only, never beyond its end.
        mbOwnsMemory = 0;
        mReserveSize = reserveSize & ~(PAGE_SIZE - 1);
    } else {
        mReserveSize = (reserveSize + PAGE_SIZE - 1) & ~(PAGE_SIZE - 1);
        void* p = mReserveSize ? ::mmap(nullptr, mReserveSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                                        -1, 0)
                               : MAP_FAILED;
        range = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
    }
    // One bit per page, rounded up to whole bytes so that every page has its bit.
    const uint32_t pages = mReserveSize / PAGE_SIZE;
    mBitmapSize = (pages + 7) / 8;
    mpBitmap = range && pages ? static_cast<uint8_t*>(allocRootMemory(TYPE_VIRTUAL, mBitmapSize)) : nullptr;
    if (!mpBitmap) {
        if (range && mbOwnsMemory) ::munmap(range, mReserveSize);
        return false;
    }
    std::memset(mpBitmap, 0, mBitmapSize);
    mpRegion = range;
    mFree.reset(range);
    if (!commit(range, PAGE_SIZE)) {
        // Without its first page the range cannot hold a header; every allocation then fails.
        if (mbOwnsMemory) ::munmap(range, mReserveSize);
        mpRegion = nullptr;
        return false;
    }
    char* h = range;
    for (uint32_t f = 0; f < HEADER_SIZE; f += 4) set(h, f, 0);
    set(h, HEADER_EXTENT, mReserveSize / 16);
    set(h, HEADER_SPARE, mReserveSize / 16 - 2);
    insertFree(h);
    mUsedSize = mMaxUsedSize = HEADER_SIZE;
    return true;
}

void ZrVirtualAllocator::setPages(uint32_t first, uint32_t last, bool committed) {
    for (uint32_t page = first; page < last; ++page) {
        if (committed)
            mpBitmap[page / 8] |= uint8_t(1u << (page % 8));
        else
            mpBitmap[page / 8] &= uint8_t(~(1u << (page % 8)));
    }
}

bool ZrVirtualAllocator::commit(char* start, size_t length) {
    const uint32_t first = static_cast<uint32_t>((start - mpRegion) / PAGE_SIZE);
    const uint32_t last = static_cast<uint32_t>((start - mpRegion + length - 1) / PAGE_SIZE) + 1;
    uint32_t fresh = 0;
    for (uint32_t page = first; page < last; ++page) fresh += isPageCommitted(page) ? 0 : 1;
    if (fresh == 0) return true;
    if (mCommittedPages + fresh > mCommitLimitPages) return false;
    if (::mprotect(mpRegion + size_t(first) * PAGE_SIZE, size_t(last - first) * PAGE_SIZE, PROT_READ | PROT_WRITE) !=
        0) {
        ZrLog::print("Mapping physical memory failed.\n");
        return false;
    }
    // New pages hold no caller's bytes yet.
    for (uint32_t page = first; page < last; ++page)
        if (!isPageCommitted(page)) poisonMemory(mpRegion + size_t(page) * PAGE_SIZE, PAGE_SIZE);
    setPages(first, last, true);
    mCommittedPages += fresh;
    return true;
}

void ZrVirtualAllocator::decommit(char* start, size_t length) {
    // Only the pages wholly inside; the page of the area's own header stays.
    const uint32_t first = static_cast<uint32_t>((start - mpRegion) / PAGE_SIZE) + 1;
    const uint32_t last = static_cast<uint32_t>((start - mpRegion + length) / PAGE_SIZE);
    uint32_t committed = 0;
    for (uint32_t page = first; page < last; ++page) committed += isPageCommitted(page) ? 1 : 0;
    if (committed == 0) return;
    char* from = mpRegion + size_t(first) * PAGE_SIZE;
    const size_t bytes = size_t(last - first) * PAGE_SIZE;
    unpoisonMemory(from, bytes);
    ::madvise(from, bytes, MADV_DONTNEED);
    ::mprotect(from, bytes, PROT_NONE);
    setPages(first, last, false);
    mCommittedPages -= committed;
}

void ZrVirtualAllocator::insertFree(char* h) {
    // Last in, first out within a class.
    mFree.insertAfter(mFree.sentinel(sizeClass(get(h, HEADER_SPARE))), h);
}

void* ZrVirtualAllocator::allocate(uint32_t size, uint32_t alignment) {
    if (size == 0) size = 1;
    if (alignment == 0) alignment = 1;
    const bool locked = lockIfNeeded();
    const uint64_t align = std::bit_ceil(uint64_t(alignment));
    const uint64_t units = ((uint64_t(size) + align - 1) / align * align + 15) / 16;
    char* f = nullptr;
    char* data = nullptr;
    if (mpRegion && units < mReserveSize / 16) {
        for (char* e = mFree.next(mFree.sentinel(sizeClass(static_cast<uint32_t>(units)))); e; e = mFree.next(e)) {
            if (mFree.isSentinelRef(refOf(e))) continue;
            char* d = virtualAlignUp(e + HEADER_SIZE, align);
            if (get(e, HEADER_SPARE) >= units + uint64_t(d - (e + HEADER_SIZE)) / 16) {
                f = e;
                data = d;
                break;
            }
        }
    }
    if (!f) {
        ZrLog::print("heap malloc failed  called from %s : No=%d Size=%d\n", mName, int(mCallNo), int(size));
        unlockIf(locked);
        return nullptr;
    }
    char* blockEnd = data + units * 16;
    const uint32_t oldExtent = get(f, HEADER_EXTENT);
    const size_t consumed = static_cast<size_t>(blockEnd - f);
    const size_t rest = size_t(oldExtent) * 16 - consumed;
    // The pages of the block, and of the next free area's header when one will follow.
    if (!commit(f, consumed + (rest >= 48 ? HEADER_SIZE : 0))) {
        unlockIf(locked);
        return nullptr;
    }

    // F becomes a used block between the used blocks that surrounded it.
    const uint32_t self = refOf(f);
    const uint32_t prevUsed = get(f, HEADER_PREV_USED);
    const uint32_t nextUsed = get(f, HEADER_NEXT_USED);
    mFree.unlink(f);
    mUsedSize -= HEADER_SIZE;
    if (prevUsed) {
        set(at(prevUsed), HEADER_NEXT_USED, self);
        set(at(prevUsed), HEADER_FREE_AFTER, 0);
    }
    if (nextUsed) {
        set(at(nextUsed), HEADER_PREV_USED, self);
        set(at(nextUsed), HEADER_FREE_BEFORE, 0);
    }
    set(f, HEADER_SELF, self);
    if (data > f + HEADER_SIZE) poke32(data - 4, self);
    const uint32_t extent = static_cast<uint32_t>(consumed / 16);
    uint32_t spare = oldExtent - extent;
    set(f, HEADER_EXTENT, extent);
    set(f, HEADER_FREE_AFTER, 0);
    if (spare >= 3) {
        char* n = f + size_t(extent) * 16;
        set(n, HEADER_PREV_USED, self);
        set(n, HEADER_NEXT_USED, nextUsed);
        set(n, HEADER_EXTENT, spare);
        set(n, HEADER_SPARE, spare - 2);
        set(n, 24, 0);
        set(n, HEADER_SELF, 0);
        insertFree(n);
        mUsedSize += HEADER_SIZE;
        set(f, HEADER_FREE_AFTER, refOf(n));
        if (nextUsed) set(at(nextUsed), HEADER_FREE_BEFORE, refOf(n));
        spare = 0;
    }
    set(f, HEADER_SPARE, spare);
    return handOut(data, size, (extent + spare) * 16, locked);
}

char* ZrVirtualAllocator::headerOf(void* p) const {
    char* data = static_cast<char*>(p);
    if (!mpRegion || data < mpRegion + HEADER_SIZE || data >= mpRegion + mReserveSize) return nullptr;
    // The word before the data must lie on a committed page before it can be read.
    if (!isPageCommitted(static_cast<uint32_t>((data - 4 - mpRegion) / PAGE_SIZE))) return nullptr;
    const uint32_t self = peek32(data - 4);
    if (self < HEADER_SIZE || self - HEADER_SIZE >= static_cast<uint32_t>(data - mpRegion)) return nullptr;
    char* h = at(self);
    if ((h - mpRegion) % 16 != 0 || !isPageCommitted(static_cast<uint32_t>((h - mpRegion) / PAGE_SIZE))) return nullptr;
    // Freed blocks lose their own reference, so a second free is refused.
    return get(h, HEADER_SELF) == self ? h : nullptr;
}

void ZrVirtualAllocator::free(void* p) {
    if (!p) return;
    const bool locked = lockIfNeeded();
    char* h = headerOf(p);
    if (!h) {
        unlockIf(locked);
        ZrLog::print("%s: Invalid block header!\n", mName);
        return;
    }
    const uint32_t prevUsed = get(h, HEADER_PREV_USED);
    const uint32_t nextUsed = get(h, HEADER_NEXT_USED);
    if (prevUsed) set(at(prevUsed), HEADER_NEXT_USED, nextUsed);
    if (nextUsed) set(at(nextUsed), HEADER_PREV_USED, prevUsed);
    const uint32_t units = get(h, HEADER_EXTENT) + get(h, HEADER_SPARE);
    char* start = h;
    char* end = h + size_t(units) * 16;
    poisonMemory(p, static_cast<size_t>(end - static_cast<char*>(p)));
    set(h, HEADER_SELF, 0);
    if (const uint32_t after = get(h, HEADER_FREE_AFTER)) {
        char* a = at(after);
        mFree.unlink(a);
        mUsedSize -= HEADER_SIZE;
        end = a + size_t(get(a, HEADER_EXTENT)) * 16;
    }
    mUsedSize -= units * 16;
    if (const uint32_t before = get(h, HEADER_FREE_BEFORE)) {
        start = at(before);
        mFree.unlink(start);
        mUsedSize -= HEADER_SIZE;
    }
    // The merged area sits between the used blocks around the freed one.
    set(start, HEADER_PREV_USED, prevUsed);
    set(start, HEADER_NEXT_USED, nextUsed);
    if (prevUsed) set(at(prevUsed), HEADER_FREE_AFTER, refOf(start));
    if (nextUsed) set(at(nextUsed), HEADER_FREE_BEFORE, refOf(start));
    const size_t length = static_cast<size_t>(end - start);
    set(start, HEADER_EXTENT, static_cast<uint32_t>(length / 16));
    set(start, HEADER_SPARE, static_cast<uint32_t>((length - HEADER_SIZE) / 16));
    set(start, HEADER_SELF, 0);
    decommit(start + HEADER_SIZE, length - HEADER_SIZE);
    insertFree(start);
    mUsedSize += HEADER_SIZE;
    unlockIf(locked);
}

uint32_t ZrVirtualAllocator::getSize(void* p) {
    if (!p) return 0;
    const bool locked = lockIfNeeded();
    const char* h = headerOf(p);
    const uint32_t size = h ? get(h, HEADER_EXTENT) * 16 - HEADER_SIZE : 0;
    unlockIf(locked);
    return size;
}
