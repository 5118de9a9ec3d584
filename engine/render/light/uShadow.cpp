#include "engine/render/light/uShadow.h"

#include "engine/render/scene/sScene.h"
#include "engine/render/scene/sShadow.h"

ZR_DTI_DEFINE_ABSTRACT(uShadow, cUnit, 0)
ZR_DTI_DEFINE(uShadowLight, cUnit, 0)

uShadow::uShadow() {
    if (sScene* scene = sScene::getInstance()) scene->attach(this);
}

uShadow::~uShadow() {
    if (sScene* scene = sScene::getInstance()) scene->detach(this);
}

void uShadow::getDefaultParams(int32_t* category, int32_t* order) {
    *category = sScene::CATEGORY_SHADOW;
    *order = 0;
}

bool uShadow::isReaching(const void*) { return false; }

void uShadow::apply(cDraw*, uint32_t, uint32_t) {}

void uShadow::applySlot(cDraw*, uint32_t) {}

void uShadow::clearSlot(cDraw* context, uint32_t slot) {
    if (sShadow* shadows = sShadow::getInstance()) shadows->clearShadowSlot(context, slot);
}

uShadowLight::uShadowLight() {
    if (sScene* scene = sScene::getInstance()) scene->attach(this);
}

uShadowLight::~uShadowLight() {
    if (sScene* scene = sScene::getInstance()) scene->detach(this);
}

void uShadowLight::getDefaultParams(int32_t* category, int32_t* order) {
    *category = sScene::CATEGORY_SHADOW_LIGHT;
    *order = 0;
}

float uShadowLight::getShadowAmount(const ZrVector4&) { return 0.0f; }
