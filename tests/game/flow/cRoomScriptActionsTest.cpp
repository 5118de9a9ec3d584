#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "engine/app/uCoord.h"
#include "engine/core/ZrPropertyList.h"
#include "game/data/rEventHit.h"
#include "game/enemy/uEnemySetCtrl.h"
#include "game/main/flow/aMission00.h"
#include "game/main/flow/aRoom.h"
#include "game/main/flow/cEventHit.h"
#include "game/main/flow/cRoomScript.h"
#include "game/main/save/sSave.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/sWorkRate.h"
#include "game/player/uPlayerSolen.h"
#include "game/stage/uOrb00.h"
#include "tests/game/flow/cRoomFixture.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

/// The live chain of room 998 with its game and mission areas and a player.
class cRoomScriptActionsTest : public cRoomFixture {};

TEST_F(cRoomScriptActionsTest, WaitActionZeroGoesOnOneStopsForOneRun) {
    // 0x0C 0: the run goes straight on to the flag.
    const uint8_t zero[] = {0x0C, 0, 0, 0x01, 1, 2, 0xFF};
    cRoomScript a;
    EXPECT_FALSE(a.runData(zero));
    EXPECT_TRUE(mRoom->isEventFlag(2));

    // 0x0C 1: one stop, then on without a wait.
    const uint8_t one[] = {0x0C, 1, 0, 0x01, 1, 3, 0xFF};
    cRoomScript b;
    EXPECT_TRUE(b.runData(one));
    EXPECT_FALSE(mRoom->isEventFlag(3));
    EXPECT_EQ(b.mScriptWait, 0.0f);
    EXPECT_FALSE(b.run());
    EXPECT_TRUE(mRoom->isEventFlag(3));
}

TEST_F(cRoomScriptActionsTest, CountedWaitUsesRateGroupFive) {
    sWorkRate rates;
    rates.setRate(0, 0.5f); // in group 5
    rates.setRate(1, 4.0f); // not in group 5
    const uint8_t script[] = {0x0C, 5, 0, 0x0D, 0x01, 1, 4, 0xFF};
    cRoomScript s;
    EXPECT_TRUE(s.runData(script)); // the 0x0C pause
    EXPECT_FLOAT_EQ(s.mScriptWait, 5.0f);
    int runs = 0;
    while (s.run()) {
        ++runs;
        ASSERT_LT(runs, 20);
        EXPECT_FALSE(mRoom->isEventFlag(4));
    }
    // Five frames at half rate: ten runs, the tenth moves on.
    EXPECT_EQ(runs, 9);
    EXPECT_TRUE(mRoom->isEventFlag(4));
    EXPECT_EQ(s.mScriptWait, 0.0f);
}

TEST_F(cRoomScriptActionsTest, ItemGetRetriesUntilTheQueueTakesIt) {
    mRoom->mPauseFlg = 1; // held: requests are queued
    for (int32_t id = 0; id < 8; ++id) ASSERT_TRUE(mRoom->requestItemGet(id, true));
    const uint8_t script[] = {0x18, 42, 0x01, 1, 5, 0xFF};
    cRoomScript s;
    EXPECT_TRUE(s.runData(script));
    EXPECT_TRUE(s.run());
    EXPECT_FALSE(mRoom->isEventFlag(5));
    EXPECT_EQ(s.getData(), script); // still on the action

    mRoom->mPauseFlg = 0;
    mRoom->move(); // the play frame takes the first queued item
    ASSERT_EQ(mRoom->getQueuedItem(7), -1);
    EXPECT_FALSE(s.run());
    EXPECT_EQ(mRoom->getQueuedItem(7), 42);
    EXPECT_TRUE(mRoom->isEventFlag(5));
}

TEST_F(cRoomScriptActionsTest, EventPauseByMode) {
    const uint8_t demoOnly[] = {0x4B, 0x80, 0xFF};
    cRoomScript s;
    EXPECT_FALSE(s.runData(demoOnly));
    EXPECT_TRUE(mRoom->mEventPauseDemoSetOnly);
    EXPECT_TRUE(mUnits.getLine(13).isPaused());
    EXPECT_FALSE(mUnits.getLine(1).isPaused());
    EXPECT_FALSE(mUnits.getLine(23).isPaused());
    mRoom->move();
    EXPECT_EQ(mRoom->mRno & 0xFF, aRoom::RNO_EVENT_PAUSE);

    const uint8_t resume[] = {0x4B, 0x00, 0xFF};
    EXPECT_FALSE(s.runData(resume));
    mRoom->move();
    EXPECT_EQ(mRoom->mRno & 0xFF, 0u);
    EXPECT_FALSE(mUnits.getLine(13).isPaused());

    const uint8_t all[] = {0x4B, 0x01, 0xFF};
    EXPECT_FALSE(s.runData(all));
    EXPECT_FALSE(mRoom->mEventPauseDemoSetOnly);
    EXPECT_TRUE(mUnits.getLine(1).isPaused());
    EXPECT_TRUE(mUnits.getLine(13).isPaused());
}

TEST_F(cRoomScriptActionsTest, TutorialScreensAreSkippedWithTheSwitch) {
    ASSERT_TRUE(mDip.setSwitch(136, true));
    const uint8_t tutorial[] = {0x0E, 60, 0xFF};
    cRoomScript s;
    EXPECT_FALSE(s.runData(tutorial));
    EXPECT_EQ(mRoom->mRequestID, -1);
    const uint8_t shop[] = {0x0E, 100, 0xFF};
    EXPECT_FALSE(s.runData(shop));
    EXPECT_EQ(mRoom->mRequestID, 100);
    // Held now: another request retries.
    EXPECT_TRUE(s.runData(shop));
}

TEST_F(cRoomScriptActionsTest, GameAreaWordsAndRequests) {
    const uint8_t script[] = {0x1F, 2, 9,  0x33, 2,    0x33, 3,   0x76, 0x34, 0x12, 5,
                              0x00, 0x2C, 0x01, 3, 0xFF};
    cRoomScript s;
    EXPECT_FALSE(s.runData(script));
    EXPECT_EQ(mGame->mEventWork[2], 10u);
    EXPECT_EQ(mGame->mEventWork[3], 1u);
    EXPECT_EQ(mGame->mRetryRoomNo, 0x1234);
    EXPECT_EQ(mGame->mRetryEnterDoor, 5);
    EXPECT_EQ(mGame->mRetryPlPosSetFlg, 1);
    EXPECT_EQ(mGame->mRoomChgNo, 0x12Cu);
    EXPECT_EQ(mGame->mEnterDoor, 3u);
    EXPECT_TRUE(mGame->mPlPosSetFlg);
    EXPECT_EQ(mGame->mRoomChgFlg, 1u);

    // The work-counter condition reads the element it names, not the first one.
    const uint8_t check[] = {0xF0, 0x0E, 2, 10, 0x01, 1, 6, 0xF8, 0xF0, 0x0E, 0, 10, 0x01, 1, 7, 0xF8, 0xFF};
    EXPECT_FALSE(s.runData(check));
    EXPECT_TRUE(mRoom->isEventFlag(6));
    EXPECT_FALSE(mRoom->isEventFlag(7));
}

TEST_F(cRoomScriptActionsTest, FadeSettingsByKind) {
    const struct {
        uint8_t kind;
        uint8_t* field;
        uint8_t value;
    } rows[] = {{0, &aRoom::mFadeInNo, 1},      {1, &aRoom::mFadeOutNo, 1},  {2, &aRoom::mFadeDemoOutNo, 1},
                {3, &aRoom::mFadeDemoInNo, 1},  {4, &aRoom::mFadeInNo, 2},   {6, &aRoom::mFadeDemoOutNo, 4},
                {7, &aRoom::mFadeDemoInNo, 4},  {9, &aRoom::mFadeOutNo, 3},  {12, &aRoom::mFadeInNo, 4},
                {14, &aRoom::mFadeOutNo, 5}};
    for (const auto& r : rows) {
        *r.field = 0;
        const uint8_t script[] = {0x0F, r.kind, 0xFF};
        cRoomScript s;
        EXPECT_FALSE(s.runData(script));
        EXPECT_EQ(*r.field, r.value) << int(r.kind);
    }
}

TEST_F(cRoomScriptActionsTest, EndEnemySetsBySetNumberOrAll) {
    auto* a = new uEnemySetCtrl(1);
    auto* b = new uEnemySetCtrl(2);
    auto* c = new uEnemySetCtrl(2);
    for (cUnit* u : {static_cast<cUnit*>(a), static_cast<cUnit*>(b), static_cast<cUnit*>(c)}) ASSERT_TRUE(mUnits.addUnit(1, u, 0));
    cRoomScript s;
    const uint8_t none[] = {0x2C, 7, 0xFF};
    EXPECT_FALSE(s.runData(none));
    for (cUnit* u : {static_cast<cUnit*>(a), static_cast<cUnit*>(b), static_cast<cUnit*>(c)}) EXPECT_TRUE(u->isAlive());
    const uint8_t two[] = {0x2C, 2, 0xFF};
    EXPECT_FALSE(s.runData(two));
    EXPECT_TRUE(a->isAlive());
    EXPECT_FALSE(b->isAlive());
    EXPECT_FALSE(c->isAlive());
    const uint8_t all[] = {0x2C, 0xFF, 0xFF};
    EXPECT_FALSE(s.runData(all));
    EXPECT_FALSE(a->isAlive());

    // 0x04 puts a new controller of the set on line 1.
    const uint32_t before = mUnits.countLineUnits(1);
    const uint8_t create[] = {0x04, 9, 0xFF};
    EXPECT_FALSE(s.runData(create));
    EXPECT_EQ(mUnits.countLineUnits(1), before + 1);
}

TEST_F(cRoomScriptActionsTest, WarpKeepsThePlayerOrFallsBackToTheOrigin) {
    mRoom->mpEventHit = new cEventHit();
    mPlayer->mPos = ZrVector3(10.0f, 20.0f, 30.0f);
    mGame->mPlAngY = 1.25f;
    cRoomScript s;
    const uint8_t stay[] = {0x16, 0xFF, 0xFF};
    EXPECT_FALSE(s.runData(stay));
    EXPECT_EQ(mPlayer->mRestarts, 1);
    EXPECT_FLOAT_EQ(mPlayer->mRestartAt.x, 10.0f);
    EXPECT_FLOAT_EQ(mPlayer->mRestartAt.z, 30.0f);
    EXPECT_FLOAT_EQ(mPlayer->mRestartAngle, 1.25f);
    EXPECT_FLOAT_EQ(mGame->mPlPos.y, 20.0f);

    // An entrance without its record: the origin, angles 0.
    const uint8_t missing[] = {0x16, 0x85, 0xFF};
    EXPECT_FALSE(s.runData(missing));
    EXPECT_EQ(mPlayer->mRestarts, 2);
    EXPECT_FLOAT_EQ(mPlayer->mRestartAt.x, 0.0f);
    EXPECT_FLOAT_EQ(mPlayer->mRestartAngle, 0.0f);
    EXPECT_FLOAT_EQ(mGame->mCamAngY, 0.0f);
    EXPECT_FLOAT_EQ(mHub.mPlParamSave.mPlPos.x, 0.0f);

    // Without the hit areas the warp steps over its bytes.
    delete mRoom->mpEventHit;
    mRoom->mpEventHit = nullptr;
    EXPECT_FALSE(s.runData(stay));
    EXPECT_EQ(mPlayer->mRestarts, 2);
}

TEST_F(cRoomScriptActionsTest, ClearOfEnemiesKeepsTheOrbs) {
    auto* orb = new uOrb00();
    auto* other = new uEnemySetCtrl(1);
    auto* enemy = new uEnemySetCtrl(2);
    ASSERT_TRUE(mUnits.addUnit(16, orb, 0));
    ASSERT_TRUE(mUnits.addUnit(16, other, 0));
    ASSERT_TRUE(mUnits.addUnit(15, enemy, 0));
    const uint8_t script[] = {0x17, 1, 0xFF};
    cRoomScript s;
    EXPECT_FALSE(s.runData(script));
    EXPECT_TRUE(orb->isAlive());
    EXPECT_FALSE(other->isAlive());
    EXPECT_FALSE(enemy->isAlive());
    const uint8_t orbs[] = {0x67, 0xFF};
    EXPECT_FALSE(s.runData(orbs));
    EXPECT_FALSE(orb->isAlive());
}

TEST_F(cRoomScriptActionsTest, RetryActionsWaitWhileTheRoomOrHubIsMissing) {
    mAreas.mpArea[3] = nullptr;
    mAreas.mAreaPt = 3;
    cRoomScript s;
    for (const std::vector<uint8_t>& script :
         {std::vector<uint8_t>{0x05, 1, 0, 0xFF}, std::vector<uint8_t>{0x15, 1, 0, 2, 0xFF},
          std::vector<uint8_t>{0x79, 1, 2, 3, 0, 0xFF}}) {
        EXPECT_TRUE(s.runData(script.data())) << int(script[0]);
        EXPECT_EQ(s.getData(), script.data());
    }
    // Other actions that need the room only step over.
    const uint8_t flag[] = {0x01, 1, 3, 0x4B, 0x80, 0x60, 1, 0xFF};
    EXPECT_FALSE(s.runData(flag));
    mAreas.mpArea[3] = mRoom;
    mAreas.mAreaPt = 4;

    // A dying player holds the demo; then the demo of the scenario.
    mPlayer->mbDying = true;
    const uint8_t demo[] = {0x79, 11, 12, 13, 1, 0xFF};
    EXPECT_TRUE(s.runData(demo));
    EXPECT_FALSE(mRoom->isDemo());
    mPlayer->mbDying = false;
    mHub.mScenario = 2;
    EXPECT_FALSE(s.run());
    EXPECT_EQ(mRoom->mDemoNo, 13);
    EXPECT_EQ(mRoom->mDemoType, 1);
    // 0x07 waits while the demo is on.
    const uint8_t wait[] = {0x07, 0xFF};
    EXPECT_TRUE(s.runData(wait));
}

TEST_F(cRoomScriptActionsTest, SurvivalFloorTable) {
    float row[4];
    EXPECT_FALSE(cRoomScript::getSurvivalFloor(0, row));
    EXPECT_FALSE(cRoomScript::getSurvivalFloor(102, row));
    const struct {
        int32_t floor;
        float rate, time, boss;
    } rows[] = {{1, 100, 900, 0},     {19, 280, 900, 0},    {20, 999, 1800, 7200}, {21, 300, 600, 0},
                {89, 980, 600, 0},    {90, 999, 600, 0},    {99, 999, 600, 0},     {100, 1000, 1800, 7200},
                {101, 1000, 3600, 18000}};
    for (const auto& r : rows) {
        ASSERT_TRUE(cRoomScript::getSurvivalFloor(r.floor, row));
        EXPECT_FLOAT_EQ(row[0], r.rate) << r.floor;
        EXPECT_FLOAT_EQ(row[1], r.time) << r.floor;
        EXPECT_FLOAT_EQ(row[2], 2.0f) << r.floor;
        EXPECT_FLOAT_EQ(row[3], r.boss) << r.floor;
    }

    // Floors 0 and 102 change nothing.
    cRoomScript s;
    const uint8_t rate[] = {0x5B, 2, 0xFF};
    for (uint32_t floor : {0u, 102u}) {
        mGame->mEventWork[0] = floor;
        mHub.mEnemyDifficulty = 123.0f;
        EXPECT_FALSE(s.runData(rate));
        EXPECT_FLOAT_EQ(mHub.mEnemyDifficulty, 123.0f);
    }
    mGame->mEventWork[0] = 20;
    EXPECT_FALSE(s.runData(rate));
    EXPECT_FLOAT_EQ(mHub.mEnemyDifficulty, 999.0f);

    // The time bonus: doubled into the timer without damage, plain after it.
    mHub.mSecretTimer = 0.0f;
    const uint8_t bonus[] = {0x5B, 0, 0xFF};
    EXPECT_FALSE(s.runData(bonus));
    EXPECT_FLOAT_EQ(mHub.mSecretTimer, 3600.0f);
    EXPECT_FLOAT_EQ(mHub.mVigilIncrementTime, 1800.0f);
    mHub.mSecretPlayerDamage = true;
    EXPECT_FALSE(s.runData(bonus));
    EXPECT_FLOAT_EQ(mHub.mSecretTimer, 5400.0f);
}

TEST_F(cRoomScriptActionsTest, SecretObjectiveCounters) {
    cRoomScript s;
    mHub.mOrbCount2 = 100;
    const uint8_t store[] = {0x55, 0, 0xFF};
    EXPECT_FALSE(s.runData(store));
    EXPECT_EQ(mGame->mOrbCountStore, 100);
    mHub.mOrbCount2 = 150;
    const uint8_t gained[] = {0x55, 3, 0xFF};
    EXPECT_FALSE(s.runData(gained));
    EXPECT_EQ(mHub.mSecretCtrNumerator, 50);
    EXPECT_EQ(mHub.mSecretCtrDenominator, 99);
    EXPECT_FALSE(mRoom->isEventFlag(1));

    mHub.mSecretJustGuardCtr = 3;
    mHub.mSecretPlayerDamage = true;
    const uint8_t guard[] = {0x55, 7, 0xFF};
    EXPECT_FALSE(s.runData(guard));
    EXPECT_EQ(mHub.mSecretJustGuardCtr, 0);
    EXPECT_FALSE(mHub.mSecretPlayerDamage);
    EXPECT_EQ(mHub.mSecretCtrNumerator, 0);
    mHub.mSecretJustGuardCtr = 5;
    EXPECT_FALSE(s.runData(guard));
    EXPECT_TRUE(mRoom->isEventFlag(1));

    mRoom->setEventFlag(3);
    const uint8_t count[] = {0x55, 9, 0xFF};
    EXPECT_FALSE(s.runData(count));
    EXPECT_EQ(mHub.mSecretCtrNumerator, 2);
    EXPECT_EQ(mHub.mSecretCtrDenominator, 5);
}

TEST_F(cRoomScriptActionsTest, HubAndSaveFlags) {
    const uint8_t script[] = {0x4D, 1, 33, 0x27, 1, 37, 0x27, 0, 2, 0x4A, 0, 0x43, 0xFE, 0x22, 1, 0x6A, 3, 0xFF};
    cRoomScript s;
    mSave.mFlagEvent = 0;
    EXPECT_FALSE(s.runData(script));
    EXPECT_EQ(mHub.mKeyItemFlag, 2);
    EXPECT_EQ(mSave.mFlagEvent, 1u << 5);
    EXPECT_FALSE(mHub.mSecretTimerOn);
    EXPECT_TRUE(mHub.mSecretMissionStart);
    EXPECT_TRUE(mHub.mEventBattleFlag);
    EXPECT_TRUE(mHub.mEnemyNoDeathMode);

    const uint8_t off[] = {0x43, 0xF0, 0xFF};
    EXPECT_FALSE(s.runData(off));
    EXPECT_FALSE(mHub.mSecretMissionFlag);
    EXPECT_EQ(mHub.mSecretMissionNo, -1);
    const uint8_t on[] = {0x43, 7, 0xFF};
    EXPECT_FALSE(s.runData(on));
    EXPECT_TRUE(mHub.mSecretMissionFlag);
    EXPECT_EQ(mHub.mSecretMissionNo, 7);
}

TEST_F(cRoomScriptActionsTest, PlayerFigureChangeReplacesThePlayer) {
    const uint8_t script[] = {0x30, 4, 0xFF};
    cRoomScript s;
    EXPECT_FALSE(s.runData(script));
    EXPECT_FALSE(mPlayer->isAlive());
    EXPECT_EQ(mHub.getPlayer(), nullptr);
    // The new figure goes to line 13 after the old one.
    sUnit::MoveLine& line = mUnits.getLine(13);
    ASSERT_EQ(line.countUnits(), 2u);
    EXPECT_EQ(line.getUnitAt(1)->getDTI(), &uPlayerSolen::DTI);
    mPlayer = nullptr;
}

TEST_F(cRoomScriptActionsTest, SpecialCutSceneStepsAndBossPlacement) {
    cRoomScript s;
    const uint8_t player[] = {0x58, 3, 0x58, 6, 0xFF};
    EXPECT_FALSE(s.runData(player));
    EXPECT_EQ(mUnits.countLineUnits(31), 1u);
    EXPECT_TRUE(mRoom->mCancelPanscan);

    // Kind 2 passes without a demo and waits for frame 5180 of the demo schedule.
    const uint8_t frame[] = {0x58, 2, 0xFF};
    EXPECT_FALSE(s.runData(frame));
    mRoom->mDemoNo = 4;
    EXPECT_TRUE(s.runData(frame));

    auto* boss = new uCoord();
    ASSERT_TRUE(mUnits.addUnit(15, boss, 0));
    mHub.setBoss(boss);
    const uint8_t place[] = {0x7A, 0xE8, 0x03, 0, 0, 0xD0, 0x07, 0, 0, 0x18, 0xFC, 0xFF, 0xFF, 0xC8, 0xAF, 0x00, 0x00, 0xFF};
    EXPECT_FALSE(s.runData(place));
    EXPECT_FLOAT_EQ(boss->mPos.x, 1.0f);
    EXPECT_FLOAT_EQ(boss->mPos.y, 2.0f);
    EXPECT_FLOAT_EQ(boss->mPos.z, -1.0f);
    EXPECT_NEAR(boss->getAngle().y, 0.7853982f, 1e-4f);
    // 0x5D waits while there is a boss; 0x17 ends it.
    const uint8_t wait[] = {0x5D, 0xFF};
    EXPECT_TRUE(s.runData(wait));
    const uint8_t clear[] = {0x17, 1, 0x5D, 0xFF};
    EXPECT_FALSE(s.runData(clear));
    EXPECT_EQ(mHub.getBoss(), nullptr);
}

} // namespace
