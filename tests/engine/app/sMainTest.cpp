#include "engine/app/sMain.h"
#include "engine/app/sSyncPoint.h"
#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrArray.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrPerformance.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrMemoryStream.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// A simulated clock: 1,200,000 ticks a second, so one nominal frame is 20,000 ticks.
// Every read moves it on a little (so busy waits end), sleeps move it on by their length.
constexpr uint64_t kFreq = 1200000;
constexpr uint64_t kFrameTicks = kFreq / 60;
std::atomic<uint64_t> gNow{0};
std::atomic<uint64_t> gStepPerRead{10};
std::vector<uint32_t> gSleeps;

uint64_t sMainFakeCounter() { return gNow.fetch_add(gStepPerRead.load()); }
void fakeSleep(uint32_t ms) {
    gSleeps.push_back(ms);
    gNow.fetch_add(uint64_t(ms) * kFreq / 1000);
}
void advance(double seconds) { gNow.fetch_add(uint64_t(seconds * double(kFreq))); }
double nowSeconds() { return double(gNow.load()) / double(kFreq); }

class sMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        gNow = 5 * kFreq;
        gStepPerRead = 10;
        gSleeps.clear();
        ZrPerformance::setCounterSource(&sMainFakeCounter, kFreq);
        ZrPerformance::setSleepFunction(&fakeSleep);
        sMain::setLogicalProcessorOverride(2);
    }
    void TearDown() override {
        mMain.reset();
        sMain::setLogicalProcessorOverride(0);
        ZrPerformance::setSleepFunction(nullptr);
        ZrPerformance::setCounterSource(nullptr, 0);
    }
    sMain& make(uint32_t logical = 2) {
        mMain.reset();
        sMain::setLogicalProcessorOverride(logical);
        mMain.reset(new sMain);
        return *mMain;
    }
    // One frame `seconds` after the last one; returns the delta handed out.
    float frame(double seconds) {
        advance(seconds);
        mMain->move();
        return mMain->mDeltaTime;
    }

    std::unique_ptr<sMain> mMain;
};

// --- construction, processor, settings ----------------------------------------------

TEST_F(sMainTest, DefaultsAndInstance) {
    sMain& m = make();
    EXPECT_EQ(sMain::getInstance(), &m);
    EXPECT_EQ(m.mFps, 60.0f);
    EXPECT_EQ(m.mMaxFps, 3000.0f);
    EXPECT_FALSE(m.mFrameWait);
    EXPECT_EQ(m.mDeltaTime, 1.0f);
    EXPECT_EQ(m.mDeltaTimeBorder, 100.0f);
    EXPECT_EQ(m.mDeltaTimeLimite, 16.0f);
    EXPECT_EQ(m.mGlobalSpeed, 1.0f);
    EXPECT_EQ(m.mDelayFrame, 0.0f);
    EXPECT_EQ(m.mDelayJobWritePt, 1u);
    EXPECT_EQ(m.mDelayJobReadPt, 1u);
    EXPECT_EQ(m.mTimer, 0u);
    EXPECT_FALSE(m.mPause);
    EXPECT_FALSE(m.isQuitRequested());
    EXPECT_TRUE(m.isQuitAllowed());
    EXPECT_EQ(m.getThreadNo(), 0);
    EXPECT_EQ(m.getDelayThreadNo(), 0);
    EXPECT_EQ(ZrDTI::findByName("sMain")->getParent(), &cSystem::DTI);
    // Every lock of the main system is taken: its ring is used from any thread.
    EXPECT_TRUE(m.needsLock());
    mMain.reset();
    EXPECT_EQ(sMain::getInstance(), nullptr);

    // The application creates it through its record.
    ZrObject* made = ZrDTI::findByName("sMain")->newInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getDTI(), &sMain::DTI);
    EXPECT_EQ(sMain::getInstance(), made);
    delete made;
    EXPECT_EQ(sMain::getInstance(), nullptr);
}

TEST_F(sMainTest, JobThreadCountFollowsTheLogicalProcessors) {
    struct Case {
        uint32_t logical, jobThreads, delayThreads;
    };
    for (const Case& c : {Case{1, 1, 1}, Case{2, 2, 2}, Case{3, 3, 3}, Case{4, 3, 4}, Case{8, 7, 8},
                          Case{17, 15, 8}, Case{32, 15, 8}}) {
        SCOPED_TRACE(c.logical);
        sMain& m = make(c.logical);
        EXPECT_EQ(m.mCPULogicalProcessorNum, c.logical);
        EXPECT_EQ(m.getJobThreadNum(), c.jobThreads);
        EXPECT_EQ(m.getRequestedJobThreadNum(), c.jobThreads);
        EXPECT_EQ(m.mDelayJobThreadNum, c.delayThreads);
    }
}

TEST_F(sMainTest, RequestedJobThreadsAreBoundedAndApplyAtTheNextFrame) {
    sMain& m = make(8);
    struct Case {
        uint32_t asked, got;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{5, 5}, Case{8, 8}, Case{100, 8}}) {
        m.setJobThreadNum(c.asked);
        EXPECT_EQ(m.getRequestedJobThreadNum(), c.got);
    }
    m.setJobThreadNum(2);
    EXPECT_EQ(m.getJobThreadNum(), 7u); // this frame keeps its count
    m.move();
    EXPECT_EQ(m.getJobThreadNum(), 2u);
    // A machine of more than 16 logical processors still stops at 16.
    sMain& big = make(32);
    big.setJobThreadNum(40);
    EXPECT_EQ(big.getRequestedJobThreadNum(), 16u);
}

TEST_F(sMainTest, DetectsThisMachine) {
    sMain::setLogicalProcessorOverride(0);
    sMain m;
    EXPECT_EQ(m.mCPULogicalProcessorNum, std::max(1u, std::thread::hardware_concurrency()));
#if defined(__x86_64__)
    EXPECT_TRUE(m.mCPUCaps & sMain::CPU_SSE2); // the constructor would have ended the process
    EXPECT_TRUE(m.mCPUCaps & sMain::CPU_SSE);
#endif
    const std::string name = m.getProcessorName();
    EXPECT_EQ(name.find("  "), std::string::npos);
    EXPECT_TRUE(name.empty() || name[0] != ' ');
    EXPECT_GE(m.mCPUCoreNum, 1u);
}

// Identification leaves of made-up processors.
struct FakeCpu {
    uint32_t leaf;
    sMain::CpuidRegs regs;
};
const std::vector<FakeCpu>* gCpu = nullptr;
bool fakeCpuid(uint32_t leaf, sMain::CpuidRegs* out) {
    for (const FakeCpu& f : *gCpu) {
        if (f.leaf == leaf) {
            *out = f.regs;
            return true;
        }
    }
    *out = {};
    return true;
}
// Vendor text in leaf 0's EBX, EDX, ECX order.
sMain::CpuidRegs vendorLeaf(uint32_t maxLeaf, const char* vendor) {
    sMain::CpuidRegs r{maxLeaf, 0, 0, 0};
    std::memcpy(&r.mEbx, vendor, 4);
    std::memcpy(&r.mEdx, vendor + 4, 4);
    std::memcpy(&r.mEcx, vendor + 8, 4);
    return r;
}

TEST(sMainProcessor, DecodesFeaturesAndCores) {
    const uint32_t mmxSseSse2HttEdx = (1u << 23) | (1u << 25) | (1u << 26) | (1u << 28);
    // Intel: 16 logical per package, 8 cores per package (leaf 4), SSE3.
    const std::vector<FakeCpu> intel = {{0, vendorLeaf(0xB, "GenuineIntel")},
                                        {1, {0, 16u << 16, 1, mmxSseSse2HttEdx}},
                                        {4, {7u << 26, 0, 0, 0}}};
    gCpu = &intel;
    struct Case {
        uint32_t logical, cores;
    };
    for (const Case& c : {Case{16, 8}, Case{32, 16}, Case{24, 1}}) {
        SCOPED_TRACE(c.logical);
        const sMain::ProcessorInfo info = sMain::decodeProcessor(&fakeCpuid, c.logical);
        EXPECT_EQ(info.mCaps, uint32_t(sMain::CPU_MMX | sMain::CPU_SSE | sMain::CPU_SSE2 | sMain::CPU_SSE3));
        EXPECT_TRUE(info.mMultiThreading);
        EXPECT_EQ(info.mCoreNum, c.cores);
    }

    // AMD: no HTT bit; the extended leaves give 3DNow! and 4 cores, and the legacy
    // multi-core bit makes the per-package count the core count.
    const std::vector<FakeCpu> amd = {
        {0, vendorLeaf(1, "AuthenticAMD")},
        {1, {0, 0, 0, (1u << 23) | (1u << 25) | (1u << 26)}},
        {0x80000000u, {0x80000008u, 0, 0, 0}},
        {0x80000001u, {0, 0, 1, (1u << 22) | (1u << 23) | (1u << 30) | (1u << 31)}},
        {0x80000008u, {0, 0, 3, 0}}};
    gCpu = &amd;
    sMain::ProcessorInfo info = sMain::decodeProcessor(&fakeCpuid, 4);
    EXPECT_EQ(info.mCaps, 0x6Fu);
    EXPECT_FALSE(info.mMultiThreading);
    EXPECT_EQ(info.mCoreNum, 4u);
    info = sMain::decodeProcessor(&fakeCpuid, 8); // two packages
    EXPECT_EQ(info.mCoreNum, 8u);

    // SSE2 only counts with SSE, SSE3 only with SSE2; other vendors have one core.
    const std::vector<FakeCpu> odd = {{0, vendorLeaf(1, "SomeVendorXY")}, {1, {0, 0, 1, 1u << 26}}};
    gCpu = &odd;
    info = sMain::decodeProcessor(&fakeCpuid, 6);
    EXPECT_EQ(info.mCaps, 0u);
    EXPECT_EQ(info.mCoreNum, 6u); // one logical per package, one core each

    // No identification instruction at all.
    info = sMain::decodeProcessor([](uint32_t, sMain::CpuidRegs*) { return false; }, 4);
    EXPECT_EQ(info.mCaps, 0u);
    EXPECT_EQ(info.mCoreNum, 1u);
    gCpu = nullptr;
}

TEST(sMainProcessor, NameSpacesAreCollapsed) {
    char out[256];
    sMain::collapseSpaces("   Intel(R)  Core(TM)     i7-4770 CPU @ 3.40GHz", out, sizeof out);
    EXPECT_STREQ(out, "Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz");
    sMain::collapseSpaces("    ", out, sizeof out);
    EXPECT_STREQ(out, "");
    sMain::collapseSpaces("ab  cd", out, 4); // cut to the buffer
    EXPECT_STREQ(out, "ab ");
}

TEST_F(sMainTest, PropertyListAndMenu) {
    sMain& m = make(4);
    ZrPropertyList list;
    m.createProperty(&list);
    using P = ZrProperty;
    struct Entry {
        const char* name;
        uint16_t type, attr;
    };
    const std::vector<Entry> expected = {
        {"Main", P::TYPE_PAGEBEGIN, 0x0002},       {"FrameRate", P::TYPE_GROUP, 0x0006},
        {"mFps", P::TYPE_F32, 0x0100},             {"mActualFps", P::TYPE_F32, 0x0001},
        {"mMaxFps", P::TYPE_F32, 0x0100},          {"mFrameWait", P::TYPE_BOOL, 0x0180},
        {"Time", P::TYPE_GROUP, 0x0006},           {"mTimer", P::TYPE_U64, 0x0003},
        {"mFrameTimer", P::TYPE_U32, 0x0003},      {"mDeltaTime", P::TYPE_F32, 0x0003},
        {"mDeltaTimeLimite", P::TYPE_F32, 0x0002}, {"mDeltaTimeBorder", P::TYPE_F32, 0x0002},
        {"mDelayFrame", P::TYPE_F32, 0x0003},      {"mGlobalSpeed", P::TYPE_F32, 0x0002},
        {"mPause", P::TYPE_BOOL, 0},               {"ResetFrame", P::TYPE_EVENT, 0x000A},
        {"ResetTimer", P::TYPE_EVENT, 0x000A},     {"System", P::TYPE_GROUP, 0x0006},
        {"mJobThreadNum", P::TYPE_U32, 0x0082},    {"mDelayJobThreadNum", P::TYPE_U32, 0x0003},
        {"mDelayJobWritePt", P::TYPE_U64, 0x0003}, {"mDelayJobReadPt", P::TYPE_U64, 0x0003},
        {"mBuildVersion", P::TYPE_CSTRING, 0x0003}, {"mCPUCaps", P::TYPE_U32, 0x0003},
        {"mCPUCoreNum", P::TYPE_U32, 0x0003},      {"mCPULogicalProcessorNum", P::TYPE_U32, 0x0003},
        {"", P::TYPE_GROUPEND, 0x0002},            {"", P::TYPE_PAGEEND, 0x0002},
    };
    ASSERT_EQ(list.getCount(), expected.size());
    for (uint32_t i = 0; i < expected.size(); ++i) {
        const ZrProperty* e = list.getAt(i);
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(e->mName, expected[i].name);
        EXPECT_EQ(e->mType, expected[i].type);
        EXPECT_EQ(e->mAttr, expected[i].attr);
    }

    // Fields and accessors reach the system.
    EXPECT_EQ(list.find("mFps")->getF32(), 60.0f);
    EXPECT_EQ(list.find("mDelayJobThreadNum")->getU32(), 4u);
    EXPECT_NE(std::string(list.find("mBuildVersion")->getString()).find(" Linux "), std::string::npos);
    list.find("mJobThreadNum")->setU32(0);
    EXPECT_EQ(list.find("mJobThreadNum")->getU32(), 1u);
    list.find("mJobThreadNum")->setU32(99);
    EXPECT_EQ(list.find("mJobThreadNum")->getU32(), 4u);
    m.mDelayFrame = 5;
    list.find("mFrameWait")->setU8(1);
    EXPECT_TRUE(m.mFrameWait);
    EXPECT_EQ(list.find("mFrameWait")->getU8(), 1u);
    EXPECT_EQ(m.mDelayFrame, 0.0f); // switching the mode resets the frame

    // "ResetTimer" starts the millisecond clock again.
    advance(2.0);
    m.move();
    EXPECT_GE(m.mTimer, 2000u);
    list.find("ResetTimer")->invokeEvent();
    EXPECT_EQ(m.mTimer, 0u);
    EXPECT_EQ(m.mFrameTimer, 0u);

    ZrPropertyList menu;
    m.createMenu(&menu);
    ASSERT_EQ(menu.getCount(), 5u);
    EXPECT_STREQ(menu.getAt(0)->mName, "mPause");
    EXPECT_STREQ(menu.getAt(1)->mName, "Skip");
    EXPECT_STREQ(menu.getAt(2)->mName, "App");
    EXPECT_EQ(menu.getAt(2)->mType, P::TYPE_PAGEBEGIN);
    EXPECT_STREQ(menu.getAt(3)->mName, "Exit");
    EXPECT_EQ(menu.getAt(4)->mType, P::TYPE_PAGEEND);
    menu.find("Exit")->invokeEvent();
    EXPECT_TRUE(m.isQuitRequested());
}

TEST_F(sMainTest, ConfigurationAndSceneTrees) {
    sMain& m = make();
    m.mFps = 30;
    m.mMaxFps = 500;
    m.setFrameWait(true);
    m.mGlobalSpeed = 3;
    m.mPause = true;

    ZrMemoryStream config;
    ASSERT_TRUE(m.saveConfig(&config));
    const std::string configText(config.getBuffer(), config.tell());
    EXPECT_NE(configText.find("Brannoc Config 1.0"), std::string::npos);
    EXPECT_NE(configText.find("mMaxFps"), std::string::npos);
    EXPECT_EQ(configText.find("mGlobalSpeed"), std::string::npos); // not in the selection set
    EXPECT_EQ(configText.find("mPause"), std::string::npos);
    ZrMemoryStream scene;
    ASSERT_TRUE(m.saveScene(&scene));
    const std::string sceneText(scene.getBuffer(), scene.tell());
    EXPECT_NE(sceneText.find("Brannoc Scene 1.0"), std::string::npos);
    EXPECT_NE(sceneText.find("mPause"), std::string::npos);
    EXPECT_EQ(sceneText.find("mMaxFps"), std::string::npos);

    sMain& fresh = make();
    std::vector<char> bytes(configText.begin(), configText.end());
    ZrMemoryStream in(bytes.data(), uint32_t(bytes.size()), ZrMemoryStream::MODE_READ);
    ASSERT_TRUE(fresh.loadConfig(&in));
    EXPECT_EQ(fresh.mFps, 30.0f);
    EXPECT_EQ(fresh.mMaxFps, 500.0f);
    EXPECT_TRUE(fresh.mFrameWait);
    EXPECT_EQ(fresh.mGlobalSpeed, 1.0f);

    std::vector<char> sceneBytes(sceneText.begin(), sceneText.end());
    ZrMemoryStream sceneIn(sceneBytes.data(), uint32_t(sceneBytes.size()), ZrMemoryStream::MODE_READ);
    ASSERT_TRUE(fresh.loadScene(&sceneIn));
    EXPECT_TRUE(fresh.mPause);

    // A stream that cannot be read loads nothing.
    ZrMemoryStream writeOnly;
    EXPECT_FALSE(fresh.loadConfig(&writeOnly));
    EXPECT_FALSE(fresh.loadConfig(nullptr));
}

// --- frame timing ---------------------------------------------------------------------

TEST_F(sMainTest, VariableDeltaCarriesTheRestAndBoundsStalls) {
    sMain& m = make();
    m.move();
    // The first frame waits only for the shortest frame, 60 / 3000 of a nominal frame.
    EXPECT_NEAR(m.mDeltaTime, 0.02f, 0.005f);

    EXPECT_NEAR(frame(0.1), 6.0f, 0.01f);
    EXPECT_NEAR(frame(1.0 / 60), 1.0f, 0.01f);
    // Half a second is 30 frames: 16 are handed out, 14 stay in the frame target.
    EXPECT_FLOAT_EQ(frame(0.5), 16.0f);
    EXPECT_NEAR(frame(0.0), 14.0f, 0.01f);
    EXPECT_EQ(m.mDelayFrame, 0.0f);

    // A ten-second stall is one frame; the other 599 go to mDelayFrame.
    EXPECT_EQ(frame(10.0), 1.0f);
    EXPECT_NEAR(m.mDelayFrame, 599.0f, 0.1f);
    // The target was resynchronised: the next frame is a normal one.
    EXPECT_NEAR(frame(2.0 / 60), 1.0f, 0.01f);

    // The global speed scales what is handed out.
    m.mGlobalSpeed = 2.0f;
    EXPECT_NEAR(frame(0.1), 12.0f, 0.02f);
}

TEST_F(sMainTest, NoFrameIsShorterThanTheHighestRate) {
    sMain& m = make();
    m.move();
    for (int i = 0; i < 5; ++i) {
        const double before = nowSeconds();
        m.move();
        EXPECT_GE(nowSeconds() - before, 1.0 / 3000 - 1e-6);
        EXPECT_NEAR(m.mDeltaTime, 0.02f, 0.005f);
    }
    EXPECT_TRUE(gSleeps.empty()); // a third of a millisecond is spun, not slept

    // A slot two milliseconds or more away is slept for, a millisecond short, then spun.
    m.mMaxFps = 30; // two nominal frames at least
    const double before = nowSeconds();
    m.move();
    EXPECT_GE(nowSeconds() - before, 2.0 / 60 - 1.0 / 3000 - 1e-4);
    ASSERT_EQ(gSleeps.size(), 1u);
    EXPECT_GE(gSleeps[0], 30u);
    EXPECT_LE(gSleeps[0], 33u);
    EXPECT_NEAR(m.mDeltaTime, 2.0f, 0.01f);
}

TEST_F(sMainTest, FrameWaitGivesExactlyTheGlobalSpeedAndNeverRunsAhead) {
    sMain& m = make();
    m.mGlobalSpeed = 0.75f;
    m.setFrameWait(true);
    m.move();
    const double start = nowSeconds();
    const double gaps[] = {0.0, 0.001, 0.05, 0.0, 0.3, 0.0, 0.0};
    int frames = 0;
    for (double g : gaps) {
        EXPECT_EQ(frame(g), 0.75f);
        ++frames;
    }
    // Frames wait for their slots (the first two and the last), and the time a slow frame
    // lost is dropped: after the 0.05 s and 0.3 s frames one frame runs at once, the
    // next waits again instead of catching up.
    EXPECT_GE(nowSeconds() - start, 0.351 + 3.0 / 60 - 0.0015);
    EXPECT_LE(nowSeconds() - start, 0.351 + 3.0 / 60 + 0.004);
    // Back-to-back frames are a nominal frame apart.
    const double before = nowSeconds();
    m.move();
    EXPECT_NEAR(nowSeconds() - before, 1.0 / 60, 0.002);
    EXPECT_FALSE(gSleeps.empty());
}

TEST_F(sMainTest, ARateOfZeroFromTheEditorDoesNotStopTheFrame) {
    sMain& m = make();
    m.move();
    m.mFps = 0;
    for (bool wait : {false, true}) {
        m.setFrameWait(wait);
        frame(0.1);
        frame(0.1);
        EXPECT_EQ(m.mDeltaTime, wait ? 1.0f : 0.0f);
        EXPECT_EQ(m.mFrameTimer, 0u);
    }
    EXPECT_TRUE(gSleeps.empty());
}

TEST_F(sMainTest, ResetFrameDropsCarriedTime) {
    sMain& m = make();
    m.move();
    frame(0.5); // 14 frames carried
    frame(11.0);
    ASSERT_GT(m.mDelayFrame, 0.0f);
    frame(0.5);
    m.resetFrame();
    EXPECT_EQ(m.mDeltaTime, 1.0f);
    EXPECT_EQ(m.mDelayFrame, 0.0f);
    m.move();
    EXPECT_NEAR(m.mDeltaTime, 0.02f, 0.005f);
}

TEST_F(sMainTest, TimerCountsMillisecondsAndNominalFrames) {
    sMain& m = make();
    m.resetTimer();
    advance(1.5);
    m.move();
    EXPECT_GE(m.mTimer, 1500u);
    EXPECT_LE(m.mTimer, 1502u);
    EXPECT_EQ(m.mFrameTimer, uint32_t(m.mTimer * 60 / 1000));
}

TEST_F(sMainTest, MeasuresTheFrameRate) {
    sMain& m = make();
    for (int i = 0; i < 150; ++i) frame(1.0 / 60);
    EXPECT_NEAR(m.mActualFps, 60.0f, 1.5f);
    for (int i = 0; i < 90; ++i) frame(1.0 / 30);
    EXPECT_NEAR(m.mActualFps, 30.0f, 1.0f);
}

TEST_F(sMainTest, PauseWithSkipRunsExactlyOneFrame) {
    sMain& m = make();
    m.move();
    EXPECT_TRUE(m.isRunFrame());
    m.mPause = true;
    m.move();
    EXPECT_TRUE(m.isHalted());
    EXPECT_FALSE(m.isRunFrame());

    ZrPropertyList menu;
    m.createMenu(&menu);
    menu.find("Skip")->invokeEvent();
    int ran = 0;
    for (int i = 0; i < 5; ++i) {
        frame(1.0 / 60);
        if (m.isRunFrame()) {
            ++ran;
            EXPECT_FALSE(m.isHalted());
            EXPECT_EQ(i, 0);
        }
    }
    EXPECT_EQ(ran, 1);
    // The timing step itself keeps running while paused.
    EXPECT_NEAR(m.mDeltaTime, 1.0f, 0.01f);

    // A skip asked for while running is dropped, and the halt word stops the frame too.
    m.mPause = false;
    m.skipFrame();
    m.move();
    EXPECT_TRUE(m.isRunFrame());
    m.mPause = true;
    m.move();
    EXPECT_FALSE(m.isRunFrame());
    m.mPause = false;
    m.setHalt(1);
    m.move();
    EXPECT_TRUE(m.isHalted());
    EXPECT_FALSE(m.isRunFrame());
}

TEST_F(sMainTest, TheTimingStepSignalsSyncPointZero) {
    sMain& m = make();
    sSyncPoint sync;
    ASSERT_TRUE(sync.publish(6 * 4));
    int calls = 0;
    ASSERT_TRUE(sync.addCallback(0, nullptr, [](ZrObject*, void* n) { ++*static_cast<int*>(n); }, &calls));
    sync.signal(3);
    m.move();
    EXPECT_EQ(sync.getCurrentPoint(), 0u);
    EXPECT_EQ(calls, 1);
}

TEST(sMainMemory, SharedAllocatorsBecomeThreadSafe) {
    // Records and slots on allocators of their own, so each step shows.
    ZrRecordingAllocator a[6];
    ZrScopedAllocatorSlot s1(1, &a[0]), s2(2, &a[1]), s5(5, &a[2]), s20(20, &a[3]), s21(21, &a[4]), s22(22, &a[5]);
    const uint32_t systemSlot = cSystem::DTI.getAllocatorIndex();
    const uint32_t arraySlot = ZrArray::DTI.getAllocatorIndex();
    cSystem::DTI.setAllocatorIndex(20);
    ZrArray::DTI.setAllocatorIndex(21);
    sMain::enableThreadSafeAllocators();
    cSystem::DTI.setAllocatorIndex(systemSlot);
    ZrArray::DTI.setAllocatorIndex(arraySlot);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(a[i].mAttr & ZrAllocator::ATTR_THREADSAFE) << i;
    EXPECT_FALSE(a[5].mAttr & ZrAllocator::ATTR_THREADSAFE); // a slot nobody shares
}

TEST(sMainShutdown, ReleaseMemoryDestroysTheAllocators) {
    // Run in a child process: nothing may be allocated afterwards.
    EXPECT_EXIT(
        {
            sMain::releaseMemory();
            bool empty = true;
            for (uint32_t i = 1; i < 64; ++i) empty = empty && gZrAllocatorTable[i] == nullptr;
            std::_Exit(empty && ZrPropertyList::getPool().getExtraBlockCount() == 0 ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

// --- job batches ----------------------------------------------------------------------

// Records where each job of a batch ran.
struct cProbe {
    sMain* mpMain = nullptr;
    std::mutex mMutex;
    std::set<int32_t> mThreads;
    std::set<std::thread::id> mIds;
    std::atomic<uint32_t> mArrived{0};
    uint32_t mBarrier = 0;
    std::atomic<uint32_t> mRuns{0};
    std::atomic<bool> mbSawJobMode{false};
    std::atomic<uint32_t> mSeenThreadNum{0};
    std::atomic<bool> mbContextMismatch{false};
    std::atomic<uint64_t> mSum{0};

    void note() {
        std::lock_guard<std::mutex> g(mMutex);
        mThreads.insert(mpMain->getThreadNo());
        mIds.insert(std::this_thread::get_id());
        if (cSystem::isJobMode()) mbSawJobMode = true;
        mSeenThreadNum = mpMain->getJobThreadNum();
        ++mRuns;
    }
    // Holds every thread until `mBarrier` jobs have started, so each thread takes one.
    void meet() {
        note();
        ++mArrived;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (mArrived.load() < mBarrier && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    }
    void run() { note(); }
    void withContext(sMain::Word context) {
        note();
        if (context != 100u + uint32_t(mpMain->getThreadNo())) mbContextMismatch = true;
    }
    void add(sMain::Word a) { mSum += a; }
    void add2(sMain::Word a, sMain::Word b) { mSum += a * b; }
};

TEST_F(sMainTest, BatchesRunOnTheCountedThreads) {
    struct Case {
        uint32_t logical, threads;
    };
    for (const Case& c : {Case{2, 2}, Case{4, 3}, Case{8, 7}, Case{32, 15}}) {
        SCOPED_TRACE(c.logical);
        sMain& m = make(c.logical);
        ASSERT_EQ(m.getJobThreadNum(), c.threads);

        // Every counted thread takes one of as many jobs that wait for each other.
        cProbe probe;
        probe.mpMain = &m;
        probe.mBarrier = c.threads;
        for (uint32_t i = 0; i < c.threads; ++i) ASSERT_EQ(m.addJob(&probe, sMain::method<&cProbe::meet>()), int32_t(i));
        m.executeJob(sMain::JOB_CALL);
        EXPECT_EQ(probe.mRuns.load(), c.threads);
        std::set<int32_t> all;
        for (uint32_t i = 0; i < c.threads; ++i) all.insert(int32_t(i));
        EXPECT_EQ(probe.mThreads, all);
        EXPECT_EQ(probe.mIds.size(), c.threads);
        EXPECT_TRUE(probe.mbSawJobMode);
        EXPECT_FALSE(cSystem::isJobMode());

        // A larger batch with contexts: each job once, on no other threads.
        cProbe many;
        many.mpMain = &m;
        for (uint32_t i = 0; i < sMain::JOB_THREAD_MAX; ++i) m.setJobContext(i, 100 + i);
        for (int i = 0; i < 500; ++i) m.addJob(&many, sMain::method<&cProbe::withContext>());
        m.executeJob(sMain::JOB_CALL_CONTEXT);
        EXPECT_EQ(many.mRuns.load(), 500u);
        EXPECT_FALSE(many.mbContextMismatch);
        EXPECT_LT(*many.mThreads.rbegin(), int32_t(c.threads));
        EXPECT_GE(*many.mThreads.begin(), 0);
    }
}

TEST_F(sMainTest, SmallBatchesAndSingleThreadMachinesRunInline) {
    // One job runs on the caller even with workers.
    sMain& m = make(8);
    cProbe one;
    one.mpMain = &m;
    m.addJob(&one, sMain::method<&cProbe::run>());
    m.executeJob(sMain::JOB_CALL);
    EXPECT_EQ(one.mIds, std::set<std::thread::id>{std::this_thread::get_id()});
    EXPECT_FALSE(one.mbSawJobMode);
    EXPECT_EQ(one.mSeenThreadNum.load(), 1u);
    EXPECT_EQ(m.getJobThreadNum(), 7u);

    // With one logical processor every batch is inline.
    sMain& single = make(1);
    cProbe probe;
    probe.mpMain = &single;
    for (int i = 0; i < 50; ++i) single.addJob(&probe, sMain::method<&cProbe::run>());
    single.executeJob(sMain::JOB_CALL);
    EXPECT_EQ(probe.mRuns.load(), 50u);
    EXPECT_EQ(probe.mThreads, std::set<int32_t>{0});
    EXPECT_EQ(probe.mIds.size(), 1u);
    EXPECT_FALSE(probe.mbSawJobMode);

    // An empty batch does nothing.
    single.executeJob(sMain::JOB_CALL);
}

TEST_F(sMainTest, WideKindsPassTheirArguments) {
    sMain& m = make(4);
    struct Case {
        uint32_t kind;
        sMain::JobFunction method;
        uint64_t expected; // of jobs i = 1..100 with arguments (i, 3)
    };
    const Case cases[] = {
        {sMain::JOB_CALL_ARG, sMain::method<&cProbe::add>(), 5050},
        {sMain::JOB_CALL_ARG_ALT, sMain::method<&cProbe::add>(), 5050},
        {sMain::JOB_CALL_ARG2, sMain::method<&cProbe::add2>(), 3 * 5050},
        // the context (1 on every thread) times the first argument
        {sMain::JOB_CALL_CONTEXT_ARG, sMain::method<&cProbe::add2>(), 5050},
    };
    for (uint32_t i = 0; i < sMain::JOB_THREAD_MAX; ++i) m.setJobContext(i, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        cProbe p;
        for (sMain::Word i = 1; i <= 100; ++i) m.addJob(&p, c.method, i, 3);
        m.executeJob(c.kind);
        EXPECT_EQ(p.mSum.load(), c.expected);
    }
    // A job without a method is skipped; an unknown kind calls nothing.
    cProbe p;
    m.addJob(&p, nullptr, 7);
    m.addJob(&p, sMain::method<&cProbe::add>(), 7);
    m.executeJob(sMain::JOB_CALL_ARG);
    EXPECT_EQ(p.mSum.load(), 7u);
    m.addJob(&p, sMain::method<&cProbe::add>(), 7);
    m.addJob(&p, sMain::method<&cProbe::add>(), 7);
    m.executeJob(9);
    EXPECT_EQ(p.mSum.load(), 7u);
}

TEST_F(sMainTest, EveryJobRunsOnceAndAFullTableRefuses) {
    sMain& m = make(4);
    struct cCell {
        std::atomic<uint32_t> mCount{0};
        void hit() { ++mCount; }
    };
    std::vector<cCell> cells(sMain::JOB_NARROW_MAX);
    for (cCell& c : cells) ASSERT_GE(m.addJob(&c, sMain::method<&cCell::hit>()), 0);
    EXPECT_EQ(m.addJob(&cells[0], sMain::method<&cCell::hit>()), -1);
    EXPECT_EQ(m.getRefusedJobCount(), 1u);
    m.executeJob(sMain::JOB_CALL);
    for (const cCell& c : cells) ASSERT_EQ(c.mCount.load(), 1u);

    cProbe p;
    for (uint32_t i = 0; i < sMain::JOB_WIDE_MAX; ++i) ASSERT_GE(m.addJob(&p, sMain::method<&cProbe::add>(), 1), 0);
    EXPECT_EQ(m.addJob(&p, sMain::method<&cProbe::add>(), 1), -1);
    m.executeJob(sMain::JOB_CALL_ARG);
    EXPECT_EQ(p.mSum.load(), sMain::JOB_WIDE_MAX);
}

TEST_F(sMainTest, BatchesAfterStopThreadsRunInline) {
    sMain& m = make(8);
    m.stopThreads();
    m.stopThreads(); // once only
    cProbe probe;
    probe.mpMain = &m;
    for (int i = 0; i < 20; ++i) m.addJob(&probe, sMain::method<&cProbe::run>());
    m.executeJob(sMain::JOB_CALL);
    EXPECT_EQ(probe.mRuns.load(), 20u);
    EXPECT_EQ(probe.mThreads, std::set<int32_t>{0});

    // A delayed job runs at once, under a finished ticket.
    cProbe late;
    const uint64_t t = m.addDelayJob(&late, sMain::method<&cProbe::add>(), 5);
    EXPECT_EQ(late.mSum.load(), 5u);
    EXPECT_TRUE(m.isDelayJobFinished(t));
}

// A frame's batches on a machine with more runnable threads than processors: a spinning
// thread per processor beside the game thread and the workers, so that woken workers
// often start late, after their batch has ended. Every job runs exactly once, no job of
// a batch is still running when `executeJob` returns, no late worker takes part in a
// later batch (in particular one asked of fewer threads), and each context-kind job gets
// its own thread's context.
struct cCrowdJobs {
    sMain* mpMain = nullptr;
    std::vector<std::atomic<uint32_t>> mRuns;
    std::atomic<int32_t> mRunning{0};
    std::atomic<bool> mbOutsideCount{false};
    std::atomic<bool> mbContextMismatch{false};
    uint32_t mSpin = 0;

    explicit cCrowdJobs(size_t n) : mRuns(n) {}
    void body(sMain::Word index) {
        ++mRunning;
        const int32_t no = mpMain->getThreadNo();
        if (no < 0 || no >= int32_t(mpMain->getJobThreadNum())) mbOutsideCount = true;
        mRuns[index].fetch_add(1);
        for (uint32_t i = 0; i < mSpin; ++i) asm volatile("");
        --mRunning;
    }
    void withContext(sMain::Word context, sMain::Word index) {
        if (context != 1000u + sMain::Word(mpMain->getThreadNo())) mbContextMismatch = true;
        body(index);
    }
};

TEST_F(sMainTest, BatchesOnACrowdedMachineRunEveryJobOnceAndEnd) {
    const uint32_t processors = std::max(2u, std::thread::hardware_concurrency());
    std::atomic<bool> stop{false};
    std::vector<std::thread> crowd;
    for (uint32_t i = 0; i < processors; ++i)
        crowd.emplace_back([&stop] {
            while (!stop.load(std::memory_order_relaxed)) asm volatile("");
        });

    sMain& m = make(16); // 15 threads for batches on top of the crowd
    for (uint32_t i = 0; i < sMain::JOB_THREAD_MAX; ++i) m.setJobContext(i, 1000 + i);
    constexpr uint32_t kFrames = 60;
    uint32_t batches = 0;
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
        // The count of threads changes between frames; late workers of a larger batch
        // must not join a smaller one.
        m.setJobThreadNum(frame % 3 == 0 ? 16 : frame % 3 == 1 ? 3 : 8);
        advance(1.0 / 60);
        m.move();
        for (uint32_t b = 0; b < 5; ++b, ++batches) {
            const size_t n = 2 + (frame * 7 + b * 131) % 600;
            cCrowdJobs jobs(n);
            jobs.mpMain = &m;
            jobs.mSpin = (b % 2) ? 2000 : 0;
            const bool context = (frame + b) % 2 == 0;
            for (size_t i = 0; i < n; ++i) {
                // Kind 5 calls (context, first argument): the first argument is the index.
                if (context) m.addJob(&jobs, sMain::method<&cCrowdJobs::withContext>(), i);
                else m.addJob(&jobs, sMain::method<&cCrowdJobs::body>(), i);
            }
            m.executeJob(context ? sMain::JOB_CALL_CONTEXT_ARG : sMain::JOB_CALL_ARG);
            ASSERT_EQ(jobs.mRunning.load(), 0) << "a job still ran after its batch returned, batch " << batches;
            for (size_t i = 0; i < n; ++i) ASSERT_EQ(jobs.mRuns[i].load(), 1u) << "job " << i << " of batch " << batches;
            EXPECT_FALSE(jobs.mbOutsideCount.load()) << "batch " << batches;
            EXPECT_FALSE(jobs.mbContextMismatch.load()) << "batch " << batches;
            EXPECT_FALSE(cSystem::isJobMode());
        }
    }
    stop = true;
    for (std::thread& t : crowd) t.join();
}

// --- delayed jobs ---------------------------------------------------------------------

struct cGate {
    std::atomic<bool> mbOpen{false};
    std::atomic<bool> mbEntered{false};
    std::atomic<int32_t> mThreadNo{99};
    std::atomic<int32_t> mDelayThreadNo{99};
    void hold(sMain::Word main) {
        mThreadNo = reinterpret_cast<sMain*>(main)->getThreadNo();
        mDelayThreadNo = reinterpret_cast<sMain*>(main)->getDelayThreadNo();
        mbEntered = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!mbOpen.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
};

TEST_F(sMainTest, DelayedJobTicketsAndTheFullRing) {
    sMain& m = make(1); // one delayed worker
    ASSERT_EQ(m.mDelayJobThreadNum, 1u);
    cGate gate;
    const uint64_t first = m.addDelayJob(&gate, sMain::method<&cGate::hold>(), reinterpret_cast<sMain::Word>(&m));
    EXPECT_EQ(first, 1u);
    while (!gate.mbEntered.load()) std::this_thread::yield();
    EXPECT_EQ(gate.mThreadNo.load(), -1);     // not a job worker
    EXPECT_EQ(gate.mDelayThreadNo.load(), 0); // the first delayed worker
    EXPECT_FALSE(m.isDelayJobFinished(first));

    // The ring holds 4,096 unfinished jobs; the one after them is refused.
    cProbe p;
    uint64_t last = 0;
    for (uint32_t i = 1; i < sMain::DELAY_JOB_NUM; ++i) {
        last = m.addDelayJob(&p, sMain::method<&cProbe::add>(), 1);
        ASSERT_EQ(last, first + i);
    }
    EXPECT_FALSE(m.isDelayJobFinished(last));
    {
        ZrLogCapture log;
        EXPECT_EQ(m.addDelayJob(&p, sMain::method<&cProbe::add>(), 1), 0u);
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "pending"));
    }
    EXPECT_EQ(m.getRefusedJobCount(), 1u);
    EXPECT_EQ(m.addDelayJob(nullptr, sMain::method<&cProbe::add>(), 1), 0u);
    EXPECT_EQ(m.addDelayJob(&p, nullptr, 1), 0u);
    EXPECT_TRUE(m.isDelayJobFinished(0));

    gate.mbOpen = true;
    m.waitDelayJob(last);
    EXPECT_TRUE(m.isDelayJobFinished(first));
    // The worker may still be marking the last one; every job ran exactly once after it.
    EXPECT_EQ(p.mSum.load(), sMain::DELAY_JOB_NUM - 1);

    // The slot of the first ticket is free again: the ring moves on, and the first
    // ticket, now 4,096 behind, stays finished.
    const uint64_t next = m.addDelayJob(&p, sMain::method<&cProbe::add>(), 1);
    EXPECT_EQ(next, first + sMain::DELAY_JOB_NUM);
    EXPECT_TRUE(m.isDelayJobFinished(first));
    // The two-argument form.
    const uint64_t two = m.addDelayJob(&p, sMain::method<&cProbe::add2>(), 6, 7);
    EXPECT_EQ(two, next + 1);
    m.waitDelayJob(two);
    EXPECT_EQ(p.mSum.load(), sMain::DELAY_JOB_NUM + 42);
    EXPECT_EQ(m.mDelayJobReadPt, m.mDelayJobWritePt);
}

TEST_F(sMainTest, DelayedJobsSpreadOverTheWorkers) {
    sMain& m = make(4);
    struct cWhere {
        sMain* mpMain = nullptr;
        std::mutex mMutex;
        std::set<int32_t> mDelayNo, mJobNo;
        std::atomic<uint32_t> mRuns{0};
        void run(sMain::Word) {
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            std::lock_guard<std::mutex> g(mMutex);
            mDelayNo.insert(mpMain->getDelayThreadNo());
            mJobNo.insert(mpMain->getThreadNo());
            ++mRuns;
        }
    } where;
    where.mpMain = &m;
    uint64_t last = 0;
    for (int i = 0; i < 200; ++i) last = m.addDelayJob(&where, sMain::method<&cWhere::run>(), 0);
    for (uint64_t t = 1; t <= last; ++t) m.waitDelayJob(t);
    EXPECT_EQ(where.mRuns.load(), 200u);
    EXPECT_EQ(where.mJobNo, std::set<int32_t>{-1});
    for (int32_t n : where.mDelayNo) {
        EXPECT_GE(n, 0);
        EXPECT_LT(n, 4);
    }
    // Another thread is neither a job nor a delayed worker.
    int32_t job = 0, delayed = 0;
    std::thread([&] {
        job = m.getThreadNo();
        delayed = m.getDelayThreadNo();
    }).join();
    EXPECT_EQ(job, -1);
    EXPECT_EQ(delayed, -1);
}

} // namespace
