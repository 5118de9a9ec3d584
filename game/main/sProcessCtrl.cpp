#include "game/main/sProcessCtrl.h"

#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(sProcessCtrl, cSystem, 0)

sProcessCtrl* sProcessCtrl::spInstance = nullptr;

sProcessCtrl::sProcessCtrl() {
    spInstance = this;
    ZR_STAND_IN("sProcessCtrl::sProcessCtrl");
}

sProcessCtrl::~sProcessCtrl() {
    if (spInstance == this) spInstance = nullptr;
}

void sProcessCtrl::move() {
    ZR_STAND_IN("sProcessCtrl::move");
}

void sProcessCtrl::clear() {
    ZR_STAND_IN("sProcessCtrl::clear");
}
