#include "engine/app/sBenchmark.h"

#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(sBenchmark, cSystem, 0)

sBenchmark* sBenchmark::spInstance = nullptr;

sBenchmark::sBenchmark() {
    spInstance = this;
}

sBenchmark::~sBenchmark() {
    if (spInstance == this) spInstance = nullptr;
}

int32_t sBenchmark::addScene(ZrDTI* area, uint32_t frames, const char* name) {
    if (!area || mSceneNum >= SCENE_MAX) {
        ++mRefusedNum;
        return -1;
    }
    Scene& scene = mScenes[mSceneNum];
    scene.mpArea = area;
    scene.mFrames = frames;
    scene.mName = name ? name : area->getName();
    return static_cast<int32_t>(mSceneNum++);
}

void sBenchmark::move() {
    ZR_STAND_IN("sBenchmark::move");
}
