#include "game/enemy/uEnemy.h"

#include "game/main/sProcessCtrl.h"

ZR_DTI_DEFINE(uEnemy, uActor, 0)

void uEnemy::startup() {
    uActor::startup();
    if (sProcessCtrl* ctrl = sProcessCtrl::getInstance()) {
        ctrl->addEnemy();
        mbCounted = true;
    }
}

void uEnemy::die() {
    uActor::die();
    if (mbCounted && getState() == STATE_DYING) {
        mbCounted = false;
        if (sProcessCtrl* ctrl = sProcessCtrl::getInstance()) ctrl->removeEnemy();
    }
}
