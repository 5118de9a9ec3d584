// The room's own camera controller and stage schedule player: made at start,
// reached by the room script actions of a running room, forgotten once they end
// and ended when the room is left.

#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "engine/app/uScheduler.h"
#include "engine/io/ZrFile.h"
#include "game/camera/uCameraCtrl.h"
#include "game/main/flow/aMission00.h"
#include "game/main/flow/aRoom.h"
#include "game/main/flow/cRoomScript.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/services/sKaldoResource.h"
#include "tests/engine/app/cSdlBuilder.h"
#include "tests/game/flow/cRoomFixture.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

/// Mission 0 and room 998 built by hand below the game-area stand-in, over a resource
/// folder that holds what the test writes.
class aRoomStageUnitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        mDir = std::filesystem::temp_directory_path() / ("zr_aRoomStageUnitsTest_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(mDir);
        mDip.mData.mDipSw[82] = true; // no room archive request
        mpResources = std::make_unique<sKaldoResource>();
        mpResources->setRootDirectory(ZrFile::fromHostPath(mDir.c_str()).c_str());
        mGame = new cRoomTestGame();
        mMission = new aMission00();
        mMission->mPlayerID = 1;
        mMission->startMission();
        mAreas.mpArea[1] = mGame;
        mAreas.mpArea[2] = mMission;
        mMission->mAreaPt = 2;
        mRoom = static_cast<aRoom*>(ZrDTI::findByName("aRoom998")->newInstance());
        mAreas.mpArea[3] = mRoom;
        mRoom->mAreaPt = 3;
        mAreas.mAreaPt = 4;
    }
    void TearDown() override {
        for (uint32_t i = 3; i >= 1; --i) {
            if (mAreas.mpArea[i]) {
                mAreas.mpArea[i]->leave();
                delete mAreas.mpArea[i];
                mAreas.mpArea[i] = nullptr;
            }
        }
        mAreas.mAreaPt = 0;
        aRoom::Status = 0;
        aRoom::mFadeInNo = aRoom::mFadeOutNo = 0;
        mUnits.clear(); // the units give their resources back before the resource system goes
        mpResources.reset();
        std::error_code ec;
        std::filesystem::remove_all(mDir, ec);
    }
    /// The stage schedule of stage 998, `length` frames, signed for the test's lines.
    void writeStageSchedule(uint32_t length) {
        mUnits.move(); // names the lines
        cSdlBuilder b;
        b.mLength = length;
        b.mChecksum = mUnits.getLineNameChecksum();
        zrWriteTestFile(mDir / "nativeDX10", "scr\\st998\\sdl\\st998.sdl", b.build());
    }
    bool start() {
        for (int n = 0; !mRoom->load(); ++n)
            if (n > 20) return false;
        mRoom->start();
        mRoom->mInit = true;
        return true;
    }
    /// Runs `bytes` and the end byte as a room script.
    bool run(std::vector<uint8_t> bytes) {
        bytes.push_back(0xFF);
        mScript = std::move(bytes);
        return mRunner.runData(mScript.data());
    }

    std::filesystem::path mDir;
    sUnit mUnits{32, 64};
    sDip mDip;
    sMediator mHub;
    sArea mAreas;
    std::unique_ptr<sKaldoResource> mpResources;
    cRoomTestGame* mGame = nullptr;
    aMission00* mMission = nullptr;
    aRoom* mRoom = nullptr;
    cRoomScript mRunner;
    std::vector<uint8_t> mScript;
};

TEST_F(aRoomStageUnitsTest, TheRoomMakesItsCameraAndPlaysTheStageSchedule) {
    writeStageSchedule(50);
    ASSERT_TRUE(start());

    ASSERT_NE(mRoom->mpScrScheduler, nullptr);
    ASSERT_TRUE(mRoom->mpScrScheduler->isKindOf(&uScheduler::DTI));
    auto* stage = static_cast<uScheduler*>(mRoom->mpScrScheduler);
    EXPECT_EQ(stage->getLength(), 50u);
    EXPECT_EQ(mUnits.countLineUnits(1), 1u);
    EXPECT_FALSE(stage->mPause);
    EXPECT_EQ(stage->getFrame(), 0u);

    ASSERT_NE(mRoom->mpCamCtrl, nullptr);
    ASSERT_TRUE(mRoom->mpCamCtrl->isKindOf(&uCameraCtrl::DTI));
    auto* camera = static_cast<uCameraCtrl*>(mRoom->mpCamCtrl);
    EXPECT_EQ(mUnits.countLineUnits(23), 1u);
    EXPECT_EQ(mHub.getCamera(), camera);

    // The actions of the running room reach the room's controller.
    EXPECT_FALSE(run({0x20, 0, 7}));
    EXPECT_FALSE(camera->isAreaEnable(7));
    EXPECT_TRUE(camera->isAreaEnable(6));
    mHub.setCamera(nullptr);
    EXPECT_FALSE(run({0x0B, 0})); // no current camera: nothing
    EXPECT_EQ(mHub.getCamera(), nullptr);
    mHub.setCamera(camera);
    camera->setFlag(0x400, false);
    EXPECT_FALSE(run({0x0B, 0}));
    EXPECT_EQ(mHub.getCamera(), camera);
    EXPECT_NE(camera->mBeFlag & 0x400, 0u);
    EXPECT_FALSE(run({0x0B, 1}));
    EXPECT_TRUE(camera->mResetBehind);
    EXPECT_FALSE(run({0x1E}));
    EXPECT_EQ(camera->mBeFlag & 0x400, 0u);

    // The schedule advances in the unit system's frames.
    mUnits.move();
    mUnits.move();
    EXPECT_GT(stage->getFrame(), 0u);

    // Leaving ends the controller and takes it from the hub.
    mRoom->leave();
    EXPECT_EQ(mRoom->mpCamCtrl, nullptr);
    EXPECT_EQ(mRoom->mpScrScheduler, nullptr);
    EXPECT_EQ(mHub.getCamera(), nullptr);
    EXPECT_NE(camera->getState(), cUnit::STATE_ACTIVE);
}

TEST_F(aRoomStageUnitsTest, AStageWithoutAScheduleStillHasItsCamera) {
    ASSERT_TRUE(start());
    EXPECT_EQ(mRoom->mpScrScheduler, nullptr);
    EXPECT_EQ(mUnits.countLineUnits(1), 0u);
    ASSERT_NE(mRoom->mpCamCtrl, nullptr);
    EXPECT_EQ(mHub.getCamera(), mRoom->mpCamCtrl);
}

TEST_F(aRoomStageUnitsTest, ABrokenScheduleFileIsNoSchedule) {
    zrWriteTestFile(mDir / "nativeDX10", "scr\\st998\\sdl\\st998.sdl", {1, 2, 3, 4});
    ZrLogCapture log;
    ASSERT_TRUE(start());
    EXPECT_EQ(mRoom->mpScrScheduler, nullptr);
    EXPECT_EQ(mUnits.countLineUnits(1), 0u);
    EXPECT_NE(mRoom->mpCamCtrl, nullptr);
}

TEST_F(aRoomStageUnitsTest, UnitsThatEndedAreDroppedByTheNextFrame) {
    writeStageSchedule(10);
    ASSERT_TRUE(start());
    ASSERT_NE(mRoom->mpCamCtrl, nullptr);
    ASSERT_NE(mRoom->mpScrScheduler, nullptr);
    mRoom->mpCamCtrl->die();
    mRoom->mpScrScheduler->die();
    mRoom->move();
    EXPECT_EQ(mRoom->mpCamCtrl, nullptr);
    EXPECT_EQ(mRoom->mpScrScheduler, nullptr);
    EXPECT_FALSE(run({0x20, 0, 3, 0x0B, 1, 0x1E}));
}

} // namespace
