#include "game/player/uPlayerKaedric.h"

ZR_DTI_DEFINE(uPlayerKaedric, uPlayer, 0)

void uPlayerKaedric::storeCharaParam(sMediator::cPlParamSave& param, bool full) const {
    param.mChara.mF32First = mConcentGauge;
    if (!full) return;
    param.mChara.mS32Second = carriedIndex(mDSlashEffectPhase);
    param.mChara.mByteFirst = static_cast<uint8_t>(carriedIndex(mRoundEffectPhase));
    param.mChara.mF32Second = mDSlashTameTime;
    for (int32_t i = 0; i < CIRCLE_SWORD_NUM; ++i) param.mChara.mFlag[i] = getCircleSwordHits(i);
    param.mChara.mByteLast = hasFormationSword() ? 1 : 0;
}
