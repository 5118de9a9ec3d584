#pragma once
// An animated model that rides on another unit: a position and angle offset
// applied only while its matrices are built (the stored `mPos` and rotation never
// contain it), a montage resource held for the cut-scene code, and 64 joint
// constraints that glue chosen joints of this model to joints of its parent unit.
//
//   uActorModel* a = ...;
//   a->mOffsetPos = ZrVector3(0, 1, 0);     // drawn one unit higher
//   a->mConstraint[0].setJntNo(5);          // joint 5 follows ...
//   a->mConstraint[0].mParentJntNo = 12;    // ... the parent's joint 12
//
// Each move plays the motion layers first and applies the montage last. The
// montage's own class lives with the cut-scene code: it derives from
// `uActorModel::Montage` and answers `applyMontage`; a held resource of any
// other class is kept but not applied.
//
// Threads: the thread that moves the unit.

#include "engine/io/cResource.h"
#include "engine/model/uModel.h"

#include <cstdint>

class uActorModel : public uModel {
    ZR_DTI_DECLARE(uActorModel)

    static constexpr uint32_t CONSTRAINT_NUM = 64;
    static constexpr uint32_t NO_JOINT_NO = 255;

    /// Glues joint `mJntNo` of its owner to joint `mParentJntNo` of the owner's parent unit.
    class Constraint : public uModel::Constraint {
        ZR_DTI_DECLARE(Constraint)

        Constraint() = default;

        /// "mParentJntNo" (field) and "mJntNo" (getter and setter).
        void createProperty(ZrPropertyList* list) override;
        bool isAlive() override { return true; }
        /// With a parent unit, `wmat` := the parent's matrix of joint `mParentJntNo`; without
        /// one, nothing changes.
        void solve(ZrMatrix44* wmat, uModel* model);
        /// The joint world update's call: the joint's world matrix as above.
        void solve(uModel::Joint* joint, uModel* model) override { solve(joint ? &joint->mWmat : nullptr, model); }
        /// Moves the constraint from the joint of the old number (when mapped) to the joint of
        /// `no` (when mapped): it is installed on at most one joint.
        void setJntNo(uint32_t no);

        uActorModel* mpOwner = nullptr;
        uint32_t mParentJntNo = NO_JOINT_NO;
        uint32_t mJntNo = NO_JOINT_NO;
    };

    /// What an actor asks of its montage resource after each move.
    class Montage : public cResource {
        ZR_DTI_DECLARE(Montage)

        /// Applies entry `no` to `model`; the answer is the move's result.
        virtual uint32_t applyMontage(uActorModel* model, uint32_t no) = 0;
    };

    /// The constraints know their owner; every motion layer's attribute word is 0x2090.
    uActorModel();
    ~uActorModel() override;

    /// uModel's list, then "Offset", "Montage" and "Constraint".
    void createProperty(ZrPropertyList* list) override;
    /// The motion update, the matrices with the offset applied, `mPos` and the angles back
    /// as they were, then the montage (its answer in `mMoveResult`). No view mask, no joint
    /// colours.
    void move() override;
    /// Holds `montage` (counted; null releases).
    void setMontage(cResource* montage);

    Constraint mConstraint[CONSTRAINT_NUM];
    cResource* mpMontage = nullptr;
    uint32_t mMontageNo = 0;
    ZrVector3 mOffsetPos;
    ZrVector3 mOffsetAngle; ///< Euler angles in the unit's rotation order
    uint32_t mMoveResult = 0; ///< the montage's answer of the last move; 0 without one
};
