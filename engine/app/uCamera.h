#pragma once
// The base unit of all cameras: eye, target, up vector, near and far planes,
// field of view and aspect. Subclasses supply the view and projection
// matrices; the camera system (sCamera.h) reads them every frame for the
// viewports that show the camera.

#include "engine/app/cUnit.h"
#include "engine/core/ZrVector.h"

class uCamera : public cUnit {
    ZR_DTI_DECLARE(uCamera)

    uCamera();

    void createProperty(ZrPropertyList* list) override;
    /// Rebuilds the frustum of the viewports showing this camera, then takes the eye
    /// and target back from the view matrix.
    void moveFinal() override;
    /// Moves eye and target by `offset`.
    void addPos(const ZrVector3& offset, uint32_t argument) override;
    /// The view eye minus the view's back axis times the eye-target distance (w 0).
    virtual void getTargetFromView(ZrVector3* out);
    /// The camera's view matrix (row vectors).
    virtual ZrMatrix44 getViewMatrix() = 0;
    /// The camera's projection matrix.
    virtual ZrMatrix44 getProjMatrix() = 0;

    /// The eye of a view matrix: -(V(3,0) R + V(3,1) U + V(3,2) B) with R, U, B the
    /// columns 0-2 of its rotation.
    static ZrVector3 eyeOf(const ZrMatrix44& view);

    float mFarPlane = 4000000.0f;
    float mNearPlane = 16.0f;
    float mAspect = 1.0f;
    float mFov = 40.0f;
    ZrVector3 mCameraPos{0, 200, -700};
    ZrVector3 mCameraUp{0, 1, 0};
    ZrVector3 mTargetPos{0, 200, 0};
    ZrVector3 mViewEye{0, 200, -700};  ///< eye taken back from the view matrix at `moveFinal`
    ZrVector3 mViewTarget{0, 200, 0};  ///< target taken back from the view matrix at `moveFinal`
};
