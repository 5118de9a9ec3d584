#include "game/enemy/uEnemy.h"

#include "game/main/sMediator.h"
#include "game/main/sProcessCtrl.h"

ZR_DTI_DEFINE(uEnemy, uActor, 0)

void uEnemy::startup() {
    uActor::startup();
    if (sProcessCtrl* ctrl = sProcessCtrl::getInstance()) {
        ctrl->addEnemy();
        mbCounted = true;
    }
}

void uEnemy::move() {
    uActor::move();
    mAppearMove.updateTimers(this);
}

void uEnemy::die() {
    uActor::die();
    if (mbCounted && getState() == STATE_DYING) {
        mbCounted = false;
        if (sProcessCtrl* ctrl = sProcessCtrl::getInstance()) ctrl->removeEnemy();
    }
}

void uEnemy::startVibration(int32_t kind) {
    if (sMediator* hub = sMediator::getInstance()) hub->requestVibration(kind);
}

void uEnemy::stopVibration(int32_t pad) {
    if (sMediator* hub = sMediator::getInstance()) hub->stopVibration(pad);
}
