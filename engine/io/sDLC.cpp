#include "engine/io/sDLC.h"

#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(sDLC, ZrObject, 0)

sDLC* sDLC::spInstance = nullptr;

sDLC::sDLC() {
    spInstance = this;
    ZR_STAND_IN("sDLC::sDLC");
}

sDLC::~sDLC() {
    if (spInstance == this) spInstance = nullptr;
}

void sDLC::move() {
    ZR_STAND_IN("sDLC::move");
}

void sDLC::clear() {
    ZR_STAND_IN("sDLC::clear");
}
