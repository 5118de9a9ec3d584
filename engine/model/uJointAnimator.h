#pragma once
// The base of units that rewrite an animated model's joints after its motion:
// bound to a target model, it keeps per joint of that model an input pose (this
// frame's animated world matrices) and an output pose (what the unit hands back),
// and a copy of the model's joint-number map.
//
//   animator->bindModel(model);   // arrays sized to the model's joints
//   animator->readPose();         // both poses := the model's joint matrices
//   ... rewrite getOutPose(no) ...
//
// Threads: runs in its own unit's phases; reads the model in them.

#include "engine/app/cUnit.h"
#include "engine/core/ZrVector.h"

#include <cstdint>
#include <memory>

class uModel;

class uJointAnimator : public cUnit {
    ZR_DTI_DECLARE(uJointAnimator)

    /// One joint's pose.
    struct Pose {
        ZrMatrix44 mWmat;        ///< world matrix (row vectors, row 3 the position)
        ZrVector3 mScale{1, 1, 1}; ///< lengths of the matrix rows 0-2
        ZrQuaternion mQuat;      ///< the joint's local rotation
        ZrVector3 mPos;          ///< world position
    };

    uJointAnimator();
    ~uJointAnimator() override;

    /// cUnit's properties and "mBlendRatio".
    void createProperty(ZrPropertyList* list) override;
    /// Moves the world positions and matrix translations of both poses by `offset`.
    void addPos(const ZrVector3& offset, uint32_t argument) override;

    /// Frees the arrays, stores `model` and, for a model, sizes the poses to its joints and
    /// copies its joint-number map. An allocation failure sets `mForcedInvalid`.
    void bindModel(uModel* model);
    /// Both poses := the model's joints (matrix, row lengths, local rotation, position);
    /// sets `mPoseValid`. Nothing (and `mPoseValid` false) when invalid, unbound or the
    /// model is not alive.
    void readPose();
    void freePoseArrays();

    /// The pose of the joint of number `no`, or null when the model lacks it.
    [[nodiscard]] Pose* getInPose(uint32_t no) const;
    [[nodiscard]] Pose* getOutPose(uint32_t no) const;
    /// The joint index of number `no`, 0xFF when absent.
    [[nodiscard]] uint8_t getJointIndex(uint32_t no) const {
        return no < 256 && mJointNoMap[no] < mJointNum ? mJointNoMap[no] : 0xFF;
    }

    uModel* mpTargetModel = nullptr;
    uModel* mpLastModel = nullptr;
    float mBlendRatio = 1.0f;
    std::unique_ptr<Pose[]> mpInPose;
    std::unique_ptr<Pose[]> mpOutPose;
    uint32_t mJointNum = 0;
    uint8_t mJointNoMap[256];
    bool mPoseValid = false;
    bool mForcedInvalid = false;
};
