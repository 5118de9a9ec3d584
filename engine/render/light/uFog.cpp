#include "engine/render/light/uFog.h"

#include "engine/render/scene/sScene.h"

ZR_DTI_DEFINE_ABSTRACT(uFog, cUnit, 0)

uFog::uFog() {
    if (sScene* scene = sScene::getInstance()) scene->attach(this);
}

uFog::~uFog() {
    if (sScene* scene = sScene::getInstance()) scene->detach(this);
}

void uFog::getDefaultParams(int32_t* category, int32_t* order) {
    *category = sScene::CATEGORY_FOG;
    *order = mOrder;
}

void uFog::applyFog(cDraw*) {}
