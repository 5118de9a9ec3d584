#pragma once
// The engine's motion camera: a camera that plays the cuts of a camera-list
// resource, optionally following a parent unit's joint. Only what the
// construction sets is built here (its defaults); playing cuts comes with the
// player and rail cameras.
//
// Threads: the game thread (the unit passes).

#include "engine/app/uCamera.h"

class cResource;

class uMotionCamera : public uCamera {
    ZR_DTI_DECLARE(uMotionCamera)

    /// uCamera's construction, then the defaults below (speed 1, no parent joint, no cut
    /// loaded; everything else zero, false or null).
    uMotionCamera() = default;

    /// Looking from the eye at the target, `mCameraUp` up.
    ZrMatrix44 getViewMatrix() override;
    /// Perspective from `mNearPlane`, `mFarPlane`, `mFov` and `mAspect`.
    ZrMatrix44 getProjMatrix() override;

    ZrVector3 mOffsetPos;
    ZrVector3 mTrackPos;
    ZrVector3 mTrackTarget;
    float mZoom = 0.0f;
    float mRoll = 0.0f;
    uint32_t mCut = 0;
    float mFrame = 0.0f;
    float mSpeed = 1.0f;
    uint32_t mFovType = 0;
    bool mTrackLink = false;
    bool mRepeat = false;
    bool mCutRepeat = false;
    bool mShowPath = false;
    bool mShowLineOfSight = false;
    cResource* mpCameraList = nullptr; ///< the camera-list resource (counted when set)
    cUnit* mpParent = nullptr;
    int32_t mParentNo = -1;            ///< parent joint number
    bool mNewMove = false;
    int32_t mLoadedCut = -1;           ///< the cut whose data was loaded last; -1 none
};
