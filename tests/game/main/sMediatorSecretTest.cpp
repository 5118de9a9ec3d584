#include "engine/app/sMain.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/sWorkRate.h"

#include <gtest/gtest.h>

namespace {

class sMediatorSecretTest : public ::testing::Test {
protected:
    sMain mMain;
    sDip mDip;
    sMediator mHub;
};

TEST_F(sMediatorSecretTest, ASecretMissionIsFlaggedButStartsOnlyByItsEvent) {
    mHub.mSecretMissionStart = true;
    mHub.setSecretMission(3);
    EXPECT_TRUE(mHub.mSecretMissionFlag);
    EXPECT_FALSE(mHub.mSecretMissionStart);
    EXPECT_EQ(mHub.mSecretMissionNo, 3);
    mHub.mSecretMissionStart = true;
    mHub.setSecretMission(-5);
    EXPECT_FALSE(mHub.mSecretMissionFlag);
    EXPECT_FALSE(mHub.mSecretMissionStart);
    EXPECT_EQ(mHub.mSecretMissionNo, -1);

    mHub.mSecretJustGuardCtr = 4;
    mHub.mSecretBusterCtr = 2;
    mHub.mSecretPlayerDamage = mHub.mSecretEnemyDamage = true;
    mHub.mSecretCtrNumerator = 7;
    mHub.clearSecretFlags();
    EXPECT_FALSE(mHub.mSecretTimerOn || mHub.mSecretCounterOn || mHub.mSecretPlayerDamage || mHub.mSecretEnemyDamage);
    EXPECT_EQ(mHub.mSecretJustGuardCtr + mHub.mSecretBusterCtr, 0);
    EXPECT_EQ(mHub.mSecretCtrNumerator, 7); // the events' own counters stay
}

TEST_F(sMediatorSecretTest, TheTimerIsCappedAndStopsAtZero) {
    mHub.startSecretTimer(400000.0f);
    EXPECT_TRUE(mHub.mSecretTimerOn);
    EXPECT_EQ(mHub.mSecretTimer, 359999.0f);
    mHub.startSecretTimer(100.0f);
    mHub.addSecretTimer(359950.0f);
    EXPECT_EQ(mHub.mSecretTimer, 359999.0f);

    // Without the work-rate system a frame is 1.0.
    mHub.startSecretTimer(0.5f);
    mHub.updateSecretTimer();
    EXPECT_EQ(mHub.mSecretTimer, 0.0f);
    mHub.updateSecretTimer();
    EXPECT_EQ(mHub.mSecretTimer, 0.0f);
}

TEST_F(sMediatorSecretTest, TheTimerRunsOnTheWorkRateAndSlowedTimeInMissionTwelve) {
    sWorkRate rates;
    mMain.mDeltaTime = 1.0f;
    rates.setRate(0, 2.0f);
    rates.setRate(2, 3.0f);
    rates.setRate(5, 0.5f);
    const struct {
        int32_t mission;
        bool slow;
        float step;
    } cases[] = {{12, false, 6.0f}, {12, true, 3.0f}, {11, true, 6.0f}};
    for (const auto& c : cases) {
        mHub.mMissionNo = c.mission;
        mHub.mTimeSlowFlag = c.slow;
        mHub.startSecretTimer(100.0f);
        mHub.updateSecretTimer();
        EXPECT_EQ(mHub.mSecretTimer, 100.0f - c.step) << c.mission << " " << c.slow;
    }
}

TEST_F(sMediatorSecretTest, DebugSwitchesSetTheTimerOnce) {
    mHub.startSecretTimer(50.0f);
    mDip.mData.mDipSw[79] = true;
    mDip.mData.mDipSw[80] = true;
    mHub.updateSecretTimer();
    EXPECT_EQ(mHub.mSecretTimer, 599.0f);
    EXPECT_FALSE(mDip.mData.mDipSw[79]);
    EXPECT_TRUE(mDip.mData.mDipSw[80]); // the first switch wins this frame
    mHub.updateSecretTimer();
    EXPECT_EQ(mHub.mSecretTimer, 0.0f);
    EXPECT_FALSE(mDip.mData.mDipSw[80]);
}

TEST_F(sMediatorSecretTest, SurvivalTimesAddAndSet) {
    mHub.setVigilIncrementTime(60.0f);
    mHub.addVigilIncrementTime(30.0f);
    mHub.setVigilStylishTime(10.0f);
    mHub.addVigilStylishTime(-4.0f);
    EXPECT_EQ(mHub.mVigilIncrementTime, 90.0f);
    EXPECT_EQ(mHub.mVigilStylishTime, 6.0f);
}

TEST_F(sMediatorSecretTest, APauseDiscardsTheTimeUntilTheNextReading) {
    mMain.mTimer = 1000;
    mHub.resetPlayClock();
    mHub.saveSystemTimer();
    mMain.mTimer = 1500;
    EXPECT_EQ(mHub.readPlayClock(), 500u);
    mMain.mTimer = 1700;
    EXPECT_EQ(mHub.readPlayClock(), 700u); // the span since the last reading, once
    EXPECT_EQ(mHub.readPlayClock(), 700u);
    mHub.pausePlayClock();
    mMain.mTimer = 5000;
    EXPECT_EQ(mHub.readPlayClock(), 700u); // the paused span is lost
    mMain.mTimer = 5100;
    EXPECT_EQ(mHub.readPlayClock(), 800u); // and the clock runs again
    EXPECT_EQ(mHub.getSystemTimerElapsed(), 4100u);
    mHub.resetPlayClock();
    EXPECT_EQ(mHub.readPlayClock(), 0u);
}

TEST_F(sMediatorSecretTest, Em025StatusGoesBackToTheFightStart) {
    mHub.mEm025HeadDemo.mPartValue[4] = 12.0f;
    mHub.mEm025ZirUrir.mCoreStatus[8] = 3;
    mHub.mEm025ZirUrir.mVector = {1.0f, 2.0f, 3.0f};
    mHub.mEm025HeadDemo.mLast = 9;
    mHub.resetEm025Status();
    for (const sMediator::Em025Info* info : {&mHub.mEm025HeadDemo, &mHub.mEm025ZirUrir}) {
        for (uint32_t i = 0; i < sMediator::Em025Info::CORE_NUM; ++i) {
            EXPECT_EQ(info->mPartValue[i], 1000.0f);
            EXPECT_EQ(info->mCoreStatus[i], 0);
        }
        EXPECT_EQ(info->mVector.x + info->mVector.y + info->mVector.z, 0.0f);
        EXPECT_EQ(info->mLast, 0);
    }
}

} // namespace

// Without the main system the clocks read 0.
TEST(sMediatorSecretClockTest, ReadingsWithoutTheMainSystemAreZero) {
    sMediator hub;
    hub.resetPlayClock();
    EXPECT_EQ(hub.readPlayClock(), 0u);
    EXPECT_EQ(hub.getSystemTimerElapsed(), 0u);
}
