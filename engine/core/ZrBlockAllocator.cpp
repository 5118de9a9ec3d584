#include "engine/core/ZrBlockAllocator.h"

#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"

ZR_DTI_DEFINE(ZrBlockAllocator, ZrAllocator, 0)

ZrBlockAllocator::~ZrBlockAllocator() { releaseRegion(); }

void ZrBlockAllocator::createProperty(ZrPropertyList* list) {
    using P = ZrProperty;
    ZrAllocator::createProperty(list);
    list->addField("mBlockNum", P::TYPE_U32, P::ATTR_READONLY, this, &mBlockNum);
    list->addField("mBlockSize", P::TYPE_U32, P::ATTR_READONLY, this, &mBlockSize);
    list->addField("mEmptyPt", P::TYPE_U32, P::ATTR_READONLY, this, &mEmptyPt);
}

void ZrBlockAllocator::releaseRegion() {
    if (!mpRegion) return;
    unpoisonMemory(mpRegion, mRegionSize);
    if (mbOwnsMemory) freeRootMemory(mType, mpRegion);
    mpRegion = nullptr;
}

bool ZrBlockAllocator::init(const char* name, uint32_t type, uint32_t size, uint32_t attr) {
    releaseRegion();
    ZrAllocator::init(name, type, size, attr);
    setupRegion(static_cast<char*>(allocRootMemory(type, size)), size, DEFAULT_BLOCK_SIZE);
    return mpRegion != nullptr;
}

bool ZrBlockAllocator::initOver(const char* name, uint32_t type, uint32_t size, uint32_t blockSize, void* memory,
                                uint32_t attr) {
    releaseRegion();
    ZrAllocator::init(name, type, size, attr | ATTR_JOBSAFE);
    if (memory) {
        mbOwnsMemory = 0;
        setupRegion(static_cast<char*>(memory), size, blockSize);
    } else {
        setupRegion(static_cast<char*>(allocRootMemory(type, size)), size, blockSize);
    }
    return mpRegion != nullptr;
}

void ZrBlockAllocator::setupRegion(char* memory, uint32_t size, uint32_t blockSize) {
    mpRegion = memory;
    mBlockSize = blockSize;
    mBlockNum = mEmptyPt = 0;
    mTotalSize = mUsedSize = 0;
    mUsable = 0;
    mOffsetMask = (blockSize & (blockSize - 1)) == 0 ? uintptr_t(blockSize) - 1 : ~uintptr_t(0);
    mRegionSize = size & ~3u; // the stack's words stay aligned
    // A block size of 0 gives no blocks (and no division by it).
    if (!memory || blockSize == 0) return;
    const uint32_t usable = mRegionSize - (mRegionSize / blockSize) * 4;
    mpStack = memory + usable;
    mBlockNum = mEmptyPt = usable / blockSize;
    mUsable = uintptr_t(mBlockNum) * blockSize;
    mTotalSize = usable;
    poisonMemory(memory, mRegionSize);
    for (uint32_t i = 0; i < mBlockNum; ++i) poke32(mpStack + 4 * i, i * blockSize);
}

void* ZrBlockAllocator::allocateLocked(uint32_t size) {
    const bool locked = lockIfNeeded();
    if (size > mBlockSize || mEmptyPt == 0) {
        unlockIf(locked);
        ZrLog::print("block malloc failed called from %s Size=%zu\n", mName, size_t(size));
        return nullptr;
    }
    --mEmptyPt;
    countUsed(mEmptyPt);
    return handOut(mpRegion + peek32(mpStack + 4 * mEmptyPt), size, 0, locked); // counted above
}

void ZrBlockAllocator::freeLocked(void* p) {
    if (!p) return;
    const bool locked = lockIfNeeded();
    const uintptr_t offset = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(mpRegion);
    // A pointer that is no block start, or a push beyond the stack (a block freed twice with
    // every block already free), would write past the region: it is refused.
    if (!isBlockOffset(offset) || mEmptyPt >= mBlockNum) {
        unlockIf(locked);
        ZrLog::print("%s: Invalid block pointer!\n", mName);
        return;
    }
    push(p, offset, mEmptyPt);
    unlockIf(locked);
}
