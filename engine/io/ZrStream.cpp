#include "engine/io/ZrStream.h"

#include "engine/core/ZrAllocator.h"

ZR_DTI_DEFINE(ZrStream, ZrObject, 0)

void ZrStream::skip(uint32_t count) {
    if (static_cast<int32_t>(count) <= 0) return;
    if (isSeekable()) {
        seek(count, ORIGIN_CURRENT);
        return;
    }
    // The reads are not checked: a stream that runs dry still gets every piece asked of it.
    char scrap[1024];
    while (count > 0) {
        const uint32_t piece = count < sizeof(scrap) ? count : sizeof(scrap);
        read(scrap, piece);
        count -= piece;
    }
}

bool ZrStream::seekTarget(uint32_t offset, uint32_t origin, uint32_t position, uint32_t size, int64_t* target) {
    const int64_t delta = static_cast<int32_t>(offset);
    switch (origin) {
    case ORIGIN_BEGIN:
        *target = delta;
        return true;
    case ORIGIN_CURRENT:
        *target = int64_t(position) + delta;
        return true;
    case ORIGIN_END:
        *target = int64_t(size) - delta;
        return true;
    default:
        return false;
    }
}

void* ZrStream::allocateBuffer(uint32_t size) {
    return gZrAllocatorTable[ZrAllocator::CATEGORY_TEMPORARY]->allocate(size, 16);
}

void ZrStream::freeBuffer(void* p) {
    if (p) gZrAllocatorTable[ZrAllocator::CATEGORY_TEMPORARY]->free(p);
}
