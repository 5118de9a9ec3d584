#pragma once
// A heap over one contiguous region, in units of 16 bytes.
//
// Every block carries a 32-byte header right before the caller's data; the
// free space after a block belongs to that block's header as its free tail,
// so there are no separate free records. Headers with a free tail sit on a
// free list divided into size classes (ZrSizeClassList); allocation is first
// fit from the request's class upward, and a freed block and its tail merge
// into the tail of the block before it. The region's first header is never
// handed out.
//
//   [header 32][data][slack] [free tail ...] [gap][header 32][data] ...
//   ^ extent start = header - gap; extent = units * 16; tail = free units * 16
//
// Header links are 32-bit references (see ZrSizeClassList). Threads: the
// common locking rule (ATTR_THREADSAFE, or ATTR_JOBSAFE in job mode). The class
// is final: a caller that holds a ZrHeapAllocator calls it without a virtual call.

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrSizeClassList.h"

class ZrHeapAllocator final : public ZrAllocator {
    ZR_DTI_DECLARE(ZrHeapAllocator)

    static constexpr uint32_t HEADER_SIZE = 32;
    /// The largest alignment a header's 16-bit gap and slack can describe.
    static constexpr uint32_t MAX_ALIGNMENT = 0x8000;

    /// Block header field offsets.
    enum HeaderField : uint32_t {
        HEADER_PREV = 0,       ///< previous header in address order
        HEADER_NEXT = 4,       ///< next header in address order
        HEADER_FREE_PREV = 8,  ///< free-list links
        HEADER_FREE_NEXT = 12,
        HEADER_UNITS = 16,     ///< extent in units, header and gap included
        HEADER_FREE_UNITS = 20,///< units of free tail after the extent
        HEADER_GAP = 24,       ///< u16: bytes between the previous extent's end and this header
        HEADER_SLACK = 26,     ///< u16: units * 16 - requested size
        HEADER_CALL_NO = 28,   ///< call number, 0
    };

    ZrHeapAllocator() = default;
    /// Reports every block still allocated and releases an owned region.
    ~ZrHeapAllocator() override;

    /// Takes `size` bytes of root memory of the memory type and sets up the region.
    bool init(const char* name, uint32_t type, uint32_t size, uint32_t attr) override;
    /// Attributes ATTR_JOBSAFE; the region is `memory` (not owned) or, when null, root memory.
    virtual bool initOver(const char* name, uint32_t type, uint32_t size, void* memory);

    /// Tag and user data are not stored.
    void* allocateEx(uint32_t size, uint32_t alignment, uint32_t, uint32_t) override {
        return allocate(size, alignment);
    }
    void* allocateTyped(uint32_t size, uint32_t alignment, uint32_t) override { return allocate(size, alignment); }
    /// First fit from the size class of the request; null and a line when nothing fits.
    void* allocate(uint32_t size, uint32_t alignment) override;
    void free(void* p) override;
    /// The requested size; 0 for null.
    uint32_t getSize(void* p) override;
    /// The usage line with the largest free tail.
    void printReport() override;
    /// The base list, then `mRealSize`, `mBreakNo` and "CalledNo" (the region's first header's
    /// call number, read where the header keeps it).
    void createProperty(ZrPropertyList* list) override;
    /// The call number of the region's first header; 0 without a region.
    uint32_t getCalledNo() const { return mpRegion ? get(mpRegion, HEADER_CALL_NO) : 0; }

    /// The largest free tail in bytes.
    uint32_t getMaxAvail();
    /// The region's start (its first header), null when there is none.
    char* getRegion() const { return mpRegion; }
    /// Size class of a unit count: the highest set bit, 16 from 65536 units on.
    static uint32_t sizeClass(uint32_t units);
    /// The header whose free tail a request of `units` units is carved from, found by walking
    /// the free list from the request's class, or null. `allocate` finds it through the index;
    /// this walk is what the index must agree with.
    char* firstFitByWalk(uint32_t units) const;

    uint32_t mRealSize = 0;
    uint32_t mBreakNo = 0;

private:
    /// Gives back the region (reporting the blocks still in it), as destruction does; an
    /// allocator initialised again starts from nothing.
    void releaseRegion();
    void setupRegion(char* memory, uint32_t size);
    /// Puts a header with a free tail into its class.
    void insertFree(char* h);
    /// Takes a listed header off the free list; its free units must be those it was listed with.
    void removeFree(char* h);
    /// As `removeFree` for a header whose class `k` and place in the class's array are known
    /// (NO_PLACE for an unindexed class).
    void removeFreeAt(char* h, uint32_t k, uint32_t place);
    /// The header first fit takes for `units`, or null; its class and its place in the class's
    /// array (NO_PLACE when the class is walked) go to `k` and `place`.
    char* findFirstFit(uint32_t units, uint32_t& k, uint32_t& place) const;
    void setupIndex(uint32_t size);
    void releaseIndex();
    bool isIndexed(uint32_t k) const { return mpIndex && k >= INDEX_FIRST && k <= INDEX_LAST; }
    /// Where `key` belongs in the array of class `k`: the first entry whose key is not below it.
    uint32_t indexPlace(uint32_t k, uint32_t key) const;
    /// The place of a listed header in the array of its class `k`, or NO_PLACE when it is not
    /// there (the region's first header starts out in the top class whatever its size).
    uint32_t placeOf(const char* h, uint32_t k) const;
    /// An index entry: the key above the free units, so that entries compare as their keys do.
    static uint64_t indexEntry(uint32_t key, uint32_t freeUnits) { return uint64_t(key) << 32 | freeUnits; }
    /// The header reference of entry `i` of class `k`: the key itself in the address-ordered classes.
    uint32_t indexRef(uint32_t k, uint32_t i) const {
        return k >= ORDERED_CLASS ? uint32_t(mpIndex[mIndexAt[k] + i] >> 32) : mpIndexRef[mRefAt[k] + i];
    }
    /// True when entry `place` of class `k` may take `key` and keep the keys in order, which a
    /// free slot beside it, with the key of a header long gone, may forbid.
    bool keyFits(uint32_t k, uint32_t place, uint32_t key) const {
        const uint64_t* e = mpIndex + mIndexAt[k];
        return (place == 0 || uint32_t(e[place - 1] >> 32) < key) &&
               (place + 1 == mIndexNum[k] || uint32_t(e[place + 1] >> 32) > key);
    }
    /// Enters a header at `place` (from indexPlace) or in a free slot next to it; returns where.
    uint32_t indexInsert(uint32_t k, uint32_t place, uint32_t ref, uint32_t freeUnits, uint32_t key);
    /// Frees the slot of entry `place`.
    void indexErase(uint32_t k, uint32_t place);
    /// Closes the free slots of class `k`.
    void indexCompact(uint32_t k);
    /// The key an appended header is listed under: the next count of appends, which the header
    /// also keeps in the last word of its free tail (64 bytes or more in the indexed classes).
    uint32_t appendKey(char* h);
    void renumberAppended();
    /// The end of a header's free tail.
    static char* tailEnd(char* h) {
        return h - peek16(h + HEADER_GAP) + (size_t(get(h, HEADER_UNITS)) + get(h, HEADER_FREE_UNITS)) * 16;
    }
    /// The header of a live block, or null when `p` is none.
    char* headerOf(void* p) const;
    static uint32_t get(const char* h, uint32_t field) { return ZrSizeClassList::get(h, field); }
    static void set(char* h, uint32_t field, uint32_t v) { ZrSizeClassList::set(h, field, v); }
    /// A header from its reference, null for 0. Only for references to headers (address-order
    /// links, index entries); free-list links, which may name a sentinel, go through mFree.
    char* at(uint32_t ref) const { return ref ? mpRegion + (ref - HEADER_SIZE) : nullptr; }
    /// The reference of a header in the region.
    uint32_t refOf(const char* h) const { return static_cast<uint32_t>(h - mpRegion) + HEADER_SIZE; }
    static uint32_t requested(const char* h) { return get(h, HEADER_UNITS) * 16 - peek16(h + HEADER_SLACK); }

    char* mpRegion = nullptr;
    ZrSizeClassList mFree;

    // The free-list index: for each class from INDEX_FIRST to INDEX_LAST, an array of the
    // class's headers in list order (address order from class 5 up), each entry a key and the
    // header's free units in one 64-bit word; below class 5 a parallel array holds the headers'
    // references. First fit scans the free units, a few cache lines, instead of following the
    // list through the region; insertion and removal find their place among the keys by a
    // binary search. The lowest classes (tails under 64 bytes, which only the rarest requests
    // can use) and the top class (1 MB and more, few) are walked. Null when root memory refused
    // the arrays: every class is walked then.
    // Keys order the entries: the reference (address order) from class 5 up, which then serves
    // as the reference too, and a count of appends below (see appendKey).
    // A removed entry leaves a free slot (free units 0, key kept, so the keys stay in order and
    // first fit passes over it), which a later insertion nearby takes: an insertion moves the
    // entries only up to the nearest free slot. The slots are closed up when they make a
    // quarter of the array, or when the array is full.
    static constexpr uint32_t INDEX_FIRST = 2;
    static constexpr uint32_t ORDERED_CLASS = 5;
    static constexpr uint32_t INDEX_LAST = 15;
    static constexpr uint32_t NO_PLACE = 0xFFFFFFFFu;
    uint64_t* mpIndex = nullptr;     ///< the entries of every class, and after them the references
    uint32_t* mpIndexRef = nullptr;  ///< references of the appending classes' entries, in the same order
    uint32_t mRefAt[ORDERED_CLASS] = {};
    uint32_t mIndexAt[INDEX_LAST + 1] = {};
    uint32_t mIndexNum[INDEX_LAST + 1] = {};  ///< slots in use, the last one always an entry
    uint32_t mIndexFreeSlots[INDEX_LAST + 1] = {};
    uint32_t mIndexCap[INDEX_LAST + 1] = {};
    uint32_t mAppendCount = 0;
};
