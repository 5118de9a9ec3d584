#include "game/actor/uActor.h"

#include "game/main/sMediator.h"

ZR_DTI_DEFINE(uActor, uKaldoModel, 0)

ZrVector3 uActor::getTargetPos() const {
    const ZrVector4 p = mWorldMatrix.row(3);
    return ZrVector3(p.x, p.y, p.z);
}

void uActor::move() {
    mPosOld = mPosNow;
    mPosNow = ZrVector3(mPos.x, mPos.y, mPos.z);
    uKaldoModel::move();
}

int32_t uActor::receiveEvent(int32_t, int32_t, cUnit*, intptr_t, intptr_t) { return 0; }

bool uActor::registerEnemyTable(float time) {
    sMediator* hub = sMediator::getInstance();
    const bool ok = hub && hub->reserveDeadSeSlot(this, time);
    mIsEnemyTableOverflow = !ok;
    return ok;
}
