#include "game/main/sWorkRate.h"

#include "engine/app/cUnit.h"
#include "engine/app/sMain.h"
#include "engine/core/ZrPropertyList.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"

ZR_DTI_DEFINE(sWorkRate, cSystem, 0)
ZR_DTI_DEFINE(cWorkRate, ZrObject, 0)

sWorkRate* sWorkRate::spInstance = nullptr;

namespace {
constexpr int32_t kWorkRateBenchmarkMission = 80;
constexpr float kWorkRateBenchmarkDeltaMax = 2.0f;
constexpr uint32_t kWorkRateTurboSwitch = 170;

bool workRateIsBenchmarkMission() {
    const sMediator* hub = sMediator::getInstance();
    return hub && hub->mMissionNo == kWorkRateBenchmarkMission;
}
} // namespace

sWorkRate::sWorkRate() {
    spInstance = this;
    resetRates();
}

sWorkRate::~sWorkRate() {
    if (spInstance == this) spInstance = nullptr;
}

void sWorkRate::createProperty(ZrPropertyList* list) {
    cSystem::createProperty(list);
    list->addField("mRate", ZrProperty::TYPE_F32, ZrProperty::ATTR_ARRAY, this, mRate, RATE_NUM);
}

float sWorkRate::getGroupRate(uint32_t mask) const {
    float r = (mask & 0x1) ? mRate[0] : 1.0f;
    if (mask & 0x4) {
        r *= mRate[2];
        const sMediator* hub = sMediator::getInstance();
        const sDip* dip = sDip::getInstance();
        if ((hub && hub->isTurbo()) || (dip && dip->isOn(kWorkRateTurboSwitch))) r *= mRate[6];
    }
    if (mask & 0x8) r *= mRate[3];
    if (mask & 0x10) r *= mRate[4];
    if (mask & 0x20) r *= mRate[5];
    return r;
}

float sWorkRate::limitBenchmarkDelta(float delta) {
    return (workRateIsBenchmarkMission() && delta >= kWorkRateBenchmarkDeltaMax) ? kWorkRateBenchmarkDeltaMax : delta;
}

float sWorkRate::getDeltaTime(uint32_t mask) const {
    const sMain* main = sMain::getInstance();
    const float delta = main ? main->mDeltaTime : 1.0f;
    return getGroupRate(mask) * limitBenchmarkDelta(delta);
}

void sWorkRate::setRate(uint32_t index, float value) {
    if (index >= RATE_NUM) return;
    lock();
    mRate[index] = value;
    unlock();
}

void sWorkRate::resetRates() {
    for (float& r : mRate) r = 1.0f;
    mRate[6] = TURBO_RATE;
}

// --- cWorkRate -------------------------------------------------------------------------

cWorkRate::~cWorkRate() = default;

void cWorkRate::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("mRate", ZrProperty::TYPE_F32, 0, this, &mRate);
    list->addField("mSpeed", ZrProperty::TYPE_F32, 0, this, &mSpeed);
}

float cWorkRate::getRate() const {
    const sWorkRate* rates = sWorkRate::getInstance();
    return (rates ? rates->getGroupRate(static_cast<uint32_t>(mGroupFlags)) : 1.0f) * mSpeed;
}

float cWorkRate::getOwnerDeltaTime() const { return mpOwner ? mpOwner->mDeltaTime : 1.0f; }

void cWorkRate::update() {
    const float a = sWorkRate::limitBenchmarkDelta(getOwnerDeltaTime());
    const float v = getRate() * a;
    mRate = v;
    if (mpOwner) mpOwner->mDeltaTime = v;
}
