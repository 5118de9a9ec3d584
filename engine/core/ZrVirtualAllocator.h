#pragma once
// A heap over a large reserved address range that commits memory in 64 KB
// pages only where headers and data lie, up to a commit limit.
//
// Every block and every free area starts with a 32-byte header. Used blocks
// are chained in address order and know the free areas beside them; free
// areas sit on a free list divided into size classes (ZrSizeClassList) and
// merge with their neighbours when a block between them is freed, at which
// point the whole pages inside the merged area go back to the system.
//
//   used block: [header 32][gap][data][spare 0-2 units]    the word before the data names the header
//   free area:  [header 32][payload ...]
//
// Header links are 32-bit references (see ZrSizeClassList). Threads: the
// common locking rule (ATTR_THREADSAFE, or ATTR_JOBSAFE in job mode).

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrSizeClassList.h"

class ZrVirtualAllocator : public ZrAllocator {
    ZR_DTI_DECLARE(ZrVirtualAllocator)

    static constexpr uint32_t PAGE_SIZE = 65536;
    static constexpr uint32_t HEADER_SIZE = 32;
    static constexpr uint32_t DEFAULT_RESERVE = 0x20000000; ///< 512 MB

    /// Header field offsets (used block / free area).
    enum HeaderField : uint32_t {
        HEADER_PREV_USED = 0,    ///< previous used block in address order
        HEADER_NEXT_USED = 4,    ///< next used block in address order
        HEADER_FREE_BEFORE = 8,  ///< used: the free area directly before; free: free-list link
        HEADER_FREE_AFTER = 12,  ///< used: the free area directly after; free: free-list link
        HEADER_EXTENT = 16,      ///< units, header included
        HEADER_SPARE = 20,       ///< used: spare units after the data (0 to 2); free: payload units
        HEADER_SELF = 28,        ///< used: the header's own reference
    };

    ZrVirtualAllocator() = default;
    /// Releases an owned reservation and the commit bitmap.
    ~ZrVirtualAllocator() override;

    /// Commit limit `size`; reserves 512 MB.
    bool init(const char* name, uint32_t type, uint32_t size, uint32_t attr) override;
    /// Memory type 0, ATTR_JOBSAFE; over the reserved range `memory` of `reserveSize` bytes (not
    /// owned; whole pages of it are used) or, when null, a new reservation.
    virtual bool initOver(const char* name, uint32_t type, uint32_t size, uint32_t reserveSize, void* memory);
    /// ATTR_JOBSAFE; a new reservation of `reserveSize` rounded up to 64 KB.
    virtual bool initReserve(const char* name, uint32_t type, uint32_t size, uint32_t reserveSize);

    void* allocateEx(uint32_t size, uint32_t alignment, uint32_t, uint32_t) override {
        return allocate(size, alignment);
    }
    void* allocateTyped(uint32_t size, uint32_t alignment, uint32_t) override { return allocate(size, alignment); }
    /// First fit from the request's size class; commits the pages it touches. Null when nothing
    /// fits (with a line) or the commit limit is reached (without one).
    void* allocate(uint32_t size, uint32_t alignment) override;
    void free(void* p) override;
    /// The block's capacity: extent * 16 - 32; 0 for null.
    uint32_t getSize(void* p) override;

    char* getRegion() const { return mpRegion; }
    uint32_t getReserveSize() const { return mReserveSize; }
    uint32_t getCommitLimitPages() const { return mCommitLimitPages; }
    uint32_t getCommittedPages() const { return mCommittedPages; }
    bool isPageCommitted(uint32_t page) const { return mpBitmap && (mpBitmap[page / 8] >> (page % 8)) & 1; }
    /// Size class of a unit count: the smallest c with 2^c >= units, at most 15.
    static uint32_t sizeClass(uint32_t units);

private:
    bool setup(char* range, uint32_t size, uint32_t reserveSize);
    [[nodiscard]] bool commit(char* start, size_t length);
    void decommit(char* start, size_t length);
    void insertFree(char* h);
    /// The header of a live block, or null when `p` is none.
    char* headerOf(void* p) const;
    void setPages(uint32_t first, uint32_t last, bool committed);
    static uint32_t get(const char* h, uint32_t field) { return ZrSizeClassList::get(h, field); }
    static void set(char* h, uint32_t field, uint32_t v) { ZrSizeClassList::set(h, field, v); }
    char* at(uint32_t ref) const { return mFree.at(ref); }
    uint32_t refOf(const char* h) const { return mFree.refOf(h); }

    char* mpRegion = nullptr;
    ZrSizeClassList mFree;
    uint32_t mCallNo = 0;
    uint8_t* mpBitmap = nullptr;
    uint32_t mBitmapSize = 0;
    uint32_t mCommitLimitSize = 0;
    uint32_t mReserveSize = 0;
    uint32_t mCommitLimitPages = 0;
    uint32_t mCommittedPages = 0;
};
