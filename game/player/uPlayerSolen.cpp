#include "game/player/uPlayerSolen.h"

ZR_DTI_DEFINE(uPlayerSolen, uPlayer, 0)

void uPlayerSolen::storeCharaParam(sMediator::cPlParamSave& param, bool full) const {
    param.mGaugeStockNum = mGaugeStock;
    if (full) param.mChara.mS32First = mStateWord;
}
