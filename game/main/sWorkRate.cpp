#include "game/main/sWorkRate.h"

#include "engine/app/sMain.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"

ZR_DTI_DEFINE(sWorkRate, cSystem, 0)

sWorkRate* sWorkRate::spInstance = nullptr;

sWorkRate::sWorkRate() {
    spInstance = this;
    resetRates();
}

sWorkRate::~sWorkRate() {
    if (spInstance == this) spInstance = nullptr;
}

void sWorkRate::resetRates() {
    for (float& r : mRate) r = 1.0f;
    mRate[6] = 1.2f;
}

void sWorkRate::setRate(uint32_t index, float value) {
    if (index >= RATE_NUM) return;
    lock();
    mRate[index] = value;
    unlock();
}

float sWorkRate::getGroupRate(uint32_t mask) const {
    float r = (mask & 0x1) ? mRate[0] : 1.0f;
    if (mask & 0x4) {
        r *= mRate[2];
        const sMediator* hub = sMediator::getInstance();
        if ((hub && hub->isTurbo()) || sDip::isSwitchOn(170)) r *= mRate[6];
    }
    if (mask & 0x8) r *= mRate[3];
    if (mask & 0x10) r *= mRate[4];
    if (mask & 0x20) r *= mRate[5];
    return r;
}

float sWorkRate::getDeltaTime(uint32_t mask) const {
    const sMain* main = sMain::getInstance();
    float delta = main ? main->mDeltaTime : 1.0f;
    const sMediator* hub = sMediator::getInstance();
    if (hub && hub->mMissionNo == 80 && delta > 2.0f) delta = 2.0f;
    return getGroupRate(mask) * delta;
}
