#include "engine/app/cUnitWatch.h"

#include "engine/app/cUnit.h"

#include <new>

cUnitWatch::cUnitWatch() { cUnitWatchList::get().add(this); }

cUnitWatch::~cUnitWatch() { cUnitWatchList::get().remove(this); }

void cUnitWatch::check() {
    if (!mpUnit) return;
    const uint32_t state = mpUnit->getState();
    if (state != cUnit::STATE_CREATED && state != cUnit::STATE_ACTIVE) mpUnit = nullptr;
}

cUnitWatchList& cUnitWatchList::get() {
    // Constant-initialised and never destroyed: owners with static storage may leave the
    // list during exit in any order.
    alignas(cUnitWatchList) static unsigned char sStorage[sizeof(cUnitWatchList)];
    static cUnitWatchList* const sList = ::new (sStorage) cUnitWatchList;
    return *sList;
}

void cUnitWatchList::add(cUnitWatch* node) {
    mLock.enter();
    node->mpPrev = mpTail;
    node->mpNext = nullptr;
    if (mpTail) mpTail->mpNext = node;
    else mpHead = node;
    mpTail = node;
    mLock.leave();
}

void cUnitWatchList::remove(cUnitWatch* node) {
    mLock.enter();
    if (node->mpPrev) node->mpPrev->mpNext = node->mpNext;
    else if (mpHead == node) mpHead = node->mpNext;
    if (node->mpNext) node->mpNext->mpPrev = node->mpPrev;
    else if (mpTail == node) mpTail = node->mpPrev;
    mLock.leave();
}

void cUnitWatchList::checkAll() {
    mLock.enter();
    for (cUnitWatch* n = mpHead; n; n = n->mpNext) n->check();
    mLock.leave();
}
