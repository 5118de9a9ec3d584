#include "engine/model/uJointAnimator.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/model/uModel.h"

#include <cstring>
#include <new>

ZR_DTI_DEFINE_ABSTRACT(uJointAnimator, cUnit, 0)

uJointAnimator::uJointAnimator() { std::memset(mJointNoMap, 0xFF, sizeof(mJointNoMap)); }

uJointAnimator::~uJointAnimator() { freePoseArrays(); }

void uJointAnimator::createProperty(ZrPropertyList* list) {
    cUnit::createProperty(list);
    list->addField("mBlendRatio", ZrProperty::TYPE_F32, 0, this, &mBlendRatio);
}

void uJointAnimator::freePoseArrays() {
    mpInPose.reset();
    mpOutPose.reset();
    mJointNum = 0;
    std::memset(mJointNoMap, 0xFF, sizeof(mJointNoMap));
}

void uJointAnimator::bindModel(uModel* model) {
    freePoseArrays();
    mpTargetModel = model;
    if (!model) return;
    const uint32_t n = model->mJointNum;
    if (n != 0) {
        mpInPose.reset(new (std::nothrow) Pose[n]);
        mpOutPose.reset(new (std::nothrow) Pose[n]);
        if (!mpInPose || !mpOutPose) {
            freePoseArrays();
            mForcedInvalid = true;
            return;
        }
    }
    mJointNum = n;
    if (model->mpJointNoMap) std::memcpy(mJointNoMap, model->mpJointNoMap, sizeof(mJointNoMap));
}

void uJointAnimator::readPose() {
    mPoseValid = false;
    if (mForcedInvalid || !mpTargetModel || !mpTargetModel->isAlive()) return;
    // A model whose joints changed since binding is read only as far as both agree.
    const uint32_t n = mJointNum < mpTargetModel->mJointNum ? mJointNum : mpTargetModel->mJointNum;
    for (uint32_t i = 0; i < n; ++i) {
        const uModel::Joint& joint = mpTargetModel->mpJoint[i];
        Pose pose;
        pose.mWmat = joint.mWmat;
        for (int r = 0; r < 3; ++r) {
            const float len = joint.mWmat.row(r).length();
            pose.mScale[r] = len > 0.0f ? len : 1.0f;
        }
        pose.mQuat = joint.mQuat;
        pose.mPos = joint.mWmat.translation();
        mpInPose[i] = pose;
        mpOutPose[i] = pose;
    }
    mPoseValid = true;
}

void uJointAnimator::addPos(const ZrVector3& offset, uint32_t argument) {
    (void)argument;
    for (uint32_t i = 0; i < mJointNum; ++i) {
        for (Pose* pose : {&mpInPose[i], &mpOutPose[i]}) {
            pose->mPos += offset;
            pose->mWmat.m[3][0] += offset.x;
            pose->mWmat.m[3][1] += offset.y;
            pose->mWmat.m[3][2] += offset.z;
        }
    }
}

uJointAnimator::Pose* uJointAnimator::getInPose(uint32_t no) const {
    const uint8_t i = getJointIndex(no);
    return i == 0xFF ? nullptr : &mpInPose[i];
}

uJointAnimator::Pose* uJointAnimator::getOutPose(uint32_t no) const {
    const uint8_t i = getJointIndex(no);
    return i == 0xFF ? nullptr : &mpOutPose[i];
}
