#include "engine/app/rVibration.h"
#include "engine/app/sUnit.h"
#include "engine/model/uModel.h"
#include "tests/engine/app/VibFileBuilder.h"
#include "tests/engine/app/cTestVibration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

TEST(uModelTest, JointMatricesByNumber) {
    uModel model;
    model.mWorldMatrix.m[3][0] = 9;
    uModel::Joint joints[2];
    joints[0].mWmat.m[3][1] = 1;
    joints[1].mWmat.m[3][1] = 2;
    EXPECT_EQ(model.getJointMatrix(0), &model.mWorldMatrix); // no joints yet
    uint8_t map[uModel::JOINT_NO_NUM];
    std::memset(map, uModel::NO_JOINT, sizeof(map));
    model.mpJoint = joints;
    model.mJointNum = 2;
    model.mpJointNoMap = map;
    map[7] = 1;
    map[8] = 5; // beyond the array
    EXPECT_EQ(model.getJointMatrix(7), &joints[1].mWmat);
    EXPECT_EQ(model.getJointMatrix(-1), &model.mWorldMatrix);
    EXPECT_EQ(model.getJointMatrix(3), &model.mWorldMatrix);
    EXPECT_EQ(model.getJointMatrix(8), &model.mWorldMatrix);
    EXPECT_EQ(model.getJointMatrix(300), &model.mWorldMatrix); // 300 & 0xFF = 44: absent

    // A child following joint 7 takes that joint's frame.
    uModel child;
    child.setParent(&model, 7);
    child.mPos = ZrVector3(1, 0, 0);
    child.updateLocalMatrix();
    child.updateWorldMatrix();
    EXPECT_EQ(child.getWorldPos(), ZrVector3(1, 2, 0, 1));
}

TEST(uModelTest, AVibrationAtAJointFollowsTheModelsJoint) {
    VibFileBuilder b(1);
    b.setPad(0, 1, 1, 100000, 1, 1, 100000, cVibrationList::FLAG_ATTENUATION, 10, 20);
    rVibration list;
    b.loadInto(list);
    cTestVibration vibration; // no cameras: the listener is the origin
    vibration.setVibration(&list);
    vibration.frame(0);

    uModel model;
    uModel::Joint joints[2];
    uint8_t map[uModel::JOINT_NO_NUM];
    std::memset(map, uModel::NO_JOINT, sizeof(map));
    model.mpJoint = joints;
    model.mJointNum = 2;
    model.mpJointNoMap = map;
    map[7] = 1;
    joints[1].mWmat.m[3][0] = 15;
    ASSERT_EQ(vibration.requestAtUnit(0, 1, 0x1, &model, 7), 0);
    EXPECT_FLOAT_EQ(vibration.getRequest(0).mPadRate[0], 0.5f);
    joints[1].mWmat.m[3][0] = 12;
    vibration.frame(16);
    EXPECT_FLOAT_EQ(vibration.getRequest(0).mPadRate[0], 0.8f);
}

TEST(uModelTest, LightCountAndKind) {
    uModel model;
    model.mRenderAttr = 0xFFFFFFFFu;
    model.setMaxLightNum(8);
    EXPECT_EQ(model.getMaxLightNum(), 8u);
    EXPECT_EQ(model.mRenderAttr, (0xFFFFFFFFu & ~(0xFu << 25)) | (8u << 25));
    EXPECT_EQ(model.getUnitKind(), 0x20u);
}

TEST(uModelTest, TheUnitSystemKeepsTheCommandCaches) {
    sUnit system;
    uModel* model = new uModel;
    ASSERT_TRUE(system.addUnit(0, model, 0));
    EXPECT_EQ(system.getGroup(sUnit::GROUP_BASE_MODEL).mUnits.getAt(0), model);
    model->mPartsByteNum = 4;
    // The first maintenance takes the snapshot of the shown parts (zero at construction).
    system.updateCommandCache();
    EXPECT_EQ(model->mCacheFreeCount, 16);
    model->mCommandCache[3].mKeyB = 42;
    model->mCommandCache[3].mLastUse = 9;

    // Unchanged parts keep the cache, sorted by last use (never used ones first).
    system.updateCommandCache();
    EXPECT_EQ(model->mCommandCache[15].mKeyB, 42u);
    // A part switched off empties it at the next maintenance.
    model->setPartsDisp(5, false);
    system.updateCommandCache();
    EXPECT_EQ(model->mCommandCache[15].mKeyB, 0u);
    EXPECT_EQ(model->mCommandCache[15].mLastUse, -1);
    // Cache mode 0: no maintenance at all.
    model->mCommandCache[2].mKeyB = 5;
    model->mCacheMode = 0;
    model->setPartsDisp(5, true);
    system.updateCommandCache();
    EXPECT_EQ(model->mCommandCache[2].mKeyB, 5u);
    model->mCacheMode = 1;

    // Switching the cache off flushes every model.
    model->mCommandCache[0].mKeyB = 7;
    system.mCommandCacheRequest = 0;
    system.updateCommandCache();
    EXPECT_EQ(system.mCommandCacheActive, 0);
    EXPECT_EQ(model->mCommandCache[0].mKeyB, 0u);
}

} // namespace
