#include "engine/render/scene/sShadow.h"

#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(sShadow, cSystem, 0)

sShadow* sShadow::spInstance = nullptr;

sShadow::sShadow(uint32_t lightNum) : mLightNum(lightNum) {
    spInstance = this;
    ZR_STAND_IN("sShadow::sShadow");
}

sShadow::~sShadow() {
    if (spInstance == this) spInstance = nullptr;
}

void sShadow::clear() {
    ZR_STAND_IN("sShadow::clear");
}

void sShadow::createMenu(ZrPropertyList*) {
    ZR_STAND_IN("sShadow::createMenu");
}

void sShadow::clearShadowSlot(cDraw*, uint32_t) {}
