#include "engine/app/sApp.h"
#include "engine/app/sKeyboard.h"
#include "engine/app/sMouse.h"
#include "platform/core/ZrKeyCodes.h"
#include "platform/input/ZrPlatformInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using VK = ZrVirtualKey;
using PI = ZrPlatformInput;

template <class Base>
class cClocked : public Base {
public:
    uint64_t getClock() override { return mNow; }
    void frame(uint32_t ms) {
        mNow += ms;
        this->move();
    }
    uint64_t mNow = 1000;
};

class cTestMouse : public cClocked<sMouse> {
public:
    bool getRenderView(RenderView* out) override {
        *out = mView;
        return true;
    }
    RenderView mView;
};

void key(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    EXPECT_TRUE(PI::handleEvent(e));
}

void windowEvent(SDL_WindowEventID id, int32_t a = 0, int32_t b = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<Uint8>(id);
    e.window.data1 = a;
    e.window.data2 = b;
    EXPECT_TRUE(PI::handleEvent(e));
}

void mouseMotion(int32_t x, int32_t y, int32_t dx, int32_t dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    EXPECT_TRUE(PI::handleEvent(e));
}

void mouseButton(uint8_t button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    EXPECT_TRUE(PI::handleEvent(e));
}

// The window has the focus and a 640 x 480 client area at (100, 50) on the screen.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        PI::reset();
        windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480);
        windowEvent(SDL_WINDOWEVENT_MOVED, 100, 50);
    }
    void TearDown() override { PI::reset(); }
};

} // namespace

TEST_F(InputTest, HeldKeyRepeatsAfter500MsThenEvery100Ms) {
    cClocked<sKeyboard> k;
    k.frame(16);
    key(SDL_SCANCODE_A, true);
    std::vector<uint64_t> pulses;
    const uint64_t start = k.mNow;
    for (int i = 0; i < 50; ++i) {
        k.frame(20);
        EXPECT_EQ(k.isTrigger('A'), i == 0);
        if (k.isRepeat('A')) pulses.push_back(k.mNow - start);
    }
    EXPECT_EQ(pulses, (std::vector<uint64_t>{20, 520, 620, 720, 820, 920}));
    key(SDL_SCANCODE_A, false);
    k.frame(20);
    EXPECT_TRUE(k.isRelease('A'));
    EXPECT_FALSE(k.isOn('A'));
    EXPECT_EQ(k.mPressTime['A'], 0u);
}

TEST_F(InputTest, KeysAreTranslatedThroughTheTable) {
    cClocked<sKeyboard> k;
    key(SDL_SCANCODE_LSHIFT, true);
    key(SDL_SCANCODE_EQUALS, true);
    key(SDL_SCANCODE_SEMICOLON, true);
    key(SDL_SCANCODE_KP_ENTER, true);
    k.frame(16);
    // Either shift key also holds the generic one.
    EXPECT_TRUE(k.isOn(VK::LSHIFT));
    EXPECT_TRUE(k.isOn(VK::SHIFT));
    // The Japanese layout's rows: the semicolon key is OEM_PLUS, the pad's enter RETURN.
    EXPECT_TRUE(k.isOn(VK::OEM_PLUS));
    EXPECT_TRUE(k.isOn(VK::RETURN));
    // EQUALS is not in the table: with the device it never shows up. OEM_PLUS above came
    // from the semicolon key alone.
    key(SDL_SCANCODE_SEMICOLON, false);
    k.frame(16);
    EXPECT_FALSE(k.isOn(VK::OEM_PLUS));
    // Without the device, keys come from the asynchronous state, EQUALS included.
    PI::setDevicesPresent(false, true);
    k.frame(16);
    EXPECT_TRUE(k.isOn(VK::OEM_PLUS));
    EXPECT_TRUE(k.isOn(VK::SHIFT));
    // An inactive window reads nothing.
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    k.frame(16);
    EXPECT_FALSE(k.isOn(VK::SHIFT));
    EXPECT_TRUE(k.isRelease(VK::SHIFT));
}

TEST_F(InputTest, MouseButtonsJoinTheKeyboardAsVirtualKeys) {
    cClocked<sKeyboard> k;
    mouseButton(SDL_BUTTON_RIGHT, true);
    k.frame(16);
    EXPECT_TRUE(k.isOn(VK::RBUTTON));
    mouseButton(SDL_BUTTON_RIGHT, false);
    // Pressed and let go between two frames: the press still counts once.
    mouseButton(SDL_BUTTON_X1, true);
    mouseButton(SDL_BUTTON_X1, false);
    k.frame(16);
    EXPECT_FALSE(k.isOn(VK::RBUTTON));
    EXPECT_TRUE(k.isOn(VK::XBUTTON1));
    k.frame(16);
    EXPECT_FALSE(k.isOn(VK::XBUTTON1));
}

TEST_F(InputTest, PrintScreenHotKeysAndSystemKeys) {
    // The user has sticky keys on; toggle and filter keys are off with their hot keys.
    PI::setAccessKeyFlags(PI::ACCESS_STICKY, PI::ACCESS_ON | PI::ACCESS_HOTKEY_ACTIVE);
    PI::setMouseTrails(7);
    {
        sKeyboard k;
        EXPECT_FALSE(k.mSystemKeys);
        EXPECT_EQ(PI::getAccessKeyFlags(PI::ACCESS_STICKY), PI::ACCESS_ON | PI::ACCESS_HOTKEY_ACTIVE);
        EXPECT_EQ(PI::getAccessKeyFlags(PI::ACCESS_TOGGLE), 0u);
        EXPECT_EQ(PI::getAccessKeyFlags(PI::ACCESS_FILTER), 0u);
        EXPECT_EQ(PI::getMouseTrails(), 0u);
        // Deactivated, the desktop gets its settings back; activated again, they go.
        k.setSystemKeys(true);
        EXPECT_EQ(PI::getMouseTrails(), 7u);
        EXPECT_EQ(PI::getAccessKeyFlags(PI::ACCESS_TOGGLE), PI::ACCESS_HOTKEY_ACTIVE | PI::ACCESS_CONFIRM_HOTKEY);
        k.setSystemKeys(false);
        EXPECT_EQ(PI::getMouseTrails(), 0u);

        k.setPrintScreen(false);
        k.setPrintScreen(false);
        EXPECT_EQ(PI::getHotKeyRegistrations(), 2u); // Print Screen and Alt+Print Screen, once
        EXPECT_TRUE(PI::isHotKeyRegistered(sKeyboard::HOTKEY_SNAPSHOT));
        EXPECT_TRUE(PI::isHotKeyRegistered(sKeyboard::HOTKEY_ALT_SNAPSHOT));
    }
    // The destructor gives everything back.
    EXPECT_FALSE(PI::isHotKeyRegistered(sKeyboard::HOTKEY_SNAPSHOT));
    EXPECT_EQ(PI::getMouseTrails(), 7u);
    EXPECT_EQ(PI::getAccessKeyFlags(PI::ACCESS_FILTER), PI::ACCESS_HOTKEY_ACTIVE | PI::ACCESS_CONFIRM_HOTKEY);
}

TEST_F(InputTest, MouseMovementButtonsAndFocusLoss) {
    cTestMouse m;
    mouseMotion(10, 20, 3, -4);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    PI::handleEvent(wheel);
    mouseButton(SDL_BUTTON_LEFT, true);
    m.frame(16);
    // Without a presentation rectangle the cursor stays in client coordinates.
    EXPECT_EQ(m.mCursorX, 10);
    EXPECT_EQ(m.mCursorY, 20);
    EXPECT_EQ(m.mMoveX, 6);
    EXPECT_EQ(m.mMoveY, -8);
    EXPECT_EQ(m.mWheel, 240);
    EXPECT_EQ(m.mTrg, 1u);
    EXPECT_EQ(m.mRep, 1u);
    // The next frame has no new movement; the button repeats after 500 ms.
    m.frame(16);
    EXPECT_EQ(m.mMoveX, 0);
    EXPECT_EQ(m.mRep, 0u);
    m.frame(484);
    EXPECT_EQ(m.mRep, 1u);
    // After the window lost the focus, the first reading reports no movement.
    mouseMotion(50, 60, 30, 30);
    m.mResetDelta = 1;
    m.frame(16);
    EXPECT_EQ(m.mMoveX, 0);
    EXPECT_EQ(m.mResetDelta, 0);
    EXPECT_EQ(m.mCursorX, 50);
    mouseButton(SDL_BUTTON_LEFT, false);
    m.frame(16);
    EXPECT_EQ(m.mRel, 1u);
}

TEST_F(InputTest, CursorInScreenCoordinatesAndConfinement) {
    cTestMouse m;
    // A 1280 x 720 screen shown in a 640 x 360 rectangle 60 pixels down the client area.
    m.mView.mPresentRect = {0, 60, 640, 420};
    m.mView.mScreenWidth = 1280;
    m.mView.mScreenHeight = 720;
    mouseMotion(320, 240, 0, 0);
    mouseButton(SDL_BUTTON_LEFT, true);
    m.frame(16);
    EXPECT_EQ(m.mCursorX, 640);
    EXPECT_EQ(m.mCursorY, 360);
    EXPECT_TRUE(m.isClickOnScreen());
    // A cursor left of the window marks the mouse outside.
    m.mOutside = 0;
    m.mOutsideSent = 0;
    mouseMotion(-5, 10, 0, 0);
    m.mView.mPresentRect = {};
    m.frame(16);
    EXPECT_EQ(m.mCursorX, -5);
    m.frame(16);
    EXPECT_EQ(m.mOutside, 1);
    EXPECT_EQ(m.mOutsideSent, 1);

    // Confinement: the client area on the screen, or the presentation rectangle centred.
    PI::Rect clip{};
    m.mClip = 1;
    m.frame(16);
    ASSERT_TRUE(PI::getClipRect(&clip));
    EXPECT_EQ(clip.mLeft, 100);
    EXPECT_EQ(clip.mBottom, 530);
    m.mClipMode = 1;
    m.mView.mPresentRect = {0, 0, 401, 300};
    m.frame(16);
    ASSERT_TRUE(PI::getClipRect(&clip));
    EXPECT_EQ(clip.mLeft, 100 + 119); // 320 - 200.5, truncated toward zero
    EXPECT_EQ(clip.mRight, 100 + 520);
    EXPECT_EQ(clip.mTop, 50 + 90);
    m.mClipMode = 2;
    m.frame(16);
    EXPECT_FALSE(PI::getClipRect(&clip));
}

TEST_F(InputTest, MouseFollowsTheApplicationSystem) {
    sApp::setCommandLine("test -noconsole");
    {
        sApp app;
        cTestMouse m;
        const int32_t speed = app.findItem("MouseBaseSpeed", sApp::CATEGORY_GAME);
        ASSERT_GE(speed, 0);
        app.getItem(speed)->setReal(4.0f);
        EXPECT_EQ(m.mBaseSpeed, 4.0f);
        app.getItem(speed)->setReal(9.0f); // out of range
        EXPECT_EQ(m.mBaseSpeed, 4.0f);
        // The application's flag decides, not the window focus alone.
        mouseMotion(10, 10, 5, 0);
        app.setActive(false);
        m.frame(16);
        EXPECT_EQ(m.mMoveX, 0);
        app.setActive(true);
        m.frame(16);
        EXPECT_EQ(m.mMoveX, 20);
        app.deleteItems();
    }
    sApp::setCommandLine(nullptr);
}
