#include "engine/render/light/uLight.h"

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

void uAmbientLight::getDefaultParams(int32_t* category, int32_t* order) {
    *category = sScene::CATEGORY_AMBIENT;
    *order = int32_t(255 - getPriority());
}
