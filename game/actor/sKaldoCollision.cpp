#include "game/actor/sKaldoCollision.h"

#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(sKaldoCollision, sCollision, 0)

sKaldoCollision::sKaldoCollision() {
    ZR_STAND_IN("sKaldoCollision::sKaldoCollision");
}

sKaldoCollision::~sKaldoCollision() {
}
