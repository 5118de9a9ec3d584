#include "engine/app/sKeyboard.h"
#include "engine/app/sMain.h"
#include "engine/app/sMouse.h"
#include "engine/core/ZrDTI.h"
#include "engine/io/ZrRegistry.h"
#include "game/main/sDip.h"
#include "game/main/sException.h"
#include "game/main/sMediator.h"
#include "game/main/services/nKaldoServiceState.h"
#include "game/main/services/sKaldoPad.h"
#include "game/screen/uGUI_Title.h"
#include "platform/input/ZrPlatformPad.h"
#include "platform/input/ZrPlatformPadScript.h"
#include "tests/game/services/ZrPadFixture.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class cTestKeyboard : public sKeyboard {
public:
    void tap(uint8_t vk) {
        std::memset(mTrg, 0, sizeof(mTrg));
        mTrg[vk >> 5] |= 1u << (vk & 31);
    }
};

// The hub over a game pad system with one virtual controller bound and focused.
class sMediatorPadTest : public ZrPadFixture {
protected:
    void SetUp() override {
        ZrPadFixture::SetUp();
        mController = attachController("Hub Test Controller");
        mPads = std::make_unique<sKaldoPad>();
        mPads->move();
    }
    void releasePads() override { mPads.reset(); }
    sKaldoPad::cPadInfo& view() { return mPads->mPadInfo[0]; }
    /// This frame's buttons of the user's view: `on` held, `trg` newly pressed.
    void press(uint32_t on, uint32_t trg) {
        view().mBtn.on = on;
        view().mBtn.trg = trg;
    }

    sMain mMain;
    sDip mDip;
    ZrPlatformPadScript* mController = nullptr;
    std::unique_ptr<sKaldoPad> mPads;
    sMediator mHub;
};

uint32_t activeRamps(const sKaldoPad::cPadInfo& view) {
    uint32_t n = 0;
    for (const sKaldoPad::VibRecord& r : view.mVib) n += r.mActive;
    return n;
}

const sKaldoPad::VibRecord* rampOn(const sKaldoPad::cPadInfo& view, int32_t motor) {
    for (const sKaldoPad::VibRecord& r : view.mVib) {
        if (r.mActive && r.mMotor == motor) return &r;
    }
    return nullptr;
}

} // namespace

TEST_F(sMediatorPadTest, AVibrationKindStartsBothMotorRampsOfItsRow) {
    ASSERT_TRUE(view().mIsEnable);
    // Kind 26: both motors rise from 0 to 128 over 430 frames.
    mHub.requestVibration(26);
    const sKaldoPad::VibRecord* low = rampOn(view(), sKaldoPad::MOTOR_LOW);
    const sKaldoPad::VibRecord* high = rampOn(view(), sKaldoPad::MOTOR_HIGH);
    ASSERT_TRUE(low && high);
    EXPECT_EQ(low->mLevel, 0);
    EXPECT_EQ(low->mEnd, 128 * 256);
    EXPECT_EQ(high->mLevel, 0);
    EXPECT_EQ(high->mEnd, 128 * 256);
    EXPECT_EQ(low->mRemain, 430 * 1000 / 60);

    mHub.stopVibration(0);
    EXPECT_EQ(activeRamps(view()), 0u);

    // Kind 18 holds motor 0 at 0 and ramps motor 1 from 32 to 64 over 120 frames.
    mHub.requestVibration(18);
    low = rampOn(view(), sKaldoPad::MOTOR_LOW);
    high = rampOn(view(), sKaldoPad::MOTOR_HIGH);
    ASSERT_TRUE(low && high);
    EXPECT_EQ(low->mLevel, 0);
    EXPECT_EQ(low->mEnd, 0);
    EXPECT_EQ(high->mLevel, 32 * 256);
    EXPECT_EQ(high->mEnd, 64 * 256);
    mHub.stopVibration(0);

    // Kinds past the table touch no pad.
    for (int32_t kind : {55, 1000, -1}) {
        mHub.requestVibration(kind);
        EXPECT_EQ(activeRamps(view()), 0u) << kind;
    }
    EXPECT_EQ(sMediator::getVibrationKind(54)->mMotor1Start, 255);
    EXPECT_EQ(sMediator::getVibrationKind(55), nullptr);
}

TEST_F(sMediatorPadTest, ThePadSequenceCompletesOnlyWithTheChordHeldThroughout) {
    constexpr uint32_t chord = 0x400 | 0x800;
    const uint32_t stage0[4] = {sKaldoPad::BTN_LUP, sKaldoPad::BTN_LRIGHT, sKaldoPad::BTN_LDOWN, sKaldoPad::BTN_LLEFT};
    const uint32_t stage1[4] = {sKaldoPad::BTN_RUP, sKaldoPad::BTN_RRIGHT, sKaldoPad::BTN_RDOWN, sKaldoPad::BTN_RLEFT};
    auto playStage = [&](const uint32_t* order) {
        for (uint32_t i = 0; i < 8; ++i) {
            const uint32_t b = order[i % 4];
            const uint32_t prev = i ? order[(i + 3) % 4] : 0;
            // The next button goes down while the last one is still held.
            press(chord | b | prev, b);
            EXPECT_FALSE(mHub.checkSecretInput());
        }
    };
    playStage(stage0);
    EXPECT_EQ(mHub.mSecretInput.mStage, 1);
    playStage(stage1);
    EXPECT_EQ(mHub.mSecretInput.mStage, 2);
    press(chord | sKaldoPad::BTN_L1 | sKaldoPad::BTN_R1, sKaldoPad::BTN_L1 | sKaldoPad::BTN_R1);
    EXPECT_TRUE(mHub.checkSecretInput());

    // Letting go of the chord at any point starts over.
    playStage(stage0);
    press(stage1[0], stage1[0]);
    EXPECT_FALSE(mHub.checkSecretInput());
    EXPECT_EQ(mHub.mSecretInput.mStage, 0);
    EXPECT_EQ(mHub.mSecretInput.mStep, 0);

    // A frame without the step's button, the last one released: over as well.
    press(chord | stage0[0], stage0[0]);
    mHub.checkSecretInput();
    press(chord, 0);
    mHub.checkSecretInput();
    EXPECT_EQ(mHub.mSecretInput.mStep, 0);
    // ... but while the last one is still held the step waits.
    press(chord | stage0[0], stage0[0]);
    mHub.checkSecretInput();
    press(chord | stage0[0], 0);
    mHub.checkSecretInput();
    EXPECT_EQ(mHub.mSecretInput.mStep, 1);
}

TEST_F(sMediatorPadTest, ThePadOverlayMarksMissingHeldAndFreeButtons) {
    std::vector<sMediator::DebugText> lines;
    mHub.collectPadDebug(&lines);
    EXPECT_TRUE(lines.empty());

    mDip.mData.mDipSw[sMediator::DIP_PAD_DEBUG] = true;
    press(0x100, 0); // L1 held
    view().mAnlg[sKaldoPad::LEFT].x = 1.0f;
    view().mAnlg[sKaldoPad::LEFT].y = -1.0f;
    mHub.collectPadDebug(&lines);
    ASSERT_EQ(lines.size(), 16u);
    auto at = [&](int32_t x, int32_t y) -> std::string {
        for (const sMediator::DebugText& l : lines) {
            if (l.mX == x && l.mY == y) return l.mText;
        }
        return "?";
    };
    EXPECT_EQ(at(64, 592), "X");  // bit 8 held
    EXPECT_EQ(at(64, 608), "o");  // bit 10 free
    EXPECT_EQ(at(108, 660), "o"); // bit 1 follows the left stick: 32767 / 8191 = 4
    EXPECT_EQ(at(132, 656), "o"); // bit 2 at rest

    lines.clear();
    view().mIsEnable = false;
    mHub.collectPadDebug(&lines);
    EXPECT_EQ(at(64, 592), "-");
}

TEST_F(sMediatorPadTest, TheTitleScreenAsksForItsInformationScreenOnTheHiddenInput) {
    uGUI_Title title;
    cTestKeyboard keys;
    for (uint32_t i = 0; i < sMediator::SecretInput::KEY_NUM; ++i) {
        keys.tap(static_cast<uint8_t>(mHub.mSecretInput.mKeyCode[i]));
        title.move();
    }
    EXPECT_TRUE(title.mbInfoScreen);
    EXPECT_FALSE(mHub.mSecretInput.mMatched);
    EXPECT_EQ(title.mResult, 0);
}

namespace {

class sMediatorHubTest : public ::testing::Test {
protected:
    sMain mMain;
    sDip mDip;
    sMediator mHub;
};

std::vector<std::string> texts(const std::vector<sMediator::DebugText>& lines) {
    std::vector<std::string> out;
    for (const sMediator::DebugText& l : lines) out.emplace_back(l.mText);
    return out;
}

} // namespace

TEST_F(sMediatorHubTest, TheKeyboardWordCompletesAndAWrongKeyStartsItOver) {
    cTestKeyboard keys;
    const int32_t* word = mHub.mSecretInput.mKeyCode;
    for (uint32_t i = 0; i < 10; ++i) {
        ASSERT_TRUE(word[i] >= 'A' && word[i] <= 'Z');
        keys.tap(static_cast<uint8_t>(word[i]));
        EXPECT_FALSE(mHub.checkSecretInput());
    }
    keys.tap(static_cast<uint8_t>(word[10]));
    EXPECT_TRUE(mHub.checkSecretInput());
    EXPECT_TRUE(mHub.mSecretInput.mMatched);

    // A wrong key in the middle: the next try starts from the first key.
    mHub.mSecretInput.mMatched = false;
    for (uint32_t i = 0; i < 4; ++i) {
        keys.tap(static_cast<uint8_t>(word[i]));
        mHub.checkSecretInput();
    }
    keys.tap('0');
    mHub.checkSecretInput();
    EXPECT_EQ(mHub.mSecretInput.mStage, 0);
    EXPECT_FALSE(mHub.mSecretInput.mMatched);
    for (uint32_t i = 0; i < 10; ++i) {
        keys.tap(static_cast<uint8_t>(word[i]));
        EXPECT_FALSE(mHub.checkSecretInput());
    }
    keys.tap(static_cast<uint8_t>(word[10]));
    EXPECT_TRUE(mHub.checkSecretInput());
}

TEST_F(sMediatorHubTest, TheBenchmarkRecordSamplesEverySecondAndEndsAfter75) {
    mMain.mFps = 60.0f;
    mMain.mDeltaTime = 2.0f; // the game runs at half the nominal rate: 30 fps
    mHub.createBenchmarkRecord();
    sMediator::cBenchmarkFpsRecord* r = mHub.getBenchmarkRecord();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mCurrentData, -1);
    mHub.move(); // nothing recorded while no run is
    EXPECT_EQ(r->mAvgFrameCount, 0u);

    mHub.startBenchmarkRun(1);
    for (int i = 0; i < 30; ++i) mHub.move();
    EXPECT_EQ(r->mDataCtr, 1u);
    EXPECT_FLOAT_EQ(mHub.getBenchmarkSamples(1)[0], 30.0f);
    EXPECT_FLOAT_EQ(mHub.getBenchmarkAverage(1), 30.0f);
    for (int i = 0; i < 74 * 30; ++i) mHub.move();
    EXPECT_EQ(r->mDataCtr, 75u);
    EXPECT_EQ(r->mCurrentData, 1);
    // The 76th second ends the run without a sample.
    for (int i = 0; i < 30; ++i) mHub.move();
    EXPECT_EQ(r->mCurrentData, -1);
    EXPECT_EQ(r->mDataCtr, 75u);

    // Restarting run 0 keeps run 1's samples and average.
    mMain.mDeltaTime = 1.0f;
    mHub.startBenchmarkRun(0);
    for (int i = 0; i < 60; ++i) mHub.move();
    EXPECT_FLOAT_EQ(mHub.getBenchmarkSamples(0)[0], 60.0f);
    EXPECT_FLOAT_EQ(mHub.getBenchmarkSamples(1)[0], 30.0f);
    EXPECT_FLOAT_EQ(mHub.getBenchmarkAverage(1), 30.0f);

    // Runs 4 and -1 record nothing.
    for (int32_t n : {4, -1}) {
        mHub.startBenchmarkRun(n);
        mHub.move();
        EXPECT_EQ(r->mAvgFrameCount, 0u) << n;
    }
    EXPECT_EQ(mHub.getBenchmarkSamples(4), nullptr);
    mHub.deleteBenchmarkRecord();
    EXPECT_EQ(mHub.getBenchmarkSamples(0), nullptr);
    EXPECT_EQ(mHub.getBenchmarkAverage(0), 0.0f);
}

TEST_F(sMediatorHubTest, ThePointerRequestLastsOneFrameAndTheIdleTimerStopsNear300) {
    sMouse mouse;
    mouse.mOutside = 0;
    mMain.mDeltaTime = 7.0f;
    mHub.mMousePtrCtrl.mIsDispOnReq = true;
    mHub.move();
    EXPECT_TRUE(mHub.mMousePtrCtrl.mIsDispOnReqOld);
    EXPECT_FALSE(mHub.mMousePtrCtrl.mIsDispOnReq);
    EXPECT_EQ(mouse.mOutside, 1);
    mHub.move();
    EXPECT_FALSE(mHub.mMousePtrCtrl.mIsDispOnReqOld);
    EXPECT_EQ(mHub.mMousePtrCtrl.mNoMoveTimer, 14.0f);

    for (int i = 0; i < 100; ++i) mHub.move();
    EXPECT_EQ(mHub.mMousePtrCtrl.mNoMoveTimer, 301.0f); // 43 x 7, then no more
    mouse.mMoveX = 3;
    mHub.move();
    EXPECT_EQ(mHub.mMousePtrCtrl.mNoMoveTimer, 0.0f);
}

TEST_F(sMediatorHubTest, TheScoreOverlayDrawsOnlyWithItsSwitchAndCountsSurvivalClocks) {
    std::vector<sMediator::DebugText> lines;
    mHub.mMissionNo = 50;
    mHub.collectScoreDebug(&lines);
    EXPECT_TRUE(lines.empty());

    mDip.mData.mDipSw[sMediator::DIP_SCORE_DEBUG] = true;
    mHub.mVigilIncrementTime = 7200.0f;
    mHub.mSecretTimer = 0.0f;
    mHub.collectScoreDebug(&lines);
    const std::vector<std::string> survival = texts(lines);
    ASSERT_EQ(survival.size(), 7u);
    EXPECT_EQ(survival[2], "PlayTime = 00:02:00");
    EXPECT_EQ(survival[4], "GetTime = 00:00:00:");
    EXPECT_EQ(lines[0].mX, 240);
    EXPECT_EQ(lines[0].mY, 160);
    EXPECT_EQ(lines[6].mY, 160 + 6 * 24);

    lines.clear();
    mHub.mMissionNo = 3;
    mHub.mMissionScore.BattlePointTotal = 1.5f;
    mHub.mOrbMissionAll = 12;
    mHub.collectScoreDebug(&lines);
    const std::vector<std::string> score = texts(lines);
    ASSERT_EQ(score.size(), 12u);
    EXPECT_EQ(score[1], "BattlePointTotal = (1.5000)");
    EXPECT_EQ(score[7], "OrbMissionAll = (12)");
}

TEST_F(sMediatorHubTest, TheOtherOverlaysFollowTheirSwitches) {
    std::vector<sMediator::DebugText> lines;
    mHub.collectMemoryDebug(&lines);
    mHub.collectFpsDebug(&lines);
    EXPECT_TRUE(lines.empty());

    mDip.mData.mDipSw[sMediator::DIP_MEMORY_DEBUG] = true;
    mHub.collectMemoryDebug(&lines);
    ASSERT_GE(lines.size(), 2u); // the default allocator at least
    EXPECT_EQ(lines[0].mX, 960);
    EXPECT_EQ(lines[1].mX, 1040);
    EXPECT_EQ(lines[1].mY, 160);
    EXPECT_NE(std::string(lines[1].mText).find("KB("), std::string::npos);

    lines.clear();
    mDip.mData.mDipSw[sMediator::DIP_FPS_DEBUG] = true;
    mMain.mActualFps = 50.0f;
    mHub.collectFpsDebug(&lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(std::string(lines[0].mText).rfind("FPS:50.00 (20.00ms) RFPS:", 0), 0u);
}

TEST(sExceptionTest, IsMadeByNameAsAnEmptySystem) {
    const ZrDTI* dti = ZrDTI::findByName("sException");
    ASSERT_NE(dti, nullptr);
    EXPECT_TRUE(dti->isKindOf(ZrDTI::findByName("cSystem")));
    ZrObject* object = dti->newInstance();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getDTI(), dti);
    delete object;
}
