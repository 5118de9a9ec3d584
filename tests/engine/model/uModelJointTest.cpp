#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/model/uConstraint.h"
#include "engine/model/uModel.h"
#include "tools/model_builder/cModelFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct JointModelLoaded {
    rModel mModel;
    explicit JointModelLoaded(const rModel::Image& image) {
        std::vector<uint8_t> bytes = rModel::write(image);
        mModel.setPath("chr\\chain");
        ZrMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()),
                              ZrMemoryStream::MODE_READ);
        EXPECT_TRUE(mModel.load(&stream));
        EXPECT_TRUE(mModel.bindMaterials(nullptr));
    }
};

// A root with three children, the last of which has a child of its own.
rModel::Image jointTree() {
    rModel::Image image = cModelFixture::makeCapsule(5, 4, 1, 1.0f);
    image.mJoint[1].mParent = 0;
    image.mJoint[2].mParent = 0;
    image.mJoint[3].mParent = 0;
    image.mJoint[4].mParent = 3;
    image.mJoint[4].mNo = 40; // numbered apart from its index
    image.mJointNoMap[4] = rModel::NO_JOINT;
    image.mJointNoMap[40] = 4;
    return image;
}

void expectNear(const ZrVector4& a, float x, float y, float z) {
    EXPECT_NEAR(a.x, x, 1e-5f);
    EXPECT_NEAR(a.y, y, 1e-5f);
    EXPECT_NEAR(a.z, z, 1e-5f);
}

} // namespace

TEST(uModelJointTest, QuaternionOfALocalMatrixByTraceAndByLargestDiagonal) {
    struct Case {
        const char* name;
        float m[16];
        ZrQuaternion q;
    };
    const float h = 0.70710678f;
    const Case cases[] = {
        {"identity", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 0, 1}},
        {"180 about y (trace -1)",
         {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1},
         {0, 1, 0, 0}},
        {"180 about x", {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, {1, 0, 0, 0}},
        {"180 about z", {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 1, 0}},
        // 90 degrees about z, row vectors: x maps onto y.
        {"90 about z", {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, h, h}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZrQuaternion q = uModel::quaternionOf(c.m);
        EXPECT_NEAR(q.x, c.q.x, 1e-6f);
        EXPECT_NEAR(q.y, c.q.y, 1e-6f);
        EXPECT_NEAR(q.z, c.q.z, 1e-6f);
        EXPECT_NEAR(q.w, c.q.w, 1e-6f);
        // The quaternion rebuilds the matrix it came from.
        const ZrMatrix44 back = uCoord::rotationOf(q);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(back.m[r][k], c.m[4 * r + k], 1e-5f);
    }
}

TEST(uModelJointTest, SetModelBuildsJointsDepthsChildrenAndTheOrder) {
    JointModelLoaded loaded(jointTree());
    uModel unit;
    unit.setModel(&loaded.mModel);
    ASSERT_EQ(unit.mJointNum, 5u);
    EXPECT_EQ(unit.mpJoint[0].mDepth, 0u); // root
    EXPECT_EQ(unit.mpJoint[0].mChildNum, 3u);
    EXPECT_EQ(unit.mpJoint[3].mChildNum, 1u);
    EXPECT_EQ(unit.mpJoint[4].mDepth, 2u);
    EXPECT_EQ(unit.mpJoint[4].mNo, 40u);
    EXPECT_EQ(unit.mpJoint[2].mpOwner, &unit);
    EXPECT_FLOAT_EQ(unit.mpJoint[1].mTrans.y, 0.2f); // the rest offset
    EXPECT_EQ(unit.mpJoint[1].mTrans.w, 0.0f);
    EXPECT_EQ(unit.getJointMatrix(40), &unit.mpJoint[4].mWmat);
    EXPECT_EQ(unit.getJointMatrix(4), &unit.mWorldMatrix); // absent from the map
    EXPECT_EQ(unit.getJointMatrix(-1), &unit.mWorldMatrix);
    // Parents come before their children in the calculation order.
    for (uint32_t n = 0; n < unit.mJointNum; ++n) {
        const uModel::Joint& j = unit.mpJoint[unit.mpCalcOrder[n]];
        if (j.mParent != uModel::NO_JOINT) {
            EXPECT_LT(unit.getCalcNo(j.mParent), n);
        }
    }
    EXPECT_STREQ(unit.getTypeName(), "chain");
    unit.setModel(nullptr);
    EXPECT_EQ(unit.mJointNum, 0u);
    EXPECT_EQ(unit.mpJoint, nullptr);
    EXPECT_EQ(unit.getJointMatrix(40), &unit.mWorldMatrix);
}

TEST(uModelJointTest, ASameSkeletonKeepsThePoseAndADifferentOneResetsIt) {
    const rModel::Image image = cModelFixture::makeCapsule(3, 4, 1, 1.0f);
    JointModelLoaded first(image);
    rModel::Image twinImage = image;
    twinImage.mMaterial.assign(2, {}); // draw data differs, joints do not
    JointModelLoaded twin(twinImage);
    rModel::Image otherImage = image;
    otherImage.mJoint[2].mLength += 1.0f; // one joint record differs
    JointModelLoaded other(otherImage);

    uModel unit;
    unit.setModel(&first.mModel);
    const ZrQuaternion bent(0, 0, 0.6f, 0.8f);
    unit.mpJoint[1].setQuat(&bent);
    unit.setModel(&twin.mModel);
    EXPECT_EQ(unit.mpJoint[1].mQuat, bent);
    EXPECT_EQ(unit.getMaterialNum(), 2u);
    unit.setModel(&other.mModel);
    EXPECT_EQ(unit.mpJoint[1].mQuat, ZrQuaternion());
    EXPECT_FLOAT_EQ(unit.mpJoint[2].mLength, otherImage.mJoint[2].mLength);
    unit.setModel(nullptr);
}

TEST(uModelJointTest, TheHierarchyUpdateChainsLocalPosesIntoWorldMatrices) {
    JointModelLoaded loaded(cModelFixture::makeCapsule(3, 4, 1, 3.0f)); // joints 1 apart along y
    uModel unit;
    unit.setModel(&loaded.mModel);
    unit.mPos = ZrVector3(5, 0, 0);
    unit.updateLocalMatrix();
    unit.updateWorldMatrix();
    expectNear(unit.mpJoint[2].mWmat.row(3), 5, 2, 0);
    EXPECT_EQ(unit.mModelStatus & 1u, 1u);

    // Joint 1 turns 90 degrees about z: joint 2 swings from +y to -x of joint 1.
    const float h = 0.70710678f;
    const ZrQuaternion turn(0, 0, h, h);
    unit.mpJoint[1].setQuat(&turn);
    unit.updateWorldMatrix();
    expectNear(unit.mpJoint[1].mWmat.row(3), 5, 1, 0);
    expectNear(unit.mpJoint[2].mWmat.row(3), 4, 1, 0);

    // Back to rest.
    unit.resetJointPose();
    unit.updateWorldMatrix();
    expectNear(unit.mpJoint[2].mWmat.row(3), 5, 2, 0);
    unit.mMotionCalcFlag |= uModel::CALC_NO_BIND_DEFAULT;
    EXPECT_TRUE(unit.isNoBindDefault());
    unit.resetJointPose();
    unit.updateWorldMatrix();
    expectNear(unit.mpJoint[2].mWmat.row(3), 5, 0, 0);
    unit.setModel(nullptr);
}

TEST(uModelJointTest, AddPosMovesEveryJointWithoutTouchingThePose) {
    JointModelLoaded loaded(cModelFixture::makeCapsule(3, 4, 1, 3.0f));
    uModel unit;
    unit.setModel(&loaded.mModel);
    unit.updateLocalMatrix();
    unit.updateWorldMatrix();
    const ZrQuaternion quat = unit.mpJoint[2].mQuat;
    const ZrVector3 trans = unit.mpJoint[2].mTrans;
    unit.addPos(ZrVector3(1, 2, 3), 0);
    for (uint32_t i = 0; i < 3; ++i)
        expectNear(unit.mpJoint[i].mWmat.row(3), 1, 2.0f + static_cast<float>(i), 3);
    EXPECT_EQ(unit.mpJoint[2].mQuat, quat);
    EXPECT_EQ(unit.mpJoint[2].mTrans, trans);
    EXPECT_EQ(unit.mPos, ZrVector3(1, 2, 3));
    unit.setModel(nullptr);
}

TEST(uModelJointTest, JointBoundsCoverTheBonesAndTheVisibleEnvelopes) {
    JointModelLoaded loaded(cModelFixture::makeCapsule(3, 4, 1, 3.0f)); // joint radius 0.375 + 0.5
    uModel unit;
    unit.setModel(&loaded.mModel);
    unit.updateLocalMatrix();
    unit.updateWorldMatrix();
    const float r = loaded.mModel.mpJointInfo[0].mRadius;
    EXPECT_FLOAT_EQ(unit.mWorldMin.y, -r);
    EXPECT_FLOAT_EQ(unit.mWorldMax.y, 2.0f + r);
    EXPECT_FLOAT_EQ(unit.mWorldOBB.m[3][1], 1.0f);
    EXPECT_FLOAT_EQ(unit.mWorldOBBExtent.y, 1.0f + r);
    const ZrVector4 before = unit.mWorldSphere;
    EXPECT_GT(before.w, 0.0f);
    EXPECT_FLOAT_EQ(unit.mLightReceiveSphere.y, 0.0f); // joint 0

    // The envelopes' sphere: a box round the three envelope spheres moved by their joints.
    EXPECT_FLOAT_EQ(before.y, 1.5f);
    EXPECT_NE(before.w, loaded.mModel.mSphere[3]);
    // With every part hidden no envelope counts: the model's own sphere stays.
    unit.setPartsDispAll(false);
    unit.mpJoint[0].mTrans = ZrVector3(0, 10, 0);
    unit.updateWorldMatrix();
    EXPECT_FLOAT_EQ(unit.mWorldSphere.y, loaded.mModel.mSphere[1]);
    EXPECT_FLOAT_EQ(unit.mWorldSphere.w, loaded.mModel.mSphere[3]);
    EXPECT_FLOAT_EQ(unit.mLightReceiveSphere.y, 10.0f);
    unit.setModel(nullptr);
}

TEST(uModelJointTest, ConstraintsFlagTheJointAndItsAncestors) {
    JointModelLoaded loaded(jointTree());
    uModel unit;
    unit.setModel(&loaded.mModel);
    struct : uModel::Constraint {
        void solve(uModel::Joint*, uModel*) override {}
    } constraint;
    unit.mpJoint[4].mpConstraint = &constraint;
    unit.requestJointDependency();
    unit.updateWorldMatrix();
    EXPECT_FALSE(unit.mbDependencyRequest);
    for (uint32_t i : {0u, 3u, 4u})
        EXPECT_EQ(unit.mpJoint[i].mFlags & uModel::Joint::FLAG_CONSTRAINT, 1u) << i;
    for (uint32_t i : {1u, 2u})
        EXPECT_EQ(unit.mpJoint[i].mFlags & uModel::Joint::FLAG_CONSTRAINT, 0u) << i;
    unit.setModel(nullptr);
}

TEST(uModelJointTest, PropertiesReachJointsMotionBanksAndTheDependencyEvent) {
    JointModelLoaded loaded(jointTree());
    uModel unit;
    unit.setModel(&loaded.mModel);
    ZrPropertyList list;
    unit.createProperty(&list);
    ZrProperty* joint = list.find("mJoint");
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->getCount(), 5u);
    joint->mIndex = 4;
    EXPECT_EQ(joint->getObject(), &unit.mpJoint[4]);
    ASSERT_NE(list.find("mMotionBlurDist"), nullptr); // inserted into the base's "Debug" group
    ZrProperty* banks = list.find("mpMotionList");
    ASSERT_NE(banks, nullptr);
    EXPECT_EQ(banks->getCount(), 16u);
    EXPECT_EQ(list.find("KeyFrameNum")->getU32(), 4u);
    list.find("Update Joint Dependency")->invokeEvent();
    EXPECT_TRUE(unit.mbDependencyRequest);
    list.clear();

    // A joint's calculation position, through its number and the owner's order.
    ZrPropertyList jointList;
    unit.mpJoint[4].createProperty(&jointList);
    EXPECT_EQ(jointList.find("mCalcNo")->getU32(), unit.getCalcNo(4));
    EXPECT_EQ(jointList.find("mDepth")->getU32(), 2u);
    jointList.clear();
    unit.setModel(nullptr);
}

TEST(uModelJointTest, MotionBankSlotsPastFifteenAreRefused) {
    uModel unit;
    rMotionList bank; // without a resource system the unit's references leave it alone
    unit.setMotionList(15, &bank);
    EXPECT_EQ(unit.getMotionList(15), &bank);
    unit.setMotionList(16, &bank);
    EXPECT_EQ(unit.getMotionList(16), nullptr);
    for (uint32_t i = 0; i < 15; ++i) EXPECT_EQ(unit.getMotionList(i), nullptr);
    unit.setMotionList(15, nullptr);
    EXPECT_EQ(unit.getMotionList(15), nullptr);
}

namespace {

/// A constraint unit that records its calls and moves the joint it is given up by `mLift`.
class cLiftConstraint : public uConstraint {
public:
    void solve(uModel::Joint* joint, uModel*) override {
        mpLog->push_back(mName);
        joint->mWmat.m[3][1] += mLift;
    }
    uint32_t getJointNum() override { return 2; }
    char mName = '?';
    float mLift = 0.0f;
    std::vector<char>* mpLog = nullptr;
};

} // namespace

TEST(uModelJointTest, AConstraintChainIsSolvedInOrderBeforeTheJointsChildren) {
    JointModelLoaded loaded(jointTree());
    uModel unit;
    unit.setModel(&loaded.mModel);
    std::vector<char> log;
    cLiftConstraint a, b;
    a.mName = 'a';
    b.mName = 'b';
    a.mLift = 1.0f;
    b.mLift = 2.0f;
    a.mpLog = b.mpLog = &log;
    a.mpNextCns = &b;
    b.mpPrevCns = &a;
    EXPECT_EQ(a.mCns.getNext(), &b.mCns);
    EXPECT_EQ(b.mCns.getPrev(), &a.mCns);
    EXPECT_EQ(a.mCns.getPrev(), nullptr);
    EXPECT_EQ(a.mCns.getJointNum(), 2u);
    EXPECT_EQ(a.mCns.getJoint(0), nullptr);

    unit.updateWorldMatrix();
    const float restY3 = unit.mpJoint[3].mWmat.m[3][1];
    const float restY4 = unit.mpJoint[4].mWmat.m[3][1];
    unit.mpJoint[3].mpConstraint = &a.mCns;
    unit.requestJointDependency();
    unit.updateWorldMatrix();
    EXPECT_EQ(log, (std::vector<char>{'a', 'b'}));
    EXPECT_NEAR(unit.mpJoint[3].mWmat.m[3][1], restY3 + 3.0f, 1e-5f);
    EXPECT_NEAR(unit.mpJoint[4].mWmat.m[3][1], restY4 + 3.0f, 1e-5f) << "the child follows";

    // A chain that links back to its first unit runs each unit once.
    b.mpNextCns = &a;
    log.clear();
    unit.updateWorldMatrix();
    EXPECT_EQ(log, (std::vector<char>{'a', 'b'}));

    // Without an owner the interface does nothing.
    uConstraint::cConstraint orphan;
    orphan.solve(&unit.mpJoint[0], &unit);
    EXPECT_EQ(orphan.getJointNum(), 0u);
    EXPECT_EQ(orphan.getNext(), nullptr);
    unit.setModel(nullptr);
}
