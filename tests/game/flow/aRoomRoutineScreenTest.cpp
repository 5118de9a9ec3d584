// The room routines' screens: the area message window of routine 5 on the
// message system's windows (the death routine's captures are in
// aRoomCaptureTest.cpp).

#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/render/sRender.h"
#include "engine/render/scene/rTexture.h"
#include "game/data/rMessage.h"
#include "game/main/flow/aRoom.h"
#include "game/main/services/sKaldoPad.h"
#include "game/main/services/sMessage.h"
#include "game/screen/uGUI_AreaMessage.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"
#include "tests/game/flow/cRoomFixture.h"
#include "tools/msg_builder/cMsgBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using B = cMsgBuilder;

constexpr uint32_t PAD_DECIDE = 0x2000;
constexpr uint32_t SCREEN_LINE = 26;

/// Room 998 with a message system, pads and a renderer on the recording device.
class aRoomRoutineScreenTest : public cRoomFixture {
protected:
    void SetUp() override {
        ZrGpuDevice::setCurrent(&mDevice);
        cRoomFixture::SetUp();
        std::vector<uint8_t> tex = B::buildFontTexture(512, 256);
        ZrMemoryStream stream(tex.data(), uint32_t(tex.size()), ZrMemoryStream::MODE_READ);
        ASSERT_TRUE(mFont.load(&stream));
        mMessage = std::make_unique<sMessage>();
        mRender = std::make_unique<sRender>(1280, 720);
    }
    void TearDown() override {
        cRoomFixture::TearDown();
        mRender.reset();
        mMessage.reset();
        mHeld.clear();
        ZrGpuDevice::setCurrent(nullptr);
    }
    /// Opens window `slot` on three one-page messages that end on the decide input.
    void openWindow(uint32_t slot) {
        B b;
        for (uint16_t i = 0; i < 3; ++i) b.addMessage({B::chr(uint16_t(1 + i)), B::tag(8), B::param(0)});
        rMessage& res = *mHeld.emplace_back(std::make_unique<rMessage>());
        const std::vector<uint8_t> file = b.build();
        ASSERT_TRUE(res.loadBytes(file.data(), uint32_t(file.size())));
        ASSERT_TRUE(mMessage->openWindowWith(slot, &res, &mFont));
    }
    /// One game frame: the room, then the message system (the decide input held when asked).
    void frame(bool decide = false) {
        mHub.releaseFade();
        mRoom->move();
        mPads.mPadInfo[0].mBtn.trg = decide ? PAD_DECIDE : 0;
        mMessage->clearDrawLists();
        mMessage->move();
        mPads.mPadInfo[0].mBtn.trg = 0;
    }
    /// The two move passes after which a unit that died is deleted.
    void sweep(uint32_t line) {
        mUnits.moveLine(line);
        mUnits.moveLine(line);
    }
    [[nodiscard]] uint32_t routine() const { return mRoom->mRno & 0xFF; }
    [[nodiscard]] uGUI_AreaMessage* messageScreen() const {
        cUnit* u = mRoom->mpMessageWindow;
        return u && u->isKindOf(&uGUI_AreaMessage::DTI) ? static_cast<uGUI_AreaMessage*>(u) : nullptr;
    }

    ZrGpuRecordingDevice mDevice;
    sKaldoPad mPads;
    rTexture mFont;
    std::vector<std::unique_ptr<rMessage>> mHeld;
    std::unique_ptr<sMessage> mMessage;
    std::unique_ptr<sRender> mRender;
};

TEST_F(aRoomRoutineScreenTest, TheAreaMessageShowsOnTheRoomWindowUntilReadThrough) {
    openWindow(2);
    openWindow(3);
    mRoom->mStageNo = 7;
    mRoom->requestMessage(2, -1);
    frame(); // sub-step 0: no demo
    frame(); // sub-step 10: the window opens
    uGUI_AreaMessage* screen = messageScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->mStageNo, 7);
    EXPECT_EQ(screen->mMessageNo, 2);
    EXPECT_EQ(screen->mWindow, 3);
    EXPECT_TRUE(mUnits.isOnLine(screen));
    const sMessage::Dialogue& d = mMessage->getWindow(3)->mDialogue;
    ASSERT_EQ(d.mCount, 1u);
    EXPECT_EQ(d.mQueue[d.mHead].mMessageNo, 2);
    EXPECT_EQ(mMessage->getWindow(2)->mDialogue.mCount, 0u);

    // Unread, the room stays held whatever the frames.
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(routine(), aRoom::RNO_MESSAGE);
    EXPECT_EQ(mRoom->mPauseFlg, 1);
    EXPECT_TRUE(mRoom->isMessage());

    // The decide input ends the page; the next room frame gives the room back.
    for (int i = 0; i < 10 && d.mCount != 0; ++i) frame(true);
    ASSERT_EQ(d.mCount, 0u);
    frame(); // sub-step 11 gives the room back
    frame();
    EXPECT_EQ(routine(), 0u);
    EXPECT_EQ(mRoom->mPauseFlg, 0);
    EXPECT_FALSE(mRoom->isMessage());
    EXPECT_EQ(mRoom->mpMessageWindow, nullptr);
    EXPECT_FALSE(screen->isAlive());
}

TEST_F(aRoomRoutineScreenTest, AnAreaMessageWithoutStageFallsBackToTheCommonWindow) {
    openWindow(2);
    mRoom->mStageNo = 7;
    ASSERT_TRUE(mRoom->requestAreaMessage(1));
    frame();
    frame();
    uGUI_AreaMessage* screen = messageScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->mStageNo, -1); // bit 15: shown without a stage number
    EXPECT_EQ(screen->mMessageNo, 1);
    EXPECT_EQ(screen->mWindow, 2);
    const sMessage::Dialogue& d = mMessage->getWindow(2)->mDialogue;
    ASSERT_EQ(d.mCount, 1u);
    for (int i = 0; i < 10 && d.mCount != 0; ++i) frame(true);
    frame();
    frame();
    EXPECT_EQ(routine(), 0u);
    EXPECT_FALSE(mRoom->isMessage());
}

TEST_F(aRoomRoutineScreenTest, AMessageTheWindowRefusesEndsAtOnce) {
    openWindow(3);
    mRoom->requestMessage(9, -1); // the file holds three messages
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(routine(), 0u);
    EXPECT_FALSE(mRoom->isMessage());
    EXPECT_EQ(mMessage->getWindow(3)->mDialogue.mCount, 0u);
}

TEST_F(aRoomRoutineScreenTest, AKilledScreenTakesItsMessageOffTheWindow) {
    openWindow(3);
    auto* screen = new uGUI_AreaMessage(4);
    ASSERT_TRUE(mUnits.addUnit(SCREEN_LINE, screen, 0));
    ASSERT_TRUE(screen->open(0));
    EXPECT_EQ(mMessage->getWindow(3)->mDialogue.mCount, 1u);
    screen->die();
    sweep(SCREEN_LINE);
    EXPECT_EQ(mMessage->getWindow(3)->mDialogue.mCount, 0u);
}

} // namespace
