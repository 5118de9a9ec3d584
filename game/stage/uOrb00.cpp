#include "game/stage/uOrb00.h"

ZR_DTI_DEFINE(uOrb00, cUnit, 0)

int32_t uOrb00::getOrbValue(int32_t kind) {
    static constexpr int32_t kValue[KIND_NUM] = {1, 10, 20, 100, 1000, 1000, 5000, 10000, 720, 1800, 3600};
    return kind >= 0 && kind < KIND_NUM ? kValue[kind] : 1;
}

void uOrb00::setVelocity(const ZrVector3& velocity, const ZrVector3& acceleration) {
    mVelocity = ZrVector3(velocity.x, velocity.y, velocity.z);
    mAcceleration = ZrVector3(acceleration.x, acceleration.y, acceleration.z);
}
