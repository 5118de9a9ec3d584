#include "engine/collision/sCollision.h"

#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(sCollision, cSystem, 0)

sCollision* sCollision::spInstance = nullptr;

sCollision::sCollision() {
    spInstance = this;
    ZR_STAND_IN("sCollision::sCollision");
}

sCollision::~sCollision() {
    if (spInstance == this) spInstance = nullptr;
}

void sCollision::beginFrame() {
    ZR_STAND_IN("sCollision::beginFrame");
}

void sCollision::move() {
    ZR_STAND_IN("sCollision::move");
}

void sCollision::afterUnits() {
    ZR_STAND_IN("sCollision::afterUnits");
}

void sCollision::clear() {
    ZR_STAND_IN("sCollision::clear");
}

void sCollision::createMenu(ZrPropertyList*) {
    ZR_STAND_IN("sCollision::createMenu");
}
