#include "engine/io/ZrMemoryStream.h"

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrLog.h"

#include <algorithm>
#include <cstring>

ZR_DTI_DEFINE(ZrMemoryStream, ZrStream, 0)

ZrMemoryStream::ZrMemoryStream() : ZrMemoryStream(DEFAULT_CAPACITY, MODE_WRITE | MODE_EXPAND, nullptr) {}

ZrMemoryStream::ZrMemoryStream(uint32_t capacity, uint32_t mode, ZrAllocator* allocator)
    : mMode(mode), mpAllocator(allocator ? allocator : gZrAllocatorTable[ZrAllocator::CATEGORY_TEMPORARY]) {
    mpBuffer = static_cast<char*>(mpAllocator->allocate(capacity, 16));
    mCapacity = mpBuffer ? capacity : 0;
    mbOwnsBuffer = mpBuffer != nullptr;
}

ZrMemoryStream::ZrMemoryStream(void* buffer, uint32_t capacity, uint32_t mode)
    : mpBuffer(static_cast<char*>(buffer)), mCapacity(capacity), mMode(mode & ~MODE_EXPAND) {
    if ((mode & MODE_EXPAND) && capacity != 0)
        ZrLog::print("MODE_EXPAND can't be specified with ZrMemoryStream(void*, u32, u32)\n");
}

ZrMemoryStream::~ZrMemoryStream() { close(); }

void ZrMemoryStream::close() {
    // A buffer the stream allocated is freed even without MODE_EXPAND (a fixed owned
    // buffer would otherwise be lost); the caller's memory is left alone.
    if (mbOwnsBuffer) {
        mpAllocator->free(mpBuffer);
        mpBuffer = nullptr;
        mbOwnsBuffer = false;
    }
    mPosition = 0;
    mCapacity = 0;
}

uint32_t ZrMemoryStream::read(void* dst, uint32_t count) {
    if (!isReadable() || mPosition >= mCapacity) return 0;
    if (count > mCapacity - mPosition) count = mCapacity - mPosition;
    std::memcpy(dst, mpBuffer + mPosition, count);
    mPosition += count;
    return count;
}

bool ZrMemoryStream::resizeBuffer(uint32_t capacity) {
    char* fresh = static_cast<char*>(mpAllocator->allocate(capacity, 16));
    if (!fresh) {
        ZrLog::print("ZrMemoryStream::extendBuffer(u32) : memAlloc() returned NULL.\n");
        return false;
    }
    if (mpBuffer) {
        std::memcpy(fresh, mpBuffer, mPosition < capacity ? mPosition : capacity);
        mpAllocator->free(mpBuffer);
    }
    mpBuffer = fresh;
    mCapacity = capacity;
    return true;
}

uint32_t ZrMemoryStream::write(const void* src, uint32_t count) {
    if (!isWritable()) return 0;
    const uint64_t end = uint64_t(mPosition) + count;
    if (mMode & MODE_EXPAND) {
        // Doubling stops at the 32-bit limit of positions, and at an empty buffer
        // (twice nothing is nothing).
        while (end > mCapacity && mCapacity > 0 && mCapacity <= 0x7FFFFFFFu)
            if (!resizeBuffer(mCapacity * 2)) break;
    }
    if (end > mCapacity) {
        ZrLog::print("ZrMemoryStream::write() : buffer overflow[%lu vs %lu].\n", static_cast<unsigned long>(end),
                     static_cast<unsigned long>(mCapacity));
        mStatus |= STATUS_OVERFLOW;
        return 0;
    }
    std::memcpy(mpBuffer + mPosition, src, count);
    mPosition += count;
    return count;
}

void ZrMemoryStream::reserve(uint32_t count) {
    if ((mMode & MODE_EXPAND) && mCapacity < count) resizeBuffer(count);
}

uint32_t ZrMemoryStream::seek(uint32_t offset, uint32_t origin) {
    uint32_t target;
    switch (origin) {
    case ORIGIN_BEGIN:
        target = offset;
        break;
    case ORIGIN_CURRENT:
        target = mPosition + offset; // wraps for a negative result, which then clamps
        break;
    case ORIGIN_END: {
        // A signed distance back from the end: past the beginning gives 0, a negative
        // distance (beyond the end) clamps to the capacity below.
        const int64_t back = static_cast<int32_t>(offset);
        target = back > int64_t(mCapacity) ? 0 : static_cast<uint32_t>(std::min<int64_t>(mCapacity - back, mCapacity));
        break;
    }
    default:
        return 0;
    }
    mPosition = target > mCapacity ? mCapacity : target;
    return mPosition;
}
