// The room's screen captures on a renderer over the recording device: the room
// change's scene capture and screen break (and the units that live on across
// the change), and the death routine's captures handed to the hub.

#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "game/main/flow/aGameOver.h"
#include "game/main/flow/aMissionResult.h"
#include "game/main/flow/aRoom.h"
#include "game/screen/uCapture.h"
#include "game/screen/uKaldoGUI.h"
#include "tests/game/flow/cRoomFixture.h"
#include "tests/game/screen/cCaptureTestWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t CAPTURE_LINE = 2;

/// Room 998 of the room fixture, with the capture textures and a renderer to take them.
class aRoomCaptureTest : public cRoomFixture {
protected:
    void SetUp() override {
        mWorld.setUp("aRoomCaptureTest");
        cRoomFixture::SetUp();
    }
    void TearDown() override {
        cRoomFixture::TearDown();
        // The hub and the units give their texture references back while the resources live.
        mHub.releaseScreenCapture();
        mUnits.clear();
        mWorld.tearDown();
    }
    /// One game frame of the room, every fade over.
    void frame() {
        mHub.releaseFade();
        mRoom->move();
    }
    void requestChange(uint32_t no) {
        mGame->mRoomChgFlg = 1;
        mGame->mRoomChgNo = no;
    }
    [[nodiscard]] uint32_t routine() const { return mRoom->mRno & 0xFF; }
    [[nodiscard]] uint32_t sub() const { return (mRoom->mRno >> 8) & 0xFF; }
    /// The room's capture unit, or null.
    [[nodiscard]] uCapture* plane() const {
        cUnit* u = mRoom->mpImagePlane;
        return u && u->isKindOf(&uCapture::DTI) ? static_cast<uCapture*>(u) : nullptr;
    }
    static bool onTexture(const uCapture* c, const char* path) {
        return c && c->getTexture() && std::strcmp(c->getTexture()->getPath(), path) == 0;
    }
    /// The two move passes after which a unit that died is deleted.
    void sweep() {
        mUnits.move();
        mUnits.move();
    }

    cCaptureTestWorld mWorld;
};

} // namespace

// --- room change -------------------------------------------------------------------------

TEST_F(aRoomCaptureTest, ARoomChangeKillsTheRoomButTheCaptureAndTheFixedUnit) {
    auto* fixed = new cUnit();
    auto* other = new cUnit();
    auto* keeper = new cUnit(); // fixed by its owner, not by the room
    keeper->setFlag(cUnit::BE_FIX, true);
    ASSERT_TRUE(mUnits.addUnit(3, fixed, 0));
    ASSERT_TRUE(mUnits.addUnit(3, other, 0));
    ASSERT_TRUE(mUnits.addUnit(5, keeper, 0));
    mRoom->mpFixUnit = fixed;

    requestChange(997);
    frame(); // the play frame takes the request: a capture of the scene
    uCapture* capture = plane();
    ASSERT_NE(capture, nullptr);
    EXPECT_TRUE(onTexture(capture, uCapture::SCENE_TEXTURE_PATH));
    EXPECT_EQ(capture->getMoveLine(), CAPTURE_LINE);
    EXPECT_EQ(capture->mColor, uCapture::WHITE);
    EXPECT_FALSE(capture->isRequested()) << "a plain change takes no picture";
    EXPECT_EQ(capture->mDrawMode, uCapture::DRAW_MODE_DEFAULT);

    frame(); // sub-step 0
    frame(); // sub-step 1: nothing to wait for; the kill, the fade, the area request
    EXPECT_EQ(sub(), 100u);
    EXPECT_EQ(mGame->mRoomChgFlg, 0u);
    EXPECT_EQ(mAreas.getRequest(), ZrDTI::findByName("aRoom997"));
    EXPECT_EQ(capture->getState(), uint32_t(cUnit::STATE_CREATED));
    EXPECT_EQ(fixed->getState(), uint32_t(cUnit::STATE_CREATED));
    EXPECT_EQ(other->getState(), uint32_t(cUnit::STATE_DYING));
    EXPECT_EQ(mPlayer->getState(), uint32_t(cUnit::STATE_DYING));
    EXPECT_EQ(keeper->getState(), uint32_t(cUnit::STATE_CREATED));
    // The flag was the room's for the kill only; the keeper's own stays.
    EXPECT_FALSE(capture->hasFlag(cUnit::BE_FIX));
    EXPECT_FALSE(fixed->hasFlag(cUnit::BE_FIX));
    EXPECT_TRUE(keeper->hasFlag(cUnit::BE_FIX));
    // Drawn beneath the next room's loading screen.
    EXPECT_EQ(capture->mDrawMode, uCapture::DRAW_MODE_LOADING);

    // The room's leave spares both as well: they live on into the next room.
    mRoom->leave();
    sweep();
    EXPECT_TRUE(mUnits.isOnLine(capture));
    EXPECT_TRUE(mUnits.isOnLine(fixed));
    EXPECT_TRUE(capture->isAlive());
    EXPECT_TRUE(fixed->isAlive());
    EXPECT_FALSE(fixed->hasFlag(cUnit::BE_FIX));
    EXPECT_EQ(mUnits.countLineUnits(3), 1u) << "the other unit of the line is gone";
}

TEST_F(aRoomCaptureTest, TheEndOfAMissionWaitsForTheScreenBreakHandedToTheHub) {
    requestChange(0xFFF1); // the screen break even without fade-out kind 1
    frame();
    EXPECT_EQ(mRoom->mpImagePlane, nullptr) << "an end of the mission takes no scene capture";
    frame(); // sub-step 0: the break
    uCapture* capture = plane();
    ASSERT_NE(capture, nullptr);
    EXPECT_TRUE(onTexture(capture, uCapture::SCREEN_BREAK_TEXTURE_PATH));
    EXPECT_EQ(capture->getMoveLine(), CAPTURE_LINE);
    EXPECT_EQ(capture->mColor, uCapture::WHITE);
    EXPECT_EQ(capture->mCaptureParam, uCapture::CAPTURE_PARAM_DEFAULT);
    EXPECT_TRUE(capture->isCapturing());
    EXPECT_EQ(mHub.mprScreenCapture, capture->getTexture());

    // Sub-step 1 holds until the picture is taken.
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(sub(), 1u);
    EXPECT_EQ(mGame->mRoomChgFlg, 1u);
    mWorld.renderFrame(0x102030FF);
    frame();
    EXPECT_EQ(sub(), 100u);
    EXPECT_EQ(mGame->mRoomChgFlg, 0u);
    EXPECT_EQ(mWorld.firstPixel(capture->getTexture()), (std::vector<uint8_t>{0x10, 0x20, 0x30, 0xFF}));
    EXPECT_EQ(mHub.mprScreenCapture, capture->getTexture()) << "the result screens show it";
}

TEST_F(aRoomCaptureTest, TheBenchmarkMissionEndsWithoutAScreenBreak) {
    mHub.mMissionNo = sMediator::BENCHMARK_MISSION;
    requestChange(0xFFF1);
    frame();
    frame();
    frame();
    EXPECT_EQ(sub(), 100u);
    EXPECT_EQ(mGame->mRoomChgFlg, 0u);
    EXPECT_EQ(mRoom->mpImagePlane, nullptr);
    EXPECT_EQ(mHub.mprScreenCapture, nullptr);
    EXPECT_EQ(mUnits.countLineUnits(CAPTURE_LINE), 0u);
}

TEST_F(aRoomCaptureTest, FadeOutKindOneBreaksTheScreenBetweenRooms) {
    // Mission 14's room 205 takes its break with capture setting 24.
    mHub.mMissionNo = 14;
    mRoom->mNo = 205;
    aRoom::mFadeOutNo = 1;
    requestChange(997);
    frame();
    uCapture* scene = plane();
    ASSERT_NE(scene, nullptr);
    frame(); // sub-step 0: the break takes the room's capture; the scene's stays on its line
    uCapture* capture = plane();
    ASSERT_NE(capture, nullptr);
    ASSERT_NE(capture, scene);
    EXPECT_TRUE(onTexture(capture, uCapture::SCREEN_BREAK_TEXTURE_PATH));
    EXPECT_EQ(capture->mCaptureParam, 24u);
    EXPECT_EQ(mUnits.countLineUnits(CAPTURE_LINE), 2u);
    EXPECT_EQ(mHub.mprScreenCapture, capture->getTexture());

    frame();
    EXPECT_EQ(sub(), 1u) << "waits for the picture";
    mWorld.renderFrame();
    frame();
    EXPECT_EQ(sub(), 100u);
    EXPECT_EQ(mAreas.getRequest(), ZrDTI::findByName("aRoom997"));
    EXPECT_EQ(aRoom::mFadeOutNo, 0);
    EXPECT_TRUE(capture->isAlive());
    EXPECT_EQ(capture->mDrawMode, uCapture::DRAW_MODE_LOADING);
    EXPECT_EQ(scene->getState(), uint32_t(cUnit::STATE_DYING)) << "no longer the room's: killed with the rest";
}

TEST_F(aRoomCaptureTest, ABreakTextureThatCannotBeLoadedLeavesTheChangeGoingOn) {
    std::filesystem::remove(mWorld.mDir / "nativeDX10" / "id" / "mclear" / "BcScreenBreak.rtex");
    requestChange(0xFFF1);
    frame();
    frame();
    uCapture* capture = plane();
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->getTexture(), nullptr);
    EXPECT_EQ(mHub.mprScreenCapture, nullptr);
    frame(); // nothing to wait for
    EXPECT_EQ(sub(), 100u);
}

// --- death, continue and game over ------------------------------------------------------

TEST_F(aRoomCaptureTest, TheDeathHandsItsPictureToTheHubBeforeTheGameOver) {
    mSave.mGoldOrbCnt = 0;
    mPlayer->mbDying = true;
    frame();
    frame();
    ASSERT_EQ(routine(), aRoom::RNO_DEATH);
    // Entering the routine makes the capture on the revive's line; it is not started
    // before the death has played out.
    uCapture* capture = plane();
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->getMoveLine(), aRoom::DEATH_CAPTURE_LINE);
    EXPECT_FALSE(capture->isRequested());
    mPlayer->mDeathActionEnd = true;
    frame();
    EXPECT_EQ(plane(), capture);
    EXPECT_TRUE(onTexture(capture, uCapture::SCENE_TEXTURE_PATH));
    EXPECT_TRUE(capture->isCapturing());

    // The game over waits for the picture; the hub has nothing yet.
    frame();
    frame();
    EXPECT_EQ(mAreas.getRequest(), nullptr);
    EXPECT_EQ(mHub.mprScreenCapture, nullptr);
    mWorld.renderFrame(0x00FF00FF);
    frame();
    EXPECT_EQ(mAreas.getRequest(), &aGameOver::DTI);
    EXPECT_EQ(mHub.mprScreenCapture, capture->getTexture());
    EXPECT_EQ(mWorld.firstPixel(capture->getTexture()), (std::vector<uint8_t>{0, 255, 0, 255}));
}

TEST_F(aRoomCaptureTest, WithGoldOrbsTheContinueStepWaitsForThePictureToo) {
    mSave.mGoldOrbCnt = 1;
    mPlayer->mbDying = true;
    mPlayer->mDeathActionEnd = true;
    frame();
    frame();
    ASSERT_NE(mRoom->mpRequestGui, nullptr); // the continue offer
    ASSERT_TRUE(mRoom->mpRequestGui->isKindOf(&uKaldoGUI::DTI));
    static_cast<uKaldoGUI*>(mRoom->mpRequestGui)->m_isEndFlg = true; // answered: declined
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(mAreas.getRequest(), nullptr);
    EXPECT_EQ(mRoom->mPauseFlg, 1);
    mWorld.renderFrame();
    frame();
    frame();
    EXPECT_EQ(mAreas.getRequest(), &aGameOver::DTI);
}

TEST_F(aRoomCaptureTest, TheSurvivalModeTakesTheScreenBreakForItsResult) {
    mHub.mMissionNo = 50;
    mPlayer->mbDying = true;
    mPlayer->mDeathActionEnd = true;
    for (int i = 0; i < 4; ++i) frame();
    // Two captures: the scene's on the revive's line and the break's on line 2, the room's
    // and the hub's.
    EXPECT_EQ(mUnits.countLineUnits(aRoom::DEATH_CAPTURE_LINE), 1u);
    EXPECT_EQ(mUnits.countLineUnits(CAPTURE_LINE), 1u);
    uCapture* capture = plane();
    ASSERT_NE(capture, nullptr);
    EXPECT_TRUE(onTexture(capture, uCapture::SCREEN_BREAK_TEXTURE_PATH));
    EXPECT_TRUE(capture->isCapturing());
    EXPECT_EQ(mHub.mprScreenCapture, capture->getTexture());
    EXPECT_EQ(mAreas.getRequest(), nullptr);
    mWorld.renderFrame(0x0000FFFF);
    frame();
    EXPECT_EQ(mAreas.getRequest(), &aMissionResult::DTI);
    EXPECT_EQ(mWorld.firstPixel(capture->getTexture()), (std::vector<uint8_t>{0, 0, 255, 255}));
}

TEST_F(aRoomCaptureTest, TimeUpMakesACaptureThatIsNeverTakenAndKillsItAfterTheFade) {
    ASSERT_TRUE(mRoom->requestTimeUp());
    uCapture* capture = plane();
    ASSERT_NE(capture, nullptr);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(mAreas.getRequest(), &aGameOver::DTI);
    EXPECT_EQ(mRoom->mpImagePlane, nullptr);
    EXPECT_EQ(mHub.mprScreenCapture, nullptr) << "released after the fade";
    // Killed on its room line, which the held room keeps from running: it goes with the
    // line's next pass.
    EXPECT_GE(capture->getState(), static_cast<uint32_t>(cUnit::STATE_DYING));
}
