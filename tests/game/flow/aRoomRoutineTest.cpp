#include "engine/app/rScheduler.h"
#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "engine/app/uScheduler.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrMemoryStream.h"
#include "game/main/flow/aGameOver.h"
#include "game/main/flow/aMission00.h"
#include "game/main/flow/aMissionResult.h"
#include "game/main/flow/aRoom.h"
#include "game/main/save/sSave.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/services/sKaldoResource.h"
#include "game/main/services/sKaldoPad.h"
#include "game/player/uPlayerSolen.h"
#include "game/screen/uGetItemGUI.h"
#include "game/screen/uGetItemGoldGUI.h"
#include "tests/engine/app/cSdlBuilder.h"
#include "tests/game/flow/cRoomFixture.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// Room 998 in play below its game and mission areas, a player on line 13.
class aRoomRoutineTest : public cRoomFixture {
protected:
    /// One room frame; a fade started earlier has played out by then.
    void frame() {
        mHub.releaseFade();
        mRoom->move();
    }
    [[nodiscard]] uint32_t routine() const { return mRoom->mRno & 0xFF; }
    [[nodiscard]] uint32_t sub() const { return (mRoom->mRno >> 8) & 0xFF; }
    /// The item-get screen the room shows, or null.
    [[nodiscard]] uGetItemGUI* itemScreen() const {
        cUnit* u = mRoom->mpRequestGui;
        return u && u->isKindOf(&uGetItemGUI::DTI) ? static_cast<uGetItemGUI*>(u) : nullptr;
    }
    /// The continue offer the room shows, or null.
    [[nodiscard]] uGetItemGoldGUI* goldScreen() const {
        cUnit* u = mRoom->mpRequestGui;
        return u && u->isKindOf(&uGetItemGoldGUI::DTI) ? static_cast<uGetItemGoldGUI*>(u) : nullptr;
    }
    /// One room frame, then the screens of line 26 with pad 0's trigger and repeat masks.
    void frameWithScreens(sKaldoPad& pads, uint32_t trg = 0, uint32_t rep = 0) {
        frame();
        pads.mPadInfo[0].mBtn.trg = trg;
        pads.mPadInfo[0].mBtn.rep = rep;
        mUnits.moveLine(SCREEN_LINE);
        pads.mPadInfo[0].mBtn.trg = pads.mPadInfo[0].mBtn.rep = 0;
    }
    static constexpr uint32_t SCREEN_LINE = 26;
};

TEST_F(aRoomRoutineTest, BlueOrbPieceWithThreeHeldShowsTheOrbAndRaisesTheMaximum) {
    mSave.mBlueOrbPieceCnt = 3;
    mSave.mPlHpMax = 6000.0f;
    (void)mSave.addBlueOrbPiece(1); // the piece just picked up
    ASSERT_TRUE(mRoom->requestItemGet(aRoom::ITEM_BLUE_ORB_PIECE, false));
    EXPECT_EQ(mRoom->mPauseFlg, 1);

    std::vector<int32_t> shown;
    for (int i = 0; i < 8; ++i) {
        frame();
        if (uGetItemGUI* screen = itemScreen(); screen && !screen->m_isEndFlg) {
            shown.push_back(screen->mItemKind);
            screen->close();
        }
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{5, 4}));
    EXPECT_EQ(mSave.mBlueOrbPieceCnt, 0);
    EXPECT_FLOAT_EQ(mSave.mPlHpMax, 7000.0f);
    EXPECT_FLOAT_EQ(mPlayer->mHitPoint, 7000.0f);
    EXPECT_FLOAT_EQ(mPlayer->mHitPointMax, 7000.0f);
    EXPECT_EQ(mRoom->mPauseFlg, 0);
    EXPECT_EQ(mRoom->mGetDemoItemID, -1);
}

TEST_F(aRoomRoutineTest, BlueOrbPieceBelowFourShowsOnlyThePieceAndTheMaximumIsCapped) {
    // Two pieces: the piece alone.
    mSave.mBlueOrbPieceCnt = 2;
    mSave.mPlHpMax = 19500.0f;
    ASSERT_TRUE(mRoom->requestItemGet(aRoom::ITEM_BLUE_ORB_PIECE, false));
    std::vector<int32_t> shown;
    for (int i = 0; i < 6; ++i) {
        frame();
        if (uGetItemGUI* screen = itemScreen(); screen && !screen->m_isEndFlg) {
            shown.push_back(screen->mItemKind);
            screen->close();
        }
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{5}));
    EXPECT_EQ(mSave.mBlueOrbPieceCnt, 2);
    EXPECT_EQ(routine(), 0u);

    // Four pieces near the top: the maximum stops at 20000.
    mSave.mBlueOrbPieceCnt = 4;
    ASSERT_TRUE(mRoom->requestItemGet(aRoom::ITEM_BLUE_ORB_PIECE, false));
    for (int i = 0; i < 6; ++i) {
        frame();
        if (uGetItemGUI* screen = itemScreen(); screen && !screen->m_isEndFlg) screen->close();
    }
    EXPECT_FLOAT_EQ(mSave.mPlHpMax, 20000.0f);
    EXPECT_FLOAT_EQ(mPlayer->mHitPoint, 20000.0f);
}

TEST_F(aRoomRoutineTest, TheQueueTakesEightAndShowsThemInOrder) {
    mRoom->mPauseFlg = 1; // held: every request is queued
    for (int32_t id = 10; id < 18; ++id) EXPECT_TRUE(mRoom->requestItemGet(id, false)) << id;
    EXPECT_FALSE(mRoom->requestItemGet(18, false));
    EXPECT_EQ(mRoom->getQueuedItem(7), 17);

    mRoom->mPauseFlg = 0;
    std::vector<int32_t> shown;
    for (int i = 0; i < 40; ++i) {
        frame();
        if (uGetItemGUI* screen = itemScreen(); screen && !screen->m_isEndFlg) {
            shown.push_back(screen->mItemKind);
            screen->close();
        }
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{10, 11, 12, 13, 14, 15, 16, 17}));
    for (uint32_t i = 0; i < aRoom::ITEM_QUEUE_NUM; ++i) EXPECT_LT(mRoom->getQueuedItem(i), 0);
    EXPECT_EQ(routine(), 0u);
    EXPECT_EQ(mRoom->mPauseFlg, 0);
}

TEST_F(aRoomRoutineTest, QueuedItemsWaitForThePermissionAndTheItemGetSwitch) {
    ASSERT_TRUE(mRoom->requestItemGet(3, true));
    mPlayer->mItemGetPermit = 0;
    frame();
    frame();
    EXPECT_EQ(itemScreen(), nullptr);
    EXPECT_EQ(mRoom->getQueuedItem(0), 3);

    mPlayer->mItemGetPermit = 1;
    ASSERT_TRUE(mDip.setSwitch(133, true));
    frame();
    EXPECT_EQ(mRoom->getQueuedItem(0), 3);
    ASSERT_TRUE(mDip.setSwitch(133, false));
    frame();
    frame();
    ASSERT_NE(itemScreen(), nullptr);
    EXPECT_EQ(itemScreen()->mItemKind, 3);
}

/// A schedule of `length` frames without tracks, signed for the test's lines.
rScheduler* makeSchedule(sUnit& units, uint32_t length) {
    units.move(); // names the lines
    cSdlBuilder b;
    b.mLength = length;
    b.mChecksum = units.getLineNameChecksum();
    std::vector<uint8_t> bytes = b.build();
    auto* r = new rScheduler();
    ZrMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    EXPECT_TRUE(r->load(&stream));
    return r;
}

TEST_F(aRoomRoutineTest, AFullCutSceneThatEndsLeavesTheMissionFrozenOnItsLastFrame) {
    mGame->mPlPosSetFlg = true;
    mRoom->requestDemo(3, 3);
    frame(); // sub-step 0: the fade out
    EXPECT_EQ(routine(), aRoom::RNO_DEMO);
    EXPECT_TRUE(mRoom->isDemo());

    // The schedule as sub-step 3 leaves it, standing past its end.
    rScheduler* schedule = makeSchedule(mUnits, 100);
    auto* player = new uScheduler();
    ASSERT_TRUE(mUnits.addUnit(2, player, 0));
    player->mLoop = false;
    player->setResource(schedule);
    schedule->release();
    player->setFrameF(120.0f);
    mRoom->mpDemoScheduler = player;
    mHub.mpDemoScheduler = player;
    mRoom->mRno = (mRoom->mRno & 0xFFFF00FFu) | (4u << 8);

    frame(); // 4: ended
    EXPECT_TRUE(mHub.mFinishDemoFlag);
    frame(); // 5: a full cut-scene ends as its skip does
    EXPECT_EQ(player->getFrame(), 99u);
    EXPECT_TRUE(player->mPause);
    EXPECT_EQ(mGame->mRoomChgNo, 0xFFFFu);
    EXPECT_EQ(mGame->mEnterDoor, 0u);
    EXPECT_FALSE(mGame->mPlPosSetFlg);
    EXPECT_EQ(mHub.mpDemoScheduler, nullptr);

    frame(); // the room change from its sub-step 10: the mission ends
    EXPECT_EQ(routine(), aRoom::RNO_CHANGE);
    EXPECT_EQ(mAreas.getRequest(), &aMissionResult::DTI);
    EXPECT_EQ(mGame->mRoomChgFlg, 0u);
    EXPECT_TRUE(player->isAlive());
    // Without a resource system the test owns the schedule.
    ASSERT_TRUE(mUnits.removeUnit(player));
    delete player;
    delete schedule;
}

TEST_F(aRoomRoutineTest, SkippedDemosByTypeAndSwitch) {
    // "Demo Skip": a full cut-scene ends the mission through room 0xFFFF.
    ASSERT_TRUE(mDip.setSwitch(74, true));
    mRoom->requestDemo(1, 3);
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(mGame->mRoomChgNo, 0xFFFFu);
    EXPECT_EQ(routine(), aRoom::RNO_CHANGE);
    EXPECT_EQ(sub(), 100u);
    EXPECT_EQ(mAreas.getRequest(), &aMissionResult::DTI);
}

TEST_F(aRoomRoutineTest, AnInGameDemoWithoutArchiveGivesTheRoomBack) {
    mRoom->requestDemo(1, 1);
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(routine(), 0u);
    EXPECT_EQ(mRoom->mPauseFlg, 0);
    EXPECT_FALSE(mRoom->isDemo());
    EXPECT_TRUE(mHub.mFinishDemoFlag);
    EXPECT_EQ(mGame->mRoomChgNo, 0u);
}

TEST_F(aRoomRoutineTest, EventPauseOfTheDemoLinesOnlyKeepsTheOtherRoomLinesRunning) {
    ASSERT_TRUE(mRoom->requestEventPause(true));
    EXPECT_FALSE(mRoom->requestEventPause(false)); // held
    for (uint32_t line : aRoom::kDemoLines) {
        if (line == 23) continue;
        EXPECT_TRUE(mUnits.getLine(line).isPaused()) << line;
        EXPECT_FALSE(mUnits.getLine(line).isDrawn()) << line;
    }
    EXPECT_FALSE(mUnits.getLine(23).isPaused());
    EXPECT_TRUE(mUnits.getLine(23).isDrawn());
    for (uint32_t line : {1u, 7u, 8u, 9u, 10u, 11u, 24u, 29u}) EXPECT_FALSE(mUnits.getLine(line).isPaused()) << line;
    for (uint32_t line : {19u, 20u, 21u}) EXPECT_TRUE(mUnits.getLine(line).isPaused()) << line;

    frame();
    EXPECT_EQ(routine(), aRoom::RNO_EVENT_PAUSE);
    EXPECT_NE(mRoom->mEventFlag & 0x80000000u, 0u); // the scripts go on
    mRoom->resumeEventPause();
    frame();
    EXPECT_EQ(routine(), 0u);
    EXPECT_EQ(mRoom->mPauseFlg, 0);
    for (uint32_t line : aRoom::kRoomLines) {
        EXPECT_FALSE(mUnits.getLine(line).isPaused()) << line;
        EXPECT_TRUE(mUnits.getLine(line).isDrawn()) << line;
    }

    ASSERT_TRUE(mRoom->requestEventPause(false));
    for (uint32_t line : aRoom::kRoomLines) EXPECT_TRUE(mUnits.getLine(line).isPaused()) << line;
}

TEST_F(aRoomRoutineTest, RequestScreensAreRefusedWhileHeldAndNeverHoldTheRoomWithoutAScreen) {
    EXPECT_STREQ(aRoom::getRequestScreenClass(0, true), "uGUI_Pause");
    EXPECT_STREQ(aRoom::getRequestScreenClass(201, true), "uGUI_SecretMissionClear");
    EXPECT_STREQ(aRoom::getRequestScreenClass(57, true), "uGUI_Tutorial");
    EXPECT_EQ(aRoom::getRequestScreenClass(2, true), nullptr);
    EXPECT_STREQ(aRoom::getRequestScreenClass(2, false), "uVegasControl");
    EXPECT_STREQ(aRoom::getRequestScreenClass(11, false), "uVegasControl");
    EXPECT_EQ(aRoom::getRequestScreenClass(12, false), nullptr);

    ASSERT_TRUE(mRoom->requestScreen(0));
    EXPECT_FALSE(mRoom->requestScreen(100));
    EXPECT_FALSE(mRoom->requestAreaMessage(3));
    EXPECT_FALSE(mRoom->requestTimeUp());
    frame();
    EXPECT_EQ(routine(), aRoom::RNO_REQUEST);
    frame();
    frame();
    EXPECT_EQ(routine(), 0u);
    EXPECT_EQ(mRoom->mRequestID, -1);
    EXPECT_EQ(mRoom->mPauseFlg, 0);
}

TEST_F(aRoomRoutineTest, DeathWithoutGoldOrbsRequestsTheGameOver) {
    mSave.mGoldOrbCnt = 0;
    mPlayer->mbDying = true;
    frame();
    EXPECT_EQ(mRoom->mTimer, 0.0f);
    frame();
    EXPECT_EQ(routine(), aRoom::RNO_DEATH);
    EXPECT_EQ(mRoom->mPauseFlg, 0); // not held until the death has played out
    mPlayer->mDeathActionEnd = true;
    frame();
    EXPECT_EQ(mRoom->mPauseFlg, 1);
    EXPECT_EQ(mRoom->mpRequestGui, nullptr); // no continue offer
    frame();
    EXPECT_EQ(mAreas.getRequest(), &aGameOver::DTI);
}

/// The player's answer to the continue offer, debug switch 138, and what follows.
struct ContinueCase {
    const char* name;
    bool use;
    bool keepCount;
    int32_t orbsAfter;
};
class aRoomContinueTest : public aRoomRoutineTest, public ::testing::WithParamInterface<ContinueCase> {};

TEST_P(aRoomContinueTest, DeathWithGoldOrbsOffersTheContinue) {
    const ContinueCase& c = GetParam();
    sKaldoPad pads;
    ASSERT_TRUE(mDip.setSwitch(uGetItemGoldGUI::DIP_ITEM_CNT_NO_DOWN, c.keepCount));
    mSave.mGoldOrbCnt = 2;
    mPlayer->mbDying = true;
    mPlayer->mDeathActionEnd = true;
    frameWithScreens(pads); // enters the routine
    frameWithScreens(pads); // the death has played out: the offer on line 26
    uGetItemGoldGUI* offer = goldScreen();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(mUnits.countLineUnits(SCREEN_LINE), 1u);
    EXPECT_EQ(mRoom->mPauseFlg, 1);

    // The room waits for the player's answer.
    for (int i = 0; i < 10; ++i) frameWithScreens(pads);
    ASSERT_EQ(goldScreen(), offer);
    EXPECT_EQ(routine(), aRoom::RNO_DEATH);
    if (c.use) frameWithScreens(pads, 0, sKaldoPad::BTN_LRIGHT);
    frameWithScreens(pads, pads.mDecideButton);
    EXPECT_EQ(mSave.mGoldOrbCnt, c.orbsAfter);
    for (int i = 0; i < 40 && goldScreen(); ++i) frameWithScreens(pads);
    EXPECT_EQ(goldScreen(), nullptr); // the room has killed the screen
    mUnits.moveLine(SCREEN_LINE);
    EXPECT_EQ(mUnits.countLineUnits(SCREEN_LINE), 0u);
    EXPECT_EQ(mPlayer->mReviveGo, c.use);
    EXPECT_EQ(mRoom->mRevive, c.use);
    EXPECT_EQ(mSave.mGoldOrbCnt, c.orbsAfter);
    if (c.use) {
        // The room plays on.
        mPlayer->mbDying = false;
        frame();
        EXPECT_EQ(routine(), 0u);
        EXPECT_EQ(mRoom->mPauseFlg, 0);
        EXPECT_EQ(mAreas.getRequest(), nullptr);
    } else {
        frame();
        EXPECT_EQ(mAreas.getRequest(), &aGameOver::DTI);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, aRoomContinueTest,
                         ::testing::Values(ContinueCase{"Continue", true, false, 1},
                                           ContinueCase{"ContinueCountKept", true, true, 2},
                                           ContinueCase{"Decline", false, false, 2}),
                         [](const ::testing::TestParamInfo<ContinueCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(aRoomRoutineTest, DeathInTheSecondModeRevivesWhileHellOrbsLast) {
    mHub.mGameMode = 1;
    mHub.mHellGoldOrbCnt = 1;
    mPlayer->mbDying = true;
    mPlayer->mDeathActionEnd = true;
    frame(); // enters
    frame(); // 0 -> 30
    frame(); // 30: revive
    EXPECT_TRUE(mPlayer->mReviveGo);
    EXPECT_EQ(mHub.mHellGoldOrbCnt, 0);
    mPlayer->mbDying = false;
    frame();
    EXPECT_EQ(routine(), 0u);
    EXPECT_EQ(mRoom->mPauseFlg, 0);
}

TEST_F(aRoomRoutineTest, TimeUpFadesAndRequestsTheGameOver) {
    ASSERT_TRUE(mRoom->requestTimeUp());
    EXPECT_EQ(mRoom->mTimeUpGameOverFlg, 1);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(mAreas.getRequest(), &aGameOver::DTI);
}

TEST_F(aRoomRoutineTest, AnAreaMessageWithoutWindowEndsAndGivesTheRoomBack) {
    ASSERT_TRUE(mRoom->requestAreaMessage(12));
    EXPECT_TRUE(mRoom->isMessage());
    EXPECT_EQ(mRoom->mMessageNo, 0x8000 | 12);
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_FALSE(mRoom->isMessage());
    EXPECT_EQ(routine(), 0u);
    EXPECT_EQ(mRoom->mPauseFlg, 0);
}

TEST(aRoomCostume, CostumeByPlayerModelName) {
    sSave save;
    EXPECT_EQ(aRoom::getCostumeByName("rom\\demo\\player\\pl100_demo"), 255);
    EXPECT_EQ(aRoom::getCostumeByName(nullptr), 255);
    EXPECT_EQ(aRoom::getCostumeByName("rom\\demo\\player\\pl006_demo"), save.getCostume(0));
    EXPECT_EQ(aRoom::getCostumeByName("rom\\demo\\player\\pl000_demo"), save.getCostume(1));
}

TEST_F(aRoomRoutineTest, StartOpensThePauseMenuUnlessThePauseMenuIsOff) {
    sKaldoPad pads;
    pads.mPadInfo[0].mBtn.trg = 0x8;
    mRoom->mDisablePauseMenu = true;
    frame();
    EXPECT_EQ(mRoom->mRequestID, -1);
    mRoom->mDisablePauseMenu = false;
    frame();
    EXPECT_EQ(mRoom->mRequestID, 0);
    EXPECT_EQ(mRoom->mPauseFlg, 1);
    frame();
    EXPECT_EQ(routine(), aRoom::RNO_REQUEST);
    pads.mPadInfo[0].mBtn.trg = 0;
}

/// A resource system that notes what is asked of it and has nothing.
class cNotingResource : public sKaldoResource {
public:
    cResource* loadResource(const ZrDTI*, const char* path, uint32_t flags) override {
        mPaths.emplace_back(path ? path : "");
        mFlags.push_back(flags);
        return nullptr;
    }
    std::vector<std::string> mPaths;
    std::vector<uint32_t> mFlags;
};

/// Mission 0 whose demo 1 is the archive "rom\demo\m10_300c".
class cDemoMission : public aMission00 {
public:
    const char* getDemoArchiveName(uint32_t index) override { return index == 1 ? "rom\\demo\\m10_300c" : nullptr; }
};

TEST_F(aRoomRoutineTest, TheThirtyFrameSkipSkipsFullCutScenesOnly) {
    cNotingResource resources;
    auto* mission = new cDemoMission();
    mission->mAreaPt = 2;
    delete mAreas.mpArea[2];
    mAreas.mpArea[2] = mMission = mission;
    ASSERT_TRUE(mDip.setSwitch(75, true));

    // An in-game demo plays: its archive and the two player archives it needs are asked for.
    mRoom->requestDemo(1, 1);
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(resources.mPaths, (std::vector<std::string>{"rom\\demo\\player\\pl006_demo", "rom\\demo\\player\\pl006_demo",
                                                          "rom\\demo\\player\\pl007_demo", "rom\\demo\\player\\pl007_demo",
                                                          "rom\\demo\\m10_300c"}));
    EXPECT_EQ(routine(), 0u); // nothing could be had: the room is given back
    EXPECT_EQ(mGame->mRoomChgNo, 0u);

    // A full cut-scene is skipped before anything is asked for, and ends the mission.
    resources.mPaths.clear();
    mRoom->requestDemo(1, 3);
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_TRUE(resources.mPaths.empty());
    EXPECT_EQ(mGame->mRoomChgNo, 0xFFFFu);
}

} // namespace
