#include "engine/core/ZrPropertyList.h"

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrLog.h"

#include <cstring>
#include <mutex>
#include <new>

ZR_DTI_DEFINE(ZrPropertyList, ZrObject, 0)

namespace {
constinit ZrPropertyList::Pool sPool;

bool sameName(const ZrProperty* entry, const char* name) {
    return entry->mName && std::strcmp(entry->mName, name) == 0;
}
} // namespace

// --- pool ----------------------------------------------------------------------

void ZrPropertyList::Pool::makeStaticCurrent() {
    ZrProperty* first = reinterpret_cast<ZrProperty*>(mStaticEntries);
    // Every static entry starts with the empty name and all other fields zero.
    for (uint32_t i = 0; i < STATIC_CAPACITY; ++i) ::new (first + i) ZrProperty();
    mStatic = Block{first, 0, STATIC_CAPACITY, nullptr, nullptr};
    mpCurrent = &mStatic;
}

ZrProperty* ZrPropertyList::Pool::take() {
    std::lock_guard<ZrCriticalSection> guard(mLock);
    ZrProperty* entry = mpFree;
    if (entry) {
        mpFree = entry->mpOlder;
        if (mpFree) mpFree->mpNewer = nullptr;
    } else {
        if (!mpCurrent) makeStaticCurrent();
        if (mpCurrent->mUsed == mpCurrent->mCapacity) {
            void* memory = ZrDTI::allocateClass(ZrPropertyList::DTI, EXTRA_BLOCK_SIZE, 16);
            if (!memory) {
                ZrLog::print("Element pool allocation failed. # of consumed element : %lu\n",
                             static_cast<unsigned long>(mTaken));
                return nullptr;
            }
            Block* block = ::new (memory) Block{};
            ZrProperty* first = reinterpret_cast<ZrProperty*>(static_cast<unsigned char*>(memory) + sizeof(Block));
            for (uint32_t i = 0; i < EXTRA_CAPACITY; ++i) ::new (first + i) ZrProperty();
            block->mpFirst = first;
            block->mCapacity = EXTRA_CAPACITY;
            block->mpOlder = mpCurrent;
            mpCurrent->mpNewer = block;
            mpCurrent = block;
        }
        entry = mpCurrent->mpFirst + mpCurrent->mUsed++;
    }
    ++mTaken;
    return entry;
}

void ZrPropertyList::Pool::giveBack(ZrProperty* newest) {
    std::lock_guard<ZrCriticalSection> guard(mLock);
    for (ZrProperty* entry = newest; entry;) {
        ZrProperty* older = entry->mpOlder;
        entry->mpNewer = nullptr;
        entry->mpOlder = mpFree;
        if (mpFree) mpFree->mpNewer = entry;
        mpFree = entry;
        entry = older;
    }
}

void ZrPropertyList::Pool::release() {
    std::lock_guard<ZrCriticalSection> guard(mLock);
    if (!mpCurrent) return;

    // Returned entries of the blocks about to go must never be handed out again:
    // keep only the static block's on the free list, in their order.
    const uintptr_t lo = reinterpret_cast<uintptr_t>(mStatic.mpFirst);
    const uintptr_t hi = reinterpret_cast<uintptr_t>(mStatic.mpFirst + STATIC_CAPACITY);
    ZrProperty* kept = nullptr;       // newest kept entry
    ZrProperty* keptOldest = nullptr; // the walk runs from newest to oldest
    for (ZrProperty* entry = mpFree; entry;) {
        ZrProperty* older = entry->mpOlder;
        // Ordered comparison of unrelated pointers goes through integers.
        const uintptr_t at = reinterpret_cast<uintptr_t>(entry);
        if (at >= lo && at < hi) {
            entry->mpOlder = nullptr;
            entry->mpNewer = keptOldest;
            if (keptOldest) keptOldest->mpOlder = entry;
            else kept = entry;
            keptOldest = entry;
        }
        entry = older;
    }
    mpFree = kept;

    for (Block* block = mpCurrent; block != &mStatic;) {
        Block* older = block->mpOlder;
        ZrDTI::freeClass(ZrPropertyList::DTI, block);
        block = older;
    }
    mStatic.mpNewer = nullptr;
    mpCurrent = &mStatic;
}

uint32_t ZrPropertyList::Pool::getExtraBlockCount() const {
    std::lock_guard<ZrCriticalSection> guard(mLock);
    uint32_t count = 0;
    for (const Block* block = mpCurrent; block && block != &mStatic; block = block->mpOlder) ++count;
    return count;
}

// --- list ----------------------------------------------------------------------

ZrPropertyList::Pool& ZrPropertyList::getPool() { return sPool; }

ZrProperty* ZrPropertyList::allocElement() { return sPool.take(); }

void ZrPropertyList::releasePool() { sPool.release(); }

ZrProperty* ZrPropertyList::addCopy(const ZrProperty& entry) { return insertCopy(entry, mpHead); }

ZrProperty* ZrPropertyList::insertCopy(const ZrProperty& entry, ZrProperty* after) {
    ZrProperty* copy = allocElement();
    if (!copy) return nullptr;
    *copy = entry;
    if (after) {
        // Between `after` and its newer neighbour; after the newest it becomes the head.
        copy->mpOlder = after;
        copy->mpNewer = after->mpNewer;
        if (after->mpNewer) after->mpNewer->mpOlder = copy;
        else mpHead = copy;
        after->mpNewer = copy;
    } else {
        // Before every entry: the new oldest.
        ZrProperty* tail = getTail();
        copy->mpOlder = nullptr;
        copy->mpNewer = tail;
        if (tail) tail->mpOlder = copy;
        else mpHead = copy;
    }
    return copy;
}

ZrProperty* ZrPropertyList::addListCopy(const ZrPropertyList& other, ZrProperty* after) {
    for (const ZrProperty* entry = other.getTail(); entry; entry = entry->mpNewer) {
        ZrProperty* copy = insertCopy(*entry, after);
        if (!copy) break;
        after = copy;
    }
    return after;
}

ZrProperty* ZrPropertyList::find(const char* name) const {
    if (!name) return nullptr;
    for (ZrProperty* entry = mpHead; entry; entry = entry->mpOlder)
        if (sameName(entry, name)) return entry;
    return nullptr;
}

ZrProperty* ZrPropertyList::findTyped(uint16_t type, const char* name) const {
    if (!name) return nullptr;
    for (ZrProperty* entry = mpHead; entry; entry = entry->mpOlder)
        if (entry->mType == type && sameName(entry, name)) return entry;
    return nullptr;
}

ZrProperty* ZrPropertyList::getTail() const {
    ZrProperty* entry = mpHead;
    if (!entry) return nullptr;
    while (entry->mpOlder) entry = entry->mpOlder;
    return entry;
}

uint32_t ZrPropertyList::getCount() const {
    uint32_t count = 0;
    for (const ZrProperty* entry = mpHead; entry; entry = entry->mpOlder) ++count;
    return count;
}

ZrProperty* ZrPropertyList::getAt(uint32_t index) const {
    ZrProperty* entry = getTail();
    for (; entry && index > 0; --index) entry = entry->mpNewer;
    return entry;
}

void ZrPropertyList::clear() {
    if (!mpHead) return;
    sPool.giveBack(mpHead);
    mpHead = nullptr;
}

ZrProperty* ZrPropertyList::addField(const char* name, uint16_t type, uint16_t attr, void* owner, void* location,
                                     uint32_t count) {
    ZrProperty entry;
    entry.mName = name;
    entry.mType = type;
    entry.mAttr = attr;
    entry.mpOwner = owner;
    entry.mpLocation = location;
    entry.mCount = count;
    return addCopy(entry);
}
