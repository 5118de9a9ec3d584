// What the save data uses of its neighbours: the work rates' delta time, the
// hub's move-line restore and carried hit points.
#include "engine/app/sMain.h"
#include "engine/app/sUnit.h"
#include "game/main/sDip.h"
#include "game/main/services/sKaldoPad.h"
#include "game/main/sLockOnTargetMgr.h"
#include "game/main/sMediator.h"
#include "game/main/sWorkRate.h"
#include "game/main/save/sSave.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

TEST(sSaveNeighboursTest, WorkRatesScaleTheFrameDeltaByTheirGroups) {
    sMain::setLogicalProcessorOverride(2);
    std::unique_ptr<sMain> main(new sMain);
    sMediator hub;
    sWorkRate rates;
    main->mDeltaTime = 3.5f;
    rates.setRate(0, 0.5f);
    rates.setRate(2, 2.0f);
    rates.setRate(5, 3.0f);
    EXPECT_EQ(rates.getDeltaTime(0), 3.5f);
    EXPECT_EQ(rates.getDeltaTime(0x2), 3.5f); // bit 1 selects nothing
    EXPECT_EQ(rates.getDeltaTime(0x1), 1.75f);
    EXPECT_EQ(rates.getDeltaTime(0x21), 5.25f);
    // Turbo multiplies group bit 2 by rate 6 (1.2), and so does debug switch 170.
    hub.setTurboMode(true);
    EXPECT_FLOAT_EQ(rates.getDeltaTime(0x4), 2.0f * 1.2f * 3.5f);
    hub.mTurboCancel = true;
    EXPECT_FLOAT_EQ(rates.getDeltaTime(0x4), 2.0f * 3.5f);
    {
        sDip dip;
        dip.mData.mDipSw[170] = true;
        EXPECT_FLOAT_EQ(rates.getDeltaTime(0x4), 2.0f * 1.2f * 3.5f);
    }
    // The benchmark mission takes a delta above 2.0 as 2.0.
    hub.mMissionNo = 80;
    EXPECT_EQ(rates.getDeltaTime(0), 2.0f);
    rates.resetRates();
    EXPECT_EQ(rates.getRate(6), 1.2f);
    EXPECT_EQ(rates.getRate(0), 1.0f);
    main.reset();
    sMain::setLogicalProcessorOverride(0);
}

TEST(sSaveNeighboursTest, TheHubRestoresMoveLinesButSeventeenOnRequest) {
    sUnit units(32, 64);
    sMediator hub;
    hub.mLinePause.mPauseBits[3] = true;
    hub.mLinePause.mSecondBits[3] = false;
    hub.mLinePause.mPauseBits[17] = true;
    // Nothing happens without the request.
    hub.restoreMoveLines();
    EXPECT_FALSE(units.getLine(3).isPaused());
    hub.mLinePause.mRestoreRequest = true;
    hub.restoreMoveLines();
    EXPECT_FALSE(hub.mLinePause.mRestoreRequest);
    EXPECT_TRUE(units.getLine(3).isPaused());
    EXPECT_FALSE(units.getLine(3).isDrawn());
    // One saved entry per line without 17: entry 17 is line 18's.
    EXPECT_FALSE(units.getLine(17).isPaused());
    EXPECT_TRUE(units.getLine(18).isPaused());
    EXPECT_TRUE(units.getLine(4).isDrawn());

    // The save data's per-frame step asks for the restore every frame.
    sSave save;
    hub.mLinePause.mPauseBits[3] = false;
    hub.mLinePause.mRestoreRequest = true;
    save.move();
    EXPECT_FALSE(units.getLine(3).isPaused());
}

TEST(sSaveNeighboursTest, CarriedHitPointsComeFromTheSaveData) {
    sMediator hub;
    EXPECT_EQ(hub.mPlParamSave.mPlHitPointMax, 6000.0f);
    sSave save;
    save.mPlHpMax = 12000.0f;
    save.mPlDaemarMax = 5000.0f;
    hub.mPlParamSave.reset();
    EXPECT_EQ(hub.mPlParamSave.mPlHitPointMax, 12000.0f);
    EXPECT_EQ(hub.mPlParamSave.mPlHitPointNow, 12000.0f);
    EXPECT_EQ(hub.mPlParamSave.mPlDaemarTrgMax, 5000.0f);
    EXPECT_EQ(hub.mPlParamSave.mPlDaemarTrgNow, 3000.0f);
}

TEST(sSaveNeighboursTest, OptionsReachTheLockOnManagerAndThePads) {
    sLockOnTargetMgr lockOn;
    sKaldoPad pads;
    lockOn.setLockOnType(2);
    sSave save;
    // Construction starts the manager at type 0 and keeps its type as the option.
    EXPECT_EQ(lockOn.getLockOnType(), 0);
    EXPECT_EQ(save.mLockOnType, 0);
    EXPECT_TRUE(pads.mPadInfo[0].mIsVibEnable);
    lockOn.setLockOnType(1);
    save.resetOptions();
    EXPECT_EQ(save.mLockOnType, 1);
    save.resetOptionsAndControls();
    EXPECT_EQ(lockOn.getLockOnType(), 0);
    lockOn.setLockOnType(3); // refused
    EXPECT_EQ(lockOn.getLockOnType(), 0);

    // Loading passes the vibration option to both pads.
    save.mIsVibration = false;
    save.updateLoadAfter();
    EXPECT_FALSE(pads.mPadInfo[0].mIsVibEnable);
    EXPECT_FALSE(pads.mPadInfo[1].mIsVibEnable);
}

TEST(sSaveNeighboursTest, SubtitlesAreOffByDefaultOnlyForEnglishUsers) {
    const char* old = std::getenv("LC_ALL");
    const std::string kept = old ? old : "";
    sSave save;
    const struct {
        const char* locale;
        bool subtitles;
    } cases[] = {{"en_GB.UTF-8", false}, {"en_US", false}, {"de_DE.UTF-8", true}, {"ja_JP", true}, {"C", true}};
    for (const auto& c : cases) {
        setenv("LC_ALL", c.locale, 1);
        save.setDefaultSubtitles();
        EXPECT_EQ(save.mIsSubTitles, c.subtitles) << c.locale;
    }
    if (old)
        setenv("LC_ALL", kept.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

} // namespace
