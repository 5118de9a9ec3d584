#include "game/enemy/cLockOnTarget.h"

#include "engine/app/cUnit.h"
#include "game/main/sDip.h"
#include "game/main/sLockOnTargetMgr.h"
#include "game/main/sMediator.h"
#include "game/player/uPlayer.h"

#include <algorithm>
#include <vector>

namespace {

/// Debug switch: every record is in range.
constexpr uint32_t kLockOnAllInRangeSwitch = 141;

const uPlayer* lockOnPlayer() {
    const sMediator* hub = sMediator::getInstance();
    return hub ? hub->getPlayer() : nullptr;
}

int32_t lockOnPlayerState() {
    const uPlayer* player = lockOnPlayer();
    return player ? player->mLockOnState : 0;
}

} // namespace

bool cLockOnTarget::isInRange() const {
    if (mPlLength >= FAR_LENGTH) return false;
    const sMediator* hub = sMediator::getInstance();
    float range = 3000.0f;
    switch (mType) {
        case 0: range = hub && hub->getBoss() ? 30000.0f : 3000.0f; break;
        case 1: range = 30000.0f; break;
        case 3:
        case 6: range = 800.0f; break;
        case 4: {
            if (!hub || !hub->isPlayerCharaSpecial()) return false;
            const sLockOnTargetMgr* mgr = sLockOnTargetMgr::getInstance();
            range = mgr ? mgr->mSnatchLen : 1000.0f;
            break;
        }
        case 5: return true;
        case 7: range = 400.0f; break;
        default: break;
    }
    return sDip::isSwitchOn(kLockOnAllInRangeSwitch) || !(mPlLength > range);
}

bool cLockOnTarget::isLockable() const {
    return isInRange() && !mIsNoTarget && mpOwner && mpOwner->isMoving();
}

bool cLockOnTarget::isBetterThan(const cLockOnTarget& other) const {
    if (!lockOnPlayer()) return false;
    if (lockOnPlayerState() >= 1 && mIsIn && !other.mIsIn) return false;
    if (other.mPlLength > mPlLength) return false;
    return other.isLockable();
}

cLockOnTarget* cLockOnTarget::getNextLockable(cLockOnTarget* record) {
    const sLockOnTargetMgr* mgr = sLockOnTargetMgr::getInstance();
    if (!mgr || !record) return record;
    for (cLockOnTarget* r = record->mpNext; r; r = r->mpNext)
        if (r->isLockable()) return r;
    for (cLockOnTarget* r = mgr->getActiveList(); r && r != record; r = r->mpNext)
        if (r->isLockable()) return r;
    return record;
}

cLockOnTarget* cLockOnTarget::chooseAutomatic() {
    const sLockOnTargetMgr* mgr = sLockOnTargetMgr::getInstance();
    if (!mgr) return nullptr;
    const int32_t type = mgr->LockOnType;
    const int32_t state = lockOnPlayerState();
    cLockOnTarget* best = nullptr;
    for (cLockOnTarget* r = mgr->getActiveList(); r; r = r->mpNext) {
        if (!r->isLockable()) continue;
        if (r->mIsInterTarget && (type == 1 || !(r->mPlLength > mgr->mInterNearLen))) return r;
        bool qualifies;
        if (type != 0 || state > 0) {
            qualifies = type == 2 || r->mIsIn;
        } else {
            qualifies = !(r->mPlLength > mgr->mInterNearLen);
        }
        if (qualifies && (!best || r->mPlLength < best->mPlLength)) best = r;
    }
    return best;
}

void cLockOnTarget::sortAndSelect(int32_t mode, int32_t list) {
    sLockOnTargetMgr* mgr = sLockOnTargetMgr::getInstance();
    if (!mgr) return;
    cLockOnTarget*& head = list == LIST_PRIORITY ? mgr->mpPriorityList : mgr->mpTargetList;
    // Those in the camera first, then the nearer; equals keep their order.
    std::vector<cLockOnTarget*> records;
    for (cLockOnTarget* r = head; r; r = r->mpNext) records.push_back(r);
    std::stable_sort(records.begin(), records.end(), [](const cLockOnTarget* a, const cLockOnTarget* b) {
        if (a->mIsCameraIn != b->mIsCameraIn) return a->mIsCameraIn;
        return a->mPlLength < b->mPlLength;
    });
    head = nullptr;
    for (size_t i = records.size(); i-- > 0;) {
        records[i]->mpNext = head;
        head = records[i];
    }

    cLockOnTarget* chosen = nullptr;
    if (mode == 1) {
        for (cLockOnTarget* r = head; r && !chosen; r = r->mpNext)
            if (r->mIsTarget) chosen = r;
    } else if (mode == 2) {
        for (cLockOnTarget* r = head; r && !chosen; r = r->mpNext)
            if (r->mType == 1 && r->isLockable()) chosen = r;
        if (!chosen) chosen = chooseAutomatic();
    } else {
        chosen = chooseAutomatic();
    }
    if (chosen) mgr->moveToHead(chosen);
}
