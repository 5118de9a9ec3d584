#include "game/actor/sRouteQ.h"

#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(sRouteQ, cSystem, 0)

sRouteQ* sRouteQ::spInstance = nullptr;

sRouteQ::sRouteQ() {
    spInstance = this;
    ZR_STAND_IN("sRouteQ::sRouteQ");
}

sRouteQ::~sRouteQ() {
    if (spInstance == this) spInstance = nullptr;
}

void sRouteQ::update() {
    ZR_STAND_IN("sRouteQ::update");
}

void sRouteQ::clear() {
    ZR_STAND_IN("sRouteQ::clear");
}
