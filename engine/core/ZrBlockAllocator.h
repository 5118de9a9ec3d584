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

#include "engine/core/ZrAllocator.h"

class ZrBlockAllocator : public ZrAllocator {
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
    void* allocate(uint32_t size, uint32_t alignment) override;
    void free(void* p) override;
    /// The block size, whatever was requested.
    uint32_t getSize(void*) override { return mBlockSize; }

    char* getRegion() const { return mpRegion; }

    uint32_t mBlockSize = 0;
    uint32_t mBlockNum = 0;
    uint32_t mEmptyPt = 0; ///< free blocks: the height of the stack

private:
    void setupRegion(char* memory, uint32_t size, uint32_t blockSize);

    char* mpRegion = nullptr;
    char* mpStack = nullptr;
    uint32_t mRegionSize = 0;
};
