#include "game/main/sLockOnTargetMgr.h"

#include "engine/app/uCoord.h"
#include "engine/core/ZrPropertyList.h"
#include "game/enemy/cLockOnTarget.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/player/uPlayer.h"

#include <cmath>

ZR_DTI_DEFINE(sLockOnTargetMgr, cSystem, 0)

sLockOnTargetMgr* sLockOnTargetMgr::spInstance = nullptr;

namespace {

/// Debug switch: no list in use, every query answers null.
constexpr uint32_t kLockOnNoListSwitch = 142;
constexpr float kLockOnTinyLength = 1.1920929e-7f;

int32_t lockOnGetType(void* owner) { return static_cast<sLockOnTargetMgr*>(owner)->getLockOnType(); }
void lockOnSetType(void* owner, int32_t type) { static_cast<sLockOnTargetMgr*>(owner)->setLockOnType(type); }

} // namespace

sLockOnTargetMgr::sLockOnTargetMgr() { spInstance = this; }

sLockOnTargetMgr::~sLockOnTargetMgr() {
    if (spInstance == this) spInstance = nullptr;
}

void sLockOnTargetMgr::createProperty(ZrPropertyList* list) {
    cSystem::createProperty(list);
    list->addCopy(ZrProperty::accessor("LockOnType", ZrProperty::TYPE_S32, 0, this, &lockOnGetType, &lockOnSetType));
    list->addField("mInterNearLen", ZrProperty::TYPE_F32, 0, this, &mInterNearLen);
    list->addField("mSnatchLen", ZrProperty::TYPE_F32, 0, this, &mSnatchLen);
}

// --- the lists -------------------------------------------------------------------------------

bool sLockOnTargetMgr::contains(const cLockOnTarget* head, const cLockOnTarget* record) {
    for (const cLockOnTarget* r = head; r; r = r->mpNext)
        if (r == record) return true;
    return false;
}

void sLockOnTargetMgr::link(cLockOnTarget*& head, cLockOnTarget* record, bool atHead) {
    // Linking a record twice would close the list into a ring.
    if (!record || contains(head, record)) return;
    if (atHead || !head) {
        record->mpNext = head;
        head = record;
        return;
    }
    cLockOnTarget* tail = head;
    while (tail->mpNext) tail = tail->mpNext;
    record->mpNext = nullptr;
    tail->mpNext = record;
}

bool sLockOnTargetMgr::unlink(cLockOnTarget*& head, cLockOnTarget* record) {
    bool found = false;
    for (cLockOnTarget** at = &head; *at; at = &(*at)->mpNext) {
        if (*at == record) {
            *at = record->mpNext;
            found = true;
            break;
        }
    }
    if (record) record->mpNext = nullptr;
    return found;
}

void sLockOnTargetMgr::addTarget(cLockOnTarget* record, bool atHead, bool sort) {
    lock();
    link(mpTargetList, record, atHead);
    if (sort) cLockOnTarget::sortAndSelect(1, cLockOnTarget::LIST_TARGET);
    unlock();
}

void sLockOnTargetMgr::removeTarget(cLockOnTarget* record, bool notify) {
    lock();
    unlink(mpTargetList, record);
    if (notify) {
        cLockOnTarget::sortAndSelect(1, cLockOnTarget::LIST_TARGET);
        const sMediator* hub = sMediator::getInstance();
        if (uPlayer* player = hub ? hub->getPlayer() : nullptr; player && record) player->forgetTarget(record->mpOwner);
    }
    unlock();
}

void sLockOnTargetMgr::addPriorityTarget(cLockOnTarget* record, bool atHead) {
    lock();
    link(mpPriorityList, record, atHead);
    unlock();
}

void sLockOnTargetMgr::removePriorityTarget(cLockOnTarget* record) {
    lock();
    unlink(mpPriorityList, record);
    unlock();
}

void sLockOnTargetMgr::moveToHead(cLockOnTarget* record) {
    if (contains(mpPriorityList, record)) {
        removePriorityTarget(record);
        addPriorityTarget(record, true);
    } else if (contains(mpTargetList, record)) {
        removeTarget(record, false);
        addTarget(record, true, false);
    }
}

void sLockOnTargetMgr::sortTargets(int32_t mode) {
    if (sDip::isSwitchOn(kLockOnNoListSwitch)) return;
    cLockOnTarget::sortAndSelect(mode, isPriorityListIdle() ? cLockOnTarget::LIST_TARGET
                                                            : cLockOnTarget::LIST_PRIORITY);
}

void sLockOnTargetMgr::dropDeadOwners() {
    lock();
    for (cLockOnTarget* head : {mpTargetList, mpPriorityList}) {
        for (cLockOnTarget* r = head; r; r = r->mpNext) {
            if (!r->mpOwner) continue;
            const uint32_t state = r->mpOwner->getState();
            if (state != cUnit::STATE_CREATED && state != cUnit::STATE_ACTIVE) r->mpOwner = nullptr;
        }
    }
    unlock();
}

void sLockOnTargetMgr::promoteTypeOneTarget() {
    // The record goes to the head of the list that holds it: re-linking a priority
    // record through the target list would tie the two lists together.
    if (cLockOnTarget* r = getTypeOneTarget()) moveToHead(r);
}

// --- queries ---------------------------------------------------------------------------------

cLockOnTarget* sLockOnTargetMgr::getTargetList() const {
    return sDip::isSwitchOn(kLockOnNoListSwitch) ? nullptr : mpTargetList;
}

bool sLockOnTargetMgr::isPriorityListIdle() const {
    if (sDip::isSwitchOn(kLockOnNoListSwitch)) return true;
    for (const cLockOnTarget* r = mpPriorityList; r; r = r->mpNext)
        if (r->isLockable()) return false;
    return true;
}

cLockOnTarget* sLockOnTargetMgr::getActiveList() const {
    if (sDip::isSwitchOn(kLockOnNoListSwitch)) return nullptr;
    return isPriorityListIdle() ? mpTargetList : mpPriorityList;
}

cLockOnTarget* sLockOnTargetMgr::getCurrentTarget() const {
    cLockOnTarget* head = getActiveList();
    if (!head || head->isLockable()) return head;
    cLockOnTarget* next = cLockOnTarget::getNextLockable(head);
    return next == head ? nullptr : next;
}

cLockOnTarget* sLockOnTargetMgr::getInterTarget() const {
    for (cLockOnTarget* r = getActiveList(); r; r = r->mpNext)
        if (r->mIsInterTarget) return r;
    return nullptr;
}

cLockOnTarget* sLockOnTargetMgr::getTypeOneTarget() const {
    for (cLockOnTarget* r = getActiveList(); r; r = r->mpNext)
        if (r->mType == 1 && r->isLockable()) return r;
    return nullptr;
}

cLockOnTarget* sLockOnTargetMgr::getBestTarget() const {
    cLockOnTarget* best = nullptr;
    for (cLockOnTarget* r = getActiveList(); r; r = r->mpNext) {
        if (!best) {
            if (r->isLockable()) best = r;
        } else if (best->isBetterThan(*r)) {
            best = r;
        }
    }
    return best;
}

cLockOnTarget* sLockOnTargetMgr::findAligned(const ZrVector3& dir, float minDot, const uCoord* owner, bool flat,
                                              int32_t type) const {
    if (!owner) {
        const sMediator* hub = sMediator::getInstance();
        owner = hub ? hub->getPlayer() : nullptr;
    }
    if (!owner) return nullptr;
    cLockOnTarget* best = nullptr;
    float bestValue = 0.0f;
    for (cLockOnTarget* r = getActiveList(); r; r = r->mpNext) {
        if (type >= 0 && r->mType != type) continue;
        ZrVector3 v = r->mPos - owner->mPos;
        if (flat) v.y = 0.0f;
        const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (!(length < kLockOnTinyLength)) v = {v.x / length, v.y / length, v.z / length};
        const float dot = flat ? dir.x * v.x + dir.z * v.z : dir.x * v.x + dir.y * v.y + dir.z * v.z;
        if (!(dot >= minDot) || !r->isLockable()) continue;
        if (type >= 0) {
            if (!best || dot > bestValue) {
                best = r;
                bestValue = dot;
            }
        } else if (!best || r->mPlLength < bestValue) {
            best = r;
            bestValue = r->mPlLength;
        }
    }
    return best;
}

cLockOnTarget* sLockOnTargetMgr::findTargetInDirection(const ZrVector3& dir, float minDot, const uCoord* owner) const {
    return findAligned(dir, minDot, owner, false, -1);
}

cLockOnTarget* sLockOnTargetMgr::findTarget(const ZrVector3& dir, float minDot, const uCoord* owner) const {
    return findAligned(dir, minDot, owner, true, -1);
}

cLockOnTarget* sLockOnTargetMgr::findTypeTargetInDirection(const ZrVector3& dir, float minDot, int32_t type,
                                                          const uCoord* owner) const {
    return type < 0 ? nullptr : findAligned(dir, minDot, owner, false, type);
}

cLockOnTarget* sLockOnTargetMgr::findNearestTarget(const ZrVector3& pos) const {
    cLockOnTarget* best = nullptr;
    float bestDistance = 0.0f;
    for (cLockOnTarget* r = getActiveList(); r; r = r->mpNext) {
        if (!r->isLockable()) continue;
        const ZrVector3 v = r->mPos - pos;
        const float d = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (!best || d < bestDistance) {
            best = r;
            bestDistance = d;
        }
    }
    return best;
}

cLockOnTarget* sLockOnTargetMgr::findNearestToPlayer() const {
    const sMediator* hub = sMediator::getInstance();
    const uPlayer* player = hub ? hub->getPlayer() : nullptr;
    return player ? findNearestTarget(player->mPos) : nullptr;
}
