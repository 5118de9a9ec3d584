#include "engine/render/sShader2.h"

#include "engine/render/sRender.h"

ZR_DTI_DEFINE(sShader2, cSystem, 0)

sShader2* sShader2::spInstance = nullptr;

sShader2::sShader2() {
    mbOwnLock = true;
    if (sRender* render = sRender::getInstance()) mbSRGBEnable = render->mSRGBEnable;
    spInstance = this;
}

sShader2::~sShader2() {
    if (spInstance == this) spInstance = nullptr;
}

void sShader2::finishShader() {
    lock();
    const uint32_t done = mProcessedNum.load() + 1;
    if (done >= mQueuedNum.load()) {
        // Worked off: both counters start again from 0.
        mProcessedNum.store(0);
        mQueuedNum.store(0);
    } else {
        mProcessedNum.store(done);
    }
    unlock();
}

void sShader2::setParamTables(uint32_t n) {
    if (n > PARAM_SLOT_NUM) n = PARAM_SLOT_NUM;
    mParamDefault.assign(n, Param());
    mParamDesc.assign(n, ParamDesc());
    mParamLink.assign(n, ParamLink());
}
