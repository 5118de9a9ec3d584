#pragma once
// A byte-granular heap with 56-byte headers: free areas merge with both
// neighbours, blocks come from the low end (first fit from the lowest address)
// or the high end (first fit from the highest), and every block records a call
// number and its creation time for the dump log.
//
// The region starts with a table of named heap blocks (sub-heaps), then one
// free area. Allocation uses the current heap, which is the default heap: no
// operation selects a heap block, but the table is kept, tested and released.
//
//   region: [heap-block table: count x 24][header 56][data ...][header 56][data ...] ...
//   block:  [gap][header 56][data, size bytes]     the header lies right before the data
//
// Headers hold 32-bit links: a link is the header's byte offset from the
// region start plus 4 (0 is "none"), so a region of up to 4 GB keeps the
// 56-byte header on a 64-bit machine. Free areas and headers are poisoned for
// AddressSanitizer; headers are read and written through peek and poke.
//
// Threads: follows the locking rule of `ZrAllocator` with its own lock.

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrPerformanceTimer.h"

class ZrReportWriter;

class ZrExHeapAllocator : public ZrAllocator {
    ZR_DTI_DECLARE(ZrExHeapAllocator)

    static constexpr uint32_t HEADER_SIZE = 56;
    static constexpr uint32_t DESCRIPTOR_SIZE = 24;
    static constexpr uint32_t DEFAULT_HEAP = 0xFFFF;
    /// Flag bits of a header's first half-word.
    static constexpr uint16_t FLAG_FREE = 0x4000;
    static constexpr uint16_t FLAG_LOW = 0x8000; ///< taken from the low end
    static constexpr uint16_t USER_DATA_MASK = 0x3FFF;

    /// Header field offsets.
    enum HeaderField : uint32_t {
        HEADER_LINK0 = 0,   ///< used: next newer used block; free: previous free area
        HEADER_LINK1 = 4,   ///< used: next older used block; free: next free area
        HEADER_PREV = 8,    ///< previous block in address order
        HEADER_NEXT = 12,   ///< next block in address order
        HEADER_DATA = 16,   ///< the data's offset from the region start
        HEADER_SIZE_LO = 24,
        HEADER_SIZE_HI = 28, ///< bits 0-7: size bits 32-39; bits 8-31: gap before the header
        HEADER_FLAGS = 32,   ///< u16: user data (0-13), free (14), low end (15)
        HEADER_SYSTEM_TAG = 34,
        HEADER_HEAP = 36,    ///< u16 heap index (0xFFFF: default heap)
        HEADER_RECORD = 38,  ///< u16 heap record index
        HEADER_TAG = 40,
        HEADER_CALL = 44,
        HEADER_TIME = 48,    ///< creation time in milliseconds
    };

    /// A heap: its lists and counters (eight 32-bit words).
    struct HeapRecord {
        uint32_t newest = 0;     ///< newest used block
        uint32_t firstFree = 0;  ///< free areas in address order
        uint32_t lastFree = 0;
        uint32_t firstBlock = 0; ///< all blocks in address order
        uint32_t lastBlock = 0;
        uint32_t initialFree = 0;
        uint32_t bytesInUse = 0;
        uint32_t peak = 0;
    };
    static_assert(sizeof(HeapRecord) == 32);

    /// An allocator without a region (what the type record's factory builds).
    ZrExHeapAllocator() = default;
    /// Takes `size` bytes of root memory of `type` and sets up the table of `heapCount` heap
    /// blocks and the default heap. Ends the process when root memory is refused.
    ZrExHeapAllocator(const char* name, uint32_t type, uint32_t size, uint32_t heapCount, uint32_t attr);
    /// Releases the heap blocks, dumps the blocks still in use, returns the region.
    ~ZrExHeapAllocator() override;

    /// First fit from the lowest address; the size is rounded up to a multiple of 4.
    void* allocateEx(uint32_t size, uint32_t alignment, uint32_t tag, uint32_t userData) override;
    /// First fit from the highest address.
    void* allocateHighEx(uint32_t size, uint32_t alignment, uint32_t tag, uint32_t userData) override;
    void* allocateHighTyped(uint32_t size, uint32_t alignment, uint32_t tag) override {
        return allocateHighEx(size, alignment, tag, 0);
    }
    void* allocateHigh(uint32_t size, uint32_t alignment) override { return allocateHighEx(size, alignment, 0, 0); }
    /// Merges the block with free neighbours; null is ignored.
    void free(void* p) override;
    /// The block's size (low 32 bits); 0 for null.
    uint32_t getSize(void* p) override;
    /// The dump log on the info channel.
    void dumpLog() override;
    /// The dump log to a writable stream (echoed), or with null to "<name>Allocator_<time>.txt".
    bool dumpLogTo(ZrStream* stream) override;

    /// The largest free area of the current heap in bytes (low 32 bits).
    uint32_t getMaxAvail();
    /// True when heap block `index` has records and none of them holds a used block.
    bool isHeapBlockEmpty(uint32_t index);
    /// Frees the records of an empty heap block and clears its descriptor. False for an index
    /// out of range, while a heap block is current, or when the block still holds used blocks.
    bool releaseHeapBlock(uint32_t index);
    /// Releases every heap block in turn; false at the first failure.
    bool releaseAllHeapBlocks();

    /// Start of the region (the heap-block table), null without one.
    char* getRegion() const { return mpRegion; }
    const HeapRecord& getDefaultHeap() const { return mDefaultHeap; }

    /// The dump log lives with the report writer in engine/io, which fills this table before
    /// main (see `ZrScalableAllocator::Dumps`); without io the dumps do nothing and fail.
    struct Dumps {
        void (*dumpLog)(ZrExHeapAllocator& allocator) = nullptr;
        bool (*dumpLogTo)(ZrExHeapAllocator& allocator, ZrStream* stream) = nullptr;
    };
    static Dumps sDumps;
    /// Fills `sDumps`; defined and called by engine/io.
    static void installDumps();

    uint32_t mHeapNum = 0;
    uint32_t mHeapIndex = DEFAULT_HEAP;
    uint32_t mBlockIndex = DEFAULT_HEAP;

private:
    /// The heap of a heap index and record index, or null when they name none.
    HeapRecord* heapOf(uint32_t heapIndex, uint32_t recordIndex);
    HeapRecord* currentHeap() { return heapOf(mHeapIndex, mBlockIndex); }
    /// Records and count of descriptor `index` (null when it has none or they leave the region).
    HeapRecord* descriptorRecords(uint32_t index, uint32_t* count);
    void failed(uint32_t size, uint32_t tag);
    void* allocateFrom(uint32_t size, uint32_t alignment, uint32_t tag, uint32_t userData, bool low);
    /// The first free area that fits, walking up from the lowest address (`low`) or down from the
    /// highest. `*data` is where the data goes; `*slack` the alignment padding below it (low end)
    /// or above it (high end).
    char* findArea(const HeapRecord& heap, uint64_t size, uint32_t alignment, bool low, char** data,
                   uint64_t* slack) const;
    /// Finishes a new block: header fields, used list, accounting, fill. Returns the data.
    void* place(HeapRecord& heap, char* h, uint32_t size, uint32_t tag, uint32_t userData, bool low, int64_t used);
    void account(HeapRecord& heap, int64_t delta);
    uint32_t maxFree(const HeapRecord& heap) const;
    /// The header of a used block of this region, or null.
    char* usedHeaderOf(void* p) const;
    void writeDumpLog(ZrReportWriter& out);
    void writeBlockLines(ZrReportWriter& out, const HeapRecord& heap);

    // Header access.
    char* header(uint32_t ref) const { return ref ? mpRegion + ref - 4 : nullptr; }
    uint32_t ref(const char* h) const { return h ? static_cast<uint32_t>(h - mpRegion) + 4 : 0; }
    static uint32_t get(const char* h, uint32_t field) { return peek32(h + field); }
    static void set(char* h, uint32_t field, uint32_t v) { poke32(h + field, v); }
    static uint64_t sizeOf(const char* h) {
        return get(h, HEADER_SIZE_LO) | (uint64_t(get(h, HEADER_SIZE_HI) & 0xFF) << 32);
    }
    static uint32_t gapOf(const char* h) { return get(h, HEADER_SIZE_HI) >> 8; }
    static void setSize(char* h, uint64_t size, uint32_t gap) {
        set(h, HEADER_SIZE_LO, static_cast<uint32_t>(size));
        set(h, HEADER_SIZE_HI, static_cast<uint32_t>((size >> 32) & 0xFF) | (gap << 8));
    }
    static bool isFree(const char* h) { return peek16(h + HEADER_FLAGS) & FLAG_FREE; }
    /// Writes a free area's header: links cleared, data, size, flags 0xC000, heap indices.
    void writeFreeHeader(char* h, uint64_t size, uint32_t heapIndex, uint32_t recordIndex);
    /// Puts `h` between `prev` and `next` on a list linked through the fields `back` and `forth`
    /// whose ends are `first` and `last`.
    void linkBetween(char* h, uint32_t prev, uint32_t next, uint32_t back, uint32_t forth, uint32_t& first,
                     uint32_t& last);
    void unlinkFrom(char* h, uint32_t back, uint32_t forth, uint32_t& first, uint32_t& last);
    /// The lists of a heap: all blocks in address order, the free areas in address order, and
    /// the used blocks from the newest (which has no other end).
    void linkBlock(HeapRecord& heap, char* h, uint32_t prev, uint32_t next) {
        linkBetween(h, prev, next, HEADER_PREV, HEADER_NEXT, heap.firstBlock, heap.lastBlock);
    }
    void linkFree(HeapRecord& heap, char* h, uint32_t prev, uint32_t next) {
        linkBetween(h, prev, next, HEADER_LINK0, HEADER_LINK1, heap.firstFree, heap.lastFree);
    }
    void unlinkFree(HeapRecord& heap, char* h) { unlinkFrom(h, HEADER_LINK0, HEADER_LINK1, heap.firstFree, heap.lastFree); }
    void unlinkUsed(HeapRecord& heap, char* h) {
        uint32_t noOldest = 0;
        unlinkFrom(h, HEADER_LINK0, HEADER_LINK1, heap.newest, noOldest);
    }
    /// Inserts a free area by address, searching from both ends.
    void insertFree(HeapRecord& heap, char* h);

    char* mpRegion = nullptr;
    HeapRecord mDefaultHeap;
    char* mpHeapBlocks = nullptr;
    uint32_t mSystemTag = 0;
    uint32_t mCallCounter = 1;
    char* mpRegionEnd = nullptr;
    ZrPerformanceTimer mTimer;
};
