#include "engine/app/uCamera.h"

#include "engine/app/sCamera.h"
#include "engine/core/ZrPropertyList.h"

ZR_DTI_DEFINE_ABSTRACT(uCamera, cUnit, 0)

uCamera::uCamera() = default;

void uCamera::createProperty(ZrPropertyList* list) {
    using P = ZrProperty;
    cUnit::createProperty(list);
    list->addField("Camera", P::TYPE_GROUP, P::ATTR_NOSTORE | P::ATTR_HEADER, this, nullptr);
    list->addField("mCameraPos", P::TYPE_VECTOR3, 0, this, &mCameraPos);
    list->addField("mTargetPos", P::TYPE_VECTOR3, 0, this, &mTargetPos);
    list->addField("mCameraUp", P::TYPE_VECTOR3, 0, this, &mCameraUp);
    list->addField("mNearPlane", P::TYPE_F32, 0, this, &mNearPlane);
    list->addField("mFarPlane", P::TYPE_F32, 0, this, &mFarPlane);
    list->addField("mFov", P::TYPE_F32, 0, this, &mFov);
    list->addField("mAspect", P::TYPE_F32, 0, this, &mAspect);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
}

void uCamera::addPos(const ZrVector3& offset, uint32_t) {
    mCameraPos += offset;
    mTargetPos += offset;
}

ZrVector3 uCamera::eyeOf(const ZrMatrix44& v) {
    const ZrVector3 r(v.m[0][0], v.m[1][0], v.m[2][0]);
    const ZrVector3 u(v.m[0][1], v.m[1][1], v.m[2][1]);
    const ZrVector3 b(v.m[0][2], v.m[1][2], v.m[2][2]);
    return -(r * v.m[3][0] + u * v.m[3][1] + b * v.m[3][2]);
}

void uCamera::getTargetFromView(ZrVector3* out) {
    const ZrMatrix44 v = getViewMatrix();
    const ZrVector3 back(v.m[0][2], v.m[1][2], v.m[2][2]);
    *out = eyeOf(v) - back * (mTargetPos - mCameraPos).length();
}

void uCamera::moveFinal() {
    if (sCamera* cameras = sCamera::getInstance()) cameras->updateFrustum(this);
    mViewEye = eyeOf(getViewMatrix());
    getTargetFromView(&mViewTarget);
}
