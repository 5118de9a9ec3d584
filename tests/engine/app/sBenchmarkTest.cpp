#include "engine/app/sApp.h"
#include "engine/app/sArea.h"
#include "engine/app/sBenchmark.h"
#include "engine/app/sMain.h"
#include "engine/core/ZrArray.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrRegistry.h"
#include "engine/render/cArea.h"
#include "platform/automation/ZrPlatformAutomation.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string benchTestCommandLine() { return "brannoc -noconsole"; }

// The pass machine without real areas (an area class of this program would join the
// area tree the area manager's own tests walk): a jump asks for a class, and the scene
// reports ready a few frames later.
class sBenchmarkUnderTest : public sBenchmark {
public:
    bool jumpTo(BenchmarkInfo* benchmark) override {
        mJumps.push_back(benchmark->mName);
        mReadyIn = 3;
        return benchmark->mpArea != &ZrObject::DTI;
    }
    bool isReady(BenchmarkInfo*) override { return mReadyIn-- <= 0; }
    std::vector<std::string> mJumps;
    int mReadyIn = 0;
};

// A class standing for a scene.
ZrDTI* const kBenchScene = &ZrArray::DTI;

} // namespace

namespace {

using P = ZrProperty;

class sBenchmarkTest : public ::testing::Test {
protected:
    void SetUp() override {
        mOldQuery = sBenchmark::setCommandLineQuery(&benchTestCommandLine);
        mMain = std::make_unique<sMain>();
        mArea = std::make_unique<sArea>();
        mBench = std::make_unique<sBenchmarkUnderTest>();
    }
    void TearDown() override {
        mBench.reset();
        mArea.reset();
        mMain.reset();
        sBenchmark::setCommandLineQuery(mOldQuery);
    }
    /// One game frame as the main system orders it: the areas, then the benchmark.
    void frame() {
        mMain->mDeltaTime = mDelta; // as the main system's frame sets it
        mArea->move();
        mBench->move();
    }
    /// Frames until the machine is idle (or waits for the kit); the frames it took.
    int runToIdle(int limit = 100000) {
        int frames = 0;
        do {
            frame();
            ++frames;
        } while (mBench->mBenchmarkState != sBenchmark::STATE_IDLE &&
                 mBench->mBenchmarkState != sBenchmark::STATE_AUTOMATION && frames < limit);
        return frames;
    }

    sBenchmark::CommandLineQuery mOldQuery = nullptr;
    float mDelta = 1.0f;
    std::unique_ptr<sMain> mMain;
    std::unique_ptr<sArea> mArea;
    std::unique_ptr<sBenchmarkUnderTest> mBench;
};

TEST_F(sBenchmarkTest, APassMeasuresNominalFramesWithTheFrameLimitsLifted) {
    EXPECT_EQ(sBenchmark::getInstance(), mBench.get());
    EXPECT_EQ(mBench->mBenchmarkState, uint32_t(sBenchmark::STATE_IDLE));
    ASSERT_EQ(mBench->addBenchmark(kBenchScene, 7200, "bench1"), 0);
    mMain->setFrameWait(true);
    mMain->mMaxFps = 120;
    mDelta = 2.0f; // a real 30 frames a second

    mBench->select(0);
    int paused = 0, measured = 0;
    bool limitsLifted = true;
    for (int i = 0; i < 10000 && mBench->mBenchmarkState != sBenchmark::STATE_IDLE; ++i) {
        const uint32_t before = mBench->mBenchmarkState;
        frame();
        if (before == sBenchmark::STATE_SETTLE && mMain->mPause) ++paused;
        if (before == sBenchmark::STATE_MEASURE) {
            ++measured;
            limitsLifted = limitsLifted && !mMain->mFrameWait && mMain->mMaxFps == 10000.0f;
        }
    }
    EXPECT_EQ(paused, 20);
    EXPECT_EQ(measured, 3600);
    EXPECT_TRUE(limitsLifted);
    EXPECT_FALSE(mMain->mPause);
    EXPECT_FLOAT_EQ(mBench->getBenchmark(0)->mAvgFPS, 30.0f);
    EXPECT_EQ(mBench->mFrameTime, 7200.0f);
    // The main system's frame settings come back.
    EXPECT_TRUE(mMain->mFrameWait);
    EXPECT_EQ(mMain->mMaxFps, 120.0f);
    EXPECT_EQ(mBench->mJumps, std::vector<std::string>{"bench1"});
}

TEST_F(sBenchmarkTest, AllRunsEveryBenchmarkAndKeepsThePreviousResult) {
    ASSERT_EQ(mBench->addBenchmark(kBenchScene, 60, nullptr), 0);
    ASSERT_EQ(mBench->addBenchmark(kBenchScene, 30, nullptr), 1);
    // Without a name a class that is no area gives its class name.
    EXPECT_STREQ(mBench->getBenchmark(0)->mName, "ZrArray");
    mBench->getBenchmark(1)->mName = "second";

    mBench->select(-1);
    EXPECT_TRUE(mBench->mBenchmarkAll);
    runToIdle();
    EXPECT_EQ(mBench->mBenchmarkState, uint32_t(sBenchmark::STATE_IDLE));
    EXPECT_EQ(mBench->mBenchmarkIndex, 1u);
    EXPECT_FLOAT_EQ(mBench->getBenchmark(0)->mAvgFPS, 60.0f);
    EXPECT_FLOAT_EQ(mBench->getBenchmark(1)->mAvgFPS, 60.0f);

    mDelta = 4.0f;
    mBench->select(0);
    EXPECT_FALSE(mBench->mBenchmarkAll);
    runToIdle();
    EXPECT_FLOAT_EQ(mBench->getBenchmark(0)->mAvgFPS, 15.0f);
    EXPECT_FLOAT_EQ(mBench->getBenchmark(0)->mPrevAvgFPS, 60.0f);
    EXPECT_FLOAT_EQ(mBench->getBenchmark(1)->mPrevAvgFPS, 0.0f); // not run again
    EXPECT_EQ(mBench->mJumps, (std::vector<std::string>{"ZrArray", "second", "ZrArray"}));
}

TEST_F(sBenchmarkTest, AFailedJumpGoesBackToIdle) {
    ZrLogCapture capture;
    ASSERT_EQ(mBench->addBenchmark(&ZrObject::DTI, 60, "odd"), 0);
    EXPECT_STREQ(mBench->getBenchmark(0)->mName, "odd");
    mBench->select(0);
    frame();
    EXPECT_EQ(mBench->mBenchmarkState, uint32_t(sBenchmark::STATE_IDLE));
    EXPECT_TRUE(capture.contains(1, "Benchmark jump failed.\n"));

    // The system's own jump and readiness refuse a class that is no area, and answer
    // no without an area manager.
    sBenchmark::BenchmarkInfo* odd = mBench->getBenchmark(0);
    EXPECT_FALSE(mBench->sBenchmark::jumpTo(odd));
    EXPECT_FALSE(mBench->sBenchmark::isReady(odd));
    mArea.reset();
    odd->mpArea = &cArea::DTI;
    EXPECT_FALSE(mBench->sBenchmark::jumpTo(odd));
    EXPECT_FALSE(mBench->sBenchmark::isReady(odd));
}

TEST_F(sBenchmarkTest, TableIsBoundedAndTheMenuListsIt) {
    ZrPropertyList empty;
    mBench->createMenu(&empty);
    EXPECT_EQ(empty.getCount(), 0u); // no benchmarks, no page

    for (uint32_t i = 0; i < sBenchmark::BENCHMARK_MAX; ++i)
        ASSERT_EQ(mBench->addBenchmark(kBenchScene, 1, "b"), int32_t(i));
    EXPECT_EQ(mBench->addBenchmark(kBenchScene, 1, "over"), -1);
    EXPECT_EQ(mBench->mBenchmarkNum, sBenchmark::BENCHMARK_MAX);

    ZrPropertyList menu;
    mBench->createMenu(&menu);
    ASSERT_EQ(menu.getCount(), 4u + sBenchmark::BENCHMARK_MAX);
    EXPECT_STREQ(menu.getAt(0)->mName, "Benchmark");
    EXPECT_STREQ(menu.getAt(1)->mName, "All");
    // The events select: "All" runs every benchmark, the others their own.
    menu.getAt(1)->invokeEvent();
    EXPECT_TRUE(mBench->mBenchmarkAll);
    EXPECT_EQ(mBench->mBenchmarkState, uint32_t(sBenchmark::STATE_JUMP));
    menu.getAt(3 + 5)->invokeEvent();
    EXPECT_FALSE(mBench->mBenchmarkAll);
    EXPECT_EQ(mBench->mBenchmarkIndex, 5u);

    ZrPropertyList props;
    mBench->createProperty(&props);
    ZrProperty* info = props.find("BenchmarkInfo");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mAttr, 0x00A3);
    EXPECT_EQ(info->getCount(), sBenchmark::BENCHMARK_MAX);
    info->mIndex = 7;
    EXPECT_EQ(info->getObject(), mBench->getBenchmark(7));
}

/// A settings owner with one item of each kind the kit sees.
struct cBenchSettings {
    uint8_t mVSync = 0;
    uint32_t mQuality = 0;
    int32_t mJobs = 2;
    float mGamma = 1.0f;
    uint8_t mHidden = 0;
};
const sApp::Entry kBenchQuality[] = {{"LOW", 0}, {"HIGH", 1}, {nullptr, 0}};

P benchField(const char* name, uint16_t type, void* owner, void* location) {
    P e;
    e.mName = name;
    e.mType = type;
    e.mpOwner = owner;
    e.mpLocation = location;
    return e;
}

class sBenchmarkAutomationTest : public ZrTempDirTest {
protected:
    void SetUp() override {
        ZrTempDirTest::SetUp();
        mConfig = (mDir / "config.ini").string();
        gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, mConfig.c_str(), 0);
        sApp::setCommandLine("test -noconsole");
        mApp = std::make_unique<sApp>();
        ASSERT_TRUE(mApp->addSwitchItem(sApp::CATEGORY_GRAPHICS, benchField("VSync", P::TYPE_BOOL, &mSettings, &mSettings.mVSync), nullptr));
        ASSERT_TRUE(mApp->addChoiceItem(sApp::CATEGORY_DISPLAY, benchField("Quality", P::TYPE_U32, &mSettings, &mSettings.mQuality),
                                        kBenchQuality, nullptr, nullptr));
        ASSERT_TRUE(mApp->addIntItem(sApp::CATEGORY_CPU, benchField("Jobs", P::TYPE_S32, &mSettings, &mSettings.mJobs), 1, 8, nullptr));
        ASSERT_TRUE(mApp->addRealItem(sApp::CATEGORY_GRAPHICS, benchField("Gamma", P::TYPE_F32, &mSettings, &mSettings.mGamma), 0.5f,
                                      2.0f, nullptr));
        ASSERT_TRUE(mApp->addSwitchItem(sApp::CATEGORY_GAME, benchField("Hidden", P::TYPE_BOOL, &mSettings, &mSettings.mHidden), nullptr));
        mOldQuery = sBenchmark::setCommandLineQuery(&benchTestCommandLine);
        mMain = std::make_unique<sMain>();
        mArea = std::make_unique<sArea>();
        mBench = std::make_unique<sBenchmarkUnderTest>();
        mBench->addBenchmark(kBenchScene, 120, "bench1");
        mBench->addBenchmark(kBenchScene, 60, "bench2");
    }
    void TearDown() override {
        mBench.reset();
        mArea.reset();
        mMain.reset();
        mApp.reset();
        sBenchmark::setCommandLineQuery(mOldQuery);
        sApp::setCommandLine(nullptr);
        gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, "config.ini", 0);
        ZrTempDirTest::TearDown();
    }
    ZrPlatformAutomation* script(const std::string& text) {
        auto kit = std::make_unique<ZrPlatformAutomation>();
        kit->startFromText(text.data(), text.size(), nullptr);
        ZrPlatformAutomation* raw = kit.get();
        mBench->setAutomation(std::move(kit));
        return raw;
    }
    void runToIdle() {
        for (int i = 0; i < 100000; ++i) {
            mArea->move();
            mBench->move();
            if (mBench->mBenchmarkState == sBenchmark::STATE_IDLE ||
                mBench->mBenchmarkState == sBenchmark::STATE_AUTOMATION)
                return;
        }
    }
    static bool has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    std::string mConfig;
    cBenchSettings mSettings;
    std::unique_ptr<sApp> mApp;
    sBenchmark::CommandLineQuery mOldQuery = nullptr;
    std::unique_ptr<sMain> mMain;
    std::unique_ptr<sArea> mArea;
    std::unique_ptr<sBenchmarkUnderTest> mBench;
};

TEST_F(sBenchmarkAutomationTest, AScriptedRunListsSetsRunsAndReports) {
    ZrPlatformAutomation* kit = script(
        "get_all_options\n"
        "set_option enum Quality = HIGH\n"
        "set_option real Gamma = 1.5\n"
        "set_option int Jobs = 4\n"
        "set_option int VSync = 1\n" // wrong type for a switch: ignored
        "get_current_options\n"
        "get_benchmarks\n"
        "run_benchmark bench2\n"
        "exit\n");
    EXPECT_TRUE(mBench->mOAEnable);
    EXPECT_EQ(mBench->mBenchmarkState, uint32_t(sBenchmark::STATE_AUTOMATION));
    // The close box hands control back to the kit instead of closing.
    EXPECT_FALSE(mMain->isQuitAllowed());

    mMain->mDeltaTime = 1.0f;
    mBench->move(); // the loop runs up to the benchmark
    EXPECT_EQ(mBench->mBenchmarkState, uint32_t(sBenchmark::STATE_JUMP));
    EXPECT_EQ(mBench->mBenchmarkIndex, 1u);
    EXPECT_FALSE(mBench->mBenchmarkAll);
    EXPECT_EQ(mSettings.mQuality, 1u);
    EXPECT_EQ(mSettings.mGamma, 1.5f);
    EXPECT_EQ(mSettings.mJobs, 4);
    EXPECT_EQ(mSettings.mVSync, 0);

    runToIdle();
    EXPECT_EQ(mBench->mBenchmarkState, uint32_t(sBenchmark::STATE_AUTOMATION));
    mBench->move(); // exit
    EXPECT_FALSE(mBench->mOAEnable);
    EXPECT_EQ(mBench->mBenchmarkState, uint32_t(sBenchmark::STATE_IDLE));
    EXPECT_TRUE(mMain->isQuitRequested());
    EXPECT_FALSE(kit->isRunning());

    const std::vector<std::string>& out = kit->getReport();
    EXPECT_TRUE(has(out, "option bool VSync"));
    EXPECT_TRUE(has(out, "option enum Quality = LOW"));
    EXPECT_TRUE(has(out, "option enum Quality = HIGH"));
    EXPECT_TRUE(has(out, "option real Gamma 0.5 2"));
    EXPECT_FALSE(has(out, "option int Jobs 1 8")); // CPU items are not offered
    EXPECT_TRUE(has(out, "current int Jobs = 4")); // but reported
    EXPECT_TRUE(has(out, "current enum Quality = HIGH"));
    EXPECT_TRUE(has(out, "current bool VSync = 0"));
    EXPECT_FALSE(has(out, "current bool Hidden = 0"));
    EXPECT_TRUE(has(out, "benchmark bench1"));
    EXPECT_TRUE(has(out, "benchmark bench2"));
    EXPECT_TRUE(has(out, "benchmark_start"));
    EXPECT_TRUE(has(out, "result AvgFPS = 60"));
    EXPECT_TRUE(has(out, "benchmark_end"));
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const std::string& l) { return l.rfind("frame ", 0) == 0; }), 60);
}

TEST_F(sBenchmarkAutomationTest, AnUnknownBenchmarkRunsThemAll) {
    script("run_benchmark nothing\nrun\n");
    mBench->move();
    EXPECT_TRUE(mBench->mBenchmarkAll);
    EXPECT_EQ(mBench->mBenchmarkIndex, 0u);
    runToIdle();
    // With the kit in control each pass goes back to its loop; "run" leaves it idle.
    EXPECT_EQ(mBench->mBenchmarkState, uint32_t(sBenchmark::STATE_AUTOMATION));
    mBench->move();
    EXPECT_EQ(mBench->mBenchmarkState, uint32_t(sBenchmark::STATE_IDLE));
    EXPECT_TRUE(mBench->mOAEnable);
    EXPECT_FALSE(mMain->isQuitAllowed());
    EXPECT_EQ(mBench->mBenchmarkState, uint32_t(sBenchmark::STATE_AUTOMATION));
    // The script is used up: the kit answers Exit.
    mBench->move();
    EXPECT_FALSE(mBench->mOAEnable);
    EXPECT_TRUE(mMain->isQuitAllowed());
}

std::string gBenchCommandLine;
std::string benchTestScriptedLine() { return gBenchCommandLine; }

class sBenchmarkStartTest : public ZrTempDirTest {};

TEST_F(sBenchmarkStartTest, TheSwitchStartsTheKitWithItsFile) {
    const std::string commands = (mDir / "commands.txt").string();
    std::ofstream(commands) << "get_benchmarks\nbogus line\nexit\n";
    gBenchCommandLine = "brannoc -openautomate \"" + commands + "\" -noconsole";
    const auto old = sBenchmark::setCommandLineQuery(&benchTestScriptedLine);
    {
        sBenchmark bench;
        EXPECT_TRUE(bench.mOAEnable);
        EXPECT_EQ(bench.mBenchmarkState, uint32_t(sBenchmark::STATE_AUTOMATION));
        ASSERT_NE(bench.getAutomation(), nullptr);
        EXPECT_EQ(bench.getAutomation()->getBadLineNum(), 1u);
        bench.addBenchmark(kBenchScene, 1, "only");
        bench.move();
        EXPECT_FALSE(bench.mOAEnable);
    }
    std::ifstream in(commands + ".results");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "error: line 2: is no command\nbenchmark only\n");

    // An unreadable command file ends the process with the start text as the message.
    gBenchCommandLine = "brannoc -openautomate \"" + (mDir / "missing%s.txt").string() + "\"";
    EXPECT_EXIT({ sBenchmark failing; }, ::testing::ExitedWithCode(1), "");
    sBenchmark::setCommandLineQuery(old);
}

} // namespace
