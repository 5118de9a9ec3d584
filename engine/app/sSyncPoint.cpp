#include "engine/app/sSyncPoint.h"

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrPropertyList.h"

#include <cstring>

ZR_DTI_DEFINE(sSyncPoint, cSystem, 0)

ZR_DTI_DEFINE(sSyncPoint::syncPointElement, ZrObject, 0)

constinit sSyncPoint* sSyncPoint::spInstance = nullptr;
constinit uint32_t sSyncPoint::sPoolSize = 0;

namespace {
// Property type codes used here.
constexpr uint16_t kTypeClass = 1;
constexpr uint16_t kTypeU32 = 6;

void addField(ZrPropertyList* list, const char* name, uint16_t type, uint16_t attr, void* owner, void* location,
              uint32_t count = 0) {
    ZrProperty entry;
    entry.mName = name;
    entry.mType = type;
    entry.mAttr = attr;
    entry.mpOwner = owner;
    entry.mpLocation = location;
    entry.mCount = count;
    list->addCopy(entry);
}
} // namespace

void sSyncPoint::syncPointElement::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    addField(list, "mCallbackWPtr", kTypeU32, 0, this, &mCallbackWPtr);
    addField(list, "mCallbackRPtr", kTypeU32, 0, this, &mCallbackRPtr);
}

sSyncPoint::sSyncPoint() { mbOwnLock = true; }

sSyncPoint::~sSyncPoint() {
    if (spInstance == this) spInstance = nullptr;
    // One block holds every point's queue; the first element owns it.
    if (mCallbackInfo[0].mpQueue) ZrDTI::freeClass(DTI, mCallbackInfo[0].mpQueue);
    for (syncPointElement& e : mCallbackInfo) e.mpQueue = nullptr;
}

void sSyncPoint::createProperty(ZrPropertyList* list) {
    cSystem::createProperty(list);
    addField(list, "Pool size", kTypeU32, ZrProperty::ATTR_READONLY | ZrProperty::ATTR_NOSTORE, this, &sPoolSize);
    addField(list, "mCallbackInfo", kTypeClass, 0x0023, this, &mCallbackInfo[0], POINT_NUM);
}

bool sSyncPoint::publish(uint32_t poolSize) {
    lock();
    const uint32_t perPoint = poolSize / POINT_NUM;
    CallEntry* block = nullptr;
    if (perPoint > 0) {
        const uint64_t bytes = uint64_t(perPoint) * POINT_NUM * sizeof(CallEntry);
        if (bytes <= 0xFFFFFFFFu) block = static_cast<CallEntry*>(ZrDTI::allocateClass(DTI, bytes));
    }
    if (!block) {
        unlock();
        return false;
    }
    std::memset(block, 0, size_t(perPoint) * POINT_NUM * sizeof(CallEntry));
    if (mCallbackInfo[0].mpQueue) ZrDTI::freeClass(DTI, mCallbackInfo[0].mpQueue);
    for (uint32_t i = 0; i < POINT_NUM; ++i) {
        mCallbackInfo[i].mpQueue = block + size_t(i) * perPoint;
        mCallbackInfo[i].mCallbackWPtr = mCallbackInfo[i].mCallbackRPtr = 0;
    }
    sPoolSize = poolSize;
    spInstance = this;
    unlock();
    return true;
}

bool sSyncPoint::addCallback(uint32_t point, ZrObject* object, Routine routine, void* argument, uint32_t extra) {
    if (point >= POINT_NUM || !routine) return false;
    lock();
    syncPointElement& e = mCallbackInfo[point];
    const uint32_t n = entriesPerPoint();
    bool added = false;
    // An entry still holding a routine has not run yet: the ring is full.
    if (e.mpQueue && n > 0 && e.mCallbackWPtr < n && !e.mpQueue[e.mCallbackWPtr].mpRoutine) {
        e.mpQueue[e.mCallbackWPtr] = CallEntry{object, routine, argument, extra};
        e.mCallbackWPtr = (e.mCallbackWPtr + 1) % n;
        added = true;
    }
    unlock();
    return added;
}

void sSyncPoint::signal(uint32_t point) {
    if (point >= POINT_NUM) return;
    lock();
    mCurrentPoint = point;
    syncPointElement& e = mCallbackInfo[point];
    const uint32_t n = entriesPerPoint();
    // A pool too small for one entry per point leaves nothing to run (and nothing to divide by).
    if (e.mpQueue && n > 0) {
        uint32_t i = e.mCallbackRPtr % n;
        // Every entry is looked at once at most: a ring filled to the brim still ends.
        for (uint32_t seen = 0; seen < n; ++seen) {
            CallEntry& c = e.mpQueue[i];
            if (!c.mpObject && !c.mpRoutine && !c.mpArgument) break;
            const CallEntry call = c;
            c.mpObject = nullptr;
            c.mpRoutine = nullptr;
            c.mpArgument = nullptr;
            i = (i + 1) % n;
            e.mCallbackRPtr = i;
            if (!call.mpRoutine) continue;
            if (!call.mpObject)
                call.mpRoutine(nullptr, call.mpArgument);
            else if (call.mpObject->isAlive())
                call.mpRoutine(call.mpObject, call.mpArgument);
        }
        e.mCallbackRPtr = i;
    }
    unlock();
}
