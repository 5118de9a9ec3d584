// Occlusion queries in their ring of four, and external regions with their
// windows and swap chains.

#include "engine/app/sApp.h"
#include "engine/render/resource/nDrawExternalRegion.h"
#include "engine/render/resource/nDrawQuery.h"
#include "engine/render/sRender.h"
#include "engine/render/shader/nDrawTargetView.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"
#include "platform/window/ZrPlatformWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <memory>
#include <string>
#include <vector>

namespace {

class nDrawQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZrGpuDevice::setCurrent(&mDevice);
        mRender = std::make_unique<sRender>(320, 240);
        mRender->applyDisplayChanges();
    }
    void TearDown() override {
        mRender.reset();
        EXPECT_EQ(mDevice.getLiveObjectNum(), 0u) << "device objects left behind";
        EXPECT_EQ(mDevice.getErrorNum(), 0u) << (mDevice.getErrors().empty() ? "" : mDevice.getErrors().front());
        ZrGpuDevice::setCurrent(nullptr);
    }
    /// One frame stamp further.
    void nextFrame() {
        mRender->kickFrame();
        mRender->waitFrame();
    }

    ZrGpuRecordingDevice mDevice;
    std::unique_ptr<sRender> mRender;
};

TEST_F(nDrawQueryTest, TheRingHoldsThreeResultsAndReadsThemInOrder) {
    auto* query = new nDraw::OcclusionQuery();
    EXPECT_EQ(query->getKind(), 0);
    EXPECT_EQ(query->mDataSize, 8u);
    EXPECT_TRUE(query->mbRestorable) << "registered for device resets";

    // Nothing finished: not ready, and the stamp is left alone.
    int32_t frame = -7;
    EXPECT_EQ(query->getResult(&frame), nDraw::Query::NOT_READY);
    EXPECT_EQ(frame, -7);

    // Three pairs fill the ring; a fourth begin opens nothing and its end records nothing.
    const uint64_t samples[3] = {10, 20, 0x100000005ull};
    int32_t stamps[3];
    for (uint32_t i = 0; i < 3; ++i) {
        nextFrame();
        stamps[i] = mRender->getFrameStamp();
        mDevice.setQueryResult(samples[i], true);
        query->begin();
        query->begin(); // already open: nothing
        query->end();
        query->end();   // already closed: nothing
    }
    mDevice.clearCalls();
    query->begin();
    query->end();
    EXPECT_TRUE(mDevice.getLog("beginQuery endQuery").empty());
    EXPECT_FALSE(query->mbOpen);

    // Results come oldest first with their frames; the low 32 bits of the count.
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(query->getResult(&frame), uint32_t(samples[i])) << i;
        EXPECT_EQ(frame, stamps[i]) << i;
    }
    EXPECT_EQ(query->getResult(nullptr), nDraw::Query::NOT_READY);

    // Room again: the ring goes on past its end.
    query->begin();
    query->end();
    EXPECT_EQ(query->getResult(nullptr), 5u);
    query->release();
}

TEST_F(nDrawQueryTest, AResultNotReadyIsAskedForAgainLater) {
    auto* query = new nDraw::Query(3);
    EXPECT_EQ(query->getKind(), 3);
    mDevice.setQueryResult(42, false);
    query->begin();
    query->end();
    EXPECT_EQ(query->getResult(nullptr), nDraw::Query::NOT_READY);
    EXPECT_EQ(query->getResult(nullptr), nDraw::Query::NOT_READY) << "the slot stays the next one";
    mDevice.setQueryResult(0, true);
    EXPECT_EQ(query->getResult(nullptr), 42u);
    query->release();
}

TEST_F(nDrawQueryTest, QueriesTheDeviceRefusedAreSkipped) {
    mDevice.failCreation(ZrGpuDevice::E_OUTOFMEMORY - 1); // an unknown code: printed, not fatal
    auto* query = new nDraw::OcclusionQuery();
    mDevice.failCreation(ZrGpuDevice::OK);
    EXPECT_EQ(query->mpQuery[0], nullptr);
    EXPECT_EQ(query->mDataSize, 0u);
    mDevice.clearCalls();
    query->begin();
    query->end();
    EXPECT_EQ(query->getResult(nullptr), nDraw::Query::NOT_READY);
    EXPECT_TRUE(mDevice.getLog("beginQuery endQuery getQueryData").empty());
    query->release();
}

TEST_F(nDrawQueryTest, ARegionWithoutAWindowHasNoSwapChain) {
    // What the type record makes: the empty rectangle; and no application to ask.
    auto* region = static_cast<nDraw::ExternalRegion*>(nDraw::ExternalRegion::DTI.newInstance());
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->getWindow(), nullptr);
    EXPECT_EQ(region->getSwapChain(), nullptr);
    EXPECT_EQ(region->getTarget(), nullptr);
    mDevice.clearCalls();
    mRender->presentExternalRegions();
    EXPECT_TRUE(mDevice.getLog("present").empty());
    region->release();
}

class nDrawExternalRegionTest : public nDrawQueryTest {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        mbVideo = ZrPlatformWindow::initVideo();
        nDrawQueryTest::SetUp();
    }
    void TearDown() override {
        nDrawQueryTest::TearDown();
        if (mbVideo) ZrPlatformWindow::quitVideo();
    }
    bool mbVideo = false;
};

TEST_F(nDrawExternalRegionTest, ARegionPresentsSurvivesResetsAndStaysOpen) {
    if (!mbVideo) GTEST_SKIP() << "no video driver: " << ZrPlatformWindow::getLastError();
    sApp app; // made on this thread: its window requests are served at once
    const int32_t rect[4] = {10, 20, 74, 52};
    auto* region = new nDraw::ExternalRegion(rect, false);
    ASSERT_NE(region->getWindow(), nullptr);
    EXPECT_EQ(region->getWindow()->getProperty("ExtRgnHandle"), &app);
    ASSERT_NE(region->getSwapChain(), nullptr);
    ASSERT_NE(region->getTarget(), nullptr);
    EXPECT_EQ(region->getTarget()->getWidth(), 64u);
    EXPECT_EQ(region->getTarget()->getHeight(), 32u);
    EXPECT_EQ(region->mValue, 0.0f);

    // Presented after each frame, with sync interval 0.
    const std::string chain = "#" + std::to_string(region->getSwapChain()->mGpuId);
    mDevice.clearCalls();
    mRender->kickFrame();
    mRender->waitFrame();
    EXPECT_EQ(mDevice.getLog("present"), (std::vector<std::string>{"present #1 0 0", "present " + chain + " 0 0"}));

    // A display change makes its swap chain again.
    mRender->setScreenMode(false, {320, 240}, true);
    mRender->applyDisplayChanges();
    ASSERT_NE(region->getSwapChain(), nullptr);
    EXPECT_NE("#" + std::to_string(region->getSwapChain()->mGpuId), chain);

    // The user cannot close it.
    ZrPlatformMessage close;
    close.mKind = ZrPlatformMessage::CLOSE;
    close.mWindowId = region->getWindow()->getId();
    app.handleMessage(close);
    EXPECT_EQ(region->getWindow()->getProperty("ExtRgnHandle"), &app);

    region->release();
    app.serveWindowRequests(); // the window's end, asked without waiting
}

TEST_F(nDrawExternalRegionTest, DestructionWaitsForARunningPresent) {
    if (!mbVideo) GTEST_SKIP() << "no video driver: " << ZrPlatformWindow::getLastError();
    sApp app;
    const int32_t rect[4] = {0, 0, 8, 8};
    auto* region = new nDraw::ExternalRegion(rect, false);
    ASSERT_NE(region->getSwapChain(), nullptr);
    // The primary thread's repaint is held inside the region's present.
    std::atomic<bool> inside{false}, letGo{false}, destroyed{false};
    mDevice.setHook([&](const char* name) {
        if (std::string(name) != "present" || inside.load()) return;
        inside = true;
        while (!letGo.load()) std::this_thread::yield();
    });
    std::thread painter([&] { region->present(); });
    while (!inside.load()) std::this_thread::yield();
    std::thread game([&] {
        region->release();
        destroyed = true;
    });
    // The destructor has begun (no new present starts) but waits for the running one.
    while (!region->mbClosing.load()) std::this_thread::yield();
    EXPECT_FALSE(destroyed.load());
    letGo = true;
    painter.join();
    game.join();
    EXPECT_TRUE(destroyed.load());
    mDevice.setHook(nullptr);
    app.serveWindowRequests();
}

TEST_F(nDrawExternalRegionTest, InFullScreenARegionHasNoSwapChain) {
    if (!mbVideo) GTEST_SKIP() << "no video driver: " << ZrPlatformWindow::getLastError();
    sApp app;
    mDevice.setDisplayModes(0, {ZrGpuModeDesc{640, 480, 60, 1}});
    mRender->enumerateDisplayModes();
    mRender->setScreenMode(true, {640, 480}, false);
    mRender->applyDisplayChanges();
    ASSERT_TRUE(mRender->isFullScreen());
    const int32_t rect[4] = {0, 0, 16, 16};
    auto* region = new nDraw::ExternalRegion(rect, true);
    EXPECT_NE(region->getWindow(), nullptr);
    EXPECT_EQ(region->getSwapChain(), nullptr);
    mDevice.clearCalls();
    region->present();
    EXPECT_TRUE(mDevice.getLog("present").empty());
    region->release();
    app.serveWindowRequests();
}

} // namespace
