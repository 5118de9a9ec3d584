#include "engine/render/filter/uToneMapControl.h"

#include "engine/render/scene/sScene.h"

ZR_DTI_DEFINE(uToneMapControl, uFilter, 0)

uToneMapControl::uToneMapControl() {
    if (sScene* scene = sScene::getInstance()) scene->attach(this);
}

uToneMapControl::~uToneMapControl() {
    if (sScene* scene = sScene::getInstance()) scene->detach(this);
}

void uToneMapControl::getDefaultParams(int32_t* category, int32_t* order) {
    *category = sScene::CATEGORY_TONE_MAP;
    *order = 0;
}

void uToneMapControl::applyToneMap(cDraw*) {}
