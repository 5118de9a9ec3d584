#include "game/camera/uMotionCamera.h"

ZR_DTI_DEFINE(uMotionCamera, uCamera, 0)

ZrMatrix44 uMotionCamera::getViewMatrix() { return ZrMatrix44::lookAt(mCameraPos, mTargetPos, mCameraUp); }

ZrMatrix44 uMotionCamera::getProjMatrix() {
    return ZrMatrix44::perspective(mNearPlane, mFarPlane, mFov * 0.017453292f, mAspect);
}
