#include "engine/app/sApp.h"
#include "engine/app/sKeyboard.h"
#include "engine/app/sMain.h"
#include "engine/app/sMouse.h"
#include "engine/io/ZrRegistry.h"
#include "platform/online/ZrPlatformOnline.h"
#include "platform/window/ZrPlatformInstanceLock.h"
#include "platform/window/ZrPlatformWindow.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace {

// A main system that counts its frames and asks to quit after a few.
std::atomic<int32_t> gFrames{0};
std::atomic<int32_t> gQuitAfter{3};
std::atomic<int32_t> gDestroyed{0};
std::atomic<bool> gQuitAllowed{true};
std::atomic<bool> gOnlineCallbackOnPrimary{false};
// What the game thread saw of a region window it asked for.
std::atomic<bool> gRegionMade{false};
std::atomic<bool> gRegionMarked{false};
std::atomic<bool> gRegionWanted{false};

class cAppTestMain : public sMain {
    ZR_DTI_DECLARE(cAppTestMain)
    cAppTestMain() { gFrames = 0; }
    ~cAppTestMain() override { ++gDestroyed; }
    void move() override {
        sMain::move();
        const int32_t frame = ++gFrames;
        if (frame == 2 && gRegionWanted.load()) {
            // Only the primary thread makes windows: the request waits until it is served.
            ZrPlatformWindow* region = nullptr;
            const int32_t rect[4] = {10, 20, 110, 70};
            sApp::getInstance()->requestRegionWindow(&region, rect, false);
            gRegionMade = region != nullptr;
            if (region) {
                int32_t w = 0, h = 0;
                region->getRect(nullptr, nullptr, &w, &h);
                gRegionMarked = region->getProperty("ExtRgnHandle") == sApp::getInstance() && w == 100 && h == 50;
                sApp::getInstance()->releaseRegionWindow(region);
            }
            sApp::getInstance()->requestShowCursor(false);
        }
        if (frame == gQuitAfter.load()) requestQuit();
    }
    bool isQuitAllowed() override { return gQuitAllowed.load(); }
};
ZR_DTI_DEFINE(cAppTestMain, sMain, 0)

class sAppTest : public ZrTempDirTest {
protected:
    void SetUp() override {
        ZrTempDirTest::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        mConfig = (mDir / "config.ini").string();
        gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, mConfig.c_str(), 0);
        sApp::setCommandLine("game.exe -noconsole");
        sApp::setInstanceLockFolder(mDir.string().c_str());
        gFrames = 0;
        gQuitAfter = 3;
        gDestroyed = 0;
        gQuitAllowed = true;
        gRegionWanted = false;
    }
    void TearDown() override {
        sApp::setCommandLine(nullptr);
        sApp::setInstanceLockFolder(nullptr);
        ZrPlatformOnline::setFailInit(false);
        gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, "config.ini", 0);
        ZrTempDirTest::TearDown();
    }
    std::string mConfig;
};

TEST_F(sAppTest, StartsRunsFramesAndShutsDownThroughTheQuitRequest) {
    gZrRegistry.setInt("Window", "MainX", 40);
    gZrRegistry.setInt("Window", "MainY", 50);
    gZrRegistry.setString("CPU", "JobThread", "1");
    gRegionWanted = true;
    ZrLogCapture log;
    int32_t code = -1;
    {
        sApp app;
        EXPECT_EQ(sApp::getInstance(), &app);
        EXPECT_FALSE(app.isActive());
        ASSERT_TRUE(app.init("Test", "TestWindow", &cAppTestMain::DTI, nullptr, 1, 0, 0));
        EXPECT_EQ(app.getMainSystemId(), cAppTestMain::DTI.getId());
        ASSERT_NE(app.getMainWindow(), nullptr);
        EXPECT_EQ(app.getSubWindow(), nullptr);
        EXPECT_FALSE(app.getStartupFolder()[0] == '\0');
        // The online service's callbacks run on the thread of the loop.
        ZrPlatformOnline::queueCallback([] { gOnlineCallbackOnPrimary = sApp::getInstance() != nullptr; });
        app.setBackgroundMove(true);
        code = app.messageLoop();

        // The game thread ran its frames, deleted the main system and ended; the items are gone.
        EXPECT_GE(gFrames.load(), 3);
        EXPECT_EQ(gDestroyed.load(), 1);
        EXPECT_TRUE(app.isGameThreadEnded());
        EXPECT_EQ(app.getItemNum(), 0u);
        EXPECT_EQ(app.getMainWindow(), nullptr);
        EXPECT_EQ(sMain::getInstance(), nullptr);
        EXPECT_FALSE(ZrPlatformOnline::isRunning());
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(sApp::getInstance(), nullptr);
    EXPECT_TRUE(gOnlineCallbackOnPrimary.load());
    EXPECT_TRUE(gRegionMade.load());
    EXPECT_TRUE(gRegionMarked.load());
    // The window's place and every setting reached the file; the loaded value stayed.
    EXPECT_EQ(gZrRegistry.getInt("Window", "MainX", -1), 40);
    EXPECT_EQ(gZrRegistry.getInt("Window", "MainY", -1), 50);
    EXPECT_EQ(gZrRegistry.getString("CPU", "JobThread", "").getText(), std::string("1"));
    EXPECT_TRUE(log.text(ZrLog::CHANNEL_ERROR).empty()) << log.text(ZrLog::CHANNEL_ERROR);
}

TEST_F(sAppTest, AWindowThatDoesNotFitTheDesktopFallsBackTo640x480) {
    gZrRegistry.setString("DISPLAY", "Resolution", "10000x10000");
    gQuitAfter = 1;
    {
        ZrLogCapture log;
        sApp app;
        ASSERT_TRUE(app.init("Test", "TestWindow", &cAppTestMain::DTI, nullptr, 1, 0, 0));
        int32_t w = 0, h = 0;
        app.getMainWindow()->getRect(nullptr, nullptr, &w, &h);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 480);
        // The user's choice is replaced for good: one line names it and says why.
        EXPECT_EQ(log.lines(ZrLog::CHANNEL_INFO),
                  std::vector<std::string>{"sApp: \"Resolution\" 10000x10000 of section \"DISPLAY\" is not used: "
                                           "it does not fit the desktop's 1024x768; the window opens at 640x480, "
                                           "which is stored instead\n"});
        app.setBackgroundMove(true);
        EXPECT_EQ(app.messageLoop(), 0);
    }
    EXPECT_EQ(gZrRegistry.getString("DISPLAY", "Resolution", "").getText(), std::string("640x480"));

    // In full screen the size is only clamped.
    gZrRegistry.setString("DISPLAY", "Resolution", "10000x10000");
    gZrRegistry.setString("DISPLAY", "FullScreen", "ON");
    {
        sApp app;
        ASSERT_TRUE(app.init("Test", "TestWindow", &cAppTestMain::DTI, nullptr, 1, 0, 0));
        app.setBackgroundMove(true);
        EXPECT_EQ(app.messageLoop(), 0);
    }
    EXPECT_EQ(gZrRegistry.getString("DISPLAY", "Resolution", "").getText(), std::string("10000x10000"));
}

TEST_F(sAppTest, AWindowPlacedOffEveryDisplayOpensOnThePrimaryOne) {
    // The headless driver has one display, 1024 x 768 at the origin; the window is
    // 640 x 480 (the default size does not fit it).
    struct Case {
        int32_t x, y;
        int32_t openX, openY;
    };
    const Case cases[] = {
        {5000, 4000, 32, 32},
        {40, 2147483647, 32, 32}, // would wrap to -1 on a 16-bit window system
        {-2147483647 - 1, 40, 32, 32},
        {-600, -400, -600, -400}, // a corner on the display: the user's choice stays
        {1000, 700, 1000, 700},
    };
    gQuitAfter = 1;
    for (const Case& c : cases) {
        gZrRegistry.setInt("Window", "MainX", c.x);
        gZrRegistry.setInt("Window", "MainY", c.y);
        ZrLogCapture log;
        sApp app;
        ASSERT_TRUE(app.init("Test", "TestWindow", &cAppTestMain::DTI, nullptr, 1, 0, 0));
        int32_t x = 0, y = 0;
        app.getMainWindow()->getRect(&x, &y, nullptr, nullptr);
        EXPECT_EQ(x, c.openX) << c.x << ", " << c.y;
        EXPECT_EQ(y, c.openY) << c.x << ", " << c.y;
        const bool moved = c.openX != c.x || c.openY != c.y;
        EXPECT_EQ(log.contains(ZrLog::CHANNEL_INFO, "sApp: the window's place MainX=" + std::to_string(c.x) +
                                                        ", MainY=" + std::to_string(c.y) +
                                                        " lies on no display; it opens at 32, 32 on the primary "
                                                        "display\n"),
                  moved)
            << log.text(ZrLog::CHANNEL_INFO);
        app.setBackgroundMove(true);
        EXPECT_EQ(app.messageLoop(), 0);
        // The place it opened at is the one stored at the end.
        EXPECT_EQ(gZrRegistry.getInt("Window", "MainX", 0), c.openX);
        EXPECT_EQ(gZrRegistry.getInt("Window", "MainY", 0), c.openY);
    }

    // The second window is brought back the same way.
    sApp::setCommandLine("game.exe -noconsole -multidisplay");
    gZrRegistry.setInt("Window", "SubX", 5000);
    gZrRegistry.setInt("Window", "SubY", -5000);
    sApp app;
    ASSERT_TRUE(app.init("Test", "TestWindow", &cAppTestMain::DTI, nullptr, 1, 0, 0));
    ASSERT_NE(app.getSubWindow(), nullptr);
    int32_t x = 0, y = 0;
    app.getSubWindow()->getRect(&x, &y, nullptr, nullptr);
    EXPECT_EQ(x, 32);
    EXPECT_EQ(y, 32);
    app.setBackgroundMove(true);
    EXPECT_EQ(app.messageLoop(), 0);
}

TEST_F(sAppTest, CloseBoxAsksTheMainSystemAndTheSecondWindowEndsTheLoop) {
    sApp::setCommandLine("game.exe -noconsole -multidisplay");
    gQuitAfter = -1; // never asks to quit by itself
    gQuitAllowed = false;
    {
        sApp app;
        ASSERT_TRUE(app.init("Test", "TestWindow", &cAppTestMain::DTI, nullptr, 1, 0, 0));
        ASSERT_NE(app.getSubWindow(), nullptr);
        app.setBackgroundMove(true);
        // Wait (briefly, in real time) for the game thread's main system.
        for (int i = 0; i < 5000 && (!sMain::getInstance() || gFrames.load() == 0); ++i) {
            ZrPlatformMessage m;
            ZrPlatformWindow::waitMessage(&m, 1);
        }
        ASSERT_NE(sMain::getInstance(), nullptr);

        // The main window's close box while quitting is refused does nothing.
        ZrPlatformMessage close;
        close.mKind = ZrPlatformMessage::CLOSE;
        close.mWindowId = app.getMainWindow()->getId();
        app.handleMessage(close);
        EXPECT_NE(app.getMainWindow(), nullptr);
        EXPECT_FALSE(sMain::getInstance()->isQuitRequested());

        // The second window's close box destroys it, which ends the loop.
        gZrRegistry.setInt("Window", "SubX", -1);
        close.mWindowId = app.getSubWindow()->getId();
        app.handleMessage(close);
        EXPECT_EQ(app.getSubWindow(), nullptr);
        EXPECT_EQ(app.messageLoop(), 0);
        EXPECT_EQ(gDestroyed.load(), 1);
    }
    EXPECT_EQ(gZrRegistry.getInt("Window", "SubX", -1), 64);
}

TEST_F(sAppTest, WindowOptionsShapeTheStyleAndTheCloseBox) {
    gQuitAfter = -1;
    struct Case {
        uint8_t systemMenu;
        int32_t minimizeMode;
        int32_t closeMode;
        uint32_t style;
        bool closes;
    };
    constexpr uint32_t kCaption = ZrPlatformWindow::STYLE_CAPTION;
    constexpr uint32_t kMenu = ZrPlatformWindow::STYLE_SYSMENU;
    constexpr uint32_t kMin = ZrPlatformWindow::STYLE_MINIMIZEBOX;
    const Case cases[] = {
        {1, 0, 0, kCaption | kMenu | kMin, true},
        {1, 2, 0, kCaption | kMenu, true},
        {1, 0, 1, kCaption | kMenu | kMin, false},
        {1, 0, 2, kCaption | kMenu | kMin, false},
        {0, 2, 2, kCaption, true}, // without the menu the close modes do not apply
    };
    for (const Case& c : cases) {
        sApp app;
        ASSERT_TRUE(app.init("Test", "TestWindow", &cAppTestMain::DTI, nullptr, c.systemMenu, c.minimizeMode,
                             c.closeMode));
        EXPECT_EQ(app.getWindowStyle(), c.style);
        app.setBackgroundMove(true);
        for (int i = 0; i < 5000 && gFrames.load() == 0; ++i) {
            ZrPlatformMessage m;
            ZrPlatformWindow::waitMessage(&m, 1);
        }
        ZrPlatformMessage close;
        close.mKind = ZrPlatformMessage::CLOSE;
        close.mWindowId = app.getMainWindow()->getId();
        app.handleMessage(close);
        EXPECT_EQ(app.getMainWindow() == nullptr, c.closes) << int(c.systemMenu) << c.minimizeMode << c.closeMode;
        // The program's own quit request always closes.
        if (app.getMainWindow()) app.sendDestroyMainWindow();
        EXPECT_EQ(app.messageLoop(), 0);
        gFrames = 0;
    }
}

TEST_F(sAppTest, RegionWindowsOfThePrimaryThreadAndFatalErrors) {
    sApp app;
    ASSERT_TRUE(app.init("Test", "TestWindow", &cAppTestMain::DTI, nullptr, 1, 0, 0));
    // Asked on the primary thread itself, the request is served at once.
    ZrPlatformWindow* region = nullptr;
    const int32_t rect[4] = {0, 0, 64, 32};
    app.requestRegionWindow(&region, rect, true);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->getProperty("ExtRgnHandle"), &app);
    app.releaseRegionWindow(region);
    app.serveWindowRequests();

    // The fatal channel's routine reports the text on the error channel (no main system
    // yet, so no message box).
    ZrLog::Callback fatal = ZrLog::getCallback(ZrLog::CHANNEL_FATAL);
    ASSERT_NE(fatal, nullptr);
    {
        ZrLogCapture log;
        fatal("out of memory", 0);
        EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), std::vector<std::string>{"Fatal error : out of memory\n"});
    }
    app.sendDestroyMainWindow();
    EXPECT_EQ(app.messageLoop(), 0);
}

TEST_F(sAppTest, FocusSwitchesTheInputSystems) {
    sApp app;
    sKeyboard keyboard;
    sMouse mouse;
    ZrPlatformMessage focus;
    focus.mKind = ZrPlatformMessage::FOCUS_GAINED;
    app.handleMessage(focus);
    EXPECT_TRUE(app.isActive());
    EXPECT_TRUE(app.isFrameActive());
    EXPECT_FALSE(keyboard.mSystemKeys);

    mouse.mResetDelta = 0;
    focus.mKind = ZrPlatformMessage::FOCUS_LOST;
    app.handleMessage(focus);
    EXPECT_FALSE(app.isActive());
    EXPECT_FALSE(app.isFrameActive());
    EXPECT_TRUE(keyboard.mSystemKeys);
    EXPECT_EQ(mouse.mResetDelta, 1);
}

TEST_F(sAppTest, FailedStartsLeaveTheGameThreadUnstarted) {
    // The online service refuses.
    ZrPlatformOnline::setFailInit(true);
    {
        ZrLogCapture log;
        sApp app;
        EXPECT_FALSE(app.init("Test", "TestWindow", &cAppTestMain::DTI, nullptr, 1, 0, 0));
        EXPECT_EQ(log.lines(ZrLog::CHANNEL_INFO), std::vector<std::string>{"SteamAPI_Init return false.\nClose App."});
        EXPECT_EQ(app.getInitFailure(), sApp::INIT_FAILURE_ONLINE);
        EXPECT_TRUE(app.isGameThreadEnded());
    }
    ZrPlatformOnline::setFailInit(false);
    EXPECT_EQ(gDestroyed.load(), 0);
    EXPECT_EQ(gFrames.load(), 0);
}

TEST_F(sAppTest, ASecondStartRaisesTheFirstAndGivesUp) {
    // The first instance's lock, held here; the application is the second start.
    ZrPlatformInstanceLock first;
    ASSERT_TRUE(first.acquire(cAppTestMain::DTI.getName(), mDir.string().c_str()));
    {
        sApp app;
        EXPECT_FALSE(app.init("Test", "TestWindow", &cAppTestMain::DTI, nullptr, 1, 0, 0));
        EXPECT_EQ(app.getInitFailure(), sApp::INIT_FAILURE_OTHER_INSTANCE);
        EXPECT_EQ(app.getMainWindow(), nullptr);
    }
    char windowClass[64] = {};
    EXPECT_TRUE(first.pollRaiseRequest(windowClass, sizeof(windowClass)));
    EXPECT_STREQ(windowClass, "TestWindow");
    EXPECT_EQ(gDestroyed.load(), 0);

    // Once the first has gone, the next start runs.
    first.release();
    gQuitAfter = 1;
    sApp app;
    ASSERT_TRUE(app.init("Test", "TestWindow", &cAppTestMain::DTI, nullptr, 1, 0, 0));
    app.setBackgroundMove(true);
    EXPECT_EQ(app.messageLoop(), 0);
}

} // namespace
