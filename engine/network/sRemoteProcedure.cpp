#include "engine/network/sRemoteProcedure.h"

#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(sRemoteProcedure, cSystem, 0)

sRemoteProcedure* sRemoteProcedure::spInstance = nullptr;

sRemoteProcedure::sRemoteProcedure() {
    spInstance = this;
    ZR_STAND_IN("sRemoteProcedure::sRemoteProcedure");
}

sRemoteProcedure::~sRemoteProcedure() {
    if (spInstance == this) spInstance = nullptr;
}

void sRemoteProcedure::move() {
    ZR_STAND_IN("sRemoteProcedure::move");
}

void sRemoteProcedure::clear() {
    ZR_STAND_IN("sRemoteProcedure::clear");
}

void sRemoteProcedure::createMenu(ZrPropertyList*) {
    ZR_STAND_IN("sRemoteProcedure::createMenu");
}
