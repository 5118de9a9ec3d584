#include "engine/render/light/uLight.h"

#include "engine/core/ZrPropertyList.h"

ZR_DTI_DEFINE(uLight, cUnit, 0)
ZR_DTI_DEFINE(uAmbientLight, uLight, 0)

uLight::uLight() {
    if (sScene* scene = sScene::getInstance()) scene->attach(this);
}

uLight::~uLight() {
    if (sScene* scene = sScene::getInstance()) {
        scene->removeTreeEntry(&mTreeEntry);
        scene->detach(this);
    }
}

void uLight::getDefaultParams(int32_t* category, int32_t* order) {
    *category = (mLightFlag & FLAG_LOCAL) ? sScene::CATEGORY_LOCAL_LIGHT : sScene::CATEGORY_GLOBAL_LIGHT;
    *order = int32_t(255 - getPriority());
}

bool uLight::getApproximateLight(cDraw*, const ZrSphere&, float*) { return false; }

void uLight::applyLightSlot(cDraw*, uint32_t, bool) {}

void uLight::addLimitRangeProperty(ZrPropertyList* list) {
    using P = ZrProperty;
    addAccessor(list, "LimitRangeEnable", P::TYPE_BOOL, P::ATTR_NOSTORE, this,
                P::fn(+[](void* o) -> uint8_t { return static_cast<uLight*>(o)->getLimitRangeEnable() ? 1 : 0; }),
                P::fn(+[](void* o, uint8_t v) { static_cast<uLight*>(o)->setLimitRangeEnable(v != 0); }));
}

void uAmbientLight::getDefaultParams(int32_t* category, int32_t* order) {
    *category = sScene::CATEGORY_AMBIENT;
    *order = int32_t(255 - getPriority());
}
