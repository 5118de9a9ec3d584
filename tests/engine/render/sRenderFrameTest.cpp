// The frame hand-over: when a recorded frame is executed and presented, dropped
// frames, display changes, the pools' limits and the release of resources that
// frames still use.

#include "ZrRenderTestFrame.h"

#include "engine/app/sApp.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrPerformanceTimer.h"
#include "tests/support/ZrTestSupport.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

using nDraw::COMMAND_DRAW;

class sRenderFrameTest : public ZrRenderFrameTest {
protected:
    /// Runs one game frame whose scene records one draw of `vertices` vertices.
    void runFrame(uint32_t vertices) {
        mRender->mScene = [this, vertices] { record(drawOf(COMMAND_DRAW, &mList, {vertices, 0})); };
        mRender->kickFrame();
        mRender->move();
        mRender->waitFrame();
        mRender->mScene = nullptr;
    }
    /// The draws and presents of the log, in order.
    std::vector<std::string> drawsAndPresents() const {
        std::vector<std::string> out;
        for (const std::string& line : mDevice.getLog("draw present")) out.push_back(line.substr(0, line.find(' ', 5)));
        return out;
    }
};

TEST_F(sRenderFrameTest, InlineFramesAreExecutedAndPresentedInTheirOwnWait) {
    start(false);
    runFrame(1);
    runFrame(2);
    EXPECT_EQ(drawsAndPresents(), (std::vector<std::string>{"draw 1", "present", "draw 2", "present"}));
    EXPECT_EQ(mRender->getFrameLatency(), 1);
}

TEST_F(sRenderFrameTest, ParallelFramesAreExecutedDuringTheNextFrame) {
    start(true);
    runFrame(1); // executes the (empty) frame before it, presents
    runFrame(2); // executes frame 1 while frame 2 is recorded
    runFrame(3);
    EXPECT_EQ(drawsAndPresents(), (std::vector<std::string>{"present", "draw 1", "present", "draw 2", "present"}));
    EXPECT_EQ(mRender->getFrameLatency(), 2);
    EXPECT_EQ(mDevice.getErrorNum(), 0u);
}

/// A clock for the frame timer that moves 1 ms at every read: frame budgets run out
/// without sleeping.
std::atomic<uint32_t> gFrameTestClock{0};
uint32_t frameTestClock() { return gFrameTestClock.fetch_add(1); }

TEST_F(sRenderFrameTest, ALateFrameIsNotPresentedAndTheNextKickIsSkipped) {
    start(true);
    mRender->mFrameSkip = true;
    ZrPerformanceTimer::setTimeSource(&frameTestClock);
    // The rendering thread is held in its flush until the test lets it go.
    std::mutex gateLock;
    std::condition_variable gateSignal;
    bool open = false;
    const std::thread::id game = std::this_thread::get_id();
    mDevice.setHook([&](const char* call) {
        if (std::strcmp(call, "flush") != 0 || std::this_thread::get_id() == game) return;
        std::unique_lock<std::mutex> lock(gateLock);
        gateSignal.wait(lock, [&] { return open; });
    });

    mRender->kickFrame();
    mRender->move();
    mRender->waitFrame(); // polls for one budget (16.7 ms of the test clock), then gives up
    EXPECT_TRUE(mDevice.getLog("present").empty()) << "a late frame is not presented";
    const uint32_t count = mRender->mFrameCount;
    mRender->kickFrame(); // still pending: skipped
    EXPECT_EQ(mRender->mFrameCount, count);

    {
        std::lock_guard<std::mutex> lock(gateLock);
        open = true;
    }
    gateSignal.notify_all();
    // Without polling the game thread waits for the renderer, then presents.
    mRender->mFrameSkip = false;
    mRender->move();
    mRender->waitFrame();
    EXPECT_EQ(mDevice.getLog("present").size(), 1u);
    mRender->kickFrame();
    EXPECT_EQ(mRender->mFrameCount, count + 1);
    mRender->waitFrame();
    mDevice.setHook(nullptr);
    ZrPerformanceTimer::setTimeSource(nullptr);
}

TEST_F(sRenderFrameTest, DuringADisplayChangeNothingIsRecordedOrExecuted) {
    for (const bool parallel : {false, true}) {
        start(parallel);
        mRender->setScreenMode(false, {800, 600}, false);
        ASSERT_TRUE(mRender->isDisplayChangePending());
        mDevice.clearCalls(); // the request's test present
        bool recorded = false;
        mRender->mScene = [&] { recorded = true; };
        mRender->kickFrame();
        mRender->move();
        mRender->waitFrame(); // parallel: the kicked frame is acknowledged without execution
        EXPECT_FALSE(recorded);
        EXPECT_TRUE(mDevice.getLog("clearState draw").empty());
        EXPECT_EQ(mDevice.getLog("present").size(), 1u);

        mRender->applyDisplayChanges();
        EXPECT_EQ(mRender->mBackBufferSize.mWidth, 800);
        mDevice.clearCalls();
        runFrame(3);
        runFrame(4);
        EXPECT_EQ(only(mDevice.getLog("draw"), "draw 3 0").size(), 1u);
        destroyObjects();
        mRender.reset();
    }
}

TEST_F(sRenderFrameTest, PoolsRefuseAnAllocationThatReachesTheirCapacity) {
    start(false);
    // The scene sees each pool less the reserve; the passes after it see the whole pool.
    const uint32_t commands = (1u << 20) - sRender::MOVE_RESERVE;
    const uint32_t vertices = (512u << 10) - sRender::MOVE_RESERVE;
    const uint32_t indices = (256u << 10) - sRender::MOVE_RESERVE;
    bool checked = false;
    mRender->mScene = [&] {
        EXPECT_NE(mRender->allocCommandMemory(commands - 16), nullptr);
        EXPECT_EQ(mRender->allocCommandMemory(16), nullptr) << "old + size equal to the capacity";
        EXPECT_NE(mRender->allocTempVertex(vertices - 1), nullptr);
        EXPECT_EQ(mRender->allocTempVertex(1), nullptr);
        EXPECT_NE(mRender->allocTempIndex(indices - 1), nullptr);
        EXPECT_EQ(mRender->allocTempIndex(1), nullptr);
        EXPECT_EQ(mRender->allocTempIndex(1), nullptr); // the counter went past, still refused
    };
    mRender->mOverlay = [&] {
        // The failed allocations were clamped off: the reserve is there whole.
        EXPECT_NE(mRender->allocCommandMemory(sRender::MOVE_RESERVE - 16), nullptr);
        EXPECT_EQ(mRender->allocCommandMemory(16), nullptr);
        EXPECT_NE(mRender->allocTempVertex(sRender::MOVE_RESERVE - 1), nullptr);
        EXPECT_NE(mRender->allocTempIndex(sRender::MOVE_RESERVE - 1), nullptr);
        checked = true;
    };
    mRender->kickFrame();
    mRender->move();
    mRender->waitFrame();
    EXPECT_TRUE(checked);
    mRender->mOverlay = nullptr;
    // Vertices written into the temporary buffer reach it at the unlock.
    mRender->mScene = [&] {
        auto* p = static_cast<uint8_t*>(mRender->allocTempVertex(4));
        ASSERT_NE(p, nullptr);
        std::memcpy(p, "\x01\x02\x03\x04", 4);
    };
    mRender->kickFrame();
    nDraw::VertexBuffer* temp = mRender->getTempVertexBuffer();
    mRender->move();
    mRender->waitFrame();
    const std::vector<uint8_t> bytes = mDevice.getBufferData(temp->getDeviceBuffer());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
}

/// A resource that counts its deletions.
class FrameTestResource : public nDraw::Resource {
public:
    explicit FrameTestResource(int* deleted) : mpDeleted(deleted) {}
    ~FrameTestResource() override { ++*mpDeleted; }
    int* mpDeleted;
};

TEST_F(sRenderFrameTest, AResourceDrawnInAFrameDiesOnceTheLatencyHasPassed) {
    for (const bool parallel : {false, true}) {
        start(parallel);
        int deleted = 0;
        auto* resource = new FrameTestResource(&deleted);
        mRender->kickFrame();
        const int32_t stamp = mRender->getFrameStamp();
        const int32_t latency = mRender->getFrameLatency();
        resource->mRefFrame = stamp + latency; // drawn in this frame
        resource->release();
        EXPECT_EQ(deleted, 0);
        mRender->move();
        mRender->waitFrame();
        // Alive while the frame stamp has not passed its stamp.
        for (int32_t frame = stamp + 1; frame <= stamp + latency; ++frame) {
            runFrame(3);
            EXPECT_EQ(deleted, 0) << "frame " << frame << (parallel ? " parallel" : " inline");
        }
        runFrame(3);
        EXPECT_EQ(deleted, 1) << (parallel ? "parallel" : "inline");
        EXPECT_EQ(mRender->getDeferredReleaseNum(), 0u);
        destroyObjects();
        mRender.reset();
    }
}

TEST_F(sRenderFrameTest, AReleasingObjectIsNeverRevivedWhateverTheInterleaving) {
    int deleted = 0;
    for (int round = 0; round < 50; ++round) {
        auto* resource = new FrameTestResource(&deleted);
        std::atomic<bool> go{false};
        std::atomic<int> revived{0};
        std::vector<std::thread> threads;
        std::atomic<bool> marked{false};
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                while (!go.load()) {
                }
                for (int i = 0; i < 2000; ++i) {
                    if (resource->tryAddRef()) {
                        // A reference taken after the close would be a revival.
                        if (marked.load()) ++revived;
                        resource->decRef();
                    }
                }
            });
        }
        go = true;
        // Closes the object as soon as its count is back at the creator's 1.
        while (!resource->tryMarkReleasing(1)) {
        }
        marked = true;
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(resource->getRefCount(), nDraw::Resource::RELEASING);
        EXPECT_FALSE(resource->tryAddRef());
        EXPECT_EQ(resource->getRefCount(), nDraw::Resource::RELEASING);
        EXPECT_EQ(revived.load(), 0);
        resource->release(); // a negative count never deletes
        EXPECT_EQ(deleted, round);
        delete resource;
    }
}

TEST_F(sRenderFrameTest, FourThreadsRecordOneHundredFrames) {
    start(true);
    uint32_t expected = 0;
    for (uint32_t f = 0; f < 100; ++f) {
        mRender->mScene = [&] {
            std::vector<std::thread> jobs;
            for (uint32_t t = 0; t < 4; ++t) {
                jobs.emplace_back([&, t] {
                    for (uint32_t i = 0; i < 25; ++i) record(drawOf(COMMAND_DRAW, &mList, {3, t * 100 + i}));
                });
            }
            for (std::thread& j : jobs) j.join();
        };
        mRender->kickFrame();
        mRender->move();
        mRender->waitFrame();
        expected += f ? 100 : 0; // each frame executes the one before
    }
    mRender->mScene = nullptr;
    EXPECT_EQ(mDevice.getLog("draw").size(), expected);
    EXPECT_EQ(mDevice.getErrorNum(), 0u);
}

TEST_F(sRenderFrameTest, FullTablesRefuseCountAndPrintOnce) {
    start(false);
    ZrLogCapture log;
    std::vector<nDraw::Buffer*> buffers;
    const uint32_t room = sRender::REGISTERED_BUFFER_NUM - mRender->getRegisteredBufferNum();
    for (uint32_t i = 0; i < room + 2; ++i) buffers.push_back(new nDraw::Buffer(nDraw::Buffer::USAGE_RENDER_TARGET));
    EXPECT_EQ(mRender->getRegisteredBufferNum(), sRender::REGISTERED_BUFFER_NUM);
    EXPECT_FALSE(mRender->registerBuffer(buffers[0]));
    for (nDraw::Buffer* b : buffers) delete b;
    EXPECT_EQ(mRender->getRegisteredBufferNum(), 0u);

    mRender->mScene = [&] {
        const void* command = record(drawOf(COMMAND_DRAW, &mList, {3, 0}), false);
        // Half the area holds tags, the other half is the sort's work area.
        for (uint32_t i = 0; i < sRender::TAG_AREA_NUM / 2; ++i) ASSERT_TRUE(mRender->addTag(0, command));
        EXPECT_FALSE(mRender->addTag(0, command));
        EXPECT_FALSE(mRender->addTag(0, command));
    };
    mRender->kickFrame();
    mRender->move();
    mRender->mScene = nullptr;
    mDevice.setLogging(false);
    mRender->waitFrame();
    mDevice.setLogging(true);
    EXPECT_EQ(mDevice.getErrorNum(), 0u);

    uint32_t full = 0, tags = 0;
    for (const std::string& line : log.lines(ZrLog::CHANNEL_ERROR)) {
        full += line.find("registered buffer list full") != std::string::npos;
        tags += line.find("tag array full") != std::string::npos;
    }
    EXPECT_EQ(full, 1u);
    EXPECT_EQ(tags, 1u);
}

TEST_F(sRenderFrameTest, AntiAliasModesFollowTheAdapter) {
    struct Case {
        const char* mName;
        uint32_t mVendor;
        std::vector<std::string> mModes;
    };
    const Case cases[] = {
        {"other vendor", 0x1002, {"NONE", "MSAA2X", "MSAA4X", "MSAA8X"}},
        // Coverage sampling: 8 samples with 9 levels passes the first two thresholds.
        {"coverage vendor", 0x10DE, {"NONE", "MSAA2X", "MSAA4X", "CSAA8X", "CSAA8XQ"}},
    };
    for (const Case& c : cases) {
        mDevice.setAdapter("test adapter", c.mVendor);
        for (const uint32_t samples : {2u, 4u, 8u}) mDevice.setQualityLevels(ZrGpuFormat::R8G8B8A8_UNORM, samples, 1);
        mDevice.setQualityLevels(ZrGpuFormat::R8G8B8A8_UNORM, 4, 9);
        mDevice.setQualityLevels(ZrGpuFormat::R8G8B8A8_UNORM, 8, 9);
        sRender render(0u, 1u << 20, 0, 1u << 20, 1u << 20, 0, 0, 0);
        std::vector<std::string> modes;
        for (const sRender::AntiAliasMode* m = render.getAntiAliasTable(); m->mpName; ++m) modes.push_back(m->mpName);
        EXPECT_EQ(modes, c.mModes) << c.mName;
        EXPECT_STREQ(render.getCaps().mDescription, "test adapter");
        EXPECT_FALSE(render.mParallelRendering) << "no main system: one processor is assumed";
    }
}

TEST_F(sRenderFrameTest, PresentabilityAndIdlePresentsFollowTheSwapChain) {
    start(false);
    EXPECT_TRUE(mRender->isPresentable());
    mDevice.scriptResult("present", ZrGpuDevice::DXGI_STATUS_OCCLUDED);
    EXPECT_FALSE(mRender->isPresentable());
    mDevice.clearCalls();
    // A repaint of the window shows the last picture again, once in 60 frames.
    mRender->onPaint();
    mRender->onPaint(); // within 60 frames: nothing
    EXPECT_EQ(mDevice.getLog("present").size(), 1u);
    EXPECT_EQ(mRender->getPaintCount(), 2u);
    for (int i = 0; i < 60; ++i) runFrame(3);
    mDevice.clearCalls();
    mRender->presentIdle();
    EXPECT_EQ(mDevice.getLog("present").size(), 1u);
}

TEST_F(sRenderFrameTest, ARepaintServesWindowRequestsWhileAnotherThreadHoldsTheLock) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    sApp app; // made on this thread: the primary thread
    start(false);
    // The game thread holds the renderer's lock and waits for the primary thread to make a
    // window; the primary thread is asked to repaint meanwhile.
    std::atomic<bool> held{false};
    std::thread game([&] {
        mRender->getLock().enter();
        held = true;
        ZrPlatformWindow* region = nullptr;
        const int32_t rect[4] = {0, 0, 8, 8};
        app.requestRegionWindow(&region, rect, false);
        if (region) app.releaseRegionWindow(region);
        mRender->getLock().leave();
    });
    while (!held) std::this_thread::yield();
    mDevice.clearCalls();
    mRender->onPaint(); // blocking on the lock here would never return
    game.join();
    app.serveWindowRequests();
    EXPECT_EQ(mDevice.getLog("present").size(), 1u);
}

} // namespace
