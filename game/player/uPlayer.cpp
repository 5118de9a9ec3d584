#include "game/player/uPlayer.h"

#include "game/main/sDip.h"

#include <algorithm>

ZR_DTI_DEFINE(uPlayer, uKaldoModel, 0)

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
