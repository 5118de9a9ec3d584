#pragma once
// The model unit with joints: each joint has a world matrix, found by joint
// number through a byte index table (255: the model has no such joint).

#include "engine/model/uBaseModel.h"

#include <cstdint>

class uModel : public uBaseModel {
    ZR_DTI_DECLARE(uModel)

    static constexpr uint8_t NO_JOINT = 255;
    static constexpr uint32_t JOINT_NO_NUM = 256;

    /// One joint of the model.
    struct Joint {
        ZrMatrix44 mWorldMatrix;
    };

    uModel();

    /// The world matrix of joint `joint`, or the unit's own world matrix when the model
    /// has no such joint.
    const ZrMatrix44* getJointMatrix(int32_t joint) override;

    Joint* mpJoint = nullptr;  ///< the joint array (not owned), `mJointNum` records
    uint32_t mJointNum = 0;
    uint8_t mJointIndex[JOINT_NO_NUM]; ///< joint number -> index in the array; 255 none
};
