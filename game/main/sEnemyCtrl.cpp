#include "game/main/sEnemyCtrl.h"

#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(sEnemyCtrl, cSystem, 0)

sEnemyCtrl* sEnemyCtrl::spInstance = nullptr;

sEnemyCtrl::sEnemyCtrl() {
    spInstance = this;
    ZR_STAND_IN("sEnemyCtrl::sEnemyCtrl");
}

sEnemyCtrl::~sEnemyCtrl() {
    if (spInstance == this) spInstance = nullptr;
}

void sEnemyCtrl::move() {
    ZR_STAND_IN("sEnemyCtrl::move");
}

void sEnemyCtrl::clear() {
    ZR_STAND_IN("sEnemyCtrl::clear");
}
