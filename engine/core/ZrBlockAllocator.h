#pragma once
// Blocks of one fixed size from one region.
//
// The free blocks are a stack of 32-bit block offsets kept at the end of the
// region; allocation pops, freeing pushes, both in constant time. The last
// block freed is the next one handed out.
//
//   [block 0][block 1] ... [block n-1][unused][stack: n entries of 4 bytes]
//
// Threads: the common locking rule (ATTR_THREADSAFE, or ATTR_JOBSAFE in job mode).
//
// Allocation and free are a few instructions, so they are inline and the class is final:
// a caller that holds a ZrBlockAllocator calls them without a virtual call.

#include "engine/core/ZrAllocator.h"

class ZrBlockAllocator final : public ZrAllocator {
    ZR_DTI_DECLARE(ZrBlockAllocator)

    static constexpr uint32_t DEFAULT_BLOCK_SIZE = 1024;

    ZrBlockAllocator() = default;
    /// Releases an owned region.
    ~ZrBlockAllocator() override;

    /// A region of `size` bytes of root memory in blocks of 1024 bytes.
    bool init(const char* name, uint32_t type, uint32_t size, uint32_t attr) override;
    /// Blocks of `blockSize` bytes over `memory` (not owned) or, when null, root memory;
    /// the attributes gain ATTR_JOBSAFE.
    virtual bool initOver(const char* name, uint32_t type, uint32_t size, uint32_t blockSize, void* memory,
                          uint32_t attr);

    void* allocateEx(uint32_t size, uint32_t alignment, uint32_t, uint32_t) override {
        return allocate(size, alignment);
    }
    void* allocateTyped(uint32_t size, uint32_t alignment, uint32_t) override { return allocate(size, alignment); }
    /// A free block when `size` fits one; the alignment is that of the block size from the region start.
    void* allocate(uint32_t size, uint32_t) override {
        // The common case inline, without a call: no lock to take, no clearing, a block to give.
        // The lock decision comes first: under a lock the stack height belongs to whoever holds
        // it, and is not read here at all.
        if (mAttr & slowAttributes()) [[unlikely]]
            return allocateLocked(size);
        const uint32_t e = mEmptyPt;
        if ((size > mBlockSize) | (e == 0)) [[unlikely]]
            return allocateLocked(size);
        mEmptyPt = e - 1;
        char* p = mpRegion + peek32(mpStack + 4 * (e - 1));
        countUsed(e - 1);
        unpoisonMemory(p, size);
        return p;
    }
    void free(void* p) override {
        // A pointer below the region (null too) wraps round to an offset past its blocks.
        const uintptr_t offset = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(mpRegion);
        // As in allocation: the stack height is read only once no lock is needed.
        if (mAttr & slowAttributes() & ~uint32_t(ATTR_ZEROCLEAR)) [[unlikely]]
            return freeLocked(p);
        const uint32_t e = mEmptyPt;
        if ((offset >= mUsable) | (offset & mOffsetMask) | (e >= mBlockNum)) [[unlikely]]
            return freeLocked(p);
        push(p, offset, e);
    }
    /// The base list, then `mBlockNum`, `mBlockSize` and `mEmptyPt`.
    void createProperty(ZrPropertyList* list) override;
    /// The block size, whatever was requested.
    uint32_t getSize(void*) override { return mBlockSize; }

    char* getRegion() const { return mpRegion; }

    uint32_t mBlockSize = 0;
    uint32_t mBlockNum = 0;
    uint32_t mEmptyPt = 0; ///< free blocks: the height of the stack

private:
    /// Gives back the region, as destruction does; an allocator initialised again starts from nothing.
    void releaseRegion();
    void setupRegion(char* memory, uint32_t size, uint32_t blockSize);
    /// Allocation and free in full: under the locking rule, with the failure lines.
    void* allocateLocked(uint32_t size);
    void freeLocked(void* p);
    /// True for the offset of a block's start from the region's.
    bool isBlockOffset(uintptr_t offset) const {
        // The set-up's mask decides for a power-of-two block size (nearly every one); other
        // sizes (mask all ones) take the division. No blocks: no offset is in range.
        return offset < mUsable &&
               ((offset & mOffsetMask) == 0 || (mOffsetMask == ~uintptr_t(0) && offset % mBlockSize == 0));
    }
    /// Pushes a valid block onto a stack with room; `e` is the stack height.
    void push(void* p, uintptr_t offset, uint32_t e) {
        poisonMemory(p, mBlockSize);
        poke32(mpStack + 4 * e, static_cast<uint32_t>(offset));
        mEmptyPt = e + 1;
        mUsedSize = (mBlockNum - e - 1) * mBlockSize; // lower: the highest stays
    }
    /// The attribute bits that take allocation off the common path now: the lock's and clearing.
    static uint32_t slowAttributes() {
        return ATTR_THREADSAFE | ATTR_ZEROCLEAR | (gZrJobMode.load(std::memory_order_relaxed) ? uint32_t(ATTR_JOBSAFE) : 0u);
    }
    /// The used size follows from the stack height `e`: every block off the stack is in use.
    /// Stored rather than added to, so that consecutive calls do not wait on each other's
    /// counter update through memory.
    void countUsed(uint32_t e) {
        const uint32_t used = (mBlockNum - e) * mBlockSize;
        mUsedSize = used;
        if (used > mMaxUsedSize) mMaxUsedSize = used;
    }

    char* mpRegion = nullptr;
    char* mpStack = nullptr;
    uint32_t mRegionSize = 0;
    uintptr_t mUsable = 0; ///< bytes of the blocks: mBlockNum * mBlockSize, 0 without a region
    /// Offset bits that a block start of a power-of-two block size has clear; all ones for other
    /// sizes, whose frees (but that of block 0) take the division out of line.
    uintptr_t mOffsetMask = ~uintptr_t(0);
};
