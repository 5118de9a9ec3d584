#include "engine/app/cUnitWatch.h"
#include "engine/app/sMain.h"
#include "engine/app/sUnit.h"
#include "engine/core/ZrPropertyList.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/player/uPlayer.h"
#include "game/screen/uFade.h"
#include "game/screen/uGUI_NowLoading.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

/// A plain unit for the hub's references.
class cMediatorTestUnit : public cUnit {
    ZR_DTI_DECLARE(cMediatorTestUnit)
};
ZR_DTI_DEFINE(cMediatorTestUnit, cUnit, 0)

/// The hub with a unit system (fades and loading screens live on its lines) and the
/// debug switches.
class sMediatorTest : public ::testing::Test {
protected:
    cUnit* addUnit(uint32_t line, cUnit* unit) {
        EXPECT_TRUE(mUnits.addUnit(line, unit, 0));
        return unit;
    }
    /// Ends a unit as the unit system does on the next move passes.
    static void endUnit(cUnit* unit) { unit->die(); }

    sUnit mUnits{32, 64};
    sDip mDip;
    sMediator mHub;
};

TEST_F(sMediatorTest, ConstructionSetsTheStartValues) {
    EXPECT_FALSE(mHub.mInit);
    EXPECT_EQ(mHub.mMissionNo, 0);
    EXPECT_EQ(mHub.mRoomNo, 998);
    EXPECT_EQ(mHub.mEnemyDifficulty, 500.0f);
    EXPECT_EQ(mHub.mGameDifficulty, 1);
    EXPECT_EQ(mHub.mHellGoldOrbCnt, 3);
    EXPECT_EQ(mHub.mSecretMissionNo, -1);
    EXPECT_EQ(mHub.mResourceNameNum, -1);
    EXPECT_STREQ(mHub.mResourceNameList[4095], "NULL");
    EXPECT_EQ(mHub.mEnemyDeadSELimitMax, 4);
    EXPECT_EQ(mHub.mKillChain.mTimer, 60.0f);
    EXPECT_EQ(mHub.mPendingDrop.mEnemyKind, -1);
    EXPECT_EQ(mHub.mEm025ZirUrir.mPartValue[8], 1000.0f);
    EXPECT_FALSE(mHub.mLinePause.mPauseBits[30]);
    EXPECT_TRUE(mHub.mLinePause.mSecondBits[30]);
    EXPECT_TRUE(mHub.mSecretTimerOn && mHub.mSecretCounterOn);
    EXPECT_EQ(sMediator::getInstance(), &mHub);

    // The property list: groups closed, the enemy tables as ten entries each.
    ZrPropertyList list;
    mHub.createProperty(&list);
    ZrProperty* tbl = list.find("mpAllDaemarTbl");
    ASSERT_NE(tbl, nullptr);
    EXPECT_EQ(tbl->getCount(), sMediator::ENEMY_TABLE_NUM);
    EXPECT_NE(list.findTyped(ZrProperty::TYPE_GROUPEND, "Em025InfoThalmund"), nullptr);
    EXPECT_NE(list.find("Em025CoreStatus_LegL"), nullptr);
    ZrProperty* demo = list.find("DemoMaxFps");
    ASSERT_NE(demo, nullptr);
    EXPECT_EQ(demo->getF32(), 1.0f); // without a main system
}

TEST_F(sMediatorTest, DeadUnitsReadAsNullFromTheNextMove) {
    uPlayer* player = static_cast<uPlayer*>(addUnit(3, new uPlayer()));
    cUnit* camera = addUnit(4, new cMediatorTestUnit());
    mHub.setPlayer(player);
    mHub.mpCamera = camera;
    mHub.move();
    EXPECT_EQ(mHub.getPlayer(), player); // state 1: created
    endUnit(player);
    EXPECT_EQ(mHub.getPlayer(), player); // until the hub's step
    mHub.move();
    EXPECT_EQ(mHub.getPlayer(), nullptr);
    EXPECT_EQ(mHub.mpCamera, camera);
    EXPECT_TRUE(mHub.mInit);
}

TEST_F(sMediatorTest, TheBossIsHeldWeaklyAndNotDroppedByTheHub) {
    cUnit* boss = addUnit(10, new cMediatorTestUnit());
    mHub.setBoss(boss);
    mHub.move();
    EXPECT_EQ(mHub.getBoss(), boss);
    endUnit(boss);
    mHub.move(); // the hub itself leaves the boss alone ...
    EXPECT_EQ(mHub.getBoss(), boss);
    // ... but the frame's check of weak pointers drops it before the unit can be deleted.
    cUnitWatchList::get().checkAll();
    EXPECT_EQ(mHub.getBoss(), nullptr);
    mUnits.move();
    mUnits.move();
    EXPECT_EQ(mHub.getBoss(), nullptr);
}

TEST_F(sMediatorTest, UniqueIdsWrapAfterTheLargestPositiveId) {
    sMediator::setNextUniqueId(0x7ffffffd);
    EXPECT_EQ(mHub.issueUniqueId(), 0x7ffffffd);
    EXPECT_EQ(mHub.issueUniqueId(), 0x7ffffffe);
    EXPECT_EQ(mHub.issueUniqueId(), 0);
    EXPECT_EQ(mHub.issueUniqueId(), 1);
}

TEST_F(sMediatorTest, TinyModeIsTheManyEnemyDifficultyInThreeRooms) {
    struct Case {
        int32_t mMission, mRoom, mDifficulty, mDebugDifficulty;
        bool mForce, mTiny;
    };
    const Case cases[] = {
        {14, 301, 4, -1, false, true},  {14, 301, 3, -1, false, false}, {17, 12, 4, -1, false, true},
        {17, 13, 4, -1, false, false},  {2, 306, 4, -1, false, true},   {14, 300, 4, -1, false, false},
        {14, 301, 1, 4, false, true},   {14, 301, 4, 3, false, false},  {14, 301, 1, -1, true, true},
        {5, 101, 4, -1, true, false},
    };
    for (const Case& c : cases) {
        mHub.mMissionNo = c.mMission;
        mHub.mRoomNo = c.mRoom;
        mHub.mGameDifficulty = c.mDifficulty;
        mDip.mData.mDifficulty = c.mDebugDifficulty;
        mDip.mData.mForceModeQMH = c.mForce;
        mHub.move();
        EXPECT_EQ(mHub.mTinyMode, c.mTiny) << c.mMission << "/" << c.mRoom << " difficulty " << c.mDifficulty
                                           << " debug " << c.mDebugDifficulty << " force " << c.mForce;
    }
}

TEST_F(sMediatorTest, AnEndedFadeInIsReleasedAnEndedFadeOutKept) {
    ASSERT_TRUE(mHub.fadeIn(10.0f));
    uFade* in = mHub.mpFade;
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->mKind, 0);
    EXPECT_EQ(in->getMoveLine(), sMediator::FADE_LINE);
    EXPECT_FALSE(mHub.isFadeEnd());
    mHub.move();
    EXPECT_EQ(mHub.mpFade, in); // not ended yet
    in->mEndFlag = 1;
    mHub.move();
    EXPECT_EQ(mHub.mpFade, nullptr);
    EXPECT_EQ(in->getState(), static_cast<uint32_t>(cUnit::STATE_DYING));

    ASSERT_TRUE(mHub.fadeOut(10.0f));
    uFade* out = mHub.mpFade;
    EXPECT_EQ(out->mKind, 1);
    out->mEndFlag = 1;
    mHub.move();
    EXPECT_EQ(mHub.mpFade, out);
    EXPECT_TRUE(mHub.isFadeEnd());
}

TEST_F(sMediatorTest, ABlackOutRefusesAFadeOutButNotAFadeIn) {
    ASSERT_TRUE(mHub.startFade(9, 0.0f));
    uFade* black = mHub.mpFade;
    EXPECT_EQ(black->mFrames, 60.0f); // 0 frames means 60
    EXPECT_FALSE(mHub.fadeOut(10.0f));
    EXPECT_EQ(mHub.mpFade, black);
    EXPECT_EQ(black->getState(), static_cast<uint32_t>(cUnit::STATE_CREATED));
    EXPECT_TRUE(mHub.fadeIn(10.0f));
    EXPECT_NE(mHub.mpFade, black);
    EXPECT_EQ(black->getState(), static_cast<uint32_t>(cUnit::STATE_DYING));
    mHub.releaseFade();
    EXPECT_EQ(mHub.mpFade, nullptr);
    EXPECT_TRUE(mHub.isFadeEnd());
    EXPECT_EQ(mHub.getFadeProgress(), 0.0f);
}

TEST_F(sMediatorTest, ANowLoadingScreenWithAParentEndsAfterIt) {
    cUnit* parent = addUnit(5, new cMediatorTestUnit());
    mHub.startNowLoadingParent(parent, 90.0f);
    cUnit* screen = mHub.mpNowLoading;
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(static_cast<uGUI_NowLoading*>(screen)->mParam, 90.0f);
    mHub.move();
    EXPECT_EQ(mHub.mpNowLoading, screen);
    endUnit(parent);
    mHub.move();
    EXPECT_EQ(mHub.mpNowLoading, nullptr);
    EXPECT_EQ(screen->getState(), static_cast<uint32_t>(cUnit::STATE_DYING));

    // Without a parent it stays until ended.
    mHub.startNowLoading(30.0f);
    cUnit* plain = mHub.mpNowLoading;
    for (int i = 0; i < 3; ++i) mHub.move();
    EXPECT_EQ(mHub.mpNowLoading, plain);
    mHub.endNowLoading();
    EXPECT_EQ(mHub.mpNowLoading, nullptr);
}

TEST_F(sMediatorTest, EnemyTablesHoldTenAndRefuseTheRest) {
    cMediatorTestUnit enemies[12];
    for (cMediatorTestUnit& e : enemies) mHub.addEnemy(&e, 0);
    EXPECT_EQ(mHub.NativeDaemarNum, 10u);
    EXPECT_EQ(mHub.AllDaemarNum, 10u);
    EXPECT_EQ(mHub.mpNativeDaemarTbl[9], &enemies[9]);
    EXPECT_EQ(mHub.getRefusedEnemyNum(), 2u);
    // An artificial enemy still finds room in its own table.
    EXPECT_TRUE(mHub.addEnemy(&enemies[11], 1));
    EXPECT_EQ(mHub.ArtificialDaemarNum, 1u);
    EXPECT_EQ(mHub.AllDaemarNum, 10u);
    mHub.clearEnemyList();
    EXPECT_EQ(mHub.NativeDaemarNum + mHub.ArtificialDaemarNum + mHub.AllDaemarNum, 0u);
    EXPECT_EQ(mHub.mpAllDaemarTbl[0], nullptr);
}

TEST_F(sMediatorTest, TimersCountDownInTheHubsStep) {
    mHub.mDisablePowerUpTimer = 1.5f;
    mHub.mKillChain.mActive = true;
    mHub.mKillChain.mCount = 3;
    mHub.mKillChain.mTimer = 0.5f;
    cMediatorTestUnit dying;
    mHub.mpEnemyDeadSEUnit[7] = &dying;
    mHub.mEnemyDeadSETimer[7] = 2.0f;
    mHub.requestFreezeDistortionResolve();
    mHub.move();
    EXPECT_EQ(mHub.mDisablePowerUpTimer, 0.5f);
    EXPECT_FALSE(mHub.mKillChain.mActive);
    EXPECT_EQ(mHub.mKillChain.mCount, 0);
    EXPECT_EQ(mHub.mKillChain.mTimer, 60.0f);
    EXPECT_EQ(mHub.mpEnemyDeadSEUnit[7], &dying);
    EXPECT_FALSE(mHub.isFreezeDistortionResolve());
    mHub.move();
    EXPECT_EQ(mHub.mDisablePowerUpTimer, 0.0f); // not below 0
    EXPECT_EQ(mHub.mpEnemyDeadSEUnit[7], nullptr);
    EXPECT_EQ(mHub.mEnemyDeadSETimer[7], 0.0f);
}

// --- frame-rate requests --------------------------------------------------------------------

class sMediatorFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hub's own request from its "FrameRate" option goes first.
        mHub.applyFrameRate();
        mHub.applyFrameWait();
    }
    sMain mMain;
    sDip mDip;
    sMediator mHub;
};

TEST_F(sMediatorFrameTest, TheFirstRequestOfAFrameWins) {
    EXPECT_TRUE(mHub.requestFrameRate(30));
    EXPECT_FALSE(mHub.requestFrameRate(60));
    EXPECT_TRUE(mHub.requestFrameRate(30));
    mHub.applyFrameRate();
    EXPECT_EQ(mMain.mFps, 29.97f);
    EXPECT_TRUE(mHub.requestFrameRate(60)); // a new frame takes a new request

    EXPECT_TRUE(mHub.requestFrameWait(false, false));
    EXPECT_FALSE(mHub.requestFrameWait(true, false));
    EXPECT_TRUE(mHub.requestFrameWait(true, true));
    // "FrameRate" keeps 1 and 2; anything else stores 2.
    for (int32_t value : {1, 0, 7, 2, -1}) {
        mHub.setFrameRateOption(value);
        EXPECT_EQ(mHub.getFrameRateOption(), (value == 1) ? 1 : 2) << value;
    }
}

TEST_F(sMediatorFrameTest, ThirtyIsTheVideoRateWithWideBounds) {
    ASSERT_TRUE(mHub.requestFrameRate(30));
    mHub.applyFrameRate();
    EXPECT_EQ(mMain.mFps, 29.97f);
    EXPECT_EQ(mMain.mDeltaTimeLimite, 16.0f);
    EXPECT_EQ(mMain.mDeltaTimeBorder, 10000.0f);
    EXPECT_EQ(mMain.mMaxFps, 10000.0f);
    EXPECT_TRUE(mHub.mDemoFlag30FPS);

    ASSERT_TRUE(mHub.requestFrameRate(60));
    mHub.applyFrameRate();
    EXPECT_EQ(mMain.mFps, 60.0f);
    EXPECT_EQ(mMain.mMaxFps, 120.0f); // option 2
    EXPECT_EQ(mMain.mDeltaTimeLimite, 2.0f);
    EXPECT_EQ(mMain.mDeltaTimeBorder, 100.0f);
    EXPECT_FALSE(mHub.mDemoFlag30FPS);
}

TEST_F(sMediatorFrameTest, LimitersFollowTheOptionAndTheTestSwitches) {
    struct Case {
        int32_t mOption;
        bool m168, m169;
        float mRate, mMax;
    };
    const Case cases[] = {
        {0, false, false, 60, 30},  {1, false, false, 60, 60},    {2, false, false, 60, 120},
        {2, true, false, 60, 30},   {2, false, true, 60, 25},     {2, true, true, 60, 30},
        {2, true, false, 30, 15},   {2, false, true, 30, 12.5f},  {1, false, false, 30, 10000},
    };
    for (const Case& c : cases) {
        mHub.mOptFrameRate = c.mOption;
        mDip.setSwitch(168, c.m168);
        mDip.setSwitch(169, c.m169);
        ASSERT_TRUE(mHub.requestFrameRate(c.mRate));
        mHub.applyFrameRate();
        EXPECT_EQ(mMain.mMaxFps, c.mMax) << c.mOption << " " << c.m168 << c.m169 << " " << c.mRate;
    }
}

TEST_F(sMediatorFrameTest, TheBenchmarkMissionChangesOnlyTheRate) {
    mHub.mMissionNo = sMediator::BENCHMARK_MISSION;
    mMain.mMaxFps = 77.0f;
    mMain.mDeltaTimeLimite = 5.0f;
    ASSERT_TRUE(mHub.requestFrameRate(30));
    mHub.applyFrameRate();
    EXPECT_EQ(mMain.mFps, 29.97f);
    EXPECT_TRUE(mHub.mDemoFlag30FPS);
    EXPECT_EQ(mMain.mMaxFps, 77.0f);
    EXPECT_EQ(mMain.mDeltaTimeLimite, 5.0f);
}

TEST_F(sMediatorFrameTest, FixedStepsOnlyWithTheSixtyOption) {
    mHub.mOptFrameRate = 1;
    ASSERT_TRUE(mHub.requestFrameWait(true, false));
    mHub.applyFrameWait();
    EXPECT_TRUE(mMain.mFrameWait);
    mHub.mOptFrameRate = 2;
    ASSERT_TRUE(mHub.requestFrameWait(true, false));
    mHub.applyFrameWait();
    EXPECT_FALSE(mMain.mFrameWait);
    // Switch 178 keeps what is set.
    mMain.setFrameWait(true);
    mDip.setSwitch(178, true);
    ASSERT_TRUE(mHub.requestFrameWait(true, false));
    mHub.applyFrameWait();
    EXPECT_TRUE(mMain.mFrameWait);
    mMain.mMaxFps = 50.0f;
    mHub.resetMaxFrameRate();
    EXPECT_EQ(mMain.mMaxFps, 50.0f);
    mDip.setSwitch(178, false);
    mHub.resetMaxFrameRate();
    EXPECT_EQ(mMain.mMaxFps, 120.0f);
    EXPECT_FALSE(mMain.mFrameWait);
}

TEST_F(sMediatorFrameTest, DemoMaxFpsIsTheMainSystemsLimiter) {
    mHub.setDemoMaxFps(35.0f);
    EXPECT_EQ(mMain.mMaxFps, 35.0f);
    EXPECT_EQ(mHub.getDemoMaxFps(), 35.0f);
}

} // namespace
