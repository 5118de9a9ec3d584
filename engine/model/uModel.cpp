#include "engine/model/uModel.h"

#include <cstring>

ZR_DTI_DEFINE(uModel, uBaseModel, 0)

uModel::uModel() { std::memset(mJointIndex, NO_JOINT, sizeof(mJointIndex)); }

const ZrMatrix44* uModel::getJointMatrix(int32_t joint) {
    if (joint < 0 || uint32_t(joint) >= JOINT_NO_NUM || !mpJoint) return &mWorldMatrix;
    const uint8_t index = mJointIndex[joint];
    // The table may name an index the array does not hold: the unit's own matrix then.
    if (index == NO_JOINT || index >= mJointNum) return &mWorldMatrix;
    return &mpJoint[index].mWorldMatrix;
}
