#include "engine/core/ZrExHeapAllocator.h"

#include "engine/core/ZrDTI.h"
#include "engine/core/ZrLog.h"

#include <bit>
#include <cstring>

ZR_DTI_DEFINE(ZrExHeapAllocator, ZrAllocator, 0)

ZrExHeapAllocator::Dumps ZrExHeapAllocator::sDumps;

namespace {

// A block needs room for its header; a rest smaller than two headers stays with the block.
constexpr uint64_t kSplitMinimum = 2 * ZrExHeapAllocator::HEADER_SIZE;
// The gap before a header has 24 bits.
constexpr uint32_t kMaxAlignment = 1u << 23;

const char* className(uint32_t tag) {
    const ZrDTI* dti = tag ? ZrDTI::from(tag) : nullptr;
    return dti && dti->getName() ? dti->getName() : "";
}

} // namespace

ZrExHeapAllocator::ZrExHeapAllocator(const char* name, uint32_t type, uint32_t size, uint32_t heapCount,
                                     uint32_t attr) {
    ZrAllocator::init(name, type, size, attr);
    char* region = static_cast<char*>(allocRootMemory(type, size));
    if (!region) ZrLog::fatal("%s : No memory available!\n", mName);

    const uint64_t table = uint64_t(heapCount) * DESCRIPTOR_SIZE;
    if (table + HEADER_SIZE > size) {
        // Nothing would remain for the default heap: the allocator stays without a region.
        ZrLog::print("%s : No memory available!\n", mName);
        freeRootMemory(type, region);
        return;
    }
    mpRegion = region;
    mpRegionEnd = region + size;
    mHeapNum = heapCount;
    mpHeapBlocks = region;
    std::memset(region, 0, table);

    // One free area after the table.
    char* area = region + table;
    const uint32_t areaSize = size - static_cast<uint32_t>(table) - HEADER_SIZE;
    poisonMemory(area, size - table);
    writeFreeHeader(area, areaSize, DEFAULT_HEAP, DEFAULT_HEAP);
    mDefaultHeap = HeapRecord{};
    mDefaultHeap.firstFree = mDefaultHeap.lastFree = ref(area);
    mDefaultHeap.firstBlock = mDefaultHeap.lastBlock = ref(area);
    mDefaultHeap.initialFree = areaSize;

    mTotalSize = size;
    mUsedSize = mMaxUsedSize = size - areaSize;
    mHeapIndex = mBlockIndex = DEFAULT_HEAP;
    mSystemTag = 0;
    mCallCounter = 1;
    mTimer.reset();
}

ZrExHeapAllocator::~ZrExHeapAllocator() {
    if (!mpRegion) return;
    (void)releaseAllHeapBlocks();
    if (mDefaultHeap.newest) dumpLog();
    unpoisonMemory(mpRegion, static_cast<size_t>(mpRegionEnd - mpRegion));
    freeRootMemory(mType, mpRegion);
    mpRegion = mpRegionEnd = nullptr;
}

// --- lists -------------------------------------------------------------------------

void ZrExHeapAllocator::writeFreeHeader(char* h, uint64_t size, uint32_t heapIndex, uint32_t recordIndex) {
    for (uint32_t f = 0; f < HEADER_SIZE; f += 4) set(h, f, 0);
    set(h, HEADER_DATA, static_cast<uint32_t>(h + HEADER_SIZE - mpRegion));
    setSize(h, size, 0);
    poke16(h + HEADER_FLAGS, FLAG_LOW | FLAG_FREE);
    poke16(h + HEADER_HEAP, static_cast<uint16_t>(heapIndex));
    poke16(h + HEADER_RECORD, static_cast<uint16_t>(recordIndex));
}

void ZrExHeapAllocator::linkBetween(char* h, uint32_t prev, uint32_t next, uint32_t back, uint32_t forth,
                                    uint32_t& first, uint32_t& last) {
    set(h, back, prev);
    set(h, forth, next);
    if (prev)
        set(header(prev), forth, ref(h));
    else
        first = ref(h);
    if (next)
        set(header(next), back, ref(h));
    else
        last = ref(h);
}

void ZrExHeapAllocator::unlinkFrom(char* h, uint32_t back, uint32_t forth, uint32_t& first, uint32_t& last) {
    const uint32_t prev = get(h, back);
    const uint32_t next = get(h, forth);
    if (prev)
        set(header(prev), forth, next);
    else
        first = next;
    if (next)
        set(header(next), back, prev);
    else
        last = prev;
}

void ZrExHeapAllocator::insertFree(HeapRecord& heap, char* h) {
    // Walk in from both ends at once: the first area above `h` from the front, or the first
    // below it from the back, fixes the place.
    uint32_t after = 0;  // the free area that will precede h
    uint32_t before = 0; // the free area that will follow h
    for (uint32_t lo = heap.firstFree, hi = heap.lastFree; lo || hi;) {
        if (lo && header(lo) > h) {
            before = lo;
            after = get(header(lo), HEADER_LINK0);
            break;
        }
        if (hi && header(hi) < h) {
            after = hi;
            before = get(header(hi), HEADER_LINK1);
            break;
        }
        lo = lo ? get(header(lo), HEADER_LINK1) : 0;
        hi = hi ? get(header(hi), HEADER_LINK0) : 0;
    }
    linkFree(heap, h, after, before);
}

// --- heaps -------------------------------------------------------------------------

ZrExHeapAllocator::HeapRecord* ZrExHeapAllocator::descriptorRecords(uint32_t index, uint32_t* count) {
    *count = 0;
    if (!mpHeapBlocks || index >= mHeapNum) return nullptr;
    const char* d = mpHeapBlocks + size_t(index) * DESCRIPTOR_SIZE;
    uint32_t offset = 0;
    uint32_t n = 0;
    std::memcpy(&offset, d, 4);
    std::memcpy(&n, d + 4, 4);
    // The records must lie inside the region, after the table.
    const uint64_t end = uint64_t(offset) + uint64_t(n) * sizeof(HeapRecord);
    if (offset == 0 || n == 0 || offset % 4 != 0 || end > uint64_t(mpRegionEnd - mpRegion)) return nullptr;
    *count = n;
    return reinterpret_cast<HeapRecord*>(mpRegion + offset);
}

ZrExHeapAllocator::HeapRecord* ZrExHeapAllocator::heapOf(uint32_t heapIndex, uint32_t recordIndex) {
    if (heapIndex == DEFAULT_HEAP) return &mDefaultHeap;
    uint32_t count = 0;
    HeapRecord* records = descriptorRecords(heapIndex, &count);
    return records && recordIndex < count ? &records[recordIndex] : nullptr;
}

bool ZrExHeapAllocator::isHeapBlockEmpty(uint32_t index) {
    const bool locked = lockIfNeeded();
    uint32_t count = 0;
    const HeapRecord* records = descriptorRecords(index, &count);
    bool empty = records != nullptr;
    for (uint32_t i = 0; i < count; ++i) empty = empty && records[i].newest == 0;
    unlockIf(locked);
    return empty;
}

bool ZrExHeapAllocator::releaseHeapBlock(uint32_t index) {
    if (index >= mHeapNum || mHeapIndex != DEFAULT_HEAP) return false;
    uint32_t count = 0;
    HeapRecord* records = descriptorRecords(index, &count);
    if (!records) return true;
    if (!isHeapBlockEmpty(index)) return false;
    free(records);
    std::memset(mpHeapBlocks + size_t(index) * DESCRIPTOR_SIZE, 0, DESCRIPTOR_SIZE);
    return true;
}

bool ZrExHeapAllocator::releaseAllHeapBlocks() {
    for (uint32_t i = 0; i < mHeapNum; ++i)
        if (!releaseHeapBlock(i)) return false;
    return true;
}

void ZrExHeapAllocator::account(HeapRecord& heap, int64_t delta) {
    heap.bytesInUse = static_cast<uint32_t>(heap.bytesInUse + delta);
    if (heap.bytesInUse > heap.peak) heap.peak = heap.bytesInUse;
    // The allocator's own figures follow the default heap only.
    if (&heap != &mDefaultHeap) return;
    if (delta >= 0)
        addUsed(static_cast<uint32_t>(delta));
    else
        mUsedSize -= static_cast<uint32_t>(-delta);
}

uint32_t ZrExHeapAllocator::maxFree(const HeapRecord& heap) const {
    uint64_t best = 0;
    for (uint32_t r = heap.firstFree; r; r = get(header(r), HEADER_LINK1))
        if (sizeOf(header(r)) > best) best = sizeOf(header(r));
    return static_cast<uint32_t>(best);
}

uint32_t ZrExHeapAllocator::getMaxAvail() {
    const bool locked = lockIfNeeded();
    const HeapRecord* heap = currentHeap();
    const uint32_t best = heap ? maxFree(*heap) : 0;
    unlockIf(locked);
    return best;
}

// --- allocation ----------------------------------------------------------------------

void ZrExHeapAllocator::failed(uint32_t size, uint32_t tag) {
    const HeapRecord* heap = currentHeap();
    const long long avail = heap ? maxFree(*heap) : 0;
    if (mHeapIndex == DEFAULT_HEAP) {
        ZrLog::print("%s DefaultHeap memAlloc failed!! [size:%lld(%lldkb), maxAvaild:%lld(%lldkb), className:%s]\n",
                     mName, static_cast<long long>(size), static_cast<long long>(size) / 1024, avail, avail / 1024,
                     className(tag));
    } else {
        char name[17] = {};
        if (mHeapIndex < mHeapNum) std::memcpy(name, mpHeapBlocks + size_t(mHeapIndex) * DESCRIPTOR_SIZE + 8, 16);
        ZrLog::print("%s %s block %d memAlloc failed!! [size:%lld(%lldkb), maxAvaild:%lld(%lldkb), className:%s]\n",
                     mName, name, int(mBlockIndex), static_cast<long long>(size), static_cast<long long>(size) / 1024,
                     avail, avail / 1024, className(tag));
    }
}

void* ZrExHeapAllocator::place(HeapRecord& heap, char* h, uint32_t size, uint32_t tag, uint32_t userData, bool low,
                               int64_t used) {
    set(h, HEADER_LINK0, 0);
    set(h, HEADER_LINK1, heap.newest);
    if (heap.newest) set(header(heap.newest), HEADER_LINK0, ref(h));
    heap.newest = ref(h);
    char* data = h + HEADER_SIZE;
    set(h, HEADER_DATA, static_cast<uint32_t>(data - mpRegion));
    set(h, 20, 0);
    poke16(h + HEADER_FLAGS, static_cast<uint16_t>((userData & USER_DATA_MASK) | (low ? FLAG_LOW : 0)));
    poke16(h + HEADER_SYSTEM_TAG, static_cast<uint16_t>(mSystemTag));
    set(h, HEADER_TAG, tag);
    set(h, HEADER_CALL, mCallCounter++);
    mTimer.update();
    set(h, HEADER_TIME, mTimer.mElapsed);
    set(h, 52, 0);
    account(heap, used);
    unpoisonMemory(data, size);
    if (mAttr & ATTR_MEMORYFILL) std::memset(data, 0xCD, size);
    return data;
}

void* ZrExHeapAllocator::allocateEx(uint32_t size, uint32_t alignment, uint32_t tag, uint32_t userData) {
    return allocateFrom(size, alignment, tag, userData, true);
}

void* ZrExHeapAllocator::allocateHighEx(uint32_t size, uint32_t alignment, uint32_t tag, uint32_t userData) {
    return allocateFrom(size, alignment, tag, userData, false);
}

char* ZrExHeapAllocator::findArea(const HeapRecord& heap, uint64_t size, uint32_t alignment, bool low, char** data,
                                  uint64_t* slack) const {
    for (uint32_t r = low ? heap.firstFree : heap.lastFree; r;
         r = get(header(r), low ? HEADER_LINK1 : HEADER_LINK0)) {
        char* area = header(r);
        const uint64_t areaSize = sizeOf(area);
        const uintptr_t start = reinterpret_cast<uintptr_t>(area + HEADER_SIZE);
        if (low) {
            // The lowest aligned address; the padding below it becomes the block's gap.
            const uintptr_t d = (start + alignment - 1) & ~uintptr_t(alignment - 1);
            *slack = d - start;
            *data = reinterpret_cast<char*>(d);
        } else {
            // The highest aligned address; the padding above it stays with the block.
            if (areaSize < size) continue;
            const uintptr_t top = start + areaSize - size;
            *slack = top % alignment;
            *data = reinterpret_cast<char*>(top - *slack);
        }
        if (areaSize >= *slack + size) return area;
    }
    return nullptr;
}

void* ZrExHeapAllocator::allocateFrom(uint32_t requested, uint32_t alignment, uint32_t tag, uint32_t userData,
                                      bool low) {
    const uint64_t size = (uint64_t(requested) + 3) & ~uint64_t(3);
    // Headers stay on 4-byte boundaries.
    alignment = alignment < 4 ? 4 : std::bit_ceil(alignment);
    const bool locked = lockIfNeeded();
    HeapRecord* heap = currentHeap();
    char* d = nullptr;
    uint64_t slack = 0;
    char* f = heap && alignment <= kMaxAlignment ? findArea(*heap, size, alignment, low, &d, &slack) : nullptr;
    if (!f) {
        failed(static_cast<uint32_t>(size), tag);
        unlockIf(locked);
        return nullptr;
    }

    // Everything of F is read before N's header, which may lie on top of F's, is written.
    const uint64_t fSize = sizeOf(f);
    const uint32_t heapIndex = peek16(f + HEADER_HEAP);
    const uint32_t recordIndex = peek16(f + HEADER_RECORD);
    const uint32_t fPrev = get(f, HEADER_PREV);
    const uint32_t fNext = get(f, HEADER_NEXT);
    const uint64_t rest = (fSize - slack) - size;
    char* n = d - HEADER_SIZE;
    uint64_t blockSize;
    int64_t used;
    if (rest < kSplitMinimum) {
        // N takes the whole area; below the header lies the low end's padding or the high end's rest.
        unlinkFree(*heap, f);
        blockSize = low ? fSize - slack : size + slack;
        setSize(n, blockSize, static_cast<uint32_t>(low ? slack : rest));
        linkBlock(*heap, n, fPrev, fNext);
        used = int64_t(fSize);
    } else if (low) {
        // The rest becomes a free area after N, in F's place on the free list.
        char* r = d + size;
        writeFreeHeader(r, rest - HEADER_SIZE, heapIndex, recordIndex);
        linkFree(*heap, r, get(f, HEADER_LINK0), get(f, HEADER_LINK1));
        linkBlock(*heap, r, ref(n), fNext);
        blockSize = size;
        setSize(n, blockSize, static_cast<uint32_t>(slack));
        linkBlock(*heap, n, fPrev, ref(r));
        used = int64_t(slack + size + HEADER_SIZE);
    } else {
        // F stays free below N and shrinks by N's extent.
        blockSize = size + slack;
        setSize(f, fSize - blockSize - HEADER_SIZE, 0);
        setSize(n, blockSize, 0);
        linkBlock(*heap, n, ref(f), fNext);
        used = int64_t(blockSize + HEADER_SIZE);
    }
    poke16(n + HEADER_HEAP, static_cast<uint16_t>(heapIndex));
    poke16(n + HEADER_RECORD, static_cast<uint16_t>(recordIndex));
    void* data = place(*heap, n, static_cast<uint32_t>(size), tag, userData, low, used);
    unlockIf(locked);
    return data;
}

// --- freeing -------------------------------------------------------------------------

char* ZrExHeapAllocator::usedHeaderOf(void* p) const {
    char* data = static_cast<char*>(p);
    if (!mpRegion || data < mpRegion + size_t(mHeapNum) * DESCRIPTOR_SIZE + HEADER_SIZE || data > mpRegionEnd ||
        (reinterpret_cast<uintptr_t>(data) & 3) != 0)
        return nullptr;
    char* h = data - HEADER_SIZE;
    if (isFree(h) || get(h, HEADER_DATA) != static_cast<uint32_t>(data - mpRegion)) return nullptr;
    if (sizeOf(h) > static_cast<uint64_t>(mpRegionEnd - data)) return nullptr;
    return h;
}

void ZrExHeapAllocator::free(void* p) {
    if (!p) return;
    const bool locked = lockIfNeeded();
    char* h = usedHeaderOf(p);
    HeapRecord* heap = h ? heapOf(peek16(h + HEADER_HEAP), peek16(h + HEADER_RECORD)) : nullptr;
    if (!heap) {
        // Not a used block of this heap (a foreign pointer or a second free): following its
        // links would corrupt the lists.
        ZrLog::print("%s : invalid free 0x%p\n", mName, p);
        unlockIf(locked);
        return;
    }
    unlinkUsed(*heap, h);
    // Everything of the block is read first: the fill and the new free header overwrite it.
    const uint64_t size = sizeOf(h);
    const uint32_t gap = gapOf(h);
    const uint32_t hPrev = get(h, HEADER_PREV);
    const uint32_t hNext = get(h, HEADER_NEXT);
    const uint32_t heapIndex = peek16(h + HEADER_HEAP);
    const uint32_t recordIndex = peek16(h + HEADER_RECORD);
    char* start = h - gap;
    char* prev = header(hPrev);
    char* next = header(hNext);
    const bool nextFree = next && isFree(next);
    if (mAttr & ATTR_MEMORYFILL) {
        unpoisonMemory(h, HEADER_SIZE + size);
        std::memset(h, 0xCD, HEADER_SIZE + size);
    }
    // The old header no longer names a block, so a second free of the pointer is refused.
    set(h, HEADER_DATA, 0);

    if (prev && isFree(prev)) {
        // The previous area grows over the block, and over the next area when that is free too.
        uint64_t grown = sizeOf(prev) + gap + size + HEADER_SIZE;
        int64_t released = int64_t(gap + size + HEADER_SIZE);
        uint32_t after = hNext;
        if (nextFree) {
            grown += sizeOf(next) + HEADER_SIZE;
            released += HEADER_SIZE;
            after = get(next, HEADER_NEXT);
            unlinkFree(*heap, next);
        }
        setSize(prev, grown, 0);
        linkBlock(*heap, prev, get(prev, HEADER_PREV), after);
        account(*heap, -released);
    } else {
        uint64_t grown = gap + size;
        uint32_t after = hNext;
        if (nextFree) {
            // A free area from the block's start over the next area, in the next area's place on the free list.
            grown += sizeOf(next) + HEADER_SIZE;
            after = get(next, HEADER_NEXT);
            writeFreeHeader(start, grown, heapIndex, recordIndex);
            linkFree(*heap, start, get(next, HEADER_LINK0), get(next, HEADER_LINK1));
        } else {
            writeFreeHeader(start, grown, heapIndex, recordIndex);
            insertFree(*heap, start);
        }
        // In the block's place in address order.
        linkBlock(*heap, start, hPrev, after);
        account(*heap, -int64_t(gap + size + (nextFree ? HEADER_SIZE : 0)));
    }
    poisonMemory(start, gap + HEADER_SIZE + size);
    unlockIf(locked);
}

uint32_t ZrExHeapAllocator::getSize(void* p) {
    if (!p) return 0;
    const bool locked = lockIfNeeded();
    const char* h = usedHeaderOf(p);
    const uint32_t size = h ? static_cast<uint32_t>(sizeOf(h)) : 0;
    unlockIf(locked);
    return size;
}

// --- dumps (engine/io) -----------------------------------------------------------------

void ZrExHeapAllocator::dumpLog() {
    if (sDumps.dumpLog) sDumps.dumpLog(*this);
}

bool ZrExHeapAllocator::dumpLogTo(ZrStream* stream) { return sDumps.dumpLogTo && sDumps.dumpLogTo(*this, stream); }
