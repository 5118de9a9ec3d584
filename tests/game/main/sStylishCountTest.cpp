#include "engine/app/sUnit.h"
#include "game/enemy/uEm035.h"
#include "game/enemy/uEnemySetCtrl.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/sStylishCount.h"
#include "game/main/sWorkRate.h"
#include "game/player/uPlayer.h"
#include "game/player/uPlayerRavikBoss.h"

#include <gtest/gtest.h>

namespace {

// The counter alone (no hub: every situation counts, nothing resets it), thresholds 100
// for ranks 0-4 and 200, 300, 400 for 5-7 (A5 200, A6 500, A7 900).
class sStylishCountTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int r = 0; r < 5; ++r) mCount.rankUpMax[r] = 100;
        mCount.rankUpMax[5] = 200;
        mCount.rankUpMax[6] = 300;
        mCount.rankUpMax[7] = 400;
    }
    /// A scoring move of fresh id `id` worth `points`.
    void score(sStylishCount::MoveId id, float points) { mCount.addPoint(id, 60.0f, points, 0); }

    sWorkRate mRates;
    sStylishCount mCount;
};

TEST_F(sStylishCountTest, PointsClimbTheRanksByThresholdsThenByRunningSums) {
    const struct {
        int32_t rank;
        float gauge;
        float points;
        int32_t endRank;
        float endGauge;
    } cases[] = {
        {0, 0.0f, 250.0f, 2, 50.0f},   // two ranks at once
        {0, 0.0f, 100.0f, 0, 100.0f},  // not above the threshold
        {4, 90.0f, 20.0f, 5, 10.0f},   // into rank 5: the gauge starts toward A5
        {5, 150.0f, 60.0f, 6, 210.0f}, // A5 reached: the gauge keeps counting
        {6, 450.0f, 600.0f, 7, 899.0f}, // rank 7 stops at A7 - 1
        {7, 899.0f, 50.0f, 7, 899.0f},
    };
    sStylishCount::MoveId id = 100;
    for (const auto& c : cases) {
        mCount.mComboRank = c.rank;
        mCount.mComboGauge = c.gauge;
        mCount.mRankHoldTimer = 0.0f;
        score(++id, c.points);
        EXPECT_EQ(mCount.mComboRank, c.endRank) << c.rank << " + " << c.points;
        EXPECT_EQ(mCount.mComboGauge, c.endGauge) << c.rank << " + " << c.points;
    }
    // A promotion to 6 or 7 holds the gauge for 90 frames.
    EXPECT_EQ(mCount.mRankHoldTimer, 0.0f);
    mCount.mComboRank = 5;
    mCount.mComboGauge = 190.0f;
    score(++id, 20.0f);
    EXPECT_EQ(mCount.mComboRank, 6);
    EXPECT_EQ(mCount.mRankHoldTimer, sStylishCount::RANK_HOLD_TIME);
}

TEST_F(sStylishCountTest, AnActiveMoveEarnsNothingUntilItsTimeRunsOut) {
    // A hit's id is recorded, and blocks only once the player leaves the action.
    mCount.addHitPoint(7, false, 3.0f, 10.0f, 1.0f, 1.0f, 0.0f, true);
    EXPECT_EQ(mCount.mComboGauge, 10.0f);
    EXPECT_TRUE(mCount.isMoveFree(7));
    mCount.addHitPoint(7, true, 3.0f, 10.0f, 1.0f, 1.0f, 0.0f, true); // same id kept: 20 more
    EXPECT_EQ(mCount.mComboGauge, 30.0f);
    mCount.activateRecorded();
    EXPECT_FALSE(mCount.isMoveFree(7));

    // Blocked: no points, nothing recorded, but the statistics count (weight 10 at rank 0).
    mCount.addHitPoint(7, false, 3.0f, 10.0f, 2.0f, 3.0f, 0.0f, true);
    EXPECT_EQ(mCount.mComboGauge, 30.0f);
    EXPECT_EQ(mCount.mStyleTotal, 4.0f);
    EXPECT_EQ(mCount.mStyleWeightSum, 10.0f + 10.0f + 60.0f);
    EXPECT_EQ(mCount.mStyleAverage, 80.0f / 4.0f);
    // Without the repeat check the hit counts.
    mCount.addHitPoint(7, false, 3.0f, 10.0f, 0.0f, 0.0f, 0.0f, false);
    EXPECT_EQ(mCount.mComboGauge, 40.0f);

    // The slot's three frames run out.
    for (int f = 0; f < 3; ++f) mCount.update();
    EXPECT_TRUE(mCount.isMoveFree(7));

    // A pending move waits for the next action change; the taunt is move 1.
    score(1, 0.0f);
    EXPECT_TRUE(mCount.isTauntActive());
    mCount.addPoint(2, 60.0f, 5.0f, 1);
    EXPECT_TRUE(mCount.isMoveFree(2));
    mCount.activatePending();
    EXPECT_FALSE(mCount.isMoveFree(2));
}

TEST_F(sStylishCountTest, ANewMoveWithEveryslotBusyReplacesTheSmallestTime) {
    for (int i = 0; i < sStylishCount::MOVE_SLOT_NUM; ++i) mCount.addPoint(1000 + i, 50.0f + float(i), 0.0f, 0);
    mCount.mMoveSlot[12].mTime = 20.0f;
    mCount.mMoveSlot[20].mTime = 20.0f; // equal: the first wins
    score(5000, 0.0f);
    EXPECT_EQ(mCount.mMoveSlot[12].mId, 5000);
    EXPECT_EQ(mCount.mMoveSlot[20].mId, 1020);

    for (sStylishCount::MoveSlot& s : mCount.mMoveSlot) s.mTime = 1000.0f;
    score(6000, 0.0f);
    EXPECT_EQ(mCount.mMoveSlot[0].mId, 6000); // no time below 1000: slot 0
}

TEST_F(sStylishCountTest, DrainingEmptiesTheGaugeButOnlyRanksSixAndSevenFall) {
    for (int r = 0; r < 8; ++r) mCount.rankDownSpeed[r] = 10.0f;
    mCount.mComboRank = 3;
    mCount.mComboGauge = 50.0f;
    for (int f = 0; f < 10; ++f) mCount.update();
    EXPECT_EQ(mCount.mComboRank, 3);
    EXPECT_EQ(mCount.mComboGauge, 0.0f);

    mCount.mComboRank = 7;
    mCount.mComboGauge = 505.0f; // above A6 = 500
    mCount.mRankHoldTimer = 2.0f;
    mCount.update(); // still held
    EXPECT_EQ(mCount.mComboGauge, 505.0f);
    mCount.update(); // the hold runs out, and the gauge drains in the same frame
    EXPECT_EQ(mCount.mComboRank, 6); // 495 < A6
    for (int f = 0; f < 30; ++f) mCount.update();
    EXPECT_EQ(mCount.mComboRank, 5); // below A5 = 200
}

TEST_F(sStylishCountTest, AHitTakenKnocksTheRankDown) {
    const int32_t expect[8] = {0, 0, 0, 1, 2, 3, 3, 3};
    for (int32_t r = 0; r < 8; ++r) {
        mCount.mComboRank = r;
        mCount.mComboGauge = 77.0f;
        mCount.dropRankOnDamage();
        EXPECT_EQ(mCount.mComboRank, expect[r]) << r;
        EXPECT_EQ(mCount.mComboGauge, 0.0f) << r;
    }
}

TEST_F(sStylishCountTest, DebugSwitch184MultipliesHitsByTenUntilTheNextReset) {
    sDip dip;
    dip.mData.mDipSw[184] = true;
    mCount.addHitPoint(1, false, 10.0f, 3.0f, 0.0f, 0.0f, 0.0f, false);
    EXPECT_EQ(mCount.mComboGauge, 30.0f);
    dip.mData.mDipSw[184] = false;
    mCount.addHitPoint(2, false, 10.0f, 3.0f, 0.0f, 0.0f, 0.0f, false);
    EXPECT_EQ(mCount.mComboGauge, 60.0f); // still ten times
    mCount.reset();
    mCount.addHitPoint(3, false, 10.0f, 3.0f, 0.0f, 0.0f, 0.0f, false);
    EXPECT_EQ(mCount.mComboGauge, 3.0f);
}

// With the hub: battles, the player, and the situations that do not count.
class sStylishCountHubTest : public sStylishCountTest {
protected:
    void SetUp() override {
        sStylishCountTest::SetUp();
        mPlayer = new uPlayer();
        ASSERT_TRUE(mUnits.addUnit(3, mPlayer, 0));
        for (int r = 0; r < 8; ++r) {
            mPlayer->mStyleRankParam.mRankUp[r] = 100.9f; // truncated to 100
            mPlayer->mStyleRankParam.mRankDown[r] = 1.0f;
        }
        mHub.setPlayer(mPlayer);
        mCount.loadRankParams();
    }
    sUnit mUnits{32, 64};
    sMediator mHub;
    uPlayer* mPlayer = nullptr;
};

TEST_F(sStylishCountHubTest, LeavingTheBattleResetsAndKeepsTheLastRank) {
    mHub.mEventBattleFlag = true;
    score(10, 250.0f);
    mCount.update();
    EXPECT_TRUE(mCount.mAfterBattle);
    EXPECT_EQ(mCount.mAfterBattleTimer, 180.0f);
    EXPECT_EQ(mCount.mComboRank, 2);
    EXPECT_FALSE(mCount.isBattleEnding());

    mHub.mEventBattleFlag = false;
    EXPECT_TRUE(mCount.isBattleEnding());
    mCount.update();
    EXPECT_EQ(mCount.mLastRank, 2);
    EXPECT_EQ(mCount.mComboRank, 0);
    EXPECT_EQ(mCount.rankUpMax[0], 100); // reloaded from the player
    EXPECT_EQ(mCount.mAfterBattleTimer, 179.0f);
    for (int f = 0; f < 179; ++f) mCount.update();
    EXPECT_FALSE(mCount.mAfterBattle);

    // A spawn set in battle, or a uEm035 near the player, keeps the fight on.
    uEnemySetCtrl* set = new uEnemySetCtrl();
    set->mBattleMember = 1;
    ASSERT_TRUE(mUnits.addUnit(1, set, 0));
    mCount.update();
    EXPECT_TRUE(mCount.mAfterBattle);
    set->mBattleMember = 0;
    uEm035* em = new uEm035();
    em->mPos = {1499.0f, 0.0f, 0.0f};
    ASSERT_TRUE(mUnits.addUnit(10, em, 0));
    mCount.mAfterBattleTimer = 5.0f;
    mCount.update();
    EXPECT_EQ(mCount.mAfterBattleTimer, 180.0f);
    em->mPos = {1500.0f, 0.0f, 0.0f};
    mCount.update();
    EXPECT_EQ(mCount.mAfterBattleTimer, 179.0f);
}

TEST_F(sStylishCountHubTest, TheTauntHoldsTheRank) {
    mHub.mEventBattleFlag = true;
    mCount.mComboRank = 3;
    mCount.mComboGauge = 50.0f;
    mPlayer->mActionNo = uPlayer::ACTION_TAUNT;
    mPlayer->mTauntScore = true;
    EXPECT_TRUE(mCount.isRankHeld());
    mCount.update();
    EXPECT_EQ(mCount.mComboGauge, 50.0f);
    mPlayer->mTauntScore = false;
    EXPECT_FALSE(mCount.isRankHeld());
    mCount.update();
    EXPECT_EQ(mCount.mComboGauge, 49.0f);
}

TEST_F(sStylishCountHubTest, SomeSituationsEarnNoPoints) {
    uPlayerRavikBoss* boss = new uPlayerRavikBoss();
    ASSERT_TRUE(mUnits.addUnit(15, boss, 0));
    const struct {
        const char* name;
        int32_t mission, campaign, room;
        bool withBoss;
        uint32_t phase;
        bool counts;
    } cases[] = {
        {"Ravik's boss in phase 5", 1, 0, 0, true, 5, false},
        {"Ravik's boss in phase 6", 1, 0, 0, true, 6, true},
        {"mission 1 without a boss", 1, 0, 0, false, 0, true},
        {"campaign 1, room 502, no boss", 20, 1, 502, false, 0, false},
        {"campaign 1, room 502, a boss", 20, 1, 502, true, 9, true},
        {"campaign 2, room 11", 20, 2, 11, false, 0, false},
        {"campaign 2, room 12", 20, 2, 12, false, 0, true},
        {"another mission", 5, 0, 11, false, 0, true},
    };
    sStylishCount::MoveId id = 50;
    for (const auto& c : cases) {
        mHub.mMissionNo = c.mission;
        mHub.mCampaignNo = c.campaign;
        mHub.mRoomNo = c.room;
        if (c.withBoss) mHub.setBoss(boss);
        else mHub.clearBoss();
        boss->mPhase = c.phase;
        mCount.mComboGauge = 0.0f;
        mCount.mComboRank = 0;
        score(++id, 10.0f);
        EXPECT_EQ(mCount.mComboGauge, c.counts ? 10.0f : 0.0f) << c.name;
        // A hit without the repeat check counts whatever the situation.
        mCount.addHitPoint(++id, false, 5.0f, 1.0f, 0.0f, 0.0f, 0.0f, false);
        EXPECT_EQ(mCount.mComboGauge, c.counts ? 11.0f : 1.0f) << c.name;
    }
}

} // namespace
