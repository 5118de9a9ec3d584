#include "game/player/uPlayerRavik.h"

#include <cmath>

ZR_DTI_DEFINE(uPlayerRavik, uPlayer, 0)

void uPlayerRavik::storeCharaParam(sMediator::cPlParamSave& param, bool full) const {
    param.mPlAgGauge = mAgGauge;
    param.mPlKessikGauge = mKessikGauge;
    if (!full) return;
    param.mChara.mS32First = carriedState(mGunChargeLv);
    param.mChara.mF32First = std::trunc(mCsEfctTime);
    param.mChara.mS32Second = carriedIndex(mBrakkaChargeState);
}
