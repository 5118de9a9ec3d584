#include "game/player/uPlayerMeriel.h"

ZR_DTI_DEFINE(uPlayerMeriel, uPlayer, 0)

void uPlayerMeriel::storeCharaParam(sMediator::cPlParamSave& param, bool full) const {
    if (!full) return;
    param.mChara.mS32First = carriedState(mChargeShotEffectPhase);
    param.mChara.mF32Second = mChargeShotFrame;
    param.mChara.mByteSecond = static_cast<uint8_t>(mChargeShotLv);
}
