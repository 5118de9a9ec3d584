#include "engine/app/sArea.h"
#include "engine/core/ZrLog.h"
#include "engine/io/ZrRegistry.h"
#include "engine/io/sResource.h"
#include "game/main/flow/aBenchmark.h"
#include "game/main/flow/aGame.h"
#include "game/main/flow/aMissionClasses.h"
#include "game/main/flow/aTitle.h"
#include "game/main/flow/cRoomScript.h"
#include "game/main/save/sSave.h"
#include "game/main/sKaldoMain.h"
#include "game/main/sMediator.h"
#include "game/main/services/nKaldoServiceState.h"
#include "game/screen/uGUI_Title.h"
#include "platform/input/ZrPlatformPad.h"
#include "platform/input/ZrPlatformPadScript.h"
#include "platform/online/ZrPlatformOnline.h"
#include "tests/game/main/flow/cFlowMainTest.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The program walked headless from its start through a mission's areas: every data
// file is missing, so each area goes on as it does without its files.

namespace {

// --- the whole run through the program -----------------------------------------------------------

using AreaChain = std::vector<std::string>;

AreaChain walkChain(const sArea* areas) {
    AreaChain chain;
    for (uint32_t i = 0; i < sArea::LEVEL_MAX && areas->mpArea[i]; ++i) chain.emplace_back(areas->mpArea[i]->getName());
    return chain;
}

class aMissionWalkTest : public cFlowMainTest {
protected:
    void SetUp() override {
        cFlowMainTest::SetUp();
        ASSERT_TRUE(ZrPlatformPad::init());
        ASSERT_TRUE(mPad.attach("Kaldo Benchmark Pad"));
        ZrPlatformPad::update();
    }
    void TearDown() override {
        mMain.reset();
        mPad.detach();
        ZrPlatformPad::shutdown();
        cFlowMainTest::TearDown();
    }
    /// Frames until the live chain is `until`; false after `frames` frames.
    bool runUntil(const AreaChain& until, int32_t frames, std::vector<AreaChain>* seen = nullptr) {
        for (int32_t i = 0; i < frames; ++i) {
            mMain->move();
            const AreaChain chain = walkChain(mMain->mpArea);
            if (seen && (seen->empty() || seen->back() != chain)) seen->push_back(chain);
            // The fade unit does not run its fades yet: each one ends at once here.
            if (mEndFades && sMediator::getInstance()) sMediator::getInstance()->releaseFade();
            if (chain == until) return true;
            sResource* resources = sResource::getInstance();
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (resources && resources->isLoading() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }
    /// Frames until every live area has started.
    void runUntilStarted() {
        for (int i = 0; i < 120; ++i) {
            bool all = true;
            for (uint32_t k = 0; k < mMain->mpArea->mAreaPt; ++k) all = all && mMain->mpArea->mpArea[k]->mInit;
            if (all) return;
            runUntil({}, 1);
        }
    }
    /// What a benchmark room's exit action does: the room change to `room`.
    static void changeRoom(uint16_t room) {
        const uint8_t exit[] = {0x00, static_cast<uint8_t>(room & 0xFF), static_cast<uint8_t>(room >> 8), 0x00, 0xFF};
        cRoomScript script;
        (void)script.runData(exit);
    }

    std::unique_ptr<sKaldoMain> mMain;
    ZrPlatformPadScript mPad;
    bool mEndFades = false;
};

TEST_F(aMissionWalkTest, FromTheTitleThroughTheFourRoomsToTheResultAndBack) {
    ZrLogCapture log;
    mMain.reset(new sKaldoMain());
    ASSERT_TRUE(runUntil({"aKaldo", "Title"}, 600));
    auto* title = static_cast<aTitle*>(mMain->mpArea->mpArea[1]);
    for (int i = 0; i < 10 && !title->mpTitle; ++i) runUntil({}, 1);
    ASSERT_NE(title->mpTitle, nullptr);
    sSave* save = sSave::getInstance();
    ASSERT_NE(save, nullptr);
    const float ownHpMax = save->mPlHpMax;
    title->mpTitle->mResult = 2; // the benchmark
    mEndFades = true;

    struct Step {
        const char* room;
        uint8_t player; ///< the character the mission plays there
        uint16_t next;
    };
    const Step steps[] = {{"Room012", 0, 306}, {"Room306", 1, 9}, {"Room009", 0, 700}, {"Room700", 1, 0xFFFF}};
    for (const Step& s : steps) {
        ASSERT_TRUE(runUntil({"aKaldo", "Game", "Benchmark", s.room}, 600))
            << s.room << " " << ::testing::PrintToString(walkChain(mMain->mpArea)) << " rno "
            << (mMain->mpArea->mAreaPt > 3 ? static_cast<aRoom*>(mMain->mpArea->mpArea[3])->mRno : 0) << " chg "
            << static_cast<aGame*>(mMain->mpArea->mpArea[1])->mRoomChgFlg << log.text(ZrLog::CHANNEL_ERROR);
        runUntilStarted();
        auto* mission = static_cast<aBenchmark*>(mMain->mpArea->mpArea[2]);
        ASSERT_TRUE(mMain->mpArea->mpArea[3]->isKindOf(ZrDTI::findByName(std::string("aBm").append(s.room).c_str())));
        EXPECT_EQ(sMediator::getInstance()->mMissionNo, 80);
        EXPECT_EQ(mission->mPlayerID, s.player) << s.room;
        EXPECT_EQ(save->mPlHpMax, 20000.0f);
        changeRoom(s.next);
    }
    // Room 0xFFFF ends the mission: the result, then the title; the player's save is back.
    ASSERT_TRUE(runUntil({"aKaldo", "Game", "MissionResult"}, 600)) << ::testing::PrintToString(walkChain(mMain->mpArea));
    EXPECT_EQ(save->mPlHpMax, ownHpMax);
    ASSERT_TRUE(runUntil({"aKaldo", "Title"}, 600)) << ::testing::PrintToString(walkChain(mMain->mpArea));
    mMain.reset();
    for (uint32_t channel = 0; channel < ZrLog::CHANNEL_NUM; ++channel) EXPECT_FALSE(log.contains(channel, "Resource leak"));
}

TEST_F(aMissionWalkTest, TheFirstMissionFromTheTitleToItsRoomsAndItsEnd) {
    mMain.reset(new sKaldoMain());
    ASSERT_TRUE(runUntil({"aKaldo", "Title"}, 600));
    auto* title = static_cast<aTitle*>(mMain->mpArea->mpArea[1]);
    for (int i = 0; i < 10 && !title->mpTitle; ++i) runUntil({}, 1);
    ASSERT_NE(title->mpTitle, nullptr);
    sMediator* hub = sMediator::getInstance();
    hub->mMissionNo = 1;
    title->mpTitle->mResult = 1; // a new game
    mEndFades = true;

    // The opening demos have no data and are skipped; the mission, its title, room 000.
    std::vector<AreaChain> seen;
    ASSERT_TRUE(runUntil({"aKaldo", "Game", "Mission01", "Room000"}, 900, &seen))
        << ::testing::PrintToString(walkChain(mMain->mpArea));
    for (const AreaChain& chain : {AreaChain{"aKaldo", "Game", "MissionBeginDemo"},
                                   AreaChain{"aKaldo", "Game", "Mission01", "MissionTitle"}})
        EXPECT_NE(std::find(seen.begin(), seen.end(), chain), seen.end()) << ::testing::PrintToString(chain);
    runUntilStarted();
    auto* mission = static_cast<aMission*>(mMain->mpArea->mpArea[2]);
    cArea* game = mMain->mpArea->mpArea[1];
    EXPECT_EQ(mission->mPlayerID, 1);
    EXPECT_EQ(hub->mRoomNo, 0);

    // A room change keeps the game and the mission.
    changeRoom(1);
    ASSERT_TRUE(runUntil({"aKaldo", "Game", "Mission01", "Room001"}, 600));
    EXPECT_EQ(mMain->mpArea->mpArea[2], mission);
    EXPECT_EQ(mMain->mpArea->mpArea[1], game);
    runUntilStarted();

    // 0xFFFE: the fade, then the mission's end rule (the ending demo for Solen), the result
    // and the mission select.
    const bool solen = hub->isPlayerSolen();
    seen.clear();
    changeRoom(0xFFFE);
    ASSERT_TRUE(runUntil({"aKaldo", "Game", "MissionSelect"}, 900, &seen)) << ::testing::PrintToString(walkChain(mMain->mpArea));
    const bool endDemo = std::find(seen.begin(), seen.end(), AreaChain{"aKaldo", "Game", "MissionEndDemo"}) != seen.end();
    EXPECT_EQ(endDemo, solen);
    EXPECT_NE(std::find(seen.begin(), seen.end(), AreaChain{"aKaldo", "Game", "MissionResult"}), seen.end());
}

} // namespace
