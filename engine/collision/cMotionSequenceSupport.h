#pragma once
// The motion-sequence switch of a geometry joint group (cGeometryJointGroup.h):
// it answers, once a frame, whether the group is live, from the sequence bits
// of one motion layer of the model. The bits found are the layer's current
// ones and those of every sequence entry passed since the last answer, so an
// entry the frame jumped over still counts.
//
//   sw->mMotionListNo = 0;          // layer 0
//   sw->mTargetSequenceBit = 0x4;   // bit 2 of page 0
//   group->setEnable(sw->evaluate(model));
//
// Rules ("Rule"): 1 the bits equal the target, 2 they share a bit with it, 3
// they differ from it, 4 they share none; any other rule always enables.
//
// Threads: evaluated on the thread that runs the group's owner.

#include "engine/core/ZrObject.h"

#include <cstdint>

class uModel;

namespace nCollision {

class cMotionSequenceSupport : public ZrObject {
    ZR_DTI_DECLARE(cMotionSequenceSupport)

    static constexpr uint32_t RULE_EQUAL = 1;     ///< now bits == target bits
    static constexpr uint32_t RULE_ANY = 2;       ///< (now bits & target bits) != 0
    static constexpr uint32_t RULE_NOT_EQUAL = 3; ///< now bits != target bits
    static constexpr uint32_t RULE_NONE = 4;      ///< (now bits & target bits) == 0

    cMotionSequenceSupport() = default;

    /// "mFlgActive", the sync settings group, the bit view and the work values page.
    void createProperty(ZrPropertyList* list) override;

    /// True to enable. Inactive: true. No motion list in the model's first bank, a layer
    /// above 7 or a page above 3: false. Otherwise the layer's bits (current and passed since
    /// the last call) go through `testRule`.
    [[nodiscard]] bool evaluate(uModel* model);
    /// `mNowSequenceBit` against `mTargetSequenceBit` by `mRule`.
    [[nodiscard]] bool testRule() const;

    bool mFlgActive = true;                ///< false: always enables
    uint32_t mRule = RULE_ANY;             ///< "Rule"
    uint32_t mMotionListNo = 0;            ///< "MotionListNo": the model's motion layer (0-7)
    uint32_t mSequencePageNo = 0;          ///< "SequencePageNo": the layer's sequence page (0-3)
    uint32_t mTargetSequenceBit = 0;       ///< "mTargetSequenceBit[Hex]"
    uint32_t mNowSequenceBit = 0;          ///< the bits found by the last evaluation
    uint32_t mTargetBeforeMotionNo = 0;    ///< work value, cleared when a group is copied
    float mTargetBeforeMotionFrame = 0.0f; ///< the layer's frame at the last evaluation
};

} // namespace nCollision
