// The renderer's switches as the flow leaves them: the mode word around the attract
// movie and the demos, the pan-scan mode and cut-scene flag around the room's
// cut-scenes and the end of a mission, the frame request flag after the time-up
// fade and the hold of the idle present while the start area runs.

#include "engine/app/rScheduler.h"
#include "engine/app/sUnit.h"
#include "engine/app/uScheduler.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/io/cResource.h"
#include "engine/render/sRender.h"
#include "game/main/flow/aAdvertise.h"
#include "game/main/flow/aDemoDigest.h"
#include "game/main/flow/aGame.h"
#include "game/main/flow/aInit.h"
#include "game/main/flow/aMissionBeginDemo.h"
#include "game/main/flow/aRoom.h"
#include "game/main/flow/aTitle.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"
#include "tests/engine/app/cSdlBuilder.h"
#include "tests/game/flow/cRoomFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

namespace {

/// What a case leaves on the renderer. `UNTOUCHED` marks the value every case starts from.
struct RenderSwitches {
    static constexpr uint32_t UNTOUCHED = 9;
    uint32_t mModeWord;
    uint32_t mPanScan;
    uint32_t mCutScene;
    uint32_t mFrameRequest;
    float mHold;
};

/// Room 998 of the room fixture with a renderer on the recording device.
class aFlowRenderSwitchTest : public cRoomFixture {
public:
    void SetUp() override {
        ZrGpuDevice::setCurrent(&mDevice);
        cRoomFixture::SetUp();
        mRender = std::make_unique<sRender>(1280, 720);
        mRender->setModeWord(RenderSwitches::UNTOUCHED);
        mRender->setPanScanMode(RenderSwitches::UNTOUCHED);
        mRender->mCutSceneFlag = RenderSwitches::UNTOUCHED;
    }
    void TearDown() override {
        cRoomFixture::TearDown();
        // The units let go of the schedules before these are deleted.
        mUnits.clear();
        mSchedules.clear();
        mRender.reset();
        ZrGpuDevice::setCurrent(nullptr);
    }

    [[nodiscard]] aRoom* room() const { return mRoom; }
    [[nodiscard]] cRoomTestGame* game() const { return mGame; }
    [[nodiscard]] RenderSwitches read() const {
        return {mRender->getModeWord(), mRender->getPanScanMode(), mRender->mCutSceneFlag,
                mRender->getFrameRequestFlag(), mRender->getIdlePresentTimer()};
    }
    /// One room frame; a fade started earlier has played out by then.
    void frame() {
        mHub.releaseFade();
        mRoom->move();
    }
    void setRoomSub(uint32_t sub) { mRoom->mRno = (mRoom->mRno & 0xFFFF00FFu) | (sub << 8); }
    /// A loaded schedule of `length` frames without tracks, kept until the units are gone.
    rScheduler* makeSchedule(uint32_t length) {
        mUnits.move(); // names the lines
        cSdlBuilder b;
        b.mLength = length;
        b.mChecksum = mUnits.getLineNameChecksum();
        std::vector<uint8_t> bytes = b.build();
        auto& r = mSchedules.emplace_back(std::make_unique<rScheduler>());
        ZrMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
        EXPECT_TRUE(r->load(&stream));
        r->addState(cResource::STATE_LOADED);
        return r.get();
    }
    /// Demo 1 of `type` from its request into play: sub-step 3 finds its schedule loaded.
    void startDemo(uint32_t type, bool cancelPanScan) {
        mRoom->requestDemo(1, type);
        mRoom->mCancelPanscan = cancelPanScan;
        frame(); // sub-step 0: the fade out
        mRoom->mpDemoResource = makeSchedule(100);
        setRoomSub(3);
        frame();
        ASSERT_NE(mRoom->mpDemoScheduler, nullptr);
    }
    /// Plays the started demo to its end.
    void endDemo() {
        // The schedule stands past its end: sub-step 4 stops it, 5 ends it, 6 gives the room back.
        static_cast<uScheduler*>(mRoom->mpDemoScheduler)->setFrameF(120.0f);
        for (int i = 0; i < 3; ++i) frame();
    }

    ZrGpuRecordingDevice mDevice;
    std::unique_ptr<sRender> mRender;
    std::vector<std::unique_ptr<rScheduler>> mSchedules;
};

struct SwitchCase {
    const char* mName;
    void (*mRun)(aFlowRenderSwitchTest&);
    RenderSwitches mExpect;
};
std::ostream& operator<<(std::ostream& out, const SwitchCase& c) { return out << c.mName; }

constexpr uint32_t U = RenderSwitches::UNTOUCHED;

const SwitchCase kSwitchCases[] = {
    // The areas around the game.
    {"StartAreaFrameHoldsTheIdlePresent", [](aFlowRenderSwitchTest&) { aInit().move(); }, {U, U, U, 0, 30.0f}},
    {"TitleLoadStartsInTheNormalMode", [](aFlowRenderSwitchTest&) { (void)aTitle().load(); }, {2, U, U, 0, 0.0f}},
    {"GameAreaStartsInTheNormalMode", [](aFlowRenderSwitchTest&) { aGame().start(); }, {2, U, U, 0, 0.0f}},
    {"AttractMovieStep",
     [](aFlowRenderSwitchTest&) {
         aAdvertise advertise;
         advertise.mRno = 1;
         advertise.mCountdown = 0.0f;
         advertise.move();
         advertise.leave();
     },
     {0, U, U, 0, 0.0f}},
    {"AttractModeLeavesForTheTitle",
     [](aFlowRenderSwitchTest&) {
         aAdvertise advertise;
         advertise.mRno = 5;
         advertise.move();
     },
     {2, U, U, 0, 0.0f}},
    {"DigestDemoStarts",
     [](aFlowRenderSwitchTest& t) {
         aDemoDigest digest;
         digest.mpDemoResource = t.makeSchedule(10);
         digest.mRno = 5;
         digest.move(); // no stream scheduler class in the program: step 9 follows
         EXPECT_EQ(digest.getStep(), 9);
     },
     {0, U, 1, 0, 0.0f}},
    {"DigestDemoThatCannotPlayGivesTheMenuTheNormalMode",
     [](aFlowRenderSwitchTest& t) {
         aDemoDigest digest;
         digest.mpDemoResource = t.makeSchedule(10);
         digest.mRno = 5;
         digest.move();
         digest.move(); // step 9
         EXPECT_EQ(digest.getStep(), 0);
     },
     {2, U, 0, 0, 0.0f}},
    {"DigestPauseAfterADemo",
     [](aFlowRenderSwitchTest&) {
         aDemoDigest digest;
         digest.mRno = 8;
         digest.mTimer = 5.5f;
         digest.move();
     },
     {2, U, U, 0, 0.0f}},
    {"MissionDemoScene",
     [](aFlowRenderSwitchTest& t) {
         aMissionBeginDemo demo;
         demo.mSteps.mpDemoScene = t.makeSchedule(10);
         demo.mRno = 11u << 8;
         demo.move();
     },
     {0, U, 1, 0, 0.0f}},
    {"MissionDemoListEnds",
     [](aFlowRenderSwitchTest& t) {
         aMissionBeginDemo demo;
         demo.mSteps.mpDemoScene = t.makeSchedule(10);
         demo.mRno = 11u << 8;
         demo.move();
         demo.move(); // the end step
     },
     {2, U, 0, 0, 0.0f}},
    // The room.
    {"MissionEndThroughTheRoomChange",
     [](aFlowRenderSwitchTest& t) {
         t.game()->mRoomChgFlg = 1;
         t.game()->mRoomChgNo = 0xFFF1;
         for (int i = 0; i < 3; ++i) t.frame();
     },
     {U, 2, U, 0, 0.0f}},
    {"ChangeToAnotherRoom",
     [](aFlowRenderSwitchTest& t) {
         t.game()->mRoomChgFlg = 1;
         t.game()->mRoomChgNo = 997;
         for (int i = 0; i < 3; ++i) t.frame();
     },
     {U, U, U, 0, 0.0f}},
    {"CutScenePlays", [](aFlowRenderSwitchTest& t) { t.startDemo(0, false); }, {U, 0, 1, 0, 0.0f}},
    {"CutSceneEnds",
     [](aFlowRenderSwitchTest& t) {
         t.startDemo(0, false);
         t.endDemo();
     },
     {U, 2, 0, 0, 0.0f}},
    {"CutSceneEndsWithThePanScanKept",
     [](aFlowRenderSwitchTest& t) {
         t.startDemo(0, true);
         t.endDemo();
         EXPECT_FALSE(t.room()->mCancelPanscan);
     },
     {U, 0, 0, 0, 0.0f}},
    {"InGameDemoPlays", [](aFlowRenderSwitchTest& t) { t.startDemo(1, false); }, {U, U, U, 0, 0.0f}},
    {"InGameDemoEnds",
     [](aFlowRenderSwitchTest& t) {
         t.startDemo(1, false);
         t.endDemo();
     },
     {U, 2, 0, 0, 0.0f}},
    {"MissionEndingCutSceneEndsWithTheNormalPanScanWhateverTheScript",
     [](aFlowRenderSwitchTest& t) {
         t.startDemo(3, true);
         t.endDemo();
         EXPECT_EQ(t.game()->mRoomChgNo, 0xFFFFu);
     },
     {U, 2, 0, 0, 0.0f}},
    {"DemoWithoutArchive",
     [](aFlowRenderSwitchTest& t) {
         t.room()->requestDemo(1, 0);
         for (int i = 0; i < 4; ++i) t.frame();
     },
     {U, 2, 0, 0, 0.0f}},
    {"DemoWithoutArchiveWithThePanScanKept",
     [](aFlowRenderSwitchTest& t) {
         t.room()->requestDemo(1, 0);
         t.room()->mCancelPanscan = true;
         for (int i = 0; i < 4; ++i) t.frame();
         EXPECT_FALSE(t.room()->mCancelPanscan);
     },
     {U, U, 0, 0, 0.0f}},
    {"TimeUpFadeEnds",
     [](aFlowRenderSwitchTest& t) {
         ASSERT_TRUE(t.room()->requestTimeUp());
         t.frame(); // sub-step 0
         t.frame(); // 10: the fade starts
         EXPECT_EQ(t.mRender->getFrameRequestFlag(), 0u);
         t.frame(); // 11: the fade has ended
     },
     {U, U, U, 1, 0.0f}},
};

class aFlowRenderSwitchCase : public aFlowRenderSwitchTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(aFlowRenderSwitchCase, LeavesTheRendererSwitches) {
    const SwitchCase& c = GetParam();
    c.mRun(*this);
    const RenderSwitches got = read();
    EXPECT_EQ(got.mModeWord, c.mExpect.mModeWord);
    EXPECT_EQ(got.mPanScan, c.mExpect.mPanScan);
    EXPECT_EQ(got.mCutScene, c.mExpect.mCutScene);
    EXPECT_EQ(got.mFrameRequest, c.mExpect.mFrameRequest);
    EXPECT_EQ(got.mHold, c.mExpect.mHold);
}

INSTANTIATE_TEST_SUITE_P(FlowSteps, aFlowRenderSwitchCase, ::testing::ValuesIn(kSwitchCases),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) { return info.param.mName; });

} // namespace
