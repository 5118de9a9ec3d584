#pragma once
// The base of the joint-constraint units and the interface every one of them
// embeds (`uConstraint::cConstraint`). A model's joint points at the embedded
// interface (`uModel::Joint::mpConstraint`); the model's joint world update
// calls its `solve`, which runs the owning unit's solve and then that of every
// unit after it in its chain (`mpNextCns`), in chain order.
//
// The solvers themselves (IK, look-at, chains of swings) derive from
// `uConstraint` and answer its three operations.

#include "engine/app/cUnit.h"
#include "engine/model/uModel.h"

#include <cstdint>

class uConstraint : public cUnit {
    ZR_DTI_DECLARE(uConstraint)

    /// The interface a joint carries; `mpParent` points back at the owning unit.
    class cConstraint : public uModel::Constraint {
        ZR_DTI_DECLARE(cConstraint)

        void createProperty(ZrPropertyList* list) override;
        /// The owner's solve, then each following unit's, up to the first null link; nothing
        /// without an owner.
        void solve(uModel::Joint* joint, uModel* model) override;
        /// The owner's joint count; 0 without an owner.
        uint32_t getJointNum() override;
        /// The owner's joint `index`, or null (also without an owner).
        uModel::Joint* getJoint(uint32_t index);
        uConstraint* getParent() { return mpParent; }
        /// The interfaces of the units after and before the owner in its chain, or null.
        cConstraint* getNext();
        cConstraint* getPrev();

        uConstraint* mpParent = nullptr;
    };

    uConstraint();

    /// What the unit does to `joint` of `model`; nothing in the base.
    virtual void solve(uModel::Joint* joint, uModel* model);
    /// The joints the unit works on; none in the base.
    virtual uint32_t getJointNum() { return 0; }
    /// Joint `index` below `getJointNum`, or null.
    virtual uModel::Joint* getJoint(uint32_t index);

    cConstraint mCns;
    uConstraint* mpPrevCns = nullptr;
    uConstraint* mpNextCns = nullptr;
};
