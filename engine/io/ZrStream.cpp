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

void* ZrStream::allocateBuffer(uint32_t size) {
    return gZrAllocatorTable[ZrAllocator::CATEGORY_TEMPORARY]->allocate(size, 16);
}

void ZrStream::freeBuffer(void* p) {
    if (p) gZrAllocatorTable[ZrAllocator::CATEGORY_TEMPORARY]->free(p);
}
