#pragma once
// The developers' free camera: a camera unit made without arguments that the
// grid areas show in viewport 0. It looks from `mCameraPos` at `mTargetPos`
// with the vertical field of view `mFov` (degrees); its steering comes with the
// player and rail cameras.
//
// Threads: the game thread (the unit passes).

#include "engine/app/uCamera.h"

class uFreeCamera : public uCamera {
    ZR_DTI_DECLARE(uFreeCamera)

    uFreeCamera() = default;

    /// Looking from the eye at the target, `mCameraUp` up.
    ZrMatrix44 getViewMatrix() override;
    /// Perspective from `mNearPlane`, `mFarPlane`, `mFov` and `mAspect`.
    ZrMatrix44 getProjMatrix() override;
};
