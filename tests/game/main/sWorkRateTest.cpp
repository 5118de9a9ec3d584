#include "engine/app/cUnit.h"
#include "engine/app/sMain.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/sWorkRate.h"

#include <gtest/gtest.h>

namespace {

class cWorkRateTestUnit : public cUnit {
    ZR_DTI_DECLARE(cWorkRateTestUnit)
};
ZR_DTI_DEFINE(cWorkRateTestUnit, cUnit, 0)

class sWorkRateTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (uint32_t i = 0; i < sWorkRate::RATE_NUM; ++i) mRates.setRate(i, 2.0f + static_cast<float>(i));
        mMain.mDeltaTime = 1.5f;
    }
    sMain mMain;
    sDip mDip;
    sMediator mHub;
    sWorkRate mRates;
};

TEST_F(sWorkRateTest, TheMaskSelectsTheRatesMultiplied) {
    // Rates 2, 3, ..., 9 for indices 0 to 7.
    struct Case {
        uint32_t mMask;
        float mRate;
    };
    const Case cases[] = {
        {0x0, 1.0f},          {0x2, 1.0f},          {0x1, 2.0f},          {0x4, 4.0f},
        {0x5, 2.0f * 4.0f},   {0x8, 5.0f},          {0x10, 6.0f},         {0x20, 7.0f},
        {0x15, 2.0f * 4.0f * 6.0f},                  {0x40 | 0x80 | 0x2, 1.0f},
        {0x3f, 2.0f * 4.0f * 5.0f * 6.0f * 7.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mRates.getGroupRate(c.mMask), c.mRate) << c.mMask;
        EXPECT_EQ(mRates.getDeltaTime(c.mMask), c.mRate * 1.5f) << c.mMask;
    }
}

TEST_F(sWorkRateTest, TurboScalesGroupTwoByItsOwnRate) {
    mRates.resetRates();
    mRates.setRate(0, 3.0f);
    mRates.setRate(2, 0.5f);
    EXPECT_EQ(mRates.getDeltaTime(4), 0.5f * 1.5f);
    mHub.mTurboMode = true;
    EXPECT_EQ(mRates.getDeltaTime(4), 0.5f * 1.2f * 1.5f); // without rate 0
    EXPECT_EQ(mRates.getDeltaTime(1), 3.0f * 1.5f);       // only group 2 speeds up
    mHub.mTurboCancel = true;
    EXPECT_EQ(mRates.getDeltaTime(4), 0.5f * 1.5f);
    mDip.setSwitch(170, true);
    EXPECT_EQ(mRates.getDeltaTime(4), 0.5f * 1.2f * 1.5f);
}

TEST_F(sWorkRateTest, TheBenchmarkMissionCountsAtMostTwoFrames) {
    mRates.resetRates();
    mMain.mDeltaTime = 3.5f;
    EXPECT_EQ(mRates.getDeltaTime(1), 3.5f);
    mHub.mMissionNo = sMediator::BENCHMARK_MISSION;
    EXPECT_EQ(mRates.getDeltaTime(1), 2.0f);
    mMain.mDeltaTime = 1.25f;
    EXPECT_EQ(mRates.getDeltaTime(1), 1.25f);
}

TEST_F(sWorkRateTest, ResetAndOutOfRangeIndices) {
    mRates.resetRates();
    for (uint32_t i = 0; i < sWorkRate::RATE_NUM; ++i) EXPECT_EQ(mRates.getRate(i), i == 6 ? 1.2f : 1.0f) << i;
    mRates.setRate(8, 5.0f); // refused
    EXPECT_EQ(mRates.getRate(8), 1.0f);
    EXPECT_EQ(mRates.getGroupRate(0xff), 1.0f); // rates 1, 6 and 7 are not in the product
}

TEST_F(sWorkRateTest, AUnitsRecordScalesOnlyItsOwnDelta) {
    mRates.resetRates();
    mRates.setRate(0, 0.5f);
    cWorkRateTestUnit a, b;
    a.mDeltaTime = b.mDeltaTime = 2.0f;
    cWorkRate rate;
    rate.mpOwner = &a;
    rate.mSpeed = 3.0f;
    rate.update();
    EXPECT_EQ(a.mDeltaTime, 2.0f * 0.5f * 3.0f);
    EXPECT_EQ(rate.mRate, a.mDeltaTime);
    EXPECT_EQ(rate.getRate(), 1.5f);
    EXPECT_EQ(b.mDeltaTime, 2.0f);
    // Speed 0 stops the owner.
    rate.mSpeed = 0.0f;
    a.mDeltaTime = 2.0f;
    rate.update();
    EXPECT_EQ(a.mDeltaTime, 0.0f);
    // In the benchmark mission the owner's delta counts at most 2.
    mHub.mMissionNo = sMediator::BENCHMARK_MISSION;
    rate.mSpeed = 1.0f;
    a.mDeltaTime = 3.5f;
    rate.update();
    EXPECT_EQ(a.mDeltaTime, 2.0f * 0.5f);
}

} // namespace
