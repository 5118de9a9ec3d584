#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"
#include "tests/engine/model/cMotionRig.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace cMotionRig;

namespace {

// Motion 0: 11 frames, no loop; motion 1: 11 frames looping from 2, one sequence entry of
// one frame per frame (bit = frame); motion 2: 31 frames with key-frame value tracks;
// motion 3: two frames; motion 4: no frames at all; motion 5: loop frame past the end.
rMotionList::Image layerBank() {
    rMotionList::Image bank;
    rMotionList::Image::Entry once = motion(11, -1);
    once.mHasSequence = true;
    once.mSequence[0] = {{0x1, 10}, {0x2, 5}};
    rMotionList::Image::Entry loop = motion(11, 2);
    loop.mHasSequence = true;
    for (uint32_t f = 0; f < 11; ++f)
        loop.mSequence[0].push_back({1u << f, 1});
    rMotionList::Image::Entry keyed = motion(31, -1);
    rMotionList::Image::KeyFrame one, linearInt, hermite, equal, steps;
    putKeyFrameKey(one.mKeys, 1, 5, 0x40400000); // 3.0f
    linearInt.mType = 0;
    putKeyFrameKey(linearInt.mKeys, 1, 10, 0);
    putKeyFrameKey(linearInt.mKeys, 1, 12, 3);
    // Hermite from 0 to 1 over frames 0..10 with zero tangents: 0.5 at the middle.
    putKeyFrameKey(hermite.mKeys, 2, 0, 0x00000000, 0.0f, 0.0f);
    putKeyFrameKey(hermite.mKeys, 0, 10, 0x3F800000);
    // Two keys on frame 4: the empty segment reads as its end.
    putKeyFrameKey(equal.mKeys, 1, 4, 0x3F800000);
    putKeyFrameKey(equal.mKeys, 1, 4, 0x40000000);
    putKeyFrameKey(equal.mKeys, 1, 8, 0x40400000);
    // Step keys 0, 1, 2 at frames 0, 10, 20 (integers).
    steps.mType = 0;
    steps.mWorkId = 0x1234;
    putKeyFrameKey(steps.mKeys, 0, 0, 0);
    putKeyFrameKey(steps.mKeys, 0, 10, 1);
    putKeyFrameKey(steps.mKeys, 0, 20, 2);
    keyed.mKeyFrame = {one, linearInt, hermite, equal, steps};
    bank.mMotion = {once, loop, keyed, motion(2, -1), motion(0, -1), motion(11, 20)};
    return bank;
}

} // namespace

TEST(uModelLayerTest, CrossFadeStateOfANewMotionByLayer) {
    Rig rig(4, layerBank());
    uModel& u = rig.mUnit;

    // Layer 0 from empty: nothing to fade from.
    ASSERT_TRUE(u.setMotion(0, 0x000, 8.0f, 0.0f, 1.0f, 0));
    EXPECT_EQ(rig.layer(0).mState, 0x0002);
    EXPECT_EQ(rig.layer(0).mInterCount, 0.0f);
    EXPECT_EQ(rig.layer(0).mInterRate, 0.0f);
    EXPECT_EQ(rig.layer(0).mInterFrame, 8.0f);

    // Layer 0 again, now playing: a cross-fade.
    ASSERT_TRUE(u.setMotion(0, 0x001, 8.0f, 0.0f, 1.0f, 0));
    EXPECT_EQ(rig.layer(0).mState, 0x0102);
    EXPECT_EQ(rig.layer(0).mInterCount, 8.0f);
    EXPECT_EQ(rig.layer(0).mInterRate, 1.0f);

    // Layer 1 from empty with no cross-fade length still gets the cross-fade state.
    ASSERT_TRUE(u.setMotion(1, 0x000, 0.0f, 0.0f, 1.0f, 0));
    EXPECT_EQ(rig.layer(1).mState, 0x0102);
    EXPECT_EQ(rig.layer(1).mInterRate, 1.0f);

    // The layer table is fixed: layer 8 is refused and changes nothing.
    EXPECT_FALSE(u.setMotion(8, 0x000, 0.0f, 0.0f, 1.0f, 0));
}

TEST(uModelLayerTest, MotionNumberAndFrameSettersAskForARestart) {
    Rig rig(4, layerBank());
    uModel::Motion& m = rig.layer(2);
    ZrPropertyList list;
    m.createProperty(&list);
    ZrProperty* no = list.findTyped(ZrProperty::TYPE_U32, "mMotionNo");
    ZrProperty* frame = list.findTyped(ZrProperty::TYPE_F32, "mFrame");
    ASSERT_NE(no, nullptr);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(list.findTyped(ZrProperty::TYPE_U32, "KeyFrame"), nullptr);

    // The frame property writes the next frame and the shown one together.
    frame->setF32(3.0f);
    EXPECT_EQ(m.mNextFrame, 3.0f);
    EXPECT_EQ(m.mFrame, 3.0f);
    EXPECT_EQ(frame->getF32(), 3.0f);

    // Without a cross-fade length: a restart only.
    m.mState = 0;
    no->setU32(0x001);
    EXPECT_EQ(no->getU32(), 0x001u);
    EXPECT_EQ(m.mState, 0x0002);
    EXPECT_EQ(m.mInterCount, 0.0f);
    m.mInterFrame = 6.0f;
    m.setMotionNo(0x000);
    EXPECT_EQ(m.mState, 0x0102);
    EXPECT_EQ(m.mInterCount, 6.0f);
    rig.step();
    EXPECT_EQ(m.mFrameMax, 10.0f); // bound in the step
    EXPECT_EQ(m.mState & 0x0002, 0);
}

TEST(uModelLayerTest, StartFrameClampsAndCountsFromTheOverFrame) {
    Rig rig(4, layerBank());
    uModel& u = rig.mUnit;
    uModel::Motion& m = rig.layer(0);

    ASSERT_TRUE(u.setMotion(0, 0x000, 0.0f, 25.0f, 1.0f, 0));
    EXPECT_EQ(m.mFrameMax, 10.0f);
    EXPECT_EQ(m.mNextFrame, 10.0f);
    EXPECT_EQ(m.mFrame, 10.0f);
    EXPECT_EQ(m.mStartFrame, 25.0f);
    EXPECT_NE(m.mAttr & 0x4, 0u); // no loop frame: held at the end

    // A negative start is the position; the sequence bits come from frame 0.
    ASSERT_TRUE(u.setMotion(0, 0x000, 0.0f, -2.0f, 1.0f, 0));
    EXPECT_EQ(m.mNextFrame, -2.0f);
    EXPECT_EQ(m.mSequence[0], 0x1u);

    m.mOverFrame = 3.5f;
    ASSERT_TRUE(u.setMotion(0, 0x001, 0.0f, 0.0f, 1.0f, 0x20000));
    EXPECT_EQ(m.mNextFrame, 3.5f);
    EXPECT_EQ(m.mStartFrame, 0.0f);
    EXPECT_EQ(m.mAttr & 0x4, 0u); // a loop frame
}

TEST(uModelLayerTest, MotionNotFoundClearsTheLayer) {
    Rig rig(4, layerBank());
    uModel& u = rig.mUnit;
    uModel::Motion& m = rig.layer(1);
    const struct {
        const char* name;
        uint32_t no;
    } cases[] = {{"index past the bank", 0x040}, {"empty bank", 0x300}, {"no motion", 0xFFFF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(u.setMotion(1, 0x000, 0.0f, 3.0f, 1.0f, 0));
        EXPECT_FALSE(u.setMotion(1, c.no, 0.0f, 3.0f, 1.0f, 0x4000 | 0x40 | 0x100000 | 0x8));
        EXPECT_EQ(m.mMotionNo, 0xFFFF);
        EXPECT_EQ(m.mAttr, 0x8u);
        EXPECT_EQ(m.mNextFrame, 0.0f);
        EXPECT_EQ(m.mFrameMax, 0.0f);
        EXPECT_EQ(m.KeyFrameNum, 0u);
    }
    // Bits 12-15 are not part of the lookup.
    EXPECT_TRUE(u.setMotion(1, 0xF000, 0.0f, 0.0f, 1.0f, 0));
    EXPECT_NE(u.getMotion(0x1000), nullptr);
    // A unit without a model finds nothing.
    uModel bare;
    bare.setMotionList(0, &rig.mBank);
    EXPECT_FALSE(bare.setMotion(0, 0x000, 0.0f, 0.0f, 1.0f, 0));
}

TEST(uModelLayerTest, SequenceBitsOverFrameRanges) {
    Rig rig(4, layerBank());
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x000, 0.0f, 0.0f, 1.0f, 0));
    const uModel::Motion& m = rig.layer(0); // entries: 0x1 for frames 0-9, 0x2 for 10-14
    const struct {
        int32_t from, to;
        uint32_t bits;
    } cases[] = {{10, 10, 0x2}, {9, 10, 0x3}, {0, 0, 0x1}, {9, 9, 0x1}, {14, 14, 0x2},
                 {15, 40, 0x0}, {-5, 3, 0x1}};
    for (const auto& c : cases)
        EXPECT_EQ(m.getSequenceBits(0, c.from, c.to), c.bits) << c.from << ".." << c.to;
    EXPECT_EQ(m.getSequenceBits(1, 0, 20), 0u); // an empty list
    EXPECT_EQ(m.getSequenceBits(4, 0, 20), 0u); // no such list
    EXPECT_EQ(m.getSequenceFrame(0, 0), 10);
    EXPECT_EQ(m.getSequenceFrame(0, 1), 15);
    EXPECT_EQ(m.getSequenceFrame(0, 2), -1);
}

TEST(uModelLayerTest, KeyFrameValuesByInterpolation) {
    Rig rig(4, layerBank());
    uModel& u = rig.mUnit;
    u.KeyFrameNum = 4; // four tracks per layer: the fifth is not played
    ASSERT_TRUE(u.setMotion(0, 0x002, 0.0f, 0.0f, 1.0f, 0));
    uModel::Motion& m = rig.layer(0);
    EXPECT_EQ(m.KeyFrameNum, 4u);
    const struct {
        float frame;
        float one, lin, herm, equal;
    } cases[] = {
        {0.0f, 3.0f, 0.0f, 0.0f, 1.0f},   // before the first key: the first key's value
        {4.0f, 3.0f, 0.0f, 0.352f, 2.0f}, // equal frames: the segment's end, not 0 / 0
        {5.0f, 3.0f, 0.0f, 0.5f, 2.25f},
        {11.0f, 3.0f, 1.0f, 1.0f, 3.0f}, // integer: 0 + 3 * 0.5 truncated
        {30.0f, 3.0f, 3.0f, 1.0f, 3.0f},
        {2.0f, 3.0f, 0.0f, 0.104f, 1.0f}, // back before a key: found again from key 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        m.updateKeyFrame(c.frame);
        EXPECT_FLOAT_EQ(m.getKeyFrameFloat(0), c.one);
        EXPECT_EQ(static_cast<int32_t>(m.getKeyFrameValue(1)), static_cast<int32_t>(c.lin));
        EXPECT_NEAR(m.getKeyFrameFloat(2), c.herm, 1e-6f);
        EXPECT_FLOAT_EQ(m.getKeyFrameFloat(3), c.equal);
        EXPECT_FALSE(std::isnan(m.getKeyFrameFloat(3)));
    }
    EXPECT_EQ(m.getKeyFrameValue(4), 0u); // past the layer's count

    // With room for five, the step track's work id and values show through the layer.
    uModel other;
    other.KeyFrameNum = 8;
    other.setModel(&rig.mModel);
    other.setMotionList(0, &rig.mBank);
    ASSERT_TRUE(other.setMotion(0, 0x002, 0.0f, 15.0f, 1.0f, 0));
    EXPECT_EQ(other.mMotion[0].KeyFrameNum, 5u);
    EXPECT_EQ(other.mMotion[0].getKeyFrameValue(4), 1u);
    EXPECT_EQ(other.mMotion[0].mKeyFrameTrack[4].mWorkId, 0x1234u);
}

TEST(uModelLayerTest, BlendNumAboveEightPrintsOnceAndRunsEight) {
    Rig rig(4, layerBank());
    ZrLogCapture log;
    rig.mUnit.setBlendNum(12);
    EXPECT_EQ(rig.mUnit.mBlendNum, 8u);
    const std::vector<std::string> errors = log.lines(ZrLog::CHANNEL_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "Error : uModel::setBlendNum() num can not Larger than MAX_MOTION_LIST\n");
    // Every active layer has its work records, a key-frame slice and a restart request.
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_NE(rig.layer(i).mJointWork, nullptr) << i;
        EXPECT_NE(rig.layer(i).mKeyFrameState, nullptr) << i;
        EXPECT_NE(rig.layer(i).mState & 0x0002, 0) << i;
    }
    EXPECT_EQ(rig.layer(7).mKeyFrameState - rig.layer(0).mKeyFrameState,
              7 * static_cast<ptrdiff_t>(rig.mUnit.KeyFrameNum));
    // Fewer layers free the others' work.
    rig.mUnit.setBlendNum(2);
    EXPECT_EQ(rig.layer(2).mJointWork, nullptr);
    EXPECT_EQ(rig.layer(2).mKeyFrameState, nullptr);
    EXPECT_NE(rig.layer(1).mJointWork, nullptr);
}

TEST(uModelLayerTest, MotionListRestartsExactlyTheLayersOfItsBank) {
    Rig rig(4, layerBank());
    uModel& u = rig.mUnit;
    u.setMotionList(2, &rig.mBank);
    ASSERT_TRUE(u.setMotion(0, 0x000, 0.0f, 0.0f, 1.0f, 0));
    ASSERT_TRUE(u.setMotion(1, 0x201, 5.0f, 0.0f, 1.0f, 0));
    ASSERT_TRUE(u.setMotion(2, 0x001, 5.0f, 0.0f, 1.0f, 0));
    rig.step();
    EXPECT_EQ(rig.layer(1).mState & 0x0102, 0x0100); // bound and cross-fading
    u.setMotionList(2, &rig.mBank);
    EXPECT_EQ(rig.layer(1).mState, 0x0002); // restarted, its cross-fade dropped
    EXPECT_EQ(rig.layer(0).mState & 0x0002, 0);
    EXPECT_EQ(rig.layer(2).mState & 0x0002, 0);
    // The empty layer 3 answers to bank 15.
    u.setMotionList(15, nullptr);
    EXPECT_EQ(rig.layer(3).mState, 0x0002);
    // Setting the list a slot holds keeps it.
    EXPECT_EQ(u.getMotionList(2), &rig.mBank);
}

// --- the update step -------------------------------------------------------------------------

TEST(uModelUpdateTest, NonLoopingMotionReportsItsEndThenHolds) {
    Rig rig(4, layerBank());
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x000, 0.0f, 0.0f, 1.0f, 0));
    uModel::Motion& m = rig.layer(0);
    for (int n = 1; n <= 8; ++n) {
        rig.step();
        EXPECT_EQ(m.mNextFrame, static_cast<float>(n));
        EXPECT_FALSE(m.isEnd()) << n;
    }
    rig.step(); // to frame 9: the next step reaches the end
    EXPECT_EQ(m.mNextFrame, 9.0f);
    EXPECT_EQ(m.mState & 0x0005, 0x0001);
    EXPECT_TRUE(m.isEnd());
    for (int n = 0; n < 3; ++n) {
        rig.step();
        EXPECT_EQ(m.mNextFrame, 10.0f);
        EXPECT_EQ(m.mState & 0x0005, 0x0004);
    }
    EXPECT_EQ(m.mFrame, 10.0f);
}

TEST(uModelUpdateTest, LoopWrapsAndReportsBothRangesSequenceBits) {
    Rig rig(4, layerBank());
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x001, 0.0f, 9.0f, 3.0f, 0));
    uModel::Motion& m = rig.layer(0);
    rig.step();
    EXPECT_EQ(m.mLoopFrame, 2.0f);
    EXPECT_EQ(m.mFrame, 9.0f);
    EXPECT_FLOAT_EQ(m.mNextFrame, 4.0f);
    EXPECT_NE(m.mState & 0x0004, 0);
    // Frame 9 (range 1 limited to E - 1) and frames 2 to 4.
    EXPECT_EQ(m.mSequence[0], (1u << 9) | (1u << 2) | (1u << 3) | (1u << 4));
    rig.step();
    EXPECT_FLOAT_EQ(m.mNextFrame, 7.0f);
    EXPECT_EQ(m.mState & 0x0005, 0x0001); // the next step wraps
    // Frames 5 to 7, and with the end bit the rest up to the end (limited to E - 1).
    EXPECT_EQ(m.mSequence[0], 0x3E0u);
    EXPECT_EQ(m.mPrevSequence[0], (1u << 9) | (1u << 2) | (1u << 3) | (1u << 4));
}

TEST(uModelUpdateTest, FramesNearAWholeFrameSnapToIt) {
    Rig rig(4, layerBank());
    uModel::Motion& m = rig.layer(0);
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x001, 0.0f, 3.9996f, 1.0f, 0));
    rig.step();
    EXPECT_EQ(m.mNextFrame, 5.0f);
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x001, 0.0f, 6.0004f, -1.0f, 0));
    rig.step();
    EXPECT_EQ(m.mNextFrame, 5.0f);
}

TEST(uModelUpdateTest, BackwardWrapAndBackwardHold) {
    Rig rig(4, layerBank());
    uModel::Motion& m = rig.layer(0);
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x001, 0.0f, 0.5f, -1.0f, 0));
    rig.step();
    EXPECT_FLOAT_EQ(m.mNextFrame, 10.0f - 2.0f - 0.5f);
    EXPECT_NE(m.mState & 0x0004, 0);
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x000, 0.0f, 0.5f, -1.0f, 0));
    rig.step();
    EXPECT_EQ(m.mNextFrame, 0.0f);
    EXPECT_NE(m.mState & 0x0004, 0);
}

TEST(uModelUpdateTest, PausedLayerHoldsWhileItsCrossFadeRuns) {
    Rig rig(4, layerBank());
    uModel::Motion& m = rig.layer(0);
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x001, 0.0f, 0.0f, 1.0f, 0));
    rig.step(3);
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x001, 4.0f, 5.0f, 1.0f, 0x10));
    rig.step();
    const uint32_t seq = m.mSequence[0];
    for (int n = 0; n < 2; ++n) {
        rig.step();
        EXPECT_EQ(m.mFrame, 5.0f);
        EXPECT_EQ(m.mNextFrame, 5.0f);
        EXPECT_EQ(m.mSequence[0], seq);
    }
    EXPECT_EQ(m.mInterCount, 1.0f);
}

TEST(uModelUpdateTest, TwoFrameMotionIsAlwaysAtItsEnd) {
    Rig rig(4, layerBank());
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x003, 0.0f, 0.0f, 1.0f, 0));
    for (int n = 0; n < 4; ++n) {
        rig.step();
        EXPECT_NE(rig.layer(0).mState & 0x0001, 0) << n;
    }
}

TEST(uModelUpdateTest, CrossFadeWeightEasesAsTheCubeOfTheRest) {
    Rig rig(4, layerBank());
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x000, 0.0f, 0.0f, 1.0f, 0));
    rig.step();
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x001, 10.0f, 0.0f, 1.0f, 0));
    rig.step(5);
    EXPECT_FLOAT_EQ(rig.layer(0).mInterRate, 0.125f);
    EXPECT_EQ(rig.layer(0).mInterCount, 5.0f);
    rig.step(5);
    EXPECT_EQ(rig.layer(0).mInterRate, 0.0f);
    EXPECT_EQ(rig.layer(0).mState & 0x0100, 0);
    for (uint32_t i = 0; i < rig.mUnit.mJointNum; ++i)
        EXPECT_EQ(rig.mUnit.mJointInter[i].mOwner, -1);
}

TEST(uModelUpdateTest, MotionCalcFlagCollectsTheActiveLayersAttributes) {
    Rig rig(4, layerBank());
    uModel& u = rig.mUnit;
    u.mMotionCalcFlag = 0x10000000u;
    ASSERT_TRUE(u.setMotion(0, 0x000, 0.0f, 0.0f, 1.0f, 0x800));
    ASSERT_TRUE(u.setMotion(5, 0x000, 0.0f, 0.0f, 1.0f, 0x1000)); // not active
    rig.step();
    EXPECT_EQ(u.mMotionCalcFlag & 0xFFFFFFu, 0x804u); // 0x4: no loop frame
    EXPECT_EQ(u.mMotionCalcFlag & 0xFF000000u, 0x30000000u);
}

// Faults the plain rules would have: a motion of no frames would play to 2^32 - 1, and a
// loop that has no length would wrap backwards for ever.
TEST(uModelUpdateTest, DegenerateMotionsStayBounded) {
    Rig rig(4, layerBank());
    uModel::Motion& m = rig.layer(0);
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x004, 0.0f, 0.0f, 1.0f, 0));
    EXPECT_EQ(m.mFrameMax, 0.0f);
    rig.step(2);
    EXPECT_EQ(m.mNextFrame, 0.0f);

    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x005, 0.0f, 3.0f, -2.0f, 0));
    rig.step(3);
    EXPECT_EQ(m.mNextFrame, 0.0f);
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x005, 0.0f, 3.0f, 2.0f, 0));
    rig.step(6);
    EXPECT_EQ(m.mNextFrame, 10.0f);

    // A huge speed wraps a bounded number of times.
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x001, 0.0f, 0.0f, 1e30f, 0));
    rig.step(2);
    EXPECT_GE(m.mNextFrame, 0.0f);
    EXPECT_LE(m.mNextFrame, 10.0f);
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x001, 0.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(), 0));
    rig.step(2);
}
