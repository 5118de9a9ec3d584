#include "game/player/uPlayer.h"

#include "game/main/sDip.h"

#include <algorithm>

ZR_DTI_DEFINE(uPlayer, uActor, 0)

namespace {
/// The attack class the enemies hear of, by the weapon the attack uses: 0 and any
/// unknown weapon class 0, 1 class 1, 3 class 2, 4 class 3.
int32_t playerAttackClass(int32_t weapon) {
    switch (weapon) {
    case 1: return 1;
    case 3: return 2;
    case 4: return 3;
    default: return 0;
    }
}
} // namespace

void uPlayer::addDaemarGauge(float amount, int32_t) {
    mDaemarGauge = std::max(0.0f, std::min(mDaemarGauge + amount, mDaemarGaugeMax));
}

bool uPlayer::hasDaemarTrigger() const {
    const sDip* dip = sDip::getInstance();
    return dip && dip->isOn(27);
}

bool uPlayer::isDeathFinished() const {
    if (mDeathActionEnd) return true;
    const sMediator* hub = sMediator::getInstance();
    return hub && hub->mMissionNo == 18 && hub->mRoomNo == 510 && mFalling && mPos.y < -15000.0f;
}

void uPlayer::setAtckIdRaw(int32_t attackId) {
    mAtckIdOld = mAtckId;
    if (mAtckIdOld != 0) mAtckIdOld_Enable = mAtckIdOld;
    mAtckId = attackId;
    if (attackId != 0) mAtckId_Enable = attackId;
}

void uPlayer::setAtckId(int32_t attackId, bool /*setBody*/) {
    setAtckIdRaw(attackId);
    const int32_t attackClass = playerAttackClass(getAttackWeapon(0));
    // Only the controlled player (the hub's current one) tells the enemies.
    if (sMediator* hub = sMediator::getInstance(); hub && hub->getPlayer() == this)
        hub->broadcastTimerEvent(attackClass, this);
    onAttackStart();
}
