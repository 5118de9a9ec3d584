#include "engine/render/scene/sShadow.h"

#include "engine/core/ZrPropertyList.h"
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

void sShadow::createProperty(ZrPropertyList* list) {
    cSystem::createProperty(list);
    using P = ZrProperty;
    list->addAccessor(
        "ShadowMapCacheEnable", P::TYPE_BOOL, 0, this,
        +[](void* o) -> uint8_t { return static_cast<sShadow*>(o)->getShadowMapCacheEnable(); },
        +[](void* o, uint8_t v) { static_cast<sShadow*>(o)->setShadowMapCacheEnable(v); });
}

void sShadow::clearShadowSlot(cDraw*, uint32_t) {}
