#include "game/camera/uFreeCamera.h"

ZR_DTI_DEFINE(uFreeCamera, uCamera, 0)

ZrMatrix44 uFreeCamera::getViewMatrix() { return ZrMatrix44::lookAt(mCameraPos, mTargetPos, mCameraUp); }

ZrMatrix44 uFreeCamera::getProjMatrix() {
    constexpr float kDegToRad = 3.14159265f / 180.0f;
    return ZrMatrix44::perspective(mNearPlane, mFarPlane, mFov * kDegToRad, mAspect);
}
