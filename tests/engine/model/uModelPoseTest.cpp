#include "tests/engine/model/cMotionRig.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace cMotionRig;

namespace {

constexpr uint8_t ROT = MotionTrack::CHANNEL_ROTATION;
constexpr uint8_t TRANS = MotionTrack::CHANNEL_TRANSLATION;
constexpr uint8_t SCALE = MotionTrack::CHANNEL_SCALE;
constexpr uint8_t ROOT_ROT = MotionTrack::CHANNEL_ROOT_ROTATION;
constexpr uint8_t ROOT_TRANS = MotionTrack::CHANNEL_ROOT_TRANSLATION;

const ZrQuaternion kA = aboutZ(1.0f);
const ZrQuaternion kB = aboutZ(-0.5f);

// Motion 0: joint 1 turned by A, joint 2 moved to (0.5, 0.25, 0); motion 1: joint 1 turned
// by B; motion 2: joint 1 turned by B and joint 2 turned by A; motion 3: joint 1 scaled by 2
// and translated; motion 4: joint 1 turned by A with a translation (1, 2, 3).
rMotionList::Image poseBank() {
    rMotionList::Image bank;
    bank.mMotion = {
        motion(10, 0, {quatTrack(ROT, 1, {kA}), vecTrack(TRANS, 2, {{0.5f, 0.25f, 0.0f, 0}})}),
        motion(10, 0, {quatTrack(ROT, 1, {kB})}),
        motion(10, 0, {quatTrack(ROT, 1, {kB}), quatTrack(ROT, 2, {kA})}),
        motion(10, 0, {vecTrack(SCALE, 1, {{2.0f, 2.0f, 2.0f, 0}}),
                       vecTrack(TRANS, 1, {{0.0f, 1.0f, 0.0f, 0}})}),
        motion(10, 0, {quatTrack(ROT, 1, {kA}), vecTrack(TRANS, 1, {{1.0f, 2.0f, 3.0f, 0}})}),
    };
    return bank;
}

// The capsule with joint 2 resting turned 90 degrees about z.
rModel::Image turnedCapsule() {
    rModel::Image image = cModelFixture::makeCapsule(4, 4, 1, 1.0f);
    std::array<float, 16>& m = image.mLocalMatrix[2];
    m = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0.25f, 0, 1};
    return image;
}

ZrQuaternion nlerpOf(const ZrQuaternion& a, ZrQuaternion b, float w) {
    if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0)
        b = {-b.x, -b.y, -b.z, -b.w};
    ZrQuaternion r{a.x + (b.x - a.x) * w, a.y + (b.y - a.y) * w, a.z + (b.z - a.z) * w,
                   a.w + (b.w - a.w) * w};
    const float n = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    return {r.x / n, r.y / n, r.z / n, r.w / n};
}

} // namespace

// --- binding and cross-fade ------------------------------------------------------------------

TEST(uModelBindTest, ChainTypeTypesTheJointsNumberedAfterIt) {
    rMotionList::Image bank;
    bank.mMotion = {motion(10, 0, {quatTrack(ROT, 10, {kA})}),
                    motion(10, 0, {quatTrack(ROT, 12, {kA})})};
    bank.mMotion[0].mTrack[0].mJointType = 3;
    bank.mMotion[1].mTrack[0].mJointType = 7; // names joints 13, 14: 14 is missing
    Rig rig(14, bank);
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x000, 0.0f, 0.0f, 1.0f, 0));
    rig.step();
    EXPECT_EQ(rig.joint(10).mType, 3);
    EXPECT_EQ(rig.joint(11).mType, 2);
    EXPECT_EQ(rig.joint(12).mType, 19);
    EXPECT_EQ(rig.joint(13).mType, 2);
    EXPECT_EQ(rig.joint(9).mType, 0);
    EXPECT_NE(rig.mUnit.mMotionCalcFlag & 0x02000000u, 0u);
    EXPECT_EQ(rig.mUnit.mJointTypePass, 1);
    for (uint32_t j = 10; j <= 13; ++j) {
        const uModel::JointWork& w = rig.layer(0).mJointWork[j];
        EXPECT_NE(w.mFlags & 0x8, 0u) << j;
        EXPECT_EQ(w.mSlot[0].mWeight, 1.0f) << j;
        EXPECT_EQ(w.mSlot[1].mWeight, 1.0f) << j;
    }
    // The flags of the tracked joint are computed when its track binds.
    EXPECT_EQ(rig.layer(0).mJointWork[10].mFlags, 0x1u | 0x2u | 0x8u | 0x10u | 0x20u);

    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x001, 0.0f, 0.0f, 1.0f, 0));
    rig.step();
    EXPECT_EQ(rig.joint(12).mType, 7);
    EXPECT_EQ(rig.joint(13).mType, 2);
}

TEST(uModelBindTest, TracksOfMissingJointsBindOnlyRootChannels) {
    rMotionList::Image bank;
    bank.mMotion = {motion(10, 0, {quatTrack(ROT, 255, {kA}), quatTrack(ROT, 40, {kA}),
                                   vecTrack(ROOT_TRANS, 255, {{1, 0, 0, 0}})})};
    bank.mMotion[0].mTrack[0].mJointType = 3;
    Rig rig(4, bank);
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x000, 0.0f, 0.0f, 1.0f, 0));
    rig.step();
    EXPECT_NE(rig.layer(0).mRootTransSlot.mpTrack, nullptr);
    for (uint32_t j = 0; j < 4; ++j) {
        EXPECT_EQ(rig.joint(j).mType, 0) << j;
        EXPECT_EQ(rig.layer(0).mJointWork[j].mFlags, 0u) << j;
    }
    EXPECT_EQ(rig.mUnit.mMotionCalcFlag & 0x02000000u, 0u);
}

// A layer whose joint work could not be allocated binds its root tracks only and leaves
// the joints to the other layers.
TEST(uModelBindTest, LayerWithoutJointWorkBindsOnlyItsRoot) {
    rMotionList::Image bank = poseBank();
    bank.mMotion[1].mTrack.push_back(vecTrack(ROOT_TRANS, 0, {{0, 0, 0, 9}, {9, 0, 0, 0}}));
    Rig rig(4, bank);
    uModel::Motion& m = rig.layer(1);
    delete[] m.mJointWork;
    m.mJointWork = nullptr;
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x000, 0.0f, 0.0f, 1.0f, 0));
    ASSERT_TRUE(rig.mUnit.setMotion(1, 0x001, 4.0f, 0.0f, 1.0f, 0));
    rig.step(3);
    EXPECT_NE(m.mRootTransSlot.mpTrack, nullptr);
    expectQuat(rig.joint(1).mQuat, kA); // layer 0's pose only
}

TEST(uModelBindTest, FirstMotionTakesItsPoseAtOnceAndLaterOnesFadeIn) {
    Rig rig(4, poseBank());
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x000, 10.0f, 0.0f, 1.0f, 0));
    rig.step();
    expectQuat(rig.joint(1).mQuat, kA); // no snapshot: nothing played before
    EXPECT_EQ(rig.mUnit.mJointInter[1].mOwner, -1);

    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x001, 10.0f, 0.0f, 1.0f, 0));
    rig.step(5);
    EXPECT_EQ(rig.mUnit.mJointInter[1].mOwner, 0);
    expectQuat(rig.joint(1).mQuat, nlerpOf(kB, kA, 0.125f));
    rig.step(5);
    expectQuat(rig.joint(1).mQuat, kB);
}

TEST(uModelBindTest, FullWeightLayerAboveCoversItsJointsFromTheSnapshot) {
    Rig rig(4, poseBank());
    uModel& u = rig.mUnit;
    ASSERT_TRUE(u.setMotion(0, 0x000, 0.0f, 0.0f, 1.0f, 0));
    ASSERT_TRUE(u.setMotion(1, 0x002, 0.0f, 0.0f, 1.0f, 0));
    ASSERT_TRUE(u.setMotion(2, 0x001, 0.0f, 0.0f, 1.0f, 0)); // joint 1's rotation, weight 1
    rig.step(2);
    ASSERT_TRUE(u.setMotion(1, 0x001, 10.0f, 0.0f, 1.0f, 0));
    rig.step();
    EXPECT_EQ(u.mJointInter[1].mOwner, -1); // covered by layer 2
    EXPECT_EQ(u.mJointInter[2].mOwner, 1);  // driven by the old motion of layer 1
    // A new motion driving a channel no layer above covers takes a snapshot there.
    ASSERT_TRUE(u.setMotion(1, 0x004, 10.0f, 0.0f, 1.0f, 0));
    rig.step();
    EXPECT_EQ(u.mJointInter[1].mOwner, 1); // its translation
}

TEST(uModelBindTest, ClearingEveryLayerFadesIntoTheBasePose) {
    Rig rig(4, poseBank());
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x000, 0.0f, 0.0f, 1.0f, 0));
    rig.step(2);
    EXPECT_FALSE(rig.mUnit.setMotion(0, 0x0FF, 10.0f, 0.0f, 1.0f, 0));
    rig.step();
    EXPECT_EQ(rig.mUnit.mMotionCalcFlag & 0x20000000u, 0u);
    const float w = 0.9f * 0.9f * 0.9f;
    expectQuat(rig.joint(1).mQuat, nlerpOf(ZrQuaternion(), kA, w));
    rig.step(9);
    expectQuat(rig.joint(1).mQuat, ZrQuaternion());
    expectVec(rig.joint(2).mTrans, rig.joint(2).mOffset);
}

// --- pose evaluation -------------------------------------------------------------------------

TEST(uModelPoseTest, FirstEvaluatedLayerSetsEveryJoint) {
    Rig rig(turnedCapsule(), poseBank());
    uModel& u = rig.mUnit;
    ASSERT_TRUE(u.setMotion(1, 0x001, 0.0f, 0.0f, 1.0f, 0)); // layer 0 stays empty
    rig.step();
    u.mpJoint[3].mQuat = kA;
    u.mpJoint[3].mTrans = ZrVector3(5, 5, 5);
    u.mpJoint[3].mAttr = 0;
    u.mpJoint[0].mAttr = 1; // never evaluated
    u.mpJoint[0].mTrans = ZrVector3(9, 9, 9);
    rig.step();
    expectQuat(rig.joint(1).mQuat, kB);
    expectQuat(rig.joint(2).mQuat, {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)}); // rest rotation
    expectQuat(rig.joint(3).mQuat, ZrQuaternion());
    expectVec(rig.joint(3).mTrans, rig.joint(3).mOffset);
    expectVec(rig.joint(0).mTrans, {9, 9, 9});

    // Without bind defaults untracked joints rest at identity and zero.
    u.mMotionCalcFlag |= uModel::CALC_NO_BIND_DEFAULT;
    rig.step();
    expectQuat(rig.joint(2).mQuat, ZrQuaternion());
    expectVec(rig.joint(3).mTrans, {0, 0, 0});
}

TEST(uModelPoseTest, LaterLayersBlendOverwriteAndAdd) {
    struct Case {
        const char* name;
        uint32_t attr;
        float blend;
        ZrQuaternion joint1, joint2;
        ZrVector3 trans2;
    };
    const ZrQuaternion rest2 = ZrQuaternion(); // untouched by motion 0
    const ZrVector3 layer0(0.5f, 0.25f, 0.0f); // motion 0's translation of joint 2
    const Case cases[] = {
        {"weight 0 leaves the pose", 0, 0.0f, kA, rest2, layer0},
        {"weight 1 takes the layer's values", 0, 1.0f, kB, kA, layer0},
        {"half weight blends", 0, 0.5f, nlerpOf(kA, kB, 0.5f), nlerpOf(rest2, kA, 0.5f), layer0},
        // Every channel of a tracked joint: joint 2's translation returns to its offset.
        {"overwrite replaces tracked joints", 0x80000, 0.25f, kB, kA, {0, 0.25f, 0}},
        {"additive composes on the left", 0x40000, 1.0f, aboutZ(0.5f), kA, layer0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(4, poseBank());
        ASSERT_TRUE(rig.mUnit.setMotion(0, 0x000, 0.0f, 0.0f, 1.0f, 0));
        ASSERT_TRUE(rig.mUnit.setMotion(1, 0x002, 0.0f, 0.0f, 1.0f, c.attr));
        rig.mUnit.mMotion[1].mBlend = c.blend;
        rig.step(2);
        expectQuat(rig.joint(1).mQuat, c.joint1);
        expectQuat(rig.joint(2).mQuat, c.joint2);
        // Layer 1 has no translation track for joint 2 (weight 0).
        expectVec(rig.joint(2).mTrans, c.trans2);
    }
}

TEST(uModelPoseTest, AdditiveFirstLayerIsASetAndScaleNeedsTheFullVariant) {
    Rig rig(4, poseBank());
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x003, 0.0f, 0.0f, 1.0f, 0x40000));
    rig.step();
    EXPECT_NE(rig.mUnit.mMotionCalcFlag & 0x40u, 0u);
    expectVec(rig.joint(1).mScale, {2, 2, 2});
    expectVec(rig.joint(1).mTrans, {0, 1, 0});
    expectVec(rig.joint(2).mTrans, {0, 0, 0}); // additive: no bind defaults
    expectVec(rig.joint(2).mScale, {1, 1, 1});
}

TEST(uModelPoseTest, MirroredLayerReflectsThePartnersPose) {
    Rig rig(4, poseBank()); // every capsule joint is its own partner, binds unrotated
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x004, 0.0f, 0.0f, 1.0f, 0x100));
    rig.step();
    expectQuat(rig.joint(1).mQuat, {kA.x, -kA.y, -kA.z, kA.w});
    expectVec(rig.joint(1).mTrans, {-1, 2, 3});

    // A joint without a partner plays its own tracks unmirrored.
    rig.mUnit.mpJoint[1].mSymmetry = uModel::NO_JOINT;
    rig.step();
    expectQuat(rig.joint(1).mQuat, kA);
    expectVec(rig.joint(1).mTrans, {1, 2, 3});
}

TEST(uModelPoseTest, MirrorOfAPartnersRestPoseIsTheJointsRestPose) {
    // Two root joints resting as mirror images: turned +-0.6 about y, at x = +-1.
    rModel::Image image = cModelFixture::makeCapsule(2, 4, 1, 1.0f);
    const float c = std::cos(0.6f), s = std::sin(0.6f);
    for (int i = 0; i < 2; ++i) {
        const float sn = i == 0 ? s : -s, x = i == 0 ? 1.0f : -1.0f;
        image.mJoint[i].mParent = rModel::NO_JOINT;
        image.mJoint[i].mSymmetry = static_cast<uint8_t>(1 - i);
        // Row vectors: rotation about y, then the position in row 3; the inverse is the
        // transposed rotation with the position carried back.
        image.mLocalMatrix[i] = {c, 0, -sn, 0, 0, 1, 0, 0, sn, 0, c, 0, x, 0.5f, 0, 1};
        image.mInverseMatrix[i] = {c,      0, sn,     0, 0,     1, 0, 0,
                                   -sn,    0, c,      0, -x * c, -0.5f, -x * sn, 1};
    }
    rMotionList::Image bank;
    bank.mMotion = {motion(4, 0)};
    Rig rig(image, bank);
    const ZrQuaternion rest0 = uModel::quaternionOf(rig.mModel.getLocalMatrix(0));
    const ZrQuaternion rest1 = uModel::quaternionOf(rig.mModel.getLocalMatrix(1));
    ZrVector3 t(-1, 0.5f, 0);
    ZrQuaternion q = rest1;
    rig.mUnit.mirrorJointPose(&rig.joint(0), &t, &q);
    expectVec(t, {1, 0.5f, 0});
    expectQuat(q, rest0);
    // Without a rotation the partner's rest rotation stands in.
    t = ZrVector3(-1, 0.5f, 0);
    rig.mUnit.mirrorJointPose(&rig.joint(0), &t, nullptr);
    expectVec(t, {1, 0.5f, 0});
    q = rest1;
    rig.mUnit.mirrorJointPose(&rig.joint(0), nullptr, &q);
    expectQuat(q, rest0);
    // The partner turned a further 0.2 about y comes back turned the other way.
    ZrQuaternion turned = aboutY(0.2f);
    q = ZrQuaternion(turned.w * rest1.x + turned.x * rest1.w + turned.y * rest1.z - turned.z * rest1.y,
                     turned.w * rest1.y - turned.x * rest1.z + turned.y * rest1.w + turned.z * rest1.x,
                     turned.w * rest1.z + turned.x * rest1.y - turned.y * rest1.x + turned.z * rest1.w,
                     turned.w * rest1.w - turned.x * rest1.x - turned.y * rest1.y - turned.z * rest1.z);
    rig.mUnit.mirrorJointPose(&rig.joint(0), nullptr, &q);
    const ZrQuaternion expect = aboutY(0.6f - 0.2f);
    if (q.w * expect.w < 0)
        q = {-q.x, -q.y, -q.z, -q.w};
    expectQuat(q, expect);
}

TEST(uModelPoseTest, TargetJointCarriesADirectionAndALength) {
    rMotionList::Image bank;
    bank.mMotion = {motion(4, 0, {quatTrack(ROT, 0, {ZrQuaternion()}),
                                  vecTrack(TRANS, 2, {{3.0f, 4.0f, 0.0f, 0}})}),
                    motion(4, 0, {quatTrack(ROT, 0, {ZrQuaternion()}),
                                  vecTrack(TRANS, 2, {{0.0f, 0.0f, 0.0f, 0}})})};
    bank.mMotion[0].mTrack[0].mJointType = 5; // an anchor: +1 type 2, +2 type 20
    bank.mMotion[1].mTrack[0].mJointType = 5;
    Rig rig(4, bank);
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x000, 0.0f, 0.0f, 1.0f, 0));
    rig.step();
    EXPECT_EQ(rig.joint(2).mType, 20);
    EXPECT_FLOAT_EQ(rig.joint(2).mLength, 5.0f);
    expectVec(rig.joint(2).mTrans, {0.6f, 0.8f, 0.0f});

    // A target on the anchor point: length 0, a zero translation left as it is.
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x001, 0.0f, 0.0f, 1.0f, 0));
    rig.step();
    EXPECT_EQ(rig.joint(2).mLength, 0.0f);
    expectVec(rig.joint(2).mTrans, {0, 0, 0});
}

// --- root motion -----------------------------------------------------------------------------

TEST(uModelRootMotionTest, LoopingWalkMovesByWholeLoopDisplacements) {
    for (float turn : {0.0f, 1.5707963f}) {
        SCOPED_TRACE(turn);
        Rig rig(4, cModelFixture::makeMotionBank(4));
        rig.mUnit.mQuat = aboutY(turn);
        ASSERT_TRUE(rig.mUnit.setMotion(0, 0x001, 0.0f, 0.0f, 1.0f, 0));
        rig.step(); // evaluates frame 0
        const ZrVector3 start = rig.mUnit.mPos;
        rig.step(300); // ten cycles of 30 frames later, frame 0 again
        const ZrVector3 moved = rig.mUnit.mPos - start;
        const ZrVector3 expect = aboutY(turn).rotate(ZrVector3(0, 0, 10 * 3.0f));
        const ZrVector3 off = moved - expect;
        EXPECT_LE(off.length(), 1e-3f * expect.length());
        EXPECT_EQ(rig.layer(0).mState & 0x4, 0);
    }
}

TEST(uModelRootMotionTest, NoContributingLayerLeavesTheUnit) {
    rMotionList::Image bank;
    bank.mMotion = {motion(10, 0, {vecTrack(ROOT_TRANS, 0, {{0, 0, 0, 10}, {10, 0, 0, 0}})})};
    Rig rig(4, bank);
    rig.mUnit.mPos = ZrVector3(1, 2, 3);
    rig.step();
    expectVec(rig.mUnit.mDeltaPos, {0, 0, 0});
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x000, 0.0f, 2.0f, 1.0f, 0x1));
    rig.step(2);
    expectVec(rig.mUnit.mPos, {1, 2, 3});
    expectVec(rig.mUnit.mDeltaPos, {0, 0, 0});
    expectQuat(rig.mUnit.mDeltaQuat, ZrQuaternion());
    // The layer's own root values are still kept up.
    expectVec(rig.layer(0).mRootTrans, {3, 0, 0});
    expectVec(rig.layer(0).mPrevTrans, {3, 0, 0});
    expectVec(rig.layer(0).mRefTrans, {1, 0, 0});
}

TEST(uModelRootMotionTest, NullTransScaleCancelsOnlyTheLocalAxis) {
    rMotionList::Image bank;
    bank.mMotion = {motion(10, 0, {vecTrack(ROOT_TRANS, 0, {{0, 0, 0, 10}, {10, 0, 10, 0}})})};
    Rig rig(4, bank);
    rig.mUnit.mQuat = aboutY(0.7f);
    rig.mUnit.mNullTransScale = ZrVector3(0, 1, 1);
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x000, 0.0f, 0.0f, 1.0f, 0));
    rig.step(2);
    expectVec(rig.mUnit.mDeltaPos, aboutY(0.7f).rotate(ZrVector3(0, 0, 1)));
    // Without the factor both local axes move.
    rig.mUnit.mNullTransScale = ZrVector3(1, 1, 1);
    rig.step();
    expectVec(rig.mUnit.mDeltaPos, aboutY(0.7f).rotate(ZrVector3(1, 0, 1)));
}

TEST(uModelRootMotionTest, RootRotationTurnsTheUnitOrReplacesItsRotation) {
    rMotionList::Image bank;
    bank.mMotion = {motion(5, 0, {quatTrack(ROOT_ROT, 0, {aboutY(0.0f), aboutY(0.1f),
                                                         aboutY(0.2f), aboutY(0.3f),
                                                         aboutY(0.4f)}),
                                  vecTrack(ROOT_TRANS, 0, {{0, 0, 0, 4}, {0, 0, 4, 0}})})};
    Rig rig(4, bank);
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x000, 0.0f, 0.0f, 1.0f, 0));
    rig.step(3); // evaluated frames 0, 1, 2
    expectQuat(rig.mUnit.mDeltaQuat, aboutY(0.1f));
    expectQuat(rig.mUnit.mQuat, aboutY(0.2f));
    // The step's displacement turns with the unit's rotation taken before it, composed with
    // the root's previous rotation undone.
    expectVec(rig.mUnit.mDeltaPos, ZrVector3(0, 0, 1), 1e-5f);

    // With 0x80 on layer 0 the combined root rotation replaces the unit's.
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x000, 0.0f, 3.0f, 1.0f, 0x80 | 0x20));
    rig.step();
    expectQuat(rig.mUnit.mQuat, aboutY(0.3f));
    expectQuat(rig.mUnit.mDeltaQuat, ZrQuaternion());
    expectVec(rig.mUnit.mPos, {0, 0, 3}); // raw values: the position is the root's
}

TEST(uModelRootMotionTest, MirroredLayerNegatesTheRootsX) {
    rMotionList::Image bank;
    bank.mMotion = {motion(10, 0, {vecTrack(ROOT_TRANS, 0, {{0, 0, 0, 10}, {10, 0, 10, 0}})})};
    Rig rig(4, bank);
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x000, 0.0f, 0.0f, 1.0f, 0x8000));
    rig.step(3);
    expectVec(rig.mUnit.mDeltaPos, {-1, 0, 1});
    expectVec(rig.layer(0).mPrevTrans, {-2, 0, 2});
    expectVec(rig.layer(0).mBaseTrans, {-9, 0, 9}); // frames 0 to 9
}

// A motion started relative to the reference (0x10000) carries on the root's movement of
// the step before, and one started from the over-run frame (0x20000) carries on its frames.
TEST(uModelRootMotionTest, FollowingMotionContinuesTheRootAndTheFrames) {
    rMotionList::Image bank;
    bank.mMotion = {motion(11, -1, {vecTrack(ROOT_TRANS, 0, {{0, 0, 0, 10}, {10, 0, 0, 0}})}),
                    motion(11, -1, {vecTrack(ROOT_TRANS, 0, {{5, 0, 0, 10}, {25, 0, 0, 0}})})};
    Rig rig(4, bank);
    uModel::Motion& m = rig.layer(0);
    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x000, 0.0f, 0.0f, 1.5f, 0));
    rig.step(7); // shows frame 9: the end is crossed in this window
    expectVec(rig.mUnit.mDeltaPos, {1.5f, 0, 0});
    EXPECT_FLOAT_EQ(m.mOverFrame, 0.5f);
    expectVec(m.mRefTrans, {1, 0, 0}); // to the end of the motion

    ASSERT_TRUE(rig.mUnit.setMotion(0, 0x001, 0.0f, 0.0f, 1.0f, 0x10000 | 0x20000));
    EXPECT_EQ(m.mNextFrame, 0.5f);
    EXPECT_EQ(m.mStartFrame, 0.0f);
    const ZrVector3 before = rig.mUnit.mPos;
    rig.step();
    // The reference stands one step before the start frame: the unit moves the reference
    // displacement plus the new motion's own half frame (2 units a frame).
    expectVec(rig.mUnit.mPos - before, {2.0f, 0, 0});
}
