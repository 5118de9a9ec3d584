#include "game/actor/sKaldoEffect.h"

ZR_DTI_DEFINE(sKaldoEffect, sEffect, 0)

sKaldoEffect* sKaldoEffect::spInstance = nullptr;

sKaldoEffect::sKaldoEffect() {
    spInstance = this;
}

sKaldoEffect::~sKaldoEffect() {
    if (spInstance == this) spInstance = nullptr;
}

void sKaldoEffect::shiftCounters() {
    for (uint32_t i = HISTORY_NUM - 1; i > 0; --i) {
        mSetCtr[i] = mSetCtr[i - 1];
        mEndCtr[i] = mEndCtr[i - 1];
    }
    mSetCtr[0] = 0;
    mEndCtr[0] = 0;
}
