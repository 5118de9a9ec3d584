#include "game/camera/uCameraBoss.h"

#include "game/main/sMediator.h"

ZR_DTI_DEFINE(uCameraBoss, uFreeCamera, 0)

uCameraBoss::uCameraBoss() {
    mFarPlane = 1000000.0f;
    mNearPlane = 12.0f;
    mAspect = 1.0f;
    mFov = 40.0f;
    mCameraPos = ZrVector3(0.0f, 0.0f, 0.0f);
    mTargetPos = ZrVector3(0.0f, 0.0f, 0.0f);
    mCameraUp = ZrVector3(0.0f, 1.0f, 0.0f);
}

void uCameraBoss::startup() {
    sMediator* hub = sMediator::getInstance();
    if (!hub) return;
    hub->setCameraBoss(this);
    hub->setCamera(this);
}

void uCameraBoss::requestMode(uint32_t status, uint32_t ext) {
    mBossActStatus = status;
    mBossActStatusExt = ext;
    mFlgSetActStatus = true;
}

bool uCameraBoss::takeModeRequest() {
    if (!mFlgSetActStatus) return false;
    mFlgSetActStatus = false;
    return true;
}
