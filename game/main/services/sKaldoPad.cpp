#include "game/main/services/sKaldoPad.h"

#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(sKaldoPad, sPad, 0)
ZR_DTI_DEFINE(sKaldoPad::cPadInfo, ZrObject, 0)

sKaldoPad::sKaldoPad() = default;

sKaldoPad::~sKaldoPad() = default;

void sKaldoPad::move() {
    sPad::move();
    ZR_STAND_IN("sKaldoPad::move");
}

void sKaldoPad::clear() {
    ZR_STAND_IN("sKaldoPad::clear");
}

void sKaldoPad::createMenu(ZrPropertyList*) {
    ZR_STAND_IN("sKaldoPad::createMenu");
}
