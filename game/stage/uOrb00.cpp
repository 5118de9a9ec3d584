#include "game/stage/uOrb00.h"

#include "game/main/sKaldoItem.h"

ZR_DTI_DEFINE(uOrb00, cUnit, 0)

int32_t uOrb00::getOrbValue(int32_t kind) {
    static constexpr int32_t kValue[KIND_NUM] = {1, 10, 20, 100, 1000, 1000, 5000, 10000, 720, 1800, 3600};
    return kind >= 0 && kind < KIND_NUM ? kValue[kind] : 1;
}

void uOrb00::setVelocity(const ZrVector3& velocity, const ZrVector3& acceleration) {
    mVelocity = ZrVector3(velocity.x, velocity.y, velocity.z);
    mAcceleration = ZrVector3(acceleration.x, acceleration.y, acceleration.z);
}

int32_t uOrb00::takePickupEffect() const {
    static constexpr int32_t kEffect[3] = {3, 4, 39};
    sKaldoItem* items = sKaldoItem::getInstance();
    if (!items || mOrbType >= KIND_NUM) return -1;
    const uint32_t colour = sKaldoItem::coolTimerOf(mOrbType);
    if (items->mCoolTime[colour] > 0.0f) return -1;
    items->mCoolTime[colour] = sKaldoItem::COOL_TIME;
    return kEffect[colour];
}
