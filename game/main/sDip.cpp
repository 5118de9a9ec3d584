#include "game/main/sDip.h"

ZR_DTI_DEFINE(cDipData, ZrObject, 0)
ZR_DTI_DEFINE(sDip, cSystem, 0)

sDip* sDip::spInstance = nullptr;

void cDipData::reset() {
    for (bool& sw : mDipSw) sw = false;
    mForceCostume = mForceCostume_r = mForceCostume_k = mForceCostume_y = mForceCostume_m = 0;
}

int32_t cDipData::getForceCostume(int32_t charId) const {
    switch (charId) {
    case 0: return mForceCostume_r;
    case 2: return mForceCostume_k;
    case 3: return mForceCostume_y;
    case 4: return mForceCostume_m;
    default: return mForceCostume;
    }
}

sDip::sDip() { spInstance = this; }

sDip::~sDip() {
    if (spInstance == this) spInstance = nullptr;
}
