// Display modes, the screen-size rule, display changes and gamma of the renderer,
// over a recording device whose output lists scripted modes.

#include "engine/app/sApp.h"
#include "engine/app/sMain.h"
#include "engine/core/ZrPerformance.h"
#include "engine/io/ZrRegistry.h"
#include "engine/render/sRender.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"
#include "platform/window/ZrPlatformWindow.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Size = sRender::Size;

ZrGpuModeDesc modeOf(uint32_t width, uint32_t height, uint32_t numerator = 60, uint32_t denominator = 1) {
    ZrGpuModeDesc m;
    m.mWidth = width;
    m.mHeight = height;
    m.mRefreshNumerator = numerator;
    m.mRefreshDenominator = denominator;
    return m;
}

std::vector<std::string> namesOf(const sRender::NameEntry* list) {
    std::vector<std::string> out;
    for (const sRender::NameEntry* e = list; e->mpName; ++e) out.push_back(e->mpName);
    return out;
}

class sRenderDisplayTest : public ::testing::Test {
protected:
    void SetUp() override { ZrGpuDevice::setCurrent(&mDevice); }
    void TearDown() override {
        mRender.reset();
        EXPECT_EQ(mDevice.getLiveObjectNum(), 0u) << "device objects left behind";
        EXPECT_EQ(mDevice.getErrorNum(), 0u) << (mDevice.getErrors().empty() ? "" : mDevice.getErrors().front());
        ZrGpuDevice::setCurrent(nullptr);
    }

    /// A renderer of `width` x `height` (inline) whose first display change has been applied.
    void start(int32_t width = 1280, int32_t height = 720) {
        mRender = std::make_unique<sRender>(width, height);
        mRender->applyDisplayChanges();
        mDevice.clearCalls();
    }

    /// The three modes most tests use: 1024 x 768, 1280 x 720 and 1920 x 1080 at 60 Hz.
    void scriptModes() { mDevice.setDisplayModes(0, {modeOf(1024, 768), modeOf(1280, 720), modeOf(1920, 1080)}); }

    ZrGpuRecordingDevice mDevice;
    std::unique_ptr<sRender> mRender;
};

TEST_F(sRenderDisplayTest, ModesAreFilteredAndNamed) {
    mDevice.setDisplayModes(0, {
                                   modeOf(1920, 1080, 75),        // kept
                                   modeOf(3840, 1080),            // wider than 16:9
                                   modeOf(2048, 1080),            // 1.896: wider than 16:9 too
                                   modeOf(1366, 768),             // width not a multiple of 8
                                   modeOf(632, 480),              // narrower than 640
                                   modeOf(800, 472),              // lower than 480
                                   modeOf(1920, 1080, 60),        // the same size at another rate
                                   modeOf(1280, 1024, 59000, 1000), // 5:4 is narrower: kept
                                   modeOf(640, 480, 59940, 1000), // 59.94 rounds to 60
                                   modeOf(5120, 2880),            // a record, but past the name lists
                               });
    start();
    ASSERT_EQ(mRender->getModeNum(), 5u);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < mRender->getModeNum(); ++i)
        names.push_back(std::string(mRender->getMode(i).mName) + "@" + mRender->getMode(i).mRefreshName);
    EXPECT_EQ(names, (std::vector<std::string>{"1920x1080@75.00Hz", "1920x1080@60.00Hz", "1280x1024@59.00Hz",
                                               "640x480@60.00Hz", "5120x2880@60.00Hz"}));
}

TEST_F(sRenderDisplayTest, NameListsAreUniqueSortedAndTheRateIsCorrected) {
    mDevice.setDisplayModes(0, {modeOf(1920, 1080, 75), modeOf(1920, 1080, 60), modeOf(1280, 1024, 59000, 1000),
                                modeOf(640, 480, 59940, 1000), modeOf(5120, 2880)});
    start();
    ASSERT_EQ(mRender->getModeNum(), 5u);
    EXPECT_STREQ(mRender->getMode(3).mRefreshName, "60.00Hz") << "rates round to whole hertz";
    EXPECT_EQ(mRender->getMode(3).mRefreshNumerator, 59940u) << "the output's own fraction is kept";
    // 5120 pixels wide is a record but no name.
    EXPECT_EQ(namesOf(mRender->getResolutionList()), (std::vector<std::string>{"1920x1080", "1280x1024", "640x480"}));
    // Ascending by value; each name's value stays its position.
    EXPECT_EQ(namesOf(mRender->getRefreshRateList()), (std::vector<std::string>{"59.00Hz", "60.00Hz", "75.00Hz"}));
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(mRender->getRefreshRateList()[i].mValue, i);
    // The configured rate (0) is listed nowhere: the first listed name in the output's order.
    EXPECT_EQ(mRender->mRefreshRate, 75.0f);
    EXPECT_EQ(mRender->getRefreshRateIndex(), 2);
}

TEST_F(sRenderDisplayTest, WithoutAnOutputOrItsModesThreeDefaultModesStandIn) {
    for (const uint32_t outputs : {0u, 1u}) {
        mDevice.setOutputNum(outputs); // one output listing no modes: a headless device
        start();
        EXPECT_EQ(namesOf(mRender->getResolutionList()), (std::vector<std::string>{"800x600", "1024x768", "1280x720"}));
        EXPECT_EQ(namesOf(mRender->getRefreshRateList()), std::vector<std::string>{"60.00Hz"});
        EXPECT_EQ(mRender->mRefreshRate, 60.0f);
        EXPECT_EQ(mRender->getResolution(), 2);
        mRender.reset();
    }
}

TEST_F(sRenderDisplayTest, ModesPastTheTableAreRefusedAndCounted) {
    std::vector<ZrGpuModeDesc> many;
    for (uint32_t i = 0; i < 300; ++i) many.push_back(modeOf(640 + 8 * i, 1080));
    mDevice.setDisplayModes(0, many);
    start();
    // 640 + 8i over 1080 stays within 16:9 up to i = 160.
    EXPECT_EQ(mRender->getModeNum(), 161u);
    EXPECT_EQ(mRender->getLostModeNum(), 0u);
    for (uint32_t i = 0; i < 300; ++i) many[i] = modeOf(640, 480, 30 + i);
    mDevice.setDisplayModes(0, many);
    mRender->enumerateDisplayModes();
    EXPECT_EQ(mRender->getModeNum(), sRender::MODE_NUM);
    EXPECT_EQ(mRender->getLostModeNum(), 300u - sRender::MODE_NUM);
    EXPECT_EQ(namesOf(mRender->getRefreshRateList()).size(), sRender::REFRESH_NAME_NUM);

    // A count past what is ever asked for is bounded before anything is made for it.
    many.assign(5000, modeOf(640, 480));
    mDevice.setDisplayModes(0, many);
    mRender->enumerateDisplayModes();
    EXPECT_EQ(mRender->getModeNum(), sRender::MODE_NUM);
    EXPECT_EQ(mRender->getLostModeNum(), 5000u - sRender::MODE_NUM);

    // A list the output fails to give (a code the result check only prints): the defaults.
    mDevice.scriptResult("getDisplayModeList", ZrGpuDevice::OK);
    mDevice.scriptResult("getDisplayModeList", 0x80000001u);
    mRender->enumerateDisplayModes();
    EXPECT_EQ(namesOf(mRender->getResolutionList()), (std::vector<std::string>{"800x600", "1024x768", "1280x720"}));
}

TEST_F(sRenderDisplayTest, FindingAModePrefersTheRateThenTheNearestSize) {
    mDevice.setDisplayModes(0, {modeOf(1280, 720, 50), modeOf(1280, 720, 60), modeOf(1920, 1080, 60),
                                modeOf(1024, 768, 60), modeOf(1024, 768, 60)});
    start();
    mRender->mRefreshRate = 60.0f;
    EXPECT_EQ(mRender->findDisplayMode(1280, 720), &mRender->getMode(1)) << "the size at the current rate";
    mRender->mRefreshRate = 75.0f;
    // Nothing at 75 Hz: the same size scores 256 x 0 plus 4 x 15^2 = 900 at 60 Hz against
    // 2500 at 50 Hz.
    EXPECT_EQ(mRender->findDisplayMode(1280, 720), &mRender->getMode(1));
    mRender->mRefreshRate = 60.0f;
    EXPECT_EQ(mRender->findDisplayMode(1900, 1000), &mRender->getMode(2));
    EXPECT_EQ(mRender->findDisplayMode(1030, 760), &mRender->getMode(3)) << "on a tie the earlier record";
    mDevice.setDisplayModes(0, {modeOf(3840, 1080)});
    mRender->enumerateDisplayModes();
    ASSERT_EQ(mRender->getModeNum(), 0u);
    EXPECT_EQ(mRender->findDisplayMode(1280, 720), nullptr);
}

TEST(sRenderScreenSizeTest, TheAspectRuleNarrowsOrFlattens) {
    struct Case {
        Size mBackBuffer;
        uint32_t mAspect;
        Size mScreen;
    };
    const Case cases[] = {
        {{1280, 1024}, sRender::ASPECT_DEFAULT, {1280, 1024}},
        {{1280, 1024}, sRender::ASPECT_16_9, {1280, 720}},
        {{1280, 600}, sRender::ASPECT_16_9, {1064, 600}}, // 16 x 600 / 9 = 1066, to a multiple of 8
        {{1280, 720}, sRender::ASPECT_4_3, {960, 720}},
        {{1024, 1024}, sRender::ASPECT_4_3, {1024, 768}},
        {{1920, 1080}, sRender::ASPECT_16_10, {1728, 1080}},
        {{1920, 1400}, sRender::ASPECT_16_10, {1920, 1200}},
    };
    for (const Case& c : cases) {
        const Size s = sRender::calcScreenSize(c.mBackBuffer, c.mAspect);
        EXPECT_EQ(s.mWidth, c.mScreen.mWidth) << c.mBackBuffer.mWidth << "x" << c.mBackBuffer.mHeight << " " << c.mAspect;
        EXPECT_EQ(s.mHeight, c.mScreen.mHeight) << c.mBackBuffer.mWidth << "x" << c.mBackBuffer.mHeight << " " << c.mAspect;
    }
}

TEST_F(sRenderDisplayTest, FullScreenIsEnteredAndLeftBetweenFrames) {
    scriptModes();
    start();
    mRender->setFullScreen(true);
    EXPECT_TRUE(mRender->isFullScreen()) << "the wanted state";
    EXPECT_EQ(mRender->getDeviceChange(), sRender::CHANGE_FULLSCREEN | sRender::CHANGE_RESIZE);
    mDevice.clearCalls();
    mRender->applyDisplayChanges();
    const std::vector<std::string> entering = mDevice.getLog("resizeTarget setFullscreenState");
    EXPECT_EQ(entering, (std::vector<std::string>{"resizeTarget #1 1280x720 60/1 R8G8B8A8_UNORM",
                                                  "setFullscreenState #1 on"}));
    const std::vector<std::string> resized = mDevice.getLog("resizeBuffers");
    ASSERT_EQ(resized.size(), 1u);
    EXPECT_EQ(resized[0].rfind("resizeBuffers #1 1 1280x720 R8G8B8A8_UNORM 0x2", 0), 0u) << resized[0];
    EXPECT_TRUE(mDevice.getFullscreenState(mRender->getDisplay(0).mpSwapChain));
    EXPECT_NE(mRender->getDisplay(0).mpBackBuffer, nullptr) << "the targets are made again";
    EXPECT_FALSE(mRender->isDisplayChangePending());

    // Back to the window: buffers of the screen size, full screen left.
    mRender->setFullScreen(false);
    mDevice.clearCalls();
    mRender->applyDisplayChanges();
    const std::vector<std::string> leaving = mDevice.getLog("resizeBuffers resizeTarget setFullscreenState");
    ASSERT_EQ(leaving.size(), 2u);
    EXPECT_EQ(leaving[0].rfind("resizeBuffers #1 1 1280x720 R8G8B8A8_UNORM 0x0", 0), 0u) << leaving[0];
    EXPECT_EQ(leaving[1], "setFullscreenState #1 off");
    EXPECT_FALSE(mRender->isFullScreen());
}

TEST_F(sRenderDisplayTest, FullScreenWithoutModesOrPermissionStaysWindowed) {
    // No mode passes the filter: the change pass leaves full screen.
    mDevice.setDisplayModes(0, {modeOf(1366, 768)});
    start();
    mRender->setFullScreen(true);
    mRender->applyDisplayChanges();
    EXPECT_FALSE(mRender->isFullScreen());
    EXPECT_FALSE(mDevice.getFullscreenState(mRender->getDisplay(0).mpSwapChain));

    // Not allowed: the request keeps the window but still resizes.
    scriptModes();
    mRender->enumerateDisplayModes();
    mRender->mbFullScreenAllowed = false;
    mRender->setScreenMode(true, {1024, 768}, false);
    EXPECT_EQ(mRender->getDeviceChange(), sRender::CHANGE_RESIZE);
    mDevice.clearCalls();
    mRender->applyDisplayChanges();
    EXPECT_FALSE(mRender->isFullScreen());
    const std::vector<std::string> resized = mDevice.getLog("resizeBuffers");
    ASSERT_EQ(resized.size(), 1u);
    EXPECT_EQ(resized[0].rfind("resizeBuffers #1 1 1024x768 R8G8B8A8_UNORM 0x0", 0), 0u) << resized[0];
    EXPECT_EQ(mRender->mPresentRect, (sRender::Rect{0, 96, 1024, 672}));
}

TEST_F(sRenderDisplayTest, AnOccludedDisplayDropsRequestsAndPostponesChanges) {
    scriptModes();
    start();
    mDevice.setPresentResult(ZrGpuDevice::DXGI_STATUS_OCCLUDED);
    mRender->setScreenMode(false, {1024, 768}, false);
    EXPECT_FALSE(mRender->isDisplayChangePending()) << "dropped";
    mRender->setResolution(0);
    EXPECT_FALSE(mRender->isDisplayChangePending());
    mRender->setScreenMode(false, {1024, 768}, true);
    EXPECT_TRUE(mRender->isDisplayChangePending()) << "forced";
    mRender->applyDisplayChanges();
    EXPECT_TRUE(mRender->isDisplayChangePending()) << "postponed";
    EXPECT_TRUE(mDevice.getLog("resizeBuffers").empty());
    mDevice.setPresentResult(ZrGpuDevice::OK);
    mRender->applyDisplayChanges();
    EXPECT_FALSE(mRender->isDisplayChangePending());
    EXPECT_EQ(mDevice.getLog("resizeBuffers").size(), 1u);
}

TEST_F(sRenderDisplayTest, SettingsSelectSizesRatesAndAspect) {
    mDevice.setDisplayModes(0, {modeOf(1024, 768, 60), modeOf(1280, 720, 60), modeOf(1280, 720, 75)});
    start();
    ASSERT_EQ(namesOf(mRender->getResolutionList()), (std::vector<std::string>{"1024x768", "1280x720"}));
    EXPECT_EQ(mRender->getResolution(), 1);

    // Resolution: a listed size; the current one, or an index past the list, does nothing.
    mRender->setResolution(1);
    EXPECT_FALSE(mRender->isDisplayChangePending());
    mRender->setResolution(2);
    mRender->setResolution(300);
    EXPECT_FALSE(mRender->isDisplayChangePending());
    mRender->setResolution(0);
    EXPECT_EQ(mRender->getDeviceChange(), sRender::CHANGE_RESIZE);
    EXPECT_EQ(mRender->mBackBufferSize.mWidth, 1024);
    mRender->applyDisplayChanges();
    EXPECT_EQ(mRender->getResolution(), 0);

    // Refresh rate: windowed it is only stored; in full screen it is a change of its own.
    ASSERT_EQ(namesOf(mRender->getRefreshRateList()), (std::vector<std::string>{"60.00Hz", "75.00Hz"}));
    mRender->setRefreshRate(1);
    EXPECT_EQ(mRender->mRefreshRate, 75.0f);
    EXPECT_FALSE(mRender->getDeviceChange() & sRender::CHANGE_REFRESH);
    mRender->applyDisplayChanges();
    mRender->setRefreshRate(5); // names no entry
    EXPECT_EQ(mRender->mRefreshRate, 75.0f);
    mRender->setFullScreen(true);
    mRender->setRefreshRate(0); // a full-screen switch is pending: refused
    EXPECT_EQ(mRender->mRefreshRate, 75.0f);
    mRender->applyDisplayChanges();
    ASSERT_TRUE(mRender->isFullScreen());
    mRender->setRefreshRate(0);
    EXPECT_EQ(mRender->mRefreshRate, 60.0f);
    EXPECT_TRUE(mRender->getDeviceChange() & sRender::CHANGE_REFRESH);
    mDevice.clearCalls();
    mRender->applyDisplayChanges();
    // 1024 x 768 is listed at 60 Hz only: the mode at the new rate.
    EXPECT_EQ(mDevice.getLog("resizeTarget"), std::vector<std::string>{"resizeTarget #1 1024x768 60/1 R8G8B8A8_UNORM"});
    mRender->mbFullScreenAllowed = false;
    mRender->setRefreshRate(1);
    EXPECT_EQ(mRender->mRefreshRate, 60.0f) << "only while full screen is allowed";

    // Aspect: the screen follows from the back buffer.
    mRender->setAspect(sRender::ASPECT_16_9);
    EXPECT_EQ(mRender->mScreenSize.mWidth, 1024);
    EXPECT_EQ(mRender->mScreenSize.mHeight, 576);
    mRender->applyDisplayChanges();
    mRender->setAspect(sRender::ASPECT_16_9);
    EXPECT_FALSE(mRender->isDisplayChangePending()) << "unchanged";
}

TEST(sRenderGammaTest, TheRampRunsFromZeroToOne) {
    ZrGpuGammaCaps caps;
    caps.mControlPointNum = 4;
    caps.mMinValue = 0.0f;
    caps.mMaxValue = 2.0f;
    std::vector<ZrGpuGammaControl> ramp(1);
    sRender::fillGammaRamp(caps, 2.0f, ramp.data());
    const float expected[4] = {0.0f, 2.0f / 9.0f, 8.0f / 9.0f, 2.0f};
    for (uint32_t i = 0; i < 4; ++i) {
        for (uint32_t c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(ramp[0].mCurve[i][c], expected[i]) << i;
    }
    EXPECT_EQ(ramp[0].mScale[0], 1.0f);
    EXPECT_EQ(ramp[0].mOffset[0], 0.0f);
    // More points than a ramp holds are cut to its size.
    caps.mControlPointNum = 5000;
    sRender::fillGammaRamp(caps, 1.0f, ramp.data());
    EXPECT_FLOAT_EQ(ramp[0].mCurve[ZrGpuGammaControl::POINT_MAX - 1][0], 2.0f);
}

TEST_F(sRenderDisplayTest, GammaIsProgrammedAtTheNextFrameInFullScreenOnly) {
    scriptModes();
    ZrGpuGammaCaps caps;
    caps.mControlPointNum = 3;
    mDevice.setGammaCaps(0, caps);
    start();
    mRender->setGammaValue(2.0f);
    mRender->kickFrame();
    mRender->waitFrame();
    EXPECT_EQ(mRender->mGammaSetNum, 0u) << "windowed: the presentation applies it";
    EXPECT_EQ(mDevice.getGammaControl(0), nullptr);

    mRender->setFullScreen(true);
    mRender->applyDisplayChanges();
    mRender->kickFrame();
    mRender->waitFrame();
    ASSERT_EQ(mRender->mGammaSetNum, 1u);
    const ZrGpuGammaControl* ramp = mDevice.getGammaControl(0);
    ASSERT_NE(ramp, nullptr);
    // Exponent 1 / 2: the middle point is sqrt(0.5).
    EXPECT_FLOAT_EQ(ramp->mCurve[1][0], std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(ramp->mCurve[2][0], 1.0f);
    // Once per request.
    mRender->kickFrame();
    mRender->waitFrame();
    EXPECT_EQ(mRender->mGammaSetNum, 1u);
}

} // namespace

namespace {

// A main system that holds the game thread in its constructor until the test lets it go, so
// that only the test's thread drives the renderer; its first frame asks to quit.
std::atomic<bool> gDisplayTestMainGo{false};

/// Holds the game thread before any of the main system is built (the main system's own
/// constructor publishes it and fills its fields, which the renderer reads).
struct cDisplayTestMainGate {
    cDisplayTestMainGate() {
        while (!gDisplayTestMainGo.load()) ZrPerformance::sleep(1);
    }
};

class cDisplayTestMain : private cDisplayTestMainGate, public sMain {
    ZR_DTI_DECLARE(cDisplayTestMain)
    cDisplayTestMain() = default;
    void move() override {
        sMain::move();
        requestQuit();
    }
};

} // namespace

ZR_DTI_DEFINE(cDisplayTestMain, sMain, 0)

namespace {

class sRenderWindowTest : public ZrTempDirTest {
protected:
    void SetUp() override {
        ZrTempDirTest::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, (mDir / "config.ini").string().c_str(), 0);
        sApp::setCommandLine("game.exe -noconsole");
        sApp::setInstanceLockFolder(mDir.string().c_str());
        gDisplayTestMainGo = false;
        ZrGpuDevice::setCurrent(&mDevice);
    }
    void TearDown() override {
        ZrGpuDevice::setCurrent(nullptr);
        sApp::setCommandLine(nullptr);
        sApp::setInstanceLockFolder(nullptr);
        gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, "config.ini", 0);
        ZrTempDirTest::TearDown();
    }
    ZrGpuRecordingDevice mDevice;
};

TEST_F(sRenderWindowTest, LeavingFullScreenPutsTheWindowBackWhereItWas) {
    gZrRegistry.setInt("Window", "MainX", 40);
    gZrRegistry.setInt("Window", "MainY", 50);
    sApp app;
    if (!app.init("Test", "TestWindow", &cDisplayTestMain::DTI, nullptr, 1, 0, 0)) {
        gDisplayTestMainGo = true;
        GTEST_SKIP() << "no window could be made";
    }
    ZrPlatformWindow* window = app.getMainWindow();
    ASSERT_NE(window, nullptr);
    int32_t x0, y0, w0, h0;
    window->getRect(&x0, &y0, &w0, &h0);
    mDevice.setDisplayModes(0, {modeOf(uint32_t(w0), uint32_t(h0))});
    {
        sRender render(uint32_t(sRender::FLAG_NO_THREAD), 1u << 20, 0, 1u << 20, 1u << 20, 0, 0, 0);
        render.applyDisplayChanges();
        ASSERT_EQ(render.getDisplay(0).mpWindow, window);
        EXPECT_EQ(render.mBackBufferSize.mWidth, w0);

        render.setFullScreen(true);
        render.applyDisplayChanges();
        ASSERT_TRUE(render.isFullScreen());
        // Full screen covers the display: the window moves away from its place.
        window->setRect(0, 0, w0, h0);

        render.setFullScreen(false);
        render.applyDisplayChanges();
        EXPECT_FALSE(render.isFullScreen());
        int32_t x, y, w, h;
        window->getRect(&x, &y, &w, &h);
        EXPECT_EQ(x, x0);
        EXPECT_EQ(y, y0);
        EXPECT_EQ(w, w0);
        EXPECT_EQ(h, h0);

        // A resize in a window keeps the window's place and takes the screen size.
        window->setRect(x0 + 8, y0 + 4, w0, h0);
        render.setScreenMode(false, {640, 480}, false);
        render.applyDisplayChanges();
        window->getRect(&x, &y, &w, &h);
        EXPECT_EQ(x, x0 + 8);
        EXPECT_EQ(y, y0 + 4);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 480);
    }
    // Frames run while the window is inactive: the first one asks to quit.
    app.setBackgroundMove(true);
    gDisplayTestMainGo = true;
    EXPECT_EQ(app.messageLoop(), 0);
}

} // namespace
