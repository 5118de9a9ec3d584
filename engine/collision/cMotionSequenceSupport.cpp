#include "engine/collision/cMotionSequenceSupport.h"

#include "engine/collision/cModelLink.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"

#include <cmath>
#include <cstdint>

ZR_DTI_DEFINE(nCollision::cMotionSequenceSupport, ZrObject, 0)

namespace nCollision {

namespace {

// A frame truncated toward zero; NaN gives 0 and values past the s32 range are clamped, so
// the conversion never leaves the integer range.
int32_t sequenceFrameOf(float frame) {
    if (!(frame == frame))
        return 0;
    if (frame >= 2147483647.0f)
        return INT32_MAX;
    if (frame <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(std::trunc(frame));
}

} // namespace

void cMotionSequenceSupport::createProperty(ZrPropertyList* list) {
    using P = ZrProperty;
    ZrObject::createProperty(list);
    list->addField("mFlgActive", P::TYPE_BOOL, 0, this, &mFlgActive);
    list->addField("SequenceSyncSetting", P::TYPE_GROUP, P::ATTR_NOSTORE | P::ATTR_HEADER, this,
                   nullptr);
    list->addField("Rule", P::TYPE_U32, 0, this, &mRule);
    list->addField("MotionListNo", P::TYPE_U32, 0, this, &mMotionListNo);
    list->addField("SequencePageNo", P::TYPE_U32, 0, this, &mSequencePageNo);
    list->addField("mTargetSequenceBit[Hex]", P::TYPE_U32, 0, this, &mTargetSequenceBit);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("mTargetSequenceBit[Bit]", P::TYPE_U32, P::ATTR_NOSTORE, this,
                   &mTargetSequenceBit);
    list->addField("WorkParam", P::TYPE_PAGEBEGIN, P::ATTR_NOSTORE, this, nullptr);
    list->addField("mNowSequenceBit", P::TYPE_U32, P::ATTR_NOSTORE, this, &mNowSequenceBit);
    list->addField("mTargetBeforeMotionNo", P::TYPE_U32, P::ATTR_NOSTORE, this,
                   &mTargetBeforeMotionNo);
    list->addField("mTargetBeforeMotionFrame", P::TYPE_F32, P::ATTR_NOSTORE, this,
                   &mTargetBeforeMotionFrame);
    list->addField("", P::TYPE_PAGEEND, P::ATTR_NOSTORE, this, nullptr);
}

bool cMotionSequenceSupport::evaluate(uModel* model) {
    mNowSequenceBit = 0;
    if (!mFlgActive)
        return true;
    const cModelLink* link = cModelLink::get();
    if (!model || !link || !link->hasMotionList(model) || mMotionListNo >= cModelLink::LAYER_NUM ||
        mSequencePageNo >= cModelLink::PAGE_NUM)
        return false;
    const float frame = link->getMotionFrame(model, mMotionListNo);
    // The current bits, and those of every entry passed since the last evaluation.
    mNowSequenceBit =
        link->getSequence(model, mMotionListNo, mSequencePageNo) |
        link->getSequenceBits(model, mMotionListNo, mSequencePageNo,
                              sequenceFrameOf(mTargetBeforeMotionFrame), sequenceFrameOf(frame));
    mTargetBeforeMotionFrame = frame;
    return testRule();
}

bool cMotionSequenceSupport::testRule() const {
    switch (mRule) {
    case RULE_EQUAL:
        return mNowSequenceBit == mTargetSequenceBit;
    case RULE_ANY:
        return (mNowSequenceBit & mTargetSequenceBit) != 0;
    case RULE_NOT_EQUAL:
        return mNowSequenceBit != mTargetSequenceBit;
    case RULE_NONE:
        return (mNowSequenceBit & mTargetSequenceBit) == 0;
    default:
        return true;
    }
}

} // namespace nCollision
