#include "engine/effect/sEffect.h"

#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(sEffect, cSystem, 0)

sEffect* sEffect::spInstance = nullptr;

sEffect::sEffect() {
    spInstance = this;
    ZR_STAND_IN("sEffect::sEffect");
}

sEffect::~sEffect() {
    if (spInstance == this) spInstance = nullptr;
}

void sEffect::beginFrame() {
    ZR_STAND_IN("sEffect::beginFrame");
}

void sEffect::move() {
    ZR_STAND_IN("sEffect::move");
}

void sEffect::clear() {
    ZR_STAND_IN("sEffect::clear");
}

void sEffect::createMenu(ZrPropertyList*) {
    ZR_STAND_IN("sEffect::createMenu");
}
