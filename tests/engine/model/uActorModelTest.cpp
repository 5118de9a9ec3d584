#include "engine/core/ZrPropertyList.h"
#include "engine/model/uActorModel.h"
#include "tests/engine/model/cMotionRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Gives `model` `n` joints numbered 0 to n-1 (map kept by the caller).
void actorJoints(uModel& model, uModel::Joint* joints, uint32_t n, uint8_t* map) {
    std::memset(map, uModel::NO_JOINT, uModel::JOINT_NO_NUM);
    for (uint32_t i = 0; i < n; ++i) {
        joints[i].mNo = static_cast<uint8_t>(i);
        joints[i].mpOwner = &model;
        map[i] = static_cast<uint8_t>(i);
    }
    model.mpJoint = joints;
    model.mJointNum = n;
    model.mpJointNoMap = map;
}

TEST(uActorModelTest, TheOffsetReachesTheMatricesButNotThePosition) {
    uActorModel actor;
    actor.mPos = ZrVector3(2, 0, 0);
    actor.mOffsetPos = ZrVector3(0, 1, 0);
    actor.mOffsetAngle = ZrVector3(0, 1.5707964f, 0);
    const ZrQuaternion quat = actor.mQuat;
    actor.move();
    EXPECT_EQ(actor.mPos, ZrVector3(2, 0, 0));
    const ZrVector3 world = actor.mWorldMatrix.translation();
    EXPECT_NEAR(world.x, 2.0f, 1e-5f);
    EXPECT_NEAR(world.y, 1.0f, 1e-5f);
    EXPECT_NEAR(world.z, 0.0f, 1e-5f);
    // Turned a quarter about y while built; the stored rotation is back as it was.
    EXPECT_NEAR(actor.mWorldMatrix.m[0][0], 0.0f, 1e-5f);
    EXPECT_NEAR(actor.mQuat.w, quat.w, 1e-6f);
    EXPECT_NEAR(actor.mQuat.y, quat.y, 1e-6f);
}

TEST(uActorModelTest, AConstraintMovesWithItsJointNumber) {
    uActorModel actor;
    uModel::Joint joints[6];
    uint8_t map[uModel::JOINT_NO_NUM];
    actorJoints(actor, joints, 6, map);
    uActorModel::Constraint& c = actor.mConstraint[0];
    EXPECT_EQ(c.mJntNo, 255u);
    EXPECT_EQ(c.mParentJntNo, 255u);
    c.setJntNo(3);
    EXPECT_EQ(joints[3].mpConstraint, &c);
    c.setJntNo(5);
    EXPECT_EQ(joints[3].mpConstraint, nullptr);
    EXPECT_EQ(joints[5].mpConstraint, &c);
    c.setJntNo(9); // not mapped: no joint keeps it
    for (const uModel::Joint& j : joints) EXPECT_EQ(j.mpConstraint, nullptr);
    EXPECT_EQ(c.mJntNo, 9u);

    // The property setter goes the same way.
    ZrPropertyList list;
    c.createProperty(&list);
    ASSERT_NE(list.find("mJntNo"), nullptr);
    ZrPropertyList actorList;
    actor.createProperty(&actorList);
    EXPECT_NE(actorList.find("mOffsetPos"), nullptr);
    EXPECT_NE(actorList.find("mpMontage"), nullptr);
    EXPECT_NE(actorList.find("mConstraint"), nullptr);
}

TEST(uActorModelTest, AConstraintTakesTheParentsJointMatrixWhenThereIsAParent) {
    uModel parent;
    uModel::Joint parentJoints[13];
    uint8_t parentMap[uModel::JOINT_NO_NUM];
    actorJoints(parent, parentJoints, 13, parentMap);
    parentJoints[12].mWmat.setRow(3, ZrVector4(7, 8, 9, 1));

    uActorModel actor;
    uActorModel::Constraint& c = actor.mConstraint[0];
    c.mParentJntNo = 12;
    ZrMatrix44 wmat;
    wmat.setRow(3, ZrVector4(1, 2, 3, 1));
    c.solve(&wmat, &actor); // no parent: unchanged
    EXPECT_EQ(wmat.translation(), ZrVector3(1, 2, 3));
    actor.setParent(&parent, -1);
    c.solve(&wmat, &actor);
    EXPECT_EQ(wmat.translation(), ZrVector3(7, 8, 9));
}

// A montage that notes what it was asked and where the model stood then.
class cNotingMontage : public uActorModel::Montage {
public:
    uint32_t applyMontage(uActorModel* model, uint32_t no) override {
        mCalls.push_back({model, no, model->mPos, model->mWorldMatrix.translation()});
        return 40 + no;
    }
    struct Call {
        uActorModel* model;
        uint32_t no;
        ZrVector3 pos, world;
    };
    std::vector<Call> mCalls;
};

TEST(uActorModelTest, MovePlaysTheMotionLayersAndAppliesTheMontageLast) {
    // A model of 2 joints and a 20-frame motion that moves joint 1 along x by a frame a unit.
    rMotionList::Image bank;
    bank.mMotion = {cMotionRig::motion(20, -1, {cMotionRig::vecTrack(1, 1, {{0, 0, 0, 20}, {20, 0, 0, 0}})})};
    std::vector<uint8_t> mod = rModel::write(cModelFixture::makeCapsule(2, 4, 1, 1.0f));
    std::vector<uint8_t> lmt = rMotionList::write(bank);
    rModel model;
    rMotionList motions;
    ZrMemoryStream ms(mod.data(), static_cast<uint32_t>(mod.size()), ZrMemoryStream::MODE_READ);
    ASSERT_TRUE(model.load(&ms) && model.bindMaterials(nullptr));
    ZrMemoryStream ls(lmt.data(), static_cast<uint32_t>(lmt.size()), ZrMemoryStream::MODE_READ);
    ASSERT_TRUE(motions.load(&ls));

    uActorModel actor;
    for (const uModel::Motion& m : actor.mMotion) EXPECT_EQ(m.mAttr, 0x2090u);
    actor.setModel(&model);
    actor.setMotionList(0, &motions);
    actor.mDeltaTime = 1.0f;
    actor.mOffsetPos = ZrVector3(0, 1, 0);
    ASSERT_TRUE(actor.setMotion(0, 0x000, 0.0f, 0.0f, 1.0f, 0));
    cNotingMontage montage;
    actor.setMontage(&montage);
    actor.mMontageNo = 2;
    for (int f = 0; f < 3; ++f) actor.move();
    EXPECT_GT(actor.mMotion[0].mFrame, 1.0f) << "the layer advanced with every move";
    EXPECT_GT(actor.mpJoint[1].mTrans.x, 0.5f) << "the motion's key track reached the joint";

    ASSERT_EQ(montage.mCalls.size(), 3u);
    EXPECT_EQ(montage.mCalls[2].model, &actor);
    EXPECT_EQ(montage.mCalls[2].no, 2u);
    EXPECT_EQ(montage.mCalls[2].pos, ZrVector3()) << "the offset is gone from the position";
    EXPECT_EQ(montage.mCalls[2].world, ZrVector3(0, 1, 0)) << "the matrices were built with it";
    EXPECT_EQ(actor.mMoveResult, 42u);

    // A held resource of another class is not applied.
    rMotionList other;
    actor.setMontage(&other);
    actor.move();
    EXPECT_EQ(montage.mCalls.size(), 3u);
    EXPECT_EQ(actor.mMoveResult, 0u);
    actor.setMontage(nullptr);
    actor.setModel(nullptr);
}

} // namespace
