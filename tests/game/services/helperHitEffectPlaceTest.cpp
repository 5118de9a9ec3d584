#include "engine/app/sUnit.h"
#include "engine/core/ZrRandom.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "game/actor/sKaldoEffect.h"
#include "game/actor/uActor.h"
#include "game/actor/uCollisionMgr.h"
#include "game/main/services/helperHitEffect.h"
#include "tests/game/services/helperTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

/// An actor whose target point and joint can be set.
class cHitTestActor : public uActor {
public:
    ZrVector3 getTargetPos() const override { return mAim; }
    int32_t getTargetJointNo() const override { return mAimJoint; }
    ZrVector3 mAim;
    int32_t mAimJoint = -1;
};

/// The unit system, the game effect system with table 3 of four entries, an attacker at
/// (0, 0, 10) aiming from (0, 1, 10) and a target at (10, 0, 0) turned a quarter about Y
/// (its X axis along -Z, its Z axis along +X).
struct HitEffectScene : ::testing::Test {
    cHitTestActor attacker, target;
    rEffectList list;
    sUnit units{32, 16};
    sKaldoEffect effects;

    void SetUp() override {
        ASSERT_TRUE(effects.setEffectTable(3, &list, 4));
        attacker.mWorldMatrix.setRow(3, ZrVector4(0, 0, 10, 1));
        attacker.mAim = ZrVector3(0, 1, 10, 0);
        target.mWorldMatrix.setRow(0, ZrVector4(0, 0, -1, 0));
        target.mWorldMatrix.setRow(2, ZrVector4(1, 0, 0, 0));
        target.mWorldMatrix.setRow(3, ZrVector4(10, 0, 0, 1));
        target.mAim = ZrVector3(10, 2, 0, 0);
    }
    bool onEffectLine(const uEffect* e) {
        for (cUnit* u = units.getLine(20).mpHead; u; u = u->mpNext)
            if (u == e) return true;
        return false;
    }
};

} // namespace

TEST_F(HitEffectScene, MissingEffectOrActorsGiveNullWithoutDrawing) {
    struct Case {
        uint32_t id, number;
        bool attacker, target;
    } cases[] = {
        {0xFFFF, 0, true, true}, {3, 0xFFFF, true, true}, {3, 0, false, true}, {3, 0, true, false},
    };
    for (const Case& c : cases) {
        gRandom.seed(21);
        EXPECT_EQ(requestHitEffect(c.id, c.number, c.attacker ? &attacker : nullptr, c.target ? &target : nullptr,
                                   ZrVector3(0, 0, 0, 0), -1, HIT_POS_POINT, HIT_JOINT_TARGET, 5, 0),
                  nullptr);
        EXPECT_EQ(drawsSince(21), 0);
    }
    // The same call with a real effect draws its roll.
    gRandom.seed(21);
    EXPECT_NE(requestHitEffect(3, 0, &attacker, &target, ZrVector3(0, 0, 0, 0), -1, HIT_POS_POINT,
                               HIT_JOINT_TARGET, 5, 0),
              nullptr);
    EXPECT_EQ(drawsSince(21), 1);
    // Refusals of the effect system: number past the table, a table not loaded.
    EXPECT_EQ(requestHitEffect(3, 4, &attacker, &target, ZrVector3(), -1, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(requestHitEffect(4, 0, &attacker, &target, ZrVector3(), -1, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(requestHitEffect(60, 0, &attacker, &target, ZrVector3(), -1, 0, 3, 0, 0), nullptr);
}

TEST_F(HitEffectScene, AttachedEffectSitsInTheParentsFrame) {
    // At the target's own origin: no offset.
    uEffect* e = requestHitEffect(3, 1, &attacker, &target, ZrVector3(10, 0, 0, 0), -1, HIT_POS_POINT,
                                  HIT_JOINT_TARGET, 0, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(onEffectLine(e));
    EXPECT_EQ(e->getParent(), &target);
    EXPECT_EQ(e->mParentNo, -1);
    EXPECT_EQ(e->getRelationType(), 2u);
    EXPECT_EQ(e->getEffectList(), &list);
    EXPECT_EQ(e->mGroupFlag, -1);
    EXPECT_EQ(e->mMaterialFlag, -1);
    EXPECT_EQ(e->mOfs, ZrVector3(0, 0, 0, 0));
    EXPECT_EQ(e->mQuat, ZrQuaternion(0, 0, 0, 1));

    // 5 along +Z in the world is 5 along the target's -X.
    e = requestHitEffect(3, 1, &attacker, &target, ZrVector3(10, 0, 5, 0), -1, HIT_POS_POINT, HIT_JOINT_TARGET, 0, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->mOfs.x, -5);
    EXPECT_FLOAT_EQ(e->mOfs.y, 0);
    EXPECT_FLOAT_EQ(e->mOfs.z, 0);
    EXPECT_EQ(e->mOfs.w, 0);

    // Position kind 0 takes the target's target point, whatever the given point.
    e = requestHitEffect(3, 1, &attacker, &target, ZrVector3(99, 99, 99, 0), -1, HIT_POS_TARGET, HIT_JOINT_TARGET, 0,
                         0);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->mOfs.y, 2);
    EXPECT_FLOAT_EQ(e->mOfs.x, 0);
}

TEST_F(HitEffectScene, WorldEffectStaysAndFacesTheAttacker) {
    // Joint kind 3: not attached; orientation 3 faces the attacker's aim (from (0, 1, 10)
    // seen at (-10, 1, 10): along +X), Y up.
    uEffect* e = requestHitEffect(3, 2, &attacker, &target, ZrVector3(-10, 1, 10, 0), 5, HIT_POS_POINT,
                                  HIT_JOINT_WORLD, 3, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(onEffectLine(e));
    EXPECT_EQ(e->getParent(), nullptr);
    EXPECT_EQ(e->mPos, ZrVector3(-10, 1, 10, 0));
    EXPECT_NEAR(e->mQuat.x, 0, 1e-5);
    EXPECT_NEAR(e->mQuat.y, 0.70710678f, 1e-5);
    EXPECT_NEAR(e->mQuat.z, 0, 1e-5);
    EXPECT_NEAR(e->mQuat.w, 0.70710678f, 1e-5);
}

TEST_F(HitEffectScene, NearestJointAndCollisionBone) {
    uModel::Joint joints[3];
    joints[0].mNo = 4;
    joints[0].mWmat.setRow(3, ZrVector4(10, 5, 0, 1));
    joints[1].mNo = 7;
    joints[1].mWmat.setRow(3, ZrVector4(10, 1, 0, 1));
    joints[2].mNo = 9;
    joints[2].mWmat.setRow(3, ZrVector4(10, 1, 0, 1)); // as near as joint 7: the first wins
    uint8_t map[uModel::JOINT_NO_NUM];
    std::memset(map, uModel::NO_JOINT, sizeof(map));
    map[4] = 0;
    map[7] = 1;
    map[9] = 2;
    target.mpJoint = joints;
    target.mJointNum = 3;
    target.mpJointNoMap = map;

    uEffect* e = requestHitEffect(3, 0, &attacker, &target, ZrVector3(10, 0, 0.5f, 0), -1, HIT_POS_NEAREST_JOINT,
                                  HIT_JOINT_NEAREST, 0, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->mParentNo, 7);
    EXPECT_EQ(e->mOfs, ZrVector3(0, 0, 0, 0)); // at the joint itself

    // A collision record: contact point and the bone of the body's first primitive.
    const uCollisionMgr::Primitive prims[2] = {{4}, {7}};
    uCollisionMgr::Body body;
    body.mpPrimitive = prims;
    body.mPrimitiveNum = 2;
    uCollisionMgr::HitRecord record;
    record.mContactPos = ZrVector3(10, 6, 0, 0);
    record.mpBody = &body;
    e = requestCollisionHitEffect(3, 0, &attacker, &target, nullptr, record, HIT_POS_POINT, HIT_JOINT_GIVEN, 0, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->mParentNo, 4);
    EXPECT_FLOAT_EQ(e->mOfs.y, 1); // one above joint 4
    // A body without primitives gives no bone: the target's own frame.
    body.mPrimitiveNum = 0;
    e = requestCollisionHitEffect(3, 0, &attacker, &target, nullptr, record, HIT_POS_POINT, HIT_JOINT_GIVEN, 0, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->mParentNo, -1);
    EXPECT_FLOAT_EQ(e->mOfs.y, 6);

    target.mpJoint = nullptr;
    target.mJointNum = 0;
    target.mpJointNoMap = nullptr;
}
