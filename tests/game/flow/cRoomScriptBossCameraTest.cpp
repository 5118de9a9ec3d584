// The boss camera's start-up on the camera line and the room script's hand-back of the
// view to the room's area camera controller (actions 0x50 and 0x17).

#include "engine/app/sUnit.h"
#include "game/camera/uCameraBoss.h"
#include "game/camera/uCameraCtrl.h"
#include "game/camera/uFreeCamera.h"
#include "game/main/flow/cRoomScript.h"
#include "game/main/sMediator.h"
#include "tests/game/flow/cRoomFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t CAMERA_LINE = 23;

/// Line 23 holds a free camera, then the room's controller, then a second controller, both
/// stopped (no move flag 0x400) as during a boss fight; a boss camera looking from
/// (10, 20, 30) at (1, 2, 3) is added and started.
class cRoomScriptBossCameraTest : public cRoomScriptRunFixture {
protected:
    void SetUp() override {
        cRoomScriptRunFixture::SetUp();
        ASSERT_TRUE(mUnits.addUnit(CAMERA_LINE, mFree = new uFreeCamera(), 0));
        ASSERT_TRUE(mUnits.addUnit(CAMERA_LINE, mCtrl = new uCameraCtrl(), 0));
        ASSERT_TRUE(mUnits.addUnit(CAMERA_LINE, mCtrl2 = new uCameraCtrl(), 0));
        mCtrl->setFlag(0x400, false);
        mCtrl2->setFlag(0x400, false);
        mHub.setCamera(mCtrl);
        mHub.mScenario = 1;
        mHub.mMissionNo = 5;
        mGame->mCamAngY = 30.0f;
        // A record left by an earlier store, to see what a hand-back writes.
        mHub.storeCamera(ZrVector3(-1, -1, -1), ZrVector3(-2, -2, -2), 7);
    }

    uCameraBoss* startBossCamera() {
        auto* boss = new uCameraBoss();
        EXPECT_TRUE(mUnits.addUnit(CAMERA_LINE, boss, 0));
        mUnits.moveLine(CAMERA_LINE);
        boss->mCameraPos = ZrVector3(10, 20, 30);
        boss->mTargetPos = ZrVector3(1, 2, 3);
        return boss;
    }

    bool recordUntouched() const {
        const sMediator::CameraRestore& r = mHub.mCameraRestore;
        return r.mPos == ZrVector4(-1, -1, -1, 1) && r.mTarget == ZrVector4(-2, -2, -2, 1) && r.mFlag == 7;
    }

    /// The view went back to the first controller: current, flag 0x400, no boss camera.
    void expectHandedBack(const uCameraBoss* boss) const {
        EXPECT_FALSE(const_cast<uCameraBoss*>(boss)->isAlive());
        EXPECT_EQ(mHub.getCameraBoss(), nullptr);
        EXPECT_EQ(mHub.getCamera(), mCtrl);
        EXPECT_TRUE(mCtrl->hasFlag(0x400));
        EXPECT_FALSE(mCtrl2->hasFlag(0x400));
        EXPECT_FALSE(mCtrl2->mResetBehind);
    }

    uFreeCamera* mFree = nullptr;
    uCameraCtrl* mCtrl = nullptr;
    uCameraCtrl* mCtrl2 = nullptr;
};

TEST_F(cRoomScriptBossCameraTest, StartingUpMakesItTheHubsBossAndCurrentCamera) {
    uCameraBoss* boss = startBossCamera();
    EXPECT_EQ(mHub.getCameraBoss(), boss);
    EXPECT_EQ(mHub.getCamera(), boss);
}

TEST_F(cRoomScriptBossCameraTest, TheBossEndsAndTheViewGoesBackBehindThePlayer) {
    uCameraBoss* boss = startBossCamera();
    mHub.setBoss(mFree);
    const ScriptRun result = runScript({0x50});
    EXPECT_FALSE(result.stopped);
    EXPECT_TRUE(result.synced);
    EXPECT_EQ(mHub.getBoss(), nullptr);

    // Scenario 1, mission 5: the last view is stored, flag byte 0.
    const sMediator::CameraRestore& r = mHub.mCameraRestore;
    EXPECT_EQ(r.mPos, ZrVector4(10, 20, 30, 1));
    EXPECT_EQ(r.mTarget, ZrVector4(1, 2, 3, 1));
    EXPECT_EQ(r.mFlag, 0);
    expectHandedBack(boss);
    EXPECT_TRUE(mCtrl->mResetBehind);
    EXPECT_EQ(mCtrl->mResetAngle, 30.0f);

    // The ended camera leaves the line at the next move pass; a second 0x50 finds none.
    mUnits.move();
    mCtrl->setFlag(0x400, false);
    EXPECT_TRUE(runScript({0x50}).synced);
    EXPECT_FALSE(mCtrl->hasFlag(0x400));
}

TEST_F(cRoomScriptBossCameraTest, TheViewIsStoredOnlyInScenariosOneAndTwoOutsideMissionsTwoFourSixteen) {
    const struct {
        int32_t scenario;
        int32_t mission;
        bool stored;
    } rows[] = {
        {1, 5, true}, {2, 1, true}, {2, 20, true}, {1, 2, false}, {2, 4, false},
        {1, 16, false}, {0, 5, false}, {3, 5, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "scenario " << row.scenario << " mission " << row.mission);
        mHub.storeCamera(ZrVector3(-1, -1, -1), ZrVector3(-2, -2, -2), 7);
        mHub.mScenario = row.scenario;
        mHub.mMissionNo = row.mission;
        mHub.setCamera(mFree);
        mCtrl->setFlag(0x400, false);
        uCameraBoss* boss = startBossCamera();
        cRoomScript::resetBossCamera();
        EXPECT_EQ(!recordUntouched(), row.stored);
        if (row.stored) {
            EXPECT_EQ(mHub.mCameraRestore.mFlag, 0);
        }
        // The hand-back happens either way.
        expectHandedBack(boss);
        mUnits.move();
    }
}

TEST_F(cRoomScriptBossCameraTest, ClearingEnemiesHandsBackOnlyWhenNothingIsKept) {
    uCameraBoss* boss = startBossCamera();
    EXPECT_TRUE(runScript({0x17, 1}).synced);
    EXPECT_TRUE(boss->isAlive());
    EXPECT_EQ(mHub.getCameraBoss(), boss);
    EXPECT_TRUE(recordUntouched());

    EXPECT_TRUE(runScript({0x17, 0}).synced);
    expectHandedBack(boss);
}

TEST_F(cRoomScriptBossCameraTest, WithoutAPlayerTheControllerIsNotPlacedBehindIt) {
    uCameraBoss* boss = startBossCamera();
    mHub.setPlayer(nullptr);
    cRoomScript::resetBossCamera();
    expectHandedBack(boss);
    EXPECT_FALSE(mCtrl->mResetBehind);
}

TEST_F(cRoomScriptBossCameraTest, AnEndedControllerIsPassedOverAndWithNoneTheBossCameraStillEnds) {
    uCameraBoss* boss = startBossCamera();
    mCtrl->die();
    cRoomScript::resetBossCamera();
    EXPECT_FALSE(boss->isAlive());
    EXPECT_EQ(mHub.getCamera(), mCtrl2);
    EXPECT_TRUE(mCtrl2->hasFlag(0x400));
    EXPECT_FALSE(mCtrl->hasFlag(0x400));

    // No live controller at all: the hub keeps its camera, the boss camera is gone.
    mCtrl2->die();
    mUnits.move();
    uCameraBoss* second = startBossCamera();
    cRoomScript::resetBossCamera();
    EXPECT_FALSE(second->isAlive());
    EXPECT_EQ(mHub.getCameraBoss(), nullptr);
    EXPECT_EQ(mHub.getCamera(), second);
}

TEST_F(cRoomScriptBossCameraTest, NothingChangesWithoutABossCameraOfTheBossCameraClass) {
    // No boss camera.
    mHub.setCamera(mFree);
    const uint32_t ctrlFlags = mCtrl->mBeFlag;
    EXPECT_TRUE(runScript({0x50}).synced);
    EXPECT_EQ(mHub.getCamera(), mFree);
    EXPECT_EQ(mCtrl->mBeFlag, ctrlFlags);
    EXPECT_FALSE(mCtrl->mResetBehind);
    EXPECT_TRUE(recordUntouched());

    // A boss camera of another class stays, and so does everything else.
    mHub.setCameraBoss(mFree);
    EXPECT_TRUE(runScript({0x50}).synced);
    EXPECT_TRUE(mFree->isAlive());
    EXPECT_EQ(mHub.getCameraBoss(), mFree);
    EXPECT_EQ(mHub.getCamera(), mFree);
    EXPECT_EQ(mCtrl->mBeFlag, ctrlFlags);
    EXPECT_FALSE(mCtrl->mResetBehind);
    EXPECT_TRUE(recordUntouched());
}

TEST_F(cRoomScriptBossCameraTest, LeavingTheRoomEndsTheBossCameraAndTakesItFromTheHub) {
    uCameraBoss* boss = startBossCamera();
    mRoom->leave();
    EXPECT_FALSE(boss->isAlive());
    EXPECT_EQ(mHub.getCameraBoss(), nullptr);
    EXPECT_EQ(mHub.getCamera(), nullptr);
    // A hand-back after the leave finds no boss camera and changes nothing.
    cRoomScript::resetBossCamera();
    EXPECT_EQ(mHub.getCamera(), nullptr);
    EXPECT_TRUE(recordUntouched());
}

} // namespace
