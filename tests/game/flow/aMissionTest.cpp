#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "engine/core/ZrRandom.h"
#include "game/main/flow/aMission.h"
#include "game/main/flow/aMission00.h"
#include "game/main/flow/aRoom.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

/// A room class for the free-room-play lookup by "aRoom%03d".
class aRoom123 : public cArea {
    ZR_DTI_DECLARE(aRoom123)
};
ZR_DTI_DEFINE(aRoom123, cArea, 0)

/// A plain unit left over from the previous area.
class cMissionTestUnit : public cUnit {
    ZR_DTI_DECLARE(cMissionTestUnit)
};
ZR_DTI_DEFINE(cMissionTestUnit, cUnit, 0)

/// The hub and the debug board the mission reads, with the area manager and units.
class aMissionTest : public ::testing::Test {
protected:
    sUnit mUnits{32, 64};
    sDip mDip;
    sMediator mHub;
    sArea mAreas;
};

TEST_F(aMissionTest, ConstructionLeavesTheCharacterUnchosen) {
    aMission00 mission;
    EXPECT_EQ(mission.mPlayerID, 255);
    EXPECT_EQ(mission.mRoomArcNo[0], -1);
    EXPECT_EQ(mission.mRoomArcNo[1], -1);
    EXPECT_EQ(mission.mWeather, 2);
    EXPECT_STREQ(mission.getName(), "Mission00");
    aMission base;
    EXPECT_STREQ(base.getName(), "Room Select Only!");
}

TEST(aMissionCharacter, ScenarioAndDebugOverridesChooseTheCharacter) {
    struct Case {
        uint8_t id;
        int32_t scenario;
        int32_t forceMode;
        int32_t forceChar;
        bool sw2;
        uint8_t player;
        int32_t scenarioAfter;
    };
    const Case cases[] = {
        {255, 0, -1, -1, false, 1, 0}, // free room play: Solen
        {0, 0, -1, -1, false, 0, 0},   // a class storing 0: Ravik
        {0, 2, -1, -1, false, 3, 2},   // scenario 2 with 0: Vyra
        {255, 2, -1, -1, false, 4, 2}, // scenario 2 with 255: Meriel
        {1, 2, -1, -1, false, 4, 2},
        {0, 1, -1, -1, false, 2, 1},   // scenario 1: Kaedric whatever the class says
        {255, 0, 2, -1, false, 4, 2},  // forced scenario
        {255, 0, 7, -1, false, 1, 0},  // a forced scenario out of 0..2 is ignored
        {255, 0, -1, 3, false, 3, 2},  // forced Vyra switches to scenario 2
        {255, 2, -1, 2, false, 2, 1},
        {255, 1, -1, 1, false, 1, 0},
        {255, 1, -1, -1, true, 0, 1},  // switch 2 forces Ravik, the scenario stays
        {255, 0, -1, 9, false, 9, 0},  // a forced id past 4 leaves the scenario alone
    };
    for (const Case& c : cases) {
        cDipData dip;
        dip.mForcePlayModeId = c.forceMode;
        dip.mForcePlayCharId = c.forceChar;
        dip.mDipSw[2] = c.sw2;
        int32_t scenario = c.scenario;
        EXPECT_EQ(aMission::choosePlayer(c.id, scenario, &dip), c.player) << int(c.id) << " " << c.scenario;
        EXPECT_EQ(scenario, c.scenarioAfter) << int(c.id) << " " << c.scenario;
    }
    int32_t scenario = 0;
    EXPECT_EQ(aMission::choosePlayer(0, scenario, nullptr), 0);
}

TEST(aMissionCharacter, CostumeNumbersPickTheSuffixes) {
    const aMission::cCharacterNames ex0 = aMission::makeCharacterNames(0, 1);
    EXPECT_EQ(ex0.mPlayer, "rom\\player\\uPlayerRavik");
    EXPECT_EQ(ex0.mModel, "rom\\player\\costume\\plmod_pl006_ex00");
    EXPECT_EQ(ex0.mModelBase, "rom\\player\\costume\\plmod_pl006");
    EXPECT_EQ(ex0.mDemo, "rom\\demo\\player\\pl006_demo_00");
    EXPECT_EQ(ex0.mDemoBase, "rom\\demo\\player\\pl006_demo");

    const aMission::cCharacterNames ex1 = aMission::makeCharacterNames(4, 3);
    EXPECT_EQ(ex1.mPlayer, "rom\\player\\uPlayerMeriel");
    EXPECT_EQ(ex1.mModel, "rom\\player\\costume\\plmod_pl008_ex01");
    EXPECT_EQ(ex1.mDemo, "rom\\demo\\player\\pl008_demo_01");

    // Costume 2 (and any value other than 1 and 3) loads the names without a suffix.
    const aMission::cCharacterNames plain = aMission::makeCharacterNames(2, 2);
    EXPECT_EQ(plain.mModel, plain.mModelBase);
    EXPECT_EQ(plain.mModel, "rom\\player\\costume\\plmod_pl030");
    EXPECT_EQ(plain.mDemo, "rom\\demo\\player\\pl030_demo");

    EXPECT_TRUE(aMission::makeCharacterNames(255, 1).mPlayer.empty());
}

TEST_F(aMissionTest, MissionScriptFramesSetFlags63And62) {
    aMission00 mission;
    mission.startMission();
    mission.updateMissionScript();
    EXPECT_TRUE(mission.isEventFlag(63));
    EXPECT_FALSE(mission.isEventFlag(62));
    mission.updateMissionScript();
    EXPECT_TRUE(mission.isEventFlag(63));
    EXPECT_TRUE(mission.isEventFlag(62));
    EXPECT_EQ(mission.mEventFlag[1], 0xC0000000u);
    EXPECT_EQ(mission.mEventFlag[0], 0u);

    mission.startMission(); // a new start clears them
    EXPECT_FALSE(mission.isEventFlag(63));
    EXPECT_EQ(mHub.mMissionNo, 0);
}

TEST_F(aMissionTest, RetryAndTwoContinuesRestoreTheSameFlagsAndRoom) {
    aMission mission;
    mission.setEventFlag(3);
    mission.retryRoom(7); // no room below: the stored area is none, the value kept
    EXPECT_EQ(mission.mNextAreaValue, 7);
    mission.setEventFlag(40);
    mHub.mMissionNo = 5;
    mission.setNextArea(&aRoom123::DTI, 7);
    for (int i = 0; i < 2; ++i) {
        mission.setEventFlag(41);
        mission.continueFromCheckpoint();
        EXPECT_EQ(mission.mEventFlag[0], 1u << 3);
        EXPECT_EQ(mission.mEventFlag[1], 0u);
        EXPECT_EQ(mAreas.getRequest(), &aRoom123::DTI);
    }
}

TEST_F(aMissionTest, FreeRoomPlayRequestsTheRoomClassOfTheHubsRoom) {
    aMission00 mission;
    mHub.mMissionNo = 0;
    mHub.mRoomNo = 123;
    mission.openTitle(); // mission 0 has no title: straight to the room
    EXPECT_EQ(mAreas.getRequest(), &aRoom123::DTI);

    // No class for the room: the title area when there is one, else nothing new.
    mAreas.clear();
    mHub.mRoomNo = 124;
    mission.gotoNextArea();
    EXPECT_EQ(mAreas.getRequest(), ZrDTI::findByName("aTitle"));
}

TEST_F(aMissionTest, StartWithoutAreaBelowOpensTheRoom) {
    aMission00 mission;
    mHub.mRoomNo = 123;
    mission.mAreaPt = 2;
    mission.start();
    EXPECT_EQ(mAreas.getRequest(), &aRoom123::DTI);
}

TEST_F(aMissionTest, DemoIndexBit0x80ReadsTheSharedTable) {
    aMission mission;
    EXPECT_STREQ(mission.getDemoArchive(0), "rom\\demo\\m02_305m");
    EXPECT_STREQ(mission.getDemoScene(0x80 | 39), "demo\\scene\\m03\\m03_146m\\m03_146m");
    EXPECT_STREQ(mission.getDemoArchive(15), "rom\\demo\\sm01_b");
    EXPECT_EQ(mission.getDemoArchive(40), nullptr);
    EXPECT_EQ(mission.getDemoScene(0xFF), nullptr);
}

TEST_F(aMissionTest, PreloadKeepsTheSlotOfTheSameRoom) {
    aMission mission;
    mission.preloadRoomArc(301);
    EXPECT_EQ(mission.mRoomArcNo[1], 301); // the preload slot is the one not current
    EXPECT_EQ(mission.mRoomArcNo[0], -1);
    mission.preloadRoomArc(301);
    EXPECT_EQ(mission.mRoomArcNo[1], 301);
    EXPECT_EQ(mission.mpRoomArc[1], nullptr); // no room live: nothing requested
}

TEST_F(aMissionTest, StageSetFlagsAreKeptPerRoom) {
    aMission mission;
    mHub.mRoomNo = 10;
    mission.setStageSetFlag(4);
    EXPECT_TRUE(mission.checkStageSetFlag(4));
    mHub.mRoomNo = 11;
    EXPECT_FALSE(mission.checkStageSetFlag(4));
    mHub.mRoomNo = 10;
    EXPECT_TRUE(mission.checkStageSetFlag(4));
    mission.startMission();
    EXPECT_FALSE(mission.checkStageSetFlag(4));
}

TEST_F(aMissionTest, WeatherStaysWhenThePlayerWalksBack) {
    aMission mission;
    mission.startMission();
    mHub.mMissionNo = 3;
    gRandom.seed(1);
    mission.updateWeather(306, 0, 1);
    const int16_t at305 = mission.updateWeather(305, 0, 1);
    const int16_t back = mission.updateWeather(306, 0, 1);
    EXPECT_EQ(back, at305);
    EXPECT_EQ(mission.mWeatherStay, 1);
    EXPECT_EQ(mission.mWeatherRoomNo, 306);
    EXPECT_EQ(mission.mWeatherPrevRoomNo, 305);
}

TEST_F(aMissionTest, WeatherRulesOfMissionsAndOverrides) {
    aMission mission;
    mission.startMission();
    // Outside missions 1..19 without an override nothing changes.
    mHub.mMissionNo = 20;
    EXPECT_EQ(mission.updateWeather(300, 0, 7), 7);
    EXPECT_EQ(mission.mWeatherRoomNo, -1);
    // With an override every outdoor room takes it.
    mDip.mData.mForceWeather = 1;
    for (int32_t room = 300; room <= 311; ++room) EXPECT_EQ(mission.updateWeather(room, 0, 0), 1) << room;
    EXPECT_EQ(mission.updateWeather(299, 0, 5), 5); // not an outdoor room
    mDip.mData.mForceWeather = -1;

    // Mission 13 before flag 9: room 308 by door, 307 clear, the others rain.
    mHub.mMissionNo = 13;
    EXPECT_EQ(mission.updateWeather(308, 8, 2), 0);
    EXPECT_EQ(mission.updateWeather(308, 3, 2), 1);
    EXPECT_EQ(mission.updateWeather(307, 0, 2), 0);
    EXPECT_EQ(mission.updateWeather(310, 0, 2), 0);
    EXPECT_EQ(mission.updateWeather(301, 0, 2), 1);
    EXPECT_EQ(mission.mWeatherStay, 0);

    // Closed rooms are clear: 309-311 always, 300 in mission 6 until flag 20.
    mHub.mMissionNo = 6;
    EXPECT_EQ(mission.updateWeather(309, 0, 1), 0);
    EXPECT_EQ(mission.updateWeather(300, 0, 1), 0);
}

TEST_F(aMissionTest, WeatherNextToAClosedRoomLeavesRainForTheMiddleState) {
    aMission mission;
    mission.startMission();
    mHub.mMissionNo = 6; // room 300 closed: room 301 has a closed neighbour
    mission.mWeather = 1;
    EXPECT_EQ(mission.updateWeather(301, 0, 1), 2);
    EXPECT_EQ(mission.mWeatherStay, 0);
}

TEST_F(aMissionTest, LoadGoesOnWithoutAPlayerArchiveAndSaysSoOnce) {
    ZrLogCapture log;
    aMission00 mission;
    int frames = 0;
    while (!mission.load() && frames < 10) ++frames;
    EXPECT_LT(frames, 10);
    EXPECT_EQ(mission.mPlayerID, 1); // free room play in scenario 0 plays Solen
    EXPECT_EQ(mission.mRno & 0xFF, 0u);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR).size(), 1u);
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "Mission00"));
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "rom\\player\\uPlayerSolen"));
}

TEST_F(aMissionTest, LoadWaitsForThePreviousUnitsButNotTheKeptOnes) {
    cUnit* kept = new cMissionTestUnit();
    kept->setFlag(cUnit::BE_FIX, true);
    ASSERT_TRUE(mUnits.addUnit(3, kept, 0));
    ASSERT_TRUE(mUnits.addUnit(5, new cMissionTestUnit(), 0));
    aMission00 mission;
    EXPECT_FALSE(mission.load()); // step 0 asks every unit to die; step 1 waits
    EXPECT_EQ(mission.mRno & 0xFF, 1u);
    EXPECT_FALSE(mission.load());
    EXPECT_EQ(mission.mRno & 0xFF, 1u);
    mUnits.move();
    mUnits.move();
    EXPECT_EQ(mUnits.countLineUnits(5), 0u);
    EXPECT_EQ(mUnits.countLineUnits(3), 1u); // the keep-alive unit survives and does not block
    EXPECT_FALSE(mission.load());
    EXPECT_EQ(mission.mRno & 0xFF, 2u);
    EXPECT_EQ(mUnits.countLineUnits(26), 1u); // the now-loading screen
}

TEST_F(aMissionTest, RestartMarksTheRoomBelowAsNotVisited) {
    aMission00* mission = new aMission00();
    aRoom* room = static_cast<aRoom*>(ZrDTI::findByName("aRoom998")->newInstance());
    mission->mAreaPt = 2;
    mAreas.mpArea[2] = mission;
    mAreas.mpArea[3] = room;
    mAreas.mAreaPt = 4;
    aRoom::mFadeOutNo = 3;
    mission->setEventFlag(5);
    mission->restartMission();
    EXPECT_TRUE(room->mCancelRoomCame);
    EXPECT_FALSE(mission->isEventFlag(5));
    EXPECT_EQ(aRoom::mFadeOutNo, 0);
    mAreas.mpArea[2] = mAreas.mpArea[3] = nullptr;
    mAreas.mAreaPt = 0;
    delete room;
    delete mission;
}

} // namespace
