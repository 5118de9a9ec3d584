#include "engine/render/light/uShadow.h"

#include "engine/core/ZrPropertyList.h"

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

namespace {

uShadow* shadowSelf(void* owner) { return static_cast<uShadow*>(owner); }
uint8_t shadowGetMapped(void* o) { return shadowSelf(o)->getMappedToLight(); }
void shadowSetMapped(void* o, uint8_t v) { shadowSelf(o)->setMappedToLight(v); }
uint8_t shadowGetCache(void* o) { return shadowSelf(o)->getShadowMapCacheEnable(); }
void shadowSetCache(void* o, uint8_t v) { shadowSelf(o)->setShadowMapCacheEnable(v); }
uint8_t shadowGetLimit(void* o) { return shadowSelf(o)->getLimitRangeEnable(); }
void shadowSetLimit(void* o, uint8_t v) { shadowSelf(o)->setLimitRangeEnable(v); }
float shadowGetNear(void* o) { return shadowSelf(o)->getNearClipDistance(); }
void shadowSetNear(void* o, float v) { shadowSelf(o)->setNearClipDistance(v); }

} // namespace

void uShadow::createProperty(ZrPropertyList* list) {
    cUnit::createProperty(list);
    using P = ZrProperty;
    addAccessor(list, "mMappedToLight", P::TYPE_BOOL, 0, this, P::fn(&shadowGetMapped), P::fn(&shadowSetMapped));
    if (mShadowKind != SHADOW_SPOT && mShadowKind != SHADOW_POINT) return;
    addAccessor(list, "ShadowMapCacheEnable", P::TYPE_BOOL, 0, this, P::fn(&shadowGetCache), P::fn(&shadowSetCache));
    // The limit range is not stored with the unit.
    addAccessor(list, "LimitRangeEnable", P::TYPE_BOOL, P::ATTR_NOSTORE, this, P::fn(&shadowGetLimit),
                P::fn(&shadowSetLimit));
    addAccessor(list, "NearClipDistance", P::TYPE_F32, 0, this, P::fn(&shadowGetNear), P::fn(&shadowSetNear));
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
