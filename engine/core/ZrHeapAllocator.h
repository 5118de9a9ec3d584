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
// common locking rule (ATTR_THREADSAFE, or ATTR_JOBSAFE in job mode).

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrSizeClassList.h"

class ZrHeapAllocator : public ZrAllocator {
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
    void setupRegion(char* memory, uint32_t size);
    /// Puts a header with a free tail into its class.
    void insertFree(char* h);
    /// Takes a listed header off the free list; its free units must be those it was listed with.
    void removeFree(char* h);
    /// The header first fit takes for `units`, or null.
    char* findFirstFit(uint32_t units) const;
    void setupIndex(uint32_t size);
    void releaseIndex();
    /// Where `key` belongs in the array of class `k`.
    uint32_t indexPlace(uint32_t k, uint32_t key) const;
    void renumberAppended();
    /// The end of a header's free tail.
    static char* tailEnd(char* h) {
        return h - peek16(h + HEADER_GAP) + (size_t(get(h, HEADER_UNITS)) + get(h, HEADER_FREE_UNITS)) * 16;
    }
    /// The header of a live block, or null when `p` is none.
    char* headerOf(void* p) const;
    static uint32_t get(const char* h, uint32_t field) { return ZrSizeClassList::get(h, field); }
    static void set(char* h, uint32_t field, uint32_t v) { ZrSizeClassList::set(h, field, v); }
    char* at(uint32_t ref) const { return mFree.at(ref); }
    uint32_t refOf(const char* h) const { return mFree.refOf(h); }
    static uint32_t requested(const char* h) { return get(h, HEADER_UNITS) * 16 - peek16(h + HEADER_SLACK); }

    char* mpRegion = nullptr;
    ZrSizeClassList mFree;

    // The free-list index: for each class from INDEX_FIRST to INDEX_LAST, an array of the
    // class's headers in list order (address order from class 5 up) with their free units.
    // First fit scans these few cache lines instead of following the list through the region,
    // and insertion and removal find their place by binary search. The lowest classes (tails
    // under 64 bytes, which only the rarest requests can use) and the top class (1 MB and more,
    // few) are walked. Null when root memory refused the arrays: every class is walked then.
    // Entries are ordered by key: the reference (address order) from class 5 up, a count of
    // appends below, which each header also keeps in the last word of its free tail.
    struct IndexEntry {
        uint32_t ref;
        uint32_t free;
        uint32_t key;
    };
    static constexpr uint32_t INDEX_FIRST = 2;
    static constexpr uint32_t ORDERED_CLASS = 5;
    static constexpr uint32_t INDEX_LAST = 15;
    IndexEntry* mpIndex = nullptr;
    uint32_t mIndexAt[INDEX_LAST + 1] = {};
    uint32_t mIndexNum[INDEX_LAST + 1] = {};
    uint32_t mAppendCount = 0;
};
