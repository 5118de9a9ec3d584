#include "game/player/uPlayer.h"

#include <algorithm>

ZR_DTI_DEFINE(uPlayer, uKaldoModel, 0)

void uPlayer::addDaemarGauge(float amount, int32_t) {
    mDaemarGauge = std::max(0.0f, std::min(mDaemarGauge + amount, mDaemarGaugeMax));
}
