// Global new and delete go through allocator table slot 1 (GLOBAL), whatever
// allocator it holds at the moment of the call. A block must be deleted while
// the slot still holds the allocator that produced it.

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrLog.h"

#include <cstdlib>
#include <new>

namespace {
void* newOrDie(size_t size, size_t alignment) {
    if (alignment < 16) alignment = 16;
    void* p = ZrAllocator::globalNew(size ? size : 1, alignment);
    if (!p) ZrLog::fatal("global new failed: Size=%zu\n", size);
    return p;
}
void* newOrNull(size_t size, size_t alignment) noexcept {
    if (alignment < 16) alignment = 16;
    return ZrAllocator::globalNew(size ? size : 1, alignment);
}
} // namespace

void* operator new(size_t size) { return newOrDie(size, 16); }
void* operator new[](size_t size) { return newOrDie(size, 16); }
void* operator new(size_t size, std::align_val_t al) { return newOrDie(size, static_cast<size_t>(al)); }
void* operator new[](size_t size, std::align_val_t al) { return newOrDie(size, static_cast<size_t>(al)); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return newOrNull(size, 16); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return newOrNull(size, 16); }
void* operator new(size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return newOrNull(size, static_cast<size_t>(al));
}
void* operator new[](size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return newOrNull(size, static_cast<size_t>(al));
}

void operator delete(void* p) noexcept { ZrAllocator::globalDelete(p); }
void operator delete[](void* p) noexcept { ZrAllocator::globalDelete(p); }
void operator delete(void* p, size_t) noexcept { ZrAllocator::globalDelete(p); }
void operator delete[](void* p, size_t) noexcept { ZrAllocator::globalDelete(p); }
void operator delete(void* p, std::align_val_t) noexcept { ZrAllocator::globalDelete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { ZrAllocator::globalDelete(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { ZrAllocator::globalDelete(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { ZrAllocator::globalDelete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { ZrAllocator::globalDelete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { ZrAllocator::globalDelete(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { ZrAllocator::globalDelete(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { ZrAllocator::globalDelete(p); }
