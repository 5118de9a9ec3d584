#include "engine/collision/uDynamicSbc.h"

ZR_DTI_DEFINE(uDynamicSbc, cUnit, 0)

uDynamicSbc::~uDynamicSbc() { releaseCollision(); }

bool uDynamicSbc::registCollision(sCollision::cSbcSkinMesh* skin) {
    releaseCollision();
    if (!skin) return false;
    mpRecord = skin->regist(this);
    mpSkin = mpRecord ? skin : nullptr;
    return mpRecord != nullptr;
}

void uDynamicSbc::releaseCollision() {
    if (mpSkin && mpRecord) mpSkin->release(mpRecord);
    mpRecord = nullptr;
    mpSkin = nullptr;
}

void uDynamicSbc::updateCollision(bool meshStep, bool partStep, bool boxStep, bool runJobs) {
    (void)meshStep;
    (void)partStep;
    (void)runJobs;
    if (boxStep) mWorldBox = mNextBox;
}
