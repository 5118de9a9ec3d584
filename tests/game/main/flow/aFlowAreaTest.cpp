// The start areas one by one, over the game main system's systems (area manager,
// units, hub, pads, work rates) without data files.

#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrRandom.h"
#include "engine/core/ZrTime.h"
#include "engine/io/ZrFile.h"
#include "engine/io/ZrRegistry.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/rShaderPackage.h"
#include "game/main/aMissionSelect.h"
#include "game/main/flow/aGame.h"
#include "game/main/flow/aInit.h"
#include "game/main/flow/aKaldo.h"
#include "game/main/flow/aTitle.h"
#include "game/main/sKaldoMain.h"
#include "game/main/sMediator.h"
#include "game/main/services/sKaldoPad.h"
#include "game/screen/uGUI_Title.h"
#include "game/main/services/nKaldoServiceState.h"
#include "platform/input/ZrPlatformPad.h"
#include "platform/online/ZrPlatformOnline.h"
#include "tests/support/ZrTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using AreaChain = std::vector<std::string>;

/// The names of the live areas, position 0 first.
AreaChain flowAreaChain(const sArea* areas) {
    AreaChain chain;
    for (uint32_t i = 0; i < sArea::LEVEL_MAX && areas->mpArea[i]; ++i) chain.emplace_back(areas->mpArea[i]->getName());
    return chain;
}


/// The files the walk to the game area reads, as the resource system finds them below
/// the start folder: empty archives and stream request tables without streams.
struct FlowDataFile {
    const char* path;  ///< below "nativeDX10", with '/'
    bool streamTable;  ///< "stqr", else "arc"
};
constexpr FlowDataFile kFlowDataFiles[] = {
    {"rom/system/kaldo_cmn", false},        {"rom/gui/loading/now_loading_jpn", false},
    {"sound/bgm/id/id_pc", true},            {"sound/sep_for/sep_for", true},
    {"rom_pc/gui/common", false},            {"rom/gui/common/common_eng", false},
    {"rom_pc/gui/title_00_win_eng", false}, {"rom_pc/id/pause", false},
    {"rom/id/title/title_sound", false},     {"rom/system/game_cmn", false},
    {"sound/bgm/battle/battle", true},       {"sound/demo/Demo", true},
    {"sound/demo_k/Demo", true},             {"sound/demo_vm/Demo", true},
    {"sound/bgm/stage/stage", true},
};

/// Writes every data file below `root` but the one at `skip` (-1: none).
void writeFlowData(const std::filesystem::path& root, int32_t skip) {
    std::filesystem::remove_all(root / "nativeDX10");
    int32_t index = 0;
    for (const FlowDataFile& f : kFlowDataFiles) {
        if (index++ == skip) continue;
        const std::filesystem::path file = root / "nativeDX10" / (std::string(f.path) + (f.streamTable ? ".stqr" : ".arc"));
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        if (f.streamTable) {
            // Magic "STQR", version 2, no streams, no requests, four empty tables, then the
            // header size (56) as the offset of the descriptors, the requests and the tables.
            const uint32_t words[14] = {0x52515453, 2, 0, 0, 0, 0, 0, 0, 56, 56, 56, 56, 56, 56};
            out.write(reinterpret_cast<const char*>(words), sizeof(words));
        } else {
            // "ARC", a zero byte, version 7, no entries.
            const char header[8] = {'A', 'R', 'C', 0, 7, 0, 0, 0};
            out.write(header, sizeof(header));
        }
    }
}

class aFlowAreaTest : public ZrTempDirTest {
protected:
    void SetUp() override {
        ZrTempDirTest::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, (mDir / "config.ini").string().c_str(), 0);
        sKaldoMain::setStartupMode(0, "");
        ZrPlatformOnline::setGameLanguage("english");
        nKaldoServiceState::reset();
        // A virtual pad kept connected.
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
        mMain.reset(new sKaldoMain());
        mMain->move(); // the root and the start area are live
        mpAreas = mMain->mpArea;
        mpAreas->requestArea(nullptr);
    }
    void TearDown() override {
        mMain.reset();
        if (mpPad) SDL_JoystickClose(mpPad);
        ZrPlatformPad::shutdown();
        nKaldoServiceState::reset();
        gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, "config.ini", 0);
        ZrTempDirTest::TearDown();
    }
    /// Moves the title until its screen is up; the screen.
    uGUI_Title* showTitle(aTitle& title) {
        for (int i = 0; i < 4 && !title.mpTitle; ++i) title.move();
        return title.mpTitle;
    }

    /// Runs frames until the live chain is `until` (false after `frames` frames), noting
    /// every chain seen in `seen`.
    bool runUntil(sKaldoMain& main, const AreaChain& until, int32_t frames, std::vector<AreaChain>* seen) {
        for (int32_t i = 0; i < frames; ++i) {
            main.move();
            ++mFrames;
            const AreaChain chain = flowAreaChain(main.mpArea);
            if (seen && (seen->empty() || seen->back() != chain)) seen->push_back(chain);
            if (chain == until) return true;
            // The loader thread answers the background requests.
            std::this_thread::yield();
        }
        return false;
    }

    std::unique_ptr<sKaldoMain> mMain;
    sArea* mpAreas = nullptr;
    SDL_Joystick* mpPad = nullptr;
    int32_t mFrames = 0;
};

TEST_F(aFlowAreaTest, TheGameAreaChoosesTheFirstAreaByMissionNumber) {
    struct Case {
        int32_t mission;
        const char* area;
    };
    const Case cases[] = {{-1, "aMissionSelect"}, {0, "aMission00"}, {1, "aMissionBeginDemo"}, {5, "aMissionSelect"}, {99, "aMissionSelect"}};
    for (const Case& c : cases) EXPECT_STREQ(aGame::getFirstAreaName(c.mission), c.area) << c.mission;

    // Nothing live at position 2: mission 5 asks for mission select.
    ASSERT_EQ(mpAreas->mpArea[2], nullptr);
    sMediator::getInstance()->mMissionNo = 5;
    {
        aGame game;
        game.start();
        EXPECT_EQ(mpAreas->getRequest(), &aMissionSelect::DTI);
        EXPECT_EQ(game.mEnterDoor, 255u);
        EXPECT_EQ(game.mRoomChgFlg, 0u);
    }
    // Created as the parent of a requested area: nothing more is asked.
    mpAreas->requestArea(nullptr);
    aGame parent;
    cArea below;
    mpAreas->mpArea[2] = &below;
    parent.start();
    mpAreas->mpArea[2] = nullptr;
    EXPECT_EQ(mpAreas->getRequest(), nullptr);
}

TEST_F(aFlowAreaTest, TheGameAreaLetsTwoFramesPassBeforeItsFirstRequest) {
    aGame game;
    for (int call = 1; call <= 3; ++call) {
        EXPECT_FALSE(game.load()) << call;
        EXPECT_FALSE(game.mCommonArc.isRequested()) << call;
    }
    EXPECT_FALSE(game.load());
    EXPECT_TRUE(game.mCommonArc.isRequested());
    // Without data every request fails, is reported and passed over; the stage music is
    // not waited for.
    ZrLogCapture log;
    bool loaded = false;
    for (int i = 0; i < 600 && !loaded; ++i) {
        loaded = game.load();
        mMain->move(); // the frame lets the loader thread answer the background requests
        std::this_thread::yield();
    }
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(game.mStageBgm.isRequested());
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "Game: can't load sound\\bgm\\battle\\battle"));
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "Game: can't load sound\\demo_vm\\Demo"));
    EXPECT_FALSE(log.contains(ZrLog::CHANNEL_ERROR, "Game: can't load sound\\bgm\\stage\\stage"));
}

TEST_F(aFlowAreaTest, TheRootAsksForTheStartAreaOnlyWhenAlone) {
    auto* root = static_cast<aKaldo*>(mpAreas->mpArea[0]);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(mpAreas->mpArea[1], nullptr);
    root->start();
    EXPECT_EQ(mpAreas->getRequest(), nullptr);
    cArea* below = mpAreas->mpArea[1];
    mpAreas->mpArea[1] = nullptr;
    root->start();
    mpAreas->mpArea[1] = below;
    EXPECT_EQ(mpAreas->getRequest(), &aInit::DTI);
}

TEST_F(aFlowAreaTest, TheRootInstallsCommonShaderPackagesUpToTheFirstMissingArchive) {
    const std::string start = ZrFile::getCurrentDirectory();
    ASSERT_TRUE(ZrFile::setCurrentDirectory(ZrFile::fromHostPath(mDir.string().c_str()).c_str()));
    // Archives 0 and 2 with their packages (empty ones, of the shader version of a system
    // without database).
    for (const char* n : {"0", "2"}) {
        zrWriteTestFile(mDir, std::string("nativeDX10\\sa\\DX10\\common") + n + ".arc", {'A', 'R', 'C', 0, 7, 0, 0, 0});
        zrWriteTestFile(mDir, std::string("resource\\sc\\DX10\\common") + n + ".spkg",
                        rShaderPackage::write(rShaderPackage::Image()));
    }
    mMain.reset();
    mMain.reset(new sKaldoMain()); // its resource system reads below the test's folder
    sShader2* shaders = sShader2::getInstance();
    ASSERT_NE(shaders, nullptr);
    {
        aKaldo root;
        root.mLoadStep = 1;
        EXPECT_FALSE(root.load());
        EXPECT_TRUE(root.mShaderArc[0].isRequested());
        EXPECT_FALSE(root.mShaderArc[1].isRequested()) << "no file, no request";
        EXPECT_TRUE(root.mShaderArc[2].isRequested());
        // The archives load on the loader thread: one step a millisecond, 10 s at most.
        for (int i = 0; i < 10000 && root.mLoadStep == 2; ++i) {
            EXPECT_FALSE(root.load());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(root.mLoadStep, 3);
        EXPECT_EQ(root.mShaderIndex, 1) << "stopped at the missing slot 1";
        EXPECT_FALSE(root.mShaderArc[0].isRequested()) << "given back once its package was handed over";
        rShaderPackage* common0 = shaders->getPackage(sShader2::PACKAGE_COMMON + 0);
        ASSERT_NE(common0, nullptr);
        EXPECT_STREQ(common0->mPath, "sc\\DX10\\common0");
        EXPECT_EQ(shaders->getPackage(sShader2::PACKAGE_COMMON + 1), nullptr);
        EXPECT_EQ(shaders->getPackage(sShader2::PACKAGE_COMMON + 2), nullptr) << "package 2 is not loaded";
    }
    // The shader system holds the package after the root let go of it.
    EXPECT_NE(shaders->getPackage(sShader2::PACKAGE_COMMON + 0), nullptr);

    // Each frame the shader system follows the newest live area once it has started.
    cArea* newest = nullptr;
    for (int i = 0; i < 600; ++i) {
        runUntil(*mMain, {}, 1, nullptr);
        newest = nullptr;
        for (uint32_t l = 0; l < sArea::LEVEL_MAX && mpAreas != nullptr && mMain->mpArea->mpArea[l]; ++l)
            newest = mMain->mpArea->mpArea[l];
        if (newest && newest->mInit) break;
    }
    ASSERT_NE(newest, nullptr);
    ASSERT_TRUE(newest->mInit);
    runUntil(*mMain, {}, 1, nullptr);
    EXPECT_EQ(shaders->mAreaName, mMain->mpArea->mpArea[1] ? mMain->mpArea->mpArea[1]->getShaderArchiveName() : "");
    mMain.reset();
    ASSERT_TRUE(ZrFile::setCurrentDirectory(start.c_str()));
}

TEST_F(aFlowAreaTest, ACommonShaderArchiveThatFailsToLoadEndsTheRowWithoutItsPackage) {
    const std::string start = ZrFile::getCurrentDirectory();
    ASSERT_TRUE(ZrFile::setCurrentDirectory(ZrFile::fromHostPath(mDir.string().c_str()).c_str()));
    // Archive 0 is not an archive; its package would load.
    zrWriteTestFile(mDir, "nativeDX10\\sa\\DX10\\common0.arc", {'N', 'O', 'P', 'E', 7, 0, 0, 0});
    zrWriteTestFile(mDir, "resource\\sc\\DX10\\common0.spkg", rShaderPackage::write(rShaderPackage::Image()));
    mMain.reset();
    mMain.reset(new sKaldoMain());
    {
        aKaldo root;
        root.mLoadStep = 1;
        EXPECT_FALSE(root.load());
        ZrLogCapture log;
        // The archives load on the loader thread: one step a millisecond, 10 s at most.
        for (int i = 0; i < 10000 && root.mLoadStep == 2; ++i) {
            EXPECT_FALSE(root.load());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(root.mLoadStep, 3) << "not held in the row for ever";
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "can't load sa\\DX10\\common0"));
        EXPECT_EQ(sShader2::getInstance()->getPackage(sShader2::PACKAGE_COMMON + 0), nullptr);
    }
    mMain.reset();
    ASSERT_TRUE(ZrFile::setCurrentDirectory(start.c_str()));
}

TEST_F(aFlowAreaTest, TheStartAreaSeedsTheGeneratorWithTheSecondsOfTheLocalTime) {
    aInit init;
    const uint32_t first = gRandom.rand();
    ZrRandom expected(static_cast<uint32_t>(ZrTime::getLocal().second));
    EXPECT_EQ(first, expected.rand());
}

TEST_F(aFlowAreaTest, TheStartAreaShowsTheLogoThenAsksForTheAttractMode) {
    aInit init;
    init.start();
    init.move(); // 0 -> 1
    init.move(); // 1 -> 3, the logo step
    EXPECT_EQ(init.getStep(), 3);
    init.move(); // the logo
    ASSERT_NE(init.mpLogo, nullptr);
    mMain->mpUnit->move(); // the logo runs once and has finished
    init.move();
    EXPECT_EQ(init.mpLogo, nullptr);
    EXPECT_EQ(init.getStep(), 8);
    init.move();
    ASSERT_NE(mpAreas->getRequest(), nullptr);
    EXPECT_STREQ(mpAreas->getRequest()->getName(), "aAdvertise");
}

TEST_F(aFlowAreaTest, QuittingFromTheTitleEndsTheProgram150WorkRateFramesLater) {
    struct Case {
        float delta; // the main system's frame delta
        int frames;  // frames until the end
    };
    // The quit request stays for the rest of the run; the countdown shows each case.
    EXPECT_FALSE(mMain->isQuitRequested());
    for (const Case c : {Case{1.0f, 150}, Case{2.0f, 75}, Case{0.5f, 300}}) {
        mMain->mDeltaTime = c.delta;
        aTitle title;
        uGUI_Title* screen = showTitle(title);
        ASSERT_NE(screen, nullptr);
        screen->mResult = 3;
        title.move();
        EXPECT_EQ(title.getStep(), 6);
        EXPECT_EQ(title.mQuitCount, aTitle::QUIT_DELAY);
        int frames = 0;
        while (title.mQuitCount > 0.0f && frames < 1000) {
            title.move();
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << c.delta;
        EXPECT_TRUE(mMain->isQuitRequested());
    }
    mMain->mDeltaTime = 1.0f;
}

TEST_F(aFlowAreaTest, TheTitleChoicesLeadToTheirAreas) {
    struct Case {
        int32_t result;
        int32_t mission;
        const char* area;
    };
    const Case cases[] = {
        {1, 0, "aGame"},
        {2, 0, "aBmRoom012"},
        {4, 0, "aAdvertise"}, // no known choice: the attract mode
    };
    for (const Case& c : cases) {
        mpAreas->requestArea(nullptr);
        aTitle title;
        title.start();
        EXPECT_EQ(sMediator::getInstance()->mMissionNo, 0);
        uGUI_Title* screen = showTitle(title);
        ASSERT_NE(screen, nullptr);
        screen->mResult = c.result;
        sMediator::getInstance()->mMissionNo = c.mission;
        title.move();
        title.move();
        ASSERT_NE(mpAreas->getRequest(), nullptr) << c.result;
        EXPECT_STREQ(mpAreas->getRequest()->getName(), c.area) << c.result;
    }
}

TEST_F(aFlowAreaTest, TheTitleTimesOutOnlyWhileNothingHoldsIt) {
    sKaldoPad* pads = sKaldoPad::getInstance();
    ASSERT_NE(pads, nullptr);
    struct Case {
        bool gameHold;
        bool saving;
        bool waiting;
        bool timesOut;
    };
    const Case cases[] = {
        {false, false, true, true},
        {true, false, true, false},
        {false, true, true, false},
        {false, false, false, false}, // not waiting for the player: the count restarts
    };
    for (const Case& c : cases) {
        mpAreas->requestArea(nullptr);
        aTitle title;
        uGUI_Title* screen = showTitle(title);
        ASSERT_NE(screen, nullptr);
        pads->mbGameHold = c.gameHold;
        sMediator::getInstance()->mbNowSaving = c.saving;
        screen->mWaiting = c.waiting ? 1 : 0;
        for (int i = 0; i < aTitle::IDLE_LIMIT; ++i) title.move();
        EXPECT_EQ(title.getSubStep(), 1);
        title.move(); // the 10,801st frame
        EXPECT_EQ(title.getSubStep() == 2, c.timesOut) << c.gameHold << c.saving << c.waiting;
        pads->mbGameHold = false;
        sMediator::getInstance()->mbNowSaving = false;
    }
}

TEST_F(aFlowAreaTest, FromTheRootThroughTheTitleIntoTheGame) {
    // A fresh start.
    mMain.reset();
    ZrLogCapture log;
    std::unique_ptr<sKaldoMain>& main = mMain;
    main.reset(new sKaldoMain());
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
}


TEST_F(aFlowAreaTest, TheWalkGoesOnThroughTheMissionIntoRoom998) {
    mMain.reset();
    ZrLogCapture log;
    mMain.reset(new sKaldoMain());
    std::vector<AreaChain> seen;
    ASSERT_TRUE(runUntil(*mMain, {"aKaldo", "Title"}, 600, &seen)) << ::testing::PrintToString(seen);
    auto* title = static_cast<aTitle*>(mMain->mpArea->mpArea[1]);
    for (int i = 0; i < 10 && !title->mpTitle; ++i) runUntil(*mMain, {}, 1, nullptr);
    SDL_JoystickSetVirtualButton(mpPad, SDL_CONTROLLER_BUTTON_START, 1);
    ASSERT_TRUE(runUntil(*mMain, {"aKaldo", "Game"}, 10, &seen));
    SDL_JoystickSetVirtualButton(mpPad, SDL_CONTROLLER_BUTTON_START, 0);
    // The free room play of mission 0: the mission area below the game, the room below it.
    ASSERT_TRUE(runUntil(*mMain, {"aKaldo", "Game", "Mission00", "Room998"}, 600 - mFrames, &seen))
        << ::testing::PrintToString(seen);
    const AreaChain expected[] = {{"aKaldo", "Game"}, {"aKaldo", "Game", "Mission00"},
                                  {"aKaldo", "Game", "Mission00", "Room998"}};
    for (const AreaChain& chain : expected)
        EXPECT_NE(std::find(seen.begin(), seen.end(), chain), seen.end()) << ::testing::PrintToString(chain);
    // Four live areas, each knowing its place (0 to 3).
    ASSERT_EQ(mMain->mpArea->mAreaPt, 4u);
    for (uint32_t i = 0; i < mMain->mpArea->mAreaPt; ++i)
        EXPECT_EQ(mMain->mpArea->mpArea[i]->mAreaPt, static_cast<int32_t>(i));
    // Every area of the chain finishes its start-up.
    for (int i = 0; i < 120; ++i) {
        bool all = true;
        for (uint32_t k = 0; k < mMain->mpArea->mAreaPt; ++k) all = all && mMain->mpArea->mpArea[k]->mInit;
        if (all) break;
        runUntil(*mMain, {}, 1, nullptr);
    }
    for (uint32_t k = 0; k < mMain->mpArea->mAreaPt; ++k)
        EXPECT_TRUE(mMain->mpArea->mpArea[k]->mInit) << mMain->mpArea->mpArea[k]->getName();
    EXPECT_EQ(sMediator::getInstance()->mMissionNo, 0);
    EXPECT_EQ(sMediator::getInstance()->mRoomNo, 998);
    EXPECT_NE(sMediator::getInstance()->getPlayer(), nullptr);
    mMain.reset();
    for (uint32_t channel = 0; channel < ZrLog::CHANNEL_NUM; ++channel)
        EXPECT_FALSE(log.contains(channel, "Resource leak"));
}

TEST_F(aFlowAreaTest, EachMissingFileIsReportedOnceAndTheWalkGoesOn) {
    const std::string start = ZrFile::getCurrentDirectory();
    ASSERT_TRUE(ZrFile::setCurrentDirectory(ZrFile::fromHostPath(mDir.string().c_str()).c_str()));
    // -1: every file there.
    for (int32_t skip = -1; skip < static_cast<int32_t>(std::size(kFlowDataFiles)); ++skip) {
        const std::string what = skip < 0 ? "none" : kFlowDataFiles[skip].path;
        writeFlowData(mDir, skip);
        mMain.reset();
        ZrLogCapture log;
        mMain.reset(new sKaldoMain());
        SDL_JoystickSetVirtualButton(mpPad, SDL_CONTROLLER_BUTTON_START, 0);
        ASSERT_TRUE(runUntil(*mMain, {"aKaldo", "Title"}, 600, nullptr)) << what;
        auto* title = static_cast<aTitle*>(mMain->mpArea->mpArea[1]);
        for (int i = 0; i < 10 && !title->mpTitle; ++i) runUntil(*mMain, {}, 1, nullptr);
        SDL_JoystickSetVirtualButton(mpPad, SDL_CONTROLLER_BUTTON_START, 1);
        ASSERT_TRUE(runUntil(*mMain, {"aKaldo", "Game"}, 10, nullptr)) << what;
        SDL_JoystickSetVirtualButton(mpPad, SDL_CONTROLLER_BUTTON_START, 0);
        auto* game = static_cast<aGame*>(mMain->mpArea->mpArea[1]);
        for (int i = 0; i < 600 && !game->mInit; ++i) runUntil(*mMain, {}, 1, nullptr);
        EXPECT_TRUE(game->mInit) << what;

        // The areas give back everything they held.
        mMain.reset();
        for (uint32_t channel = 0; channel < ZrLog::CHANNEL_NUM; ++channel)
            EXPECT_FALSE(log.contains(channel, "Resource leak")) << what;

        std::string areaLines;
        for (const std::string& line : log.lines(ZrLog::CHANNEL_ERROR))
            if (line.find(": can't load ") != std::string::npos) areaLines += line;
        if (skip < 0) {
            EXPECT_EQ(areaLines, "") << what << log.text(ZrLog::CHANNEL_ERROR);
            continue;
        }
        std::string resourcePath = kFlowDataFiles[skip].path;
        for (char& c : resourcePath)
            if (c == '/') c = '\\';
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "File not found")) << what;
        if (resourcePath == "sound\\bgm\\stage\\stage") {
            // The game area does not wait for the stage music.
            EXPECT_EQ(areaLines, "") << what;
        } else {
            EXPECT_NE(areaLines.find(resourcePath), std::string::npos) << what << ": " << areaLines;
            EXPECT_EQ(areaLines.find(": can't load "), areaLines.rfind(": can't load ")) << what << ": " << areaLines;
        }
    }
    mMain.reset();
    EXPECT_TRUE(ZrFile::setCurrentDirectory(start.c_str()));
}

} // namespace
