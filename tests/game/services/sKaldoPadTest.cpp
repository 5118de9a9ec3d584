#include "engine/app/sUnit.h"
#include "engine/core/ZrDTI.h"
#include "engine/io/ZrRegistry.h"
#include "game/main/services/nKaldoServiceState.h"
#include "game/main/services/sKaldoPad.h"
#include "platform/input/ZrPlatformPad.h"
#include "platform/input/ZrPlatformPadScript.h"
#include "tests/game/services/ZrPadFixture.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The game pad system on a clock the test moves.
class cKaldoPadTestSystem : public sKaldoPad {
public:
    uint64_t getClock() override { return mNow; }
    void frame(uint32_t ms) {
        mNow += ms;
        move();
    }
    uint64_t mNow = 1000;
};

class KaldoPadTest : public ZrPadFixture {
protected:
    void releasePads() override { mPads.reset(); }
    ZrPlatformPadScript* attachController() { return ZrPadFixture::attachController("Kaldo Test Controller"); }
    cKaldoPadTestSystem& makePads() {
        mPads = std::make_unique<cKaldoPadTestSystem>();
        return *mPads;
    }

    std::unique_ptr<cKaldoPadTestSystem> mPads;
};

TEST_F(KaldoPadTest, TheUserViewCopiesTheBoundPad) {
    ZrPlatformPadScript* c = attachController();
    cKaldoPadTestSystem& pads = makePads();
    EXPECT_EQ(sKaldoPad::getInstance(), &pads);
    EXPECT_TRUE(pads.mIsFixUserPadId);
    EXPECT_EQ(pads.mDebugPadId, 1);
    const sKaldoPad::cPadInfo& view = pads.mPadInfo[0];
    EXPECT_FALSE(view.mIsEnable);
    EXPECT_EQ(view.mDecideBtn, 0x4000u);
    EXPECT_EQ(view.mCancelBtn, 0x2000u);

    pads.frame(16);
    c->setButton(ZrPlatformPad::A, true);
    c->setAxis(ZrPlatformPadScript::AXIS_LEFT_X, 16384);
    pads.frame(16);
    EXPECT_TRUE(view.mIsEnable);
    EXPECT_FALSE(view.mbMerged);
    EXPECT_EQ(view.mBtn.on & 0xFFFFu, sKaldoPad::BTN_RDOWN);
    EXPECT_EQ(view.mBtn.trg & 0xFFFFu, sKaldoPad::BTN_RDOWN);
    EXPECT_EQ(pads.getTrg(0) & 0xFFFFu, sKaldoPad::BTN_RDOWN);
    EXPECT_EQ(pads.getTrg(7), 0u);
    EXPECT_EQ(view.mPress.Rdown, 1.0f);
    EXPECT_EQ(view.mPress.Rright, 0.0f);
    EXPECT_NEAR(view.mAnlg[sKaldoPad::LEFT].x, 16384.0f / 32767.0f, 1e-6f);
    EXPECT_EQ(pads.mDeltaTime, 16u);
    // The game's repeat times replace the engine's at the view's first copy.
    EXPECT_EQ(pads.mPad[0].RepeatStartTime, 240);
    EXPECT_EQ(pads.mPad[0].getRepeatTime(), 50);
    // The debug view is never filled by the frame.
    EXPECT_FALSE(pads.mPadInfo[1].mIsEnable);

    // A bound pad that goes away leaves an empty, disabled view.
    pads.mUserPadId = 3;
    pads.frame(16);
    EXPECT_FALSE(view.mIsEnable);
    EXPECT_EQ(view.mBtn.on, 0u);
    EXPECT_EQ(view.mAnlg[sKaldoPad::LEFT].x, 0.0f);
}

TEST_F(KaldoPadTest, WithoutFocusNothingIsReadAndVibrationStops) {
    ZrPlatformPadScript* c = attachController();
    cKaldoPadTestSystem& pads = makePads();
    sKaldoPad::cPadInfo& view = pads.mPadInfo[0];
    nKaldoServiceState::Values& state = nKaldoServiceState::values();
    pads.frame(16);
    c->setButton(ZrPlatformPad::START, true);
    c->setAxis(ZrPlatformPadScript::AXIS_RIGHT_Y, 20000);
    pads.frame(16);
    view.vibLow(1.0f, 0.0f, 60.0f);
    ASSERT_EQ(view.mVib[0].mActive, 1);

    // Focus lost: zero views, records freed, motors off.
    state.mWindowActive = false;
    pads.frame(16);
    EXPECT_EQ(view.mBtn.on, 0u);
    EXPECT_EQ(view.mAnlg[sKaldoPad::RIGHT].y, 0.0f);
    EXPECT_TRUE(view.mIsEnable); // only the values are cleared
    EXPECT_EQ(view.mVib[0].mActive, 0);
    for (const sPad::Pad& p : pads.mPad) EXPECT_TRUE(p.Input_attr & sPad::INPUT_VIBRATION_OFF);
    // A ramp asked for without focus does not start.
    view.vibLow(1.0f, 0.0f, 60.0f);
    EXPECT_EQ(view.mVib[0].mActive, 0);

    // Focus back: input again, the vibration-off bit cleared, the stopped ramp not restarted.
    state.mWindowActive = true;
    pads.frame(16);
    EXPECT_EQ(view.mBtn.on & sKaldoPad::BTN_START, sKaldoPad::BTN_START);
    EXPECT_EQ(view.mVib[0].mActive, 0);
    for (const sPad::Pad& p : pads.mPad) EXPECT_FALSE(p.Input_attr & sPad::INPUT_VIBRATION_OFF);

    // "Background Active" keeps input and vibration without focus.
    state.mDipSw[nKaldoServiceState::DIP_BACKGROUND_ACTIVE] = true;
    state.mWindowActive = false;
    pads.frame(16);
    EXPECT_EQ(view.mBtn.on & sKaldoPad::BTN_START, sKaldoPad::BTN_START);
    view.vibHigh(0.5f, 0.5f, 10.0f);
    EXPECT_EQ(view.mVib[0].mActive, 1);
    EXPECT_EQ(view.mVib[0].mMotor, sKaldoPad::MOTOR_HIGH);
    EXPECT_EQ(view.mVib[0].mLevel, 32767);
}

TEST_F(KaldoPadTest, UnboundPadsMergeUntilStartBindsOne) {
    attachController();
    ZrPlatformPadScript* second = attachController();
    cKaldoPadTestSystem& pads = makePads();
    ASSERT_TRUE(pads.isConnected(0));
    ASSERT_TRUE(pads.isConnected(1));
    const sKaldoPad::cPadInfo& view = pads.mPadInfo[0];
    pads.resetUserPad();
    EXPECT_FALSE(pads.mIsFixUserPadId);
    EXPECT_EQ(pads.getUserPadId(), 0); // the first connected pad

    pads.frame(16);
    second->setButton(ZrPlatformPad::START, true);
    second->setAxis(ZrPlatformPadScript::AXIS_LEFT_X, 30000);
    pads.frame(16);
    EXPECT_TRUE(view.mbMerged);
    EXPECT_EQ(view.mBtn.trg & 0xFFFFu, sKaldoPad::BTN_START);
    // Merged views keep their sticks.
    EXPECT_EQ(view.mAnlg[sKaldoPad::LEFT].x, 0.0f);
    // A button nobody pressed binds nobody; Start binds the pad that pressed it.
    pads.fixUserPadByButton(sKaldoPad::BTN_SELECT);
    EXPECT_FALSE(pads.mIsFixUserPadId);
    pads.fixUserPadByStart();
    EXPECT_TRUE(pads.mIsFixUserPadId);
    EXPECT_EQ(pads.mUserPadId, 1);
    EXPECT_EQ(pads.mDebugPadId, 0);
    EXPECT_EQ(pads.mPadInfo[0].mpPad, &pads.mPad[1]);
    EXPECT_EQ(pads.mPadInfo[1].mpPad, &pads.mPad[0]);
    // Bound: a second binding does nothing until the next reset.
    pads.fixUserPad(0);
    EXPECT_EQ(pads.mUserPadId, 1);
    pads.frame(16);
    EXPECT_FALSE(view.mbMerged);
    EXPECT_NEAR(view.mAnlg[sKaldoPad::LEFT].x, 30000.0f / 32767.0f, 1e-6f);
}

TEST_F(KaldoPadTest, TheDebugPadIsAnotherConnectedPadElseOneOfTheFirstTwo) {
    attachController();
    cKaldoPadTestSystem& pads = makePads();
    // Only pad 0 is connected.
    const struct {
        int32_t mUser;
        int32_t mDebug;
    } cases[] = {{1, 0}, {0, 1}, {3, 0}};
    for (const auto& k : cases) {
        pads.resetUserPad();
        pads.fixUserPad(k.mUser);
        EXPECT_EQ(pads.mUserPadId, k.mUser);
        EXPECT_EQ(pads.mDebugPadId, k.mDebug) << "user " << k.mUser;
        EXPECT_FALSE(pads.mPadInfo[1].mIsEnable);
    }
}

TEST_F(KaldoPadTest, ARampPausedAt400MsRestartsForTheRest) {
    attachController();
    cKaldoPadTestSystem& pads = makePads();
    sKaldoPad::cPadInfo& view = pads.mPadInfo[0];
    sPad::Pad& pad = pads.mPad[0];
    pads.frame(16);

    // A 60-frame ramp at 60 frames a second is recorded as 1000 ms.
    view.vibLow(1.0f, 0.0f, 60.0f);
    const sKaldoPad::VibRecord& r = view.mVib[0];
    EXPECT_EQ(r.mMotor, sKaldoPad::MOTOR_LOW);
    EXPECT_EQ(r.mRemain, 1000);
    EXPECT_EQ(r.mLevel, 65535);
    EXPECT_EQ(r.mStep, -65);
    EXPECT_EQ(pad.mVibChannelLow[0].mActive, 1);
    EXPECT_EQ(pad.mVibChannelLow[0].mRemain, 1000);

    pads.frame(400);
    EXPECT_EQ(r.mRemain, 600);
    EXPECT_EQ(r.mLevel, 65535 - 400 * 65);
    view.vibPause();
    EXPECT_EQ(r.mPaused, 1);
    pads.frame(16); // the motors stop; the paused record does not age
    EXPECT_EQ(pad.mVibChannelLow[0].mActive, 0);
    EXPECT_EQ(r.mRemain, 600);

    // The rest: 600 ms = 36 frames, from the level reached.
    view.vibRestart();
    EXPECT_EQ(r.mPaused, 0);
    EXPECT_EQ(pad.mVibChannelLow[0].mActive, 1);
    EXPECT_EQ(pad.mVibChannelLow[0].mRemain, 36 * 1000 / 60);
    EXPECT_EQ(pad.mVibChannelLow[0].mValue, (65535 - 400 * 65) << 8);

    // The ramp ends and its record is freed.
    pads.frame(600);
    EXPECT_EQ(r.mActive, 0);
    EXPECT_EQ(r.mMotor, sKaldoPad::MOTOR_NONE);
}

TEST_F(KaldoPadTest, RampsBeyondSixteenPlayButAreNotRecorded) {
    attachController();
    cKaldoPadTestSystem& pads = makePads();
    sKaldoPad::cPadInfo& view = pads.mPadInfo[0];
    pads.frame(16);
    for (int i = 0; i < 17; ++i) view.vibHighInt(255, 0, 120.0f);
    int recorded = 0;
    for (const sKaldoPad::VibRecord& r : view.mVib) recorded += r.mActive;
    EXPECT_EQ(recorded, 16);
    EXPECT_EQ(view.mVib[15].mLevel, 255 * 256);
    // The debug switch and the view's own switch both keep ramps from starting.
    view.vibStop();
    nKaldoServiceState::values().mCtrlVibrationOff = true;
    view.vibLow(1.0f, 0.0f, 10.0f);
    EXPECT_FALSE(view.isVibEnable());
    nKaldoServiceState::values().mCtrlVibrationOff = false;
    view.setVibEnable(false);
    view.vibLow(1.0f, 0.0f, 10.0f);
    EXPECT_EQ(view.mVib[0].mActive, 0);
    EXPECT_FALSE(view.isVibEnable());
}

TEST_F(KaldoPadTest, VibrationSwitchAndFocus) {
    attachController();
    cKaldoPadTestSystem& pads = makePads();
    pads.frame(16);
    pads.mPadInfo[0].vibLow(1.0f, 1.0f, 30.0f);
    pads.setVibEnable(false);
    EXPECT_FALSE(pads.mPadInfo[0].mIsVibEnable);
    EXPECT_FALSE(pads.mPadInfo[1].mIsVibEnable);
    EXPECT_EQ(pads.mPadInfo[0].mVib[0].mActive, 0);
    EXPECT_EQ(pads.mPad[0].mVibStopRequest, 1);
    EXPECT_EQ(pads.mPad[1].mVibStopRequest, 1);
    for (const sPad::Pad& p : pads.mPad) EXPECT_TRUE(p.Input_attr & sPad::INPUT_VIBRATION_OFF);

    // Switched on without focus: the bit stays until focus returns with the option on.
    nKaldoServiceState::values().mWindowActive = false;
    pads.frame(16);
    pads.setVibEnable(true);
    EXPECT_TRUE(pads.mPad[0].Input_attr & sPad::INPUT_VIBRATION_OFF);
    nKaldoServiceState::values().mWindowActive = true;
    pads.frame(16);
    EXPECT_FALSE(pads.mPad[0].Input_attr & sPad::INPUT_VIBRATION_OFF);
}

TEST_F(KaldoPadTest, SticksWithDeadZones) {
    cKaldoPadTestSystem& pads = makePads();
    sKaldoPad::cPadInfo& view = pads.mPadInfo[0];
    // getStick: a square dead zone of 0.24, then scaled and truncated toward zero.
    const struct {
        float mX, mY;
        int16_t mOutX, mOutY;
    } sticks[] = {{0.2f, 0.3f, 20, 30}, {0.2f, -0.2f, 0, 0}, {-0.5f, 0.0f, -50, 0}, {0.239f, 0.239f, 0, 0}};
    for (const auto& k : sticks) {
        view.mAnlg[sKaldoPad::RIGHT] = {k.mX, k.mY};
        int16_t x = 99, y = 99;
        pads.getStick(0, true, &x, &y, 100);
        EXPECT_EQ(x, k.mOutX) << k.mX << "," << k.mY;
        EXPECT_EQ(y, k.mOutY) << k.mX << "," << k.mY;
    }
    // getStickRatio: from the dead zone to full deflection onto 0..scale, per axis.
    const struct {
        float mValue, mDead, mOut;
    } ratios[] = {{0.2f, 0.2f, 0.0f}, {1.0f, 0.2f, 10.0f}, {-0.6f, 0.2f, -5.0f}, {0.1f, 0.2f, 0.0f}, {0.9f, 1.0f, 0.0f}};
    for (const auto& k : ratios) {
        view.mAnlg[sKaldoPad::LEFT] = {k.mValue, k.mValue};
        float x = 99, y = 99;
        pads.getStickRatio(0, false, &x, &y, 10.0f, 10.0f, k.mDead, k.mDead);
        EXPECT_NEAR(x, k.mOut, 1e-5f) << k.mValue << " dead " << k.mDead;
        EXPECT_NEAR(y, k.mOut, 1e-5f);
    }
}

TEST_F(KaldoPadTest, HoldingTheGamePausesLinesButSeventeenAndRestoresThem) {
    sUnit units;
    cKaldoPadTestSystem& pads = makePads();
    units.getLine(3).setAttr(sUnit::MoveLine::ATTR_PAUSE, true);
    pads.mNow = 5000;
    pads.holdGame();
    EXPECT_TRUE(pads.isGameHold());
    for (uint32_t line = 0; line < 32; ++line) EXPECT_EQ(units.getLine(line).isPaused(), line != 17) << line;
    EXPECT_TRUE(nKaldoServiceState::values().mHoldTimingFlag);
    EXPECT_EQ(nKaldoServiceState::values().mHoldTimer, 5000u);
    pads.holdGame(); // held already: the remembered bits stay those of the first call
    pads.releaseGame();
    EXPECT_FALSE(pads.isGameHold());
    for (uint32_t line = 0; line < 32; ++line) EXPECT_EQ(units.getLine(line).isPaused(), line == 3) << line;
}

TEST(KaldoPadInfoTest, TheViewHasItsOwnTypeRecordForTheSystemHeap) {
    // The start-up's category table names this record to send the views to "System".
    const ZrDTI* dti = ZrDTI::findByName("sKaldoPad::cPadInfo");
    ASSERT_NE(dti, nullptr);
    EXPECT_EQ(dti, &sKaldoPad::cPadInfo::DTI);
    EXPECT_EQ(dti->getParent(), &ZrObject::DTI);
    ZrRecordingAllocator recording;
    const uint32_t saved = dti->getAllocatorIndex();
    sKaldoPad::cPadInfo::DTI.setAllocatorIndex(11);
    {
        ZrScopedAllocatorSlot slot(11, &recording);
        auto* info = static_cast<sKaldoPad::cPadInfo*>(dti->newInstance());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(recording.mAllocations, 1u);
        EXPECT_TRUE(info->mIsVibEnable);
        delete info;
    }
    sKaldoPad::cPadInfo::DTI.setAllocatorIndex(saved);
}

} // namespace
