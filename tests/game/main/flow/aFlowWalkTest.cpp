// The start of the game flow, headless: the whole game main system with its area
// manager, a virtual pad kept connected, and the log captured.

#include "engine/app/sArea.h"
#include "engine/core/ZrLog.h"
#include "engine/io/ZrRegistry.h"
#include "engine/render/cArea.h"
#include "game/main/flow/aGame.h"
#include "game/main/flow/aKaldo.h"
#include "game/main/flow/aTitle.h"
#include "game/main/sKaldoMain.h"
#include "game/main/sMediator.h"
#include "game/main/services/nKaldoServiceState.h"
#include "platform/input/ZrPlatformPad.h"
#include "platform/online/ZrPlatformOnline.h"
#include "tests/support/ZrTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using AreaChain = std::vector<std::string>;

/// The names of the live areas, position 0 first.
AreaChain flowWalkChain(const sArea* areas) {
    AreaChain chain;
    for (uint32_t i = 0; i < sArea::LEVEL_MAX && areas->mpArea[i]; ++i) chain.emplace_back(areas->mpArea[i]->getName());
    return chain;
}

class aFlowWalkTest : public ZrTempDirTest {
protected:
    void SetUp() override {
        ZrTempDirTest::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, (mDir / "config.ini").string().c_str(), 0);
        sKaldoMain::setStartupMode(0, "");
        ZrPlatformOnline::setGameLanguage("english");
        nKaldoServiceState::reset();
        ASSERT_TRUE(ZrPlatformPad::init());
        SDL_VirtualJoystickDesc d;
        SDL_zero(d);
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        d.name = "Kaldo Flow Pad";
        const int index = SDL_JoystickAttachVirtualEx(&d);
        ASSERT_GE(index, 0) << SDL_GetError();
        mpPad = SDL_JoystickOpen(index);
        ZrPlatformPad::update();
    }
    void TearDown() override {
        if (mpPad) SDL_JoystickClose(mpPad);
        ZrPlatformPad::shutdown();
        nKaldoServiceState::reset();
        gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, "config.ini", 0);
        ZrTempDirTest::TearDown();
    }

    /// Runs frames until the live chain is `until` (false after `frames` frames), noting
    /// every chain seen in `seen`.
    bool runUntil(sKaldoMain& main, const AreaChain& until, int32_t frames, std::vector<AreaChain>* seen) {
        for (int32_t i = 0; i < frames; ++i) {
            main.move();
            ++mFrames;
            const AreaChain chain = flowWalkChain(main.mpArea);
            if (seen && (seen->empty() || seen->back() != chain)) seen->push_back(chain);
            if (chain == until) return true;
            // The loader thread answers the background requests.
            std::this_thread::yield();
        }
        return false;
    }

    SDL_Joystick* mpPad = nullptr;
    int32_t mFrames = 0;
};

TEST_F(aFlowWalkTest, FromTheRootThroughTheTitleIntoTheGame) {
    ZrLogCapture log;
    std::unique_ptr<sKaldoMain> main(new sKaldoMain());
    ASSERT_NE(main->mpArea, nullptr);

    // Start-up to the title; the attract mode has no movie and falls back at once.
    std::vector<AreaChain> seen;
    ASSERT_TRUE(runUntil(*main, {"aKaldo", "Title"}, 600, &seen)) << ::testing::PrintToString(seen);
    const std::vector<AreaChain> expected = {{"aKaldo", "aInit"}, {"aKaldo", "Advertise"}, {"aKaldo", "Title"}};
    std::vector<AreaChain> walked;
    for (const AreaChain& c : seen)
        if (c.size() == 2) walked.push_back(c);
    EXPECT_EQ(walked, expected);
    for (uint32_t i = 0; i < main->mpArea->mAreaPt; ++i) EXPECT_EQ(main->mpArea->mpArea[i]->mAreaPt, static_cast<int32_t>(i));

    // The title waits for the player: no Start, no game.
    auto* title = static_cast<aTitle*>(main->mpArea->mpArea[1]);
    ASSERT_FALSE(runUntil(*main, {"aKaldo", "Game"}, 30, nullptr));
    EXPECT_TRUE(title->mInit);
    EXPECT_EQ(sMediator::getInstance()->mMissionNo, 0);

    // Start on the pad: the game area, which asks for the free room play below it.
    SDL_JoystickSetVirtualButton(mpPad, SDL_CONTROLLER_BUTTON_START, 1);
    ASSERT_TRUE(runUntil(*main, {"aKaldo", "Game"}, 10, nullptr));
    SDL_JoystickSetVirtualButton(mpPad, SDL_CONTROLLER_BUTTON_START, 0);
    auto* game = static_cast<aGame*>(main->mpArea->mpArea[1]);
    for (int32_t i = 0; i < 60 && !game->mInit; ++i) runUntil(*main, {}, 1, nullptr);
    EXPECT_TRUE(game->mInit);
    EXPECT_EQ(game->mEnterDoor, 255u);
    EXPECT_LE(mFrames, 600);
    // Every data file is missing here: each request said so once, and nothing hung.
    EXPECT_NE(log.text(ZrLog::CHANNEL_ERROR).find("aKaldo: can't load rom\\system\\kaldo_cmn"), std::string::npos);
    // English shares the Japanese loading screen.
    EXPECT_NE(log.text(ZrLog::CHANNEL_ERROR).find("aKaldo: can't load rom\\gui\\loading\\now_loading_jpn"), std::string::npos);
    EXPECT_NE(log.text(ZrLog::CHANNEL_ERROR).find("aInit: can't load rom\\gui\\common\\common_eng"), std::string::npos);
    EXPECT_NE(log.text(ZrLog::CHANNEL_ERROR).find("Title: can't load rom_pc\\gui\\title_00_win_eng"), std::string::npos);
    EXPECT_NE(log.text(ZrLog::CHANNEL_ERROR).find("Title: can't load rom_pc\\id\\pause"), std::string::npos);
    EXPECT_NE(log.text(ZrLog::CHANNEL_ERROR).find("Game: can't load rom\\system\\game_cmn"), std::string::npos);
    main.reset();
}

} // namespace
