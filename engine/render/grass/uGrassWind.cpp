#include "engine/render/grass/uGrassWind.h"

ZR_DTI_DEFINE(uGrassWind, cUnit, 0)
ZR_DTI_DEFINE(uGrassWindDirection, uGrassWind, 0)
ZR_DTI_DEFINE(uGrassWindPoint, uGrassWind, 0)
ZR_DTI_DEFINE(uGrassWindLine, uGrassWind, 0)

uGrassWind::uGrassWind() {
    if (sScene* scene = sScene::getInstance()) scene->attach(this);
}

uGrassWind::~uGrassWind() {
    if (sScene* scene = sScene::getInstance()) {
        scene->removeTreeEntry(&mTreeEntry);
        scene->detach(this);
    }
}

void uGrassWind::getDefaultParams(int32_t* category, int32_t* order) {
    *category = isKindOf(&uGrassWindDirection::DTI) ? sScene::CATEGORY_WIND_DIRECTION : sScene::CATEGORY_LOCAL_WIND;
    *order = int32_t(255 - (mPriority & 0xFF));
}

void uGrassWind::getBox(ZrAABB* box) { *box = mBox; }

void uGrassWind::getShape0(ZrVector4* v) { *v = mShape[0]; }

void uGrassWind::getShape1(ZrVector4* v) { *v = mShape[1]; }

sScene::TreeEntry* uGrassWind::getTreeEntry() { return nullptr; }
