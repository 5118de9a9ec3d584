#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "game/main/flow/aMission00.h"
#include "game/main/flow/aMissionBeginDemo.h"
#include "game/main/flow/aMissionEndDemo.h"
#include "game/main/flow/aMissionResult.h"
#include "game/main/flow/aMissionTitle.h"
#include "game/main/flow/aRoom.h"
#include "game/main/save/sSave.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

namespace {

class aMissionAreasTest : public ::testing::Test {
protected:
    /// Moves `area` until the area manager holds a request; the frames taken, or -1.
    int framesToRequest(cArea& area, int limit = 60) {
        for (int i = 1; i <= limit; ++i) {
            area.move();
            if (mAreas.getRequest()) return i;
        }
        return -1;
    }
    sUnit mUnits{32, 64};
    sDip mDip;
    sMediator mHub;
    sArea mAreas;
};

TEST_F(aMissionAreasTest, DemoListsAndPaths) {
    cMissionDemoSteps opening(false), closing(true);
    cMissionDemoSteps::cDemoEntry e;
    ASSERT_TRUE(opening.getDemo(1, 1, 0, e));
    EXPECT_EQ(e.mArchive, "rom\\demo\\m30_100s");
    EXPECT_EQ(e.mScene, "demo\\scene\\m30\\m30_100s\\m30_100s");
    EXPECT_FALSE(opening.getDemo(1, 1, 1, e)); // scenario 1 plays only that one
    ASSERT_TRUE(opening.getDemo(2, 10, 0, e));
    EXPECT_EQ(e.mScene, "demo\\scene_vm\\m10\\m10_110m_vm\\m10_110m_vm");
    ASSERT_TRUE(opening.getDemo(0, 12, 2, e));
    EXPECT_EQ(e.mArchive, "rom\\demo\\m12_102s");
    EXPECT_FALSE(opening.hasList(0, 3));
    ASSERT_TRUE(closing.getDemo(0, 20, 0, e));
    EXPECT_EQ(e.mArchive, "rom\\demo\\m22_300c");
    EXPECT_FALSE(closing.hasList(1, 1)); // scenarios 1 and 2 have no closing demos
    EXPECT_STREQ(cMissionDemoSteps::getDemoPlayerModel(0, 12), "pl006");
    EXPECT_STREQ(cMissionDemoSteps::getDemoPlayerModel(0, 2), "pl000");
    EXPECT_STREQ(cMissionDemoSteps::getDemoPlayerModel(1, 12), "pl030");
    EXPECT_STREQ(cMissionDemoSteps::getDemoPlayerModel(2, 15), "pl007");
    EXPECT_STREQ(cMissionDemoSteps::getDemoPlayerModel(2, 1), "pl008");
}

TEST_F(aMissionAreasTest, MissionNumbersNameTheirAreas) {
    char buffer[16];
    EXPECT_STREQ(aMissionBeginDemo::getMissionAreaName(0, buffer, sizeof(buffer)), "aMission00");
    EXPECT_STREQ(aMissionBeginDemo::getMissionAreaName(20, buffer, sizeof(buffer)), "aMission20");
    EXPECT_STREQ(aMissionBeginDemo::getMissionAreaName(50, buffer, sizeof(buffer)), "aVigilspire");
    EXPECT_STREQ(aMissionBeginDemo::getMissionAreaName(97, buffer, sizeof(buffer)), "aMissionLeipzig");
    EXPECT_STREQ(aMissionBeginDemo::getMissionAreaName(98, buffer, sizeof(buffer)), "aMissionVegas");
    EXPECT_STREQ(aMissionBeginDemo::getMissionAreaName(99, buffer, sizeof(buffer)), "aMissionTGS");
    EXPECT_STREQ(aMissionBeginDemo::getMissionAreaName(80, buffer, sizeof(buffer)), "aMissionSelect");
    EXPECT_STREQ(aMissionBeginDemo::getMissionAreaName(21, buffer, sizeof(buffer)), "aMissionSelect");
}

TEST_F(aMissionAreasTest, BeginDemoWithoutAListRequestsTheMissionAtOnce) {
    aMissionBeginDemo demo;
    mHub.mMissionNo = 0;
    EXPECT_EQ(framesToRequest(demo), 1);
    EXPECT_EQ(mAreas.getRequest(), &aMission00::DTI);
}

TEST_F(aMissionAreasTest, BeginDemoWhoseSceneCannotBeHadGoesOnToTheMission) {
    aMissionBeginDemo demo;
    mHub.mMissionNo = 1; // a list of two demos; no scene can be requested here
    int frames = 0;
    while (mAreas.getRequest() != ZrDTI::findByName("aMission01") && frames < 60) {
        demo.move();
        ++frames;
    }
    EXPECT_GT(frames, 5); // the five frames of waiting first
    EXPECT_LT(frames, 20);
}

TEST_F(aMissionAreasTest, EndDemoAndResultLeaveInTurn) {
    aMissionEndDemo end;
    mHub.mMissionNo = 3; // no closing demos
    EXPECT_EQ(framesToRequest(end), 1);
    EXPECT_EQ(mAreas.getRequest(), &aMissionResult::DTI);

    mAreas.clear();
    aMissionResult result;
    int frames = 0;
    while (!result.load() && frames < 10) ++frames;
    EXPECT_LT(frames, 10);
    result.start();
    EXPECT_EQ(framesToRequest(result), 1);
    EXPECT_EQ(mAreas.getRequest(), ZrDTI::findByName("aMissionSelect"));
}

TEST_F(aMissionAreasTest, ResultRecordsTheClearByDifficultyAndMode) {
    sSave save;
    aMissionResult result;
    mHub.mMissionNo = 5;
    mHub.mGameDifficulty = 1;
    result.start();
    EXPECT_EQ(save.getClearMission(1, 0), 5u);
    mHub.mGameMode = 1;
    mHub.mMissionNo = 2; // game mode 1 records on difficulty 5
    result.start();
    EXPECT_EQ(save.getClearMission(5, 0), 2u);
    mHub.mGameMode = 3; // other modes record nothing
    mHub.mMissionNo = 9;
    result.start();
    EXPECT_EQ(save.getClearMission(1, 0), 5u);
}

TEST_F(aMissionAreasTest, TitleLetsTheMissionGoToItsRoom) {
    aMission00* mission = new aMission00();
    mAreas.mpArea[2] = mission;
    mAreas.mAreaPt = 3;
    mHub.mMissionNo = 0;
    mHub.mRoomNo = 998;
    aMissionTitle title;
    EXPECT_TRUE(title.load());
    title.start();
    EXPECT_EQ(framesToRequest(title), 4);
    EXPECT_EQ(mAreas.getRequest(), ZrDTI::findByName("aRoom998"));
    EXPECT_EQ(title.getParentDTI(), &aMission::DTI);
    mAreas.mpArea[2] = nullptr;
    mAreas.mAreaPt = 0;
    delete mission;
}

} // namespace
