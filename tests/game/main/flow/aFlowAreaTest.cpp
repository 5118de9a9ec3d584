// The start areas one by one, over the game main system's systems (area manager,
// units, hub, pads, work rates) without data files.

#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrRandom.h"
#include "engine/core/ZrTime.h"
#include "engine/io/ZrFile.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/io/sResource.h"
#include "engine/io/ZrRegistry.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/rShaderPackage.h"
#include "game/data/rStreamScheduler.h"
#include "game/main/aMissionSelect.h"
#include "engine/app/sCamera.h"
#include "engine/app/uScheduler.h"
#include "engine/gui/uMovie.h"
#include "game/camera/uFreeCamera.h"
#include "game/main/flow/aAdvertise.h"
#include "game/main/flow/aDemoDigest.h"
#include "engine/io/cResource.h"
#include "game/main/flow/aGame.h"
#include "game/main/flow/aGameOver.h"
#include "game/main/flow/aGrid.h"
#include "game/main/flow/aMission00.h"
#include "game/main/flow/aMissionTitle.h"
#include "game/main/flow/aRoom.h"
#include "game/main/flow/aInit.h"
#include "game/main/flow/aKaldo.h"
#include "game/main/flow/aTitle.h"
#include "game/main/sKaldoMain.h"
#include "game/main/sMediator.h"
#include "game/main/services/sKaldoPad.h"
#include "game/screen/uGUI_Title.h"
#include "game/main/services/nKaldoServiceState.h"
#include "platform/input/ZrPlatformPad.h"
#include "platform/input/ZrPlatformPadScript.h"
#include "platform/online/ZrPlatformOnline.h"
#include "tests/game/main/flow/cFlowMainTest.h"
#include "tests/support/ZrTestSupport.h"
#include "tools/msg_builder/cMsgBuilder.h"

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
/// the start folder: empty archives, stream request tables without streams, an
/// empty stream scheduler list, and the message windows' files and font textures.
struct FlowDataFile {
    enum Kind { ARCHIVE, STREAM_TABLE, SCHEDULER_LIST, MESSAGE, FONT };
    const char* path; ///< below "nativeDX10", with '/'
    Kind kind;
};
constexpr FlowDataFile kFlowDataFiles[] = {
    {"rom/system/kaldo_cmn", FlowDataFile::ARCHIVE},        {"rom/gui/loading/now_loading_jpn", FlowDataFile::ARCHIVE},
    {"sound/bgm/id/id_pc", FlowDataFile::STREAM_TABLE},            {"sound/sep_for/sep_for", FlowDataFile::STREAM_TABLE},
    {"rom_pc/gui/common", FlowDataFile::ARCHIVE},            {"rom/gui/common/common_eng", FlowDataFile::ARCHIVE},
    {"rom_pc/gui/title_00_win_eng", FlowDataFile::ARCHIVE}, {"rom_pc/id/pause", FlowDataFile::ARCHIVE},
    {"rom/id/title/title_sound", FlowDataFile::ARCHIVE},     {"rom/movie/adv_for", FlowDataFile::ARCHIVE},
    {"movie/adv_for/adv_for", FlowDataFile::SCHEDULER_LIST},
    {"rom/system/game_cmn", FlowDataFile::ARCHIVE},
    {"sound/bgm/battle/battle", FlowDataFile::STREAM_TABLE},       {"sound/demo/Demo", FlowDataFile::STREAM_TABLE},
    {"sound/demo_k/Demo", FlowDataFile::STREAM_TABLE},             {"sound/demo_vm/Demo", FlowDataFile::STREAM_TABLE},
    {"sound/bgm/stage/stage", FlowDataFile::STREAM_TABLE},
    {"id/message/msg_debug", FlowDataFile::MESSAGE},          {"id/message/msg_debug", FlowDataFile::FONT},
    {"language/America/comon_msg", FlowDataFile::MESSAGE},    {"language/moji00_u16_NOMIP_BM_HQ", FlowDataFile::FONT},
};

/// Writes every data file below `root` but the one at `skip` (-1: none).
void writeFlowData(const std::filesystem::path& root, int32_t skip) {
    std::filesystem::remove_all(root / "nativeDX10");
    int32_t index = 0;
    for (const FlowDataFile& f : kFlowDataFiles) {
        if (index++ == skip) continue;
        const char* extension = f.kind == FlowDataFile::STREAM_TABLE     ? ".stqr"
                                : f.kind == FlowDataFile::SCHEDULER_LIST ? ".ssd"
                                : f.kind == FlowDataFile::MESSAGE        ? ".msg"
                                : f.kind == FlowDataFile::FONT           ? ".tex"
                                                                         : ".arc";
        const std::filesystem::path file = root / "nativeDX10" / (std::string(f.path) + extension);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        if (f.kind == FlowDataFile::MESSAGE || f.kind == FlowDataFile::FONT) {
            cMsgBuilder b;
            b.addMessage({cMsgBuilder::chr(0)});
            const std::vector<uint8_t> bytes =
                f.kind == FlowDataFile::MESSAGE ? b.build() : cMsgBuilder::buildFontTexture(512, 512);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        } else if (f.kind == FlowDataFile::SCHEDULER_LIST) {
            rStreamScheduler list;
            ZrMemoryStream bytes(256, ZrMemoryStream::MODE_EXPAND, nullptr);
            ASSERT_TRUE(list.write(&bytes));
            out.write(bytes.getBuffer(), bytes.tell());
        } else if (f.kind == FlowDataFile::STREAM_TABLE) {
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

class aFlowAreaTest : public cFlowMainTest {
protected:
    void SetUp() override {
        cFlowMainTest::SetUp();
        // A virtual pad kept connected.
        ASSERT_TRUE(ZrPlatformPad::init());
        ASSERT_TRUE(mPad.attach("Kaldo Flow Pad"));
        ZrPlatformPad::update();
        mMain.reset(new sKaldoMain());
        mMain->move(); // the root and the start area are live
        mpAreas = mMain->mpArea;
        mpAreas->requestArea(nullptr);
    }
    void TearDown() override {
        mMain.reset();
        mPad.detach();
        ZrPlatformPad::shutdown();
        cFlowMainTest::TearDown();
    }
    /// Moves the title until its screen is up; the screen.
    uGUI_Title* showTitle(aTitle& title) {
        for (int i = 0; i < 4 && !title.mpTitle; ++i) title.move();
        return title.mpTitle;
    }

    /// Runs frames until the live chain is `until` (false after `frames` frames), noting
    /// every chain seen in `seen`.
    /// Waits (at most two seconds) until the loader thread has nothing left to do.
    static void waitForLoader() {
        sResource* resources = sResource::getInstance();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (resources && resources->isLoading() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

    bool runUntil(sKaldoMain& main, const AreaChain& until, int32_t frames, std::vector<AreaChain>* seen) {
        for (int32_t i = 0; i < frames; ++i) {
            main.move();
            ++mFrames;
            const AreaChain chain = flowAreaChain(main.mpArea);
            if (seen && (seen->empty() || seen->back() != chain)) seen->push_back(chain);
            if (chain == until) return true;
            // The loader thread answers the background requests before the next frame, so
            // that the frames a step takes do not depend on how busy the machine is.
            waitForLoader();
        }
        return false;
    }

    std::unique_ptr<sKaldoMain> mMain;
    sArea* mpAreas = nullptr;
    ZrPlatformPadScript mPad;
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
        zrWriteTestFile(mDir, std::string("nativeDX10\\sc\\DX10\\common") + n + ".spkg",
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
    zrWriteTestFile(mDir, "nativeDX10\\sc\\DX10\\common0.spkg", rShaderPackage::write(rShaderPackage::Image()));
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
    mPad.setButton(ZrPlatformPad::START, true);
    ASSERT_TRUE(runUntil(*main, {"aKaldo", "Game"}, 10, nullptr));
    mPad.setButton(ZrPlatformPad::START, false);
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
    mPad.setButton(ZrPlatformPad::START, true);
    ASSERT_TRUE(runUntil(*mMain, {"aKaldo", "Game"}, 10, &seen));
    mPad.setButton(ZrPlatformPad::START, false);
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
        mPad.setButton(ZrPlatformPad::START, false);
        ASSERT_TRUE(runUntil(*mMain, {"aKaldo", "Title"}, 600, nullptr)) << what;
        auto* title = static_cast<aTitle*>(mMain->mpArea->mpArea[1]);
        for (int i = 0; i < 10 && !title->mpTitle; ++i) runUntil(*mMain, {}, 1, nullptr);
        mPad.setButton(ZrPlatformPad::START, true);
        ASSERT_TRUE(runUntil(*mMain, {"aKaldo", "Game"}, 10, nullptr)) << what;
        mPad.setButton(ZrPlatformPad::START, false);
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

// --- the attract mode ----------------------------------------------------------------

TEST_F(aFlowAreaTest, TheAttractModeGoesBackToTheTitleWhenItsMovieCannotBeMade) {
    ZrLogCapture log;
    aAdvertise advertise;
    advertise.start();
    for (int i = 0; i < 3; ++i) advertise.move();
    EXPECT_EQ(advertise.getStep(), 5);
    EXPECT_EQ(advertise.mpMovie, nullptr);
    EXPECT_EQ(advertise.mpScheduler, nullptr);
    advertise.move();
    ASSERT_NE(mpAreas->getRequest(), nullptr);
    EXPECT_STREQ(mpAreas->getRequest()->getName(), "aTitle");
    // The movie archive was asked for at once; without the file the missing file is named.
    EXPECT_TRUE(advertise.mMovieArc.isRequested());
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "Advertise: can't load rom\\movie\\adv_for")) << log.text(ZrLog::CHANNEL_ERROR);
    advertise.leave();
    EXPECT_FALSE(advertise.mMovieArc.isRequested());
}

/// A schedule player reporting its start and end as the flow reads them.
class cTestStreamScheduler : public uScheduler {
    ZR_DTI_DECLARE(cTestStreamScheduler)
public:
    void createProperty(ZrPropertyList* list) override {
        uScheduler::createProperty(list);
        list->addField("mStarted", ZrProperty::TYPE_U8, 0, this, &mStarted);
        list->addField("mEnded", ZrProperty::TYPE_U8, 0, this, &mEnded);
        list->addField("mSoundStart", ZrProperty::TYPE_U8, 0, this, &mSoundStart);
    }
    uint8_t mStarted = 0, mEnded = 0, mSoundStart = 1;
};
ZR_DTI_DEFINE(cTestStreamScheduler, uScheduler, 0)

/// A playing attract mode: a movie and a scheduler unit on line 2, step 2.
struct AttractPlay {
    aAdvertise advertise;
    uMovie* movie = new uMovie();
    cTestStreamScheduler* scheduler = new cTestStreamScheduler();

    AttractPlay() {
        sUnit* units = sUnit::getInstance();
        EXPECT_TRUE(units->addUnit(2, movie, 0));
        EXPECT_TRUE(units->addUnit(2, scheduler, 0));
        movie->mStatus = uMovie::STATUS_PLAY;
        advertise.mpMovie = movie;
        advertise.mpScheduler = scheduler;
        advertise.mRno = 2;
        advertise.mCountdown = aAdvertise::INPUT_DELAY;
    }
    void press(uint32_t mask) { sKaldoPad::getInstance()->mPadInfo[0].mBtn.trg = mask; }
};

TEST_F(aFlowAreaTest, TheAttractModeTakesInputOnlyOnceTheSchedulerStartedAndTheCountdownEnded) {
    AttractPlay play;
    // The scheduler has not run yet: Start is ignored and the countdown stands.
    play.press(sKaldoPad::BTN_START);
    for (int i = 0; i < 3; ++i) play.advertise.move();
    EXPECT_EQ(play.advertise.getStep(), 2);
    EXPECT_FALSE(play.advertise.mStarted);
    EXPECT_FLOAT_EQ(play.advertise.mCountdown, aAdvertise::INPUT_DELAY);

    play.scheduler->mStarted = 1;
    play.press(0);
    play.advertise.move();
    EXPECT_TRUE(play.advertise.mStarted);
    // Input during the countdown does nothing.
    play.press(sKaldoPad::BTN_START);
    int frames = 0;
    while (play.advertise.mCountdown > 0.0f && frames < 100) {
        play.advertise.move();
        ++frames;
        ASSERT_EQ(play.advertise.getStep(), 2) << frames;
    }
    EXPECT_GT(frames, 0);
    // A button that is not Start or decide does nothing; the decide button does.
    play.press(sKaldoPad::BTN_L1);
    play.advertise.move();
    EXPECT_EQ(play.advertise.getStep(), 2);
    sKaldoPad::getInstance()->mPadInfo[0].mDecideBtn = sKaldoPad::BTN_RRIGHT;
    play.press(sKaldoPad::BTN_RRIGHT);
    play.advertise.move();
    EXPECT_EQ(play.advertise.getStep(), 3);
    play.press(0);
}

TEST_F(aFlowAreaTest, TheAttractModeEndsWhenTheMovieStopsEndsOrItsSchedulerIsGone) {
    struct Case {
        int32_t status;
        bool schedulerDies;
        uint8_t step;
    };
    const Case cases[] = {
        {uMovie::STATUS_PLAY, false, 2}, {uMovie::STATUS_NONE, false, 4}, {uMovie::STATUS_STOP, false, 4},
        {uMovie::STATUS_END, false, 4},  {uMovie::STATUS_PLAY, true, 4},
    };
    for (const Case& c : cases) {
        AttractPlay play;
        play.movie->mStatus = c.status;
        if (c.schedulerDies) play.scheduler->setState(cUnit::STATE_DYING);
        play.advertise.move();
        EXPECT_EQ(play.advertise.getStep(), c.step) << c.status << c.schedulerDies;
        if (c.step == 4) {
            play.advertise.move(); // both units asked to die and forgotten
            EXPECT_EQ(play.advertise.getStep(), 5);
            EXPECT_EQ(play.advertise.mpMovie, nullptr);
            EXPECT_NE(play.movie->getState(), cUnit::STATE_ACTIVE);
        }
        sUnit::getInstance()->killAll();
        mMain->move(); // the unit system takes the dead units away
    }
}

TEST_F(aFlowAreaTest, TheAttractModeFadesOutBeforeTheTitleUnlessTheFadeIsRefused) {
    sMediator* hub = sMediator::getInstance();
    {
        AttractPlay play;
        play.advertise.mRno = 3;
        play.advertise.move();
        EXPECT_EQ(play.advertise.getSubStep(), 1);
        EXPECT_EQ(play.advertise.getStep(), 3);
        EXPECT_FALSE(hub->isFadeEnd());
        play.advertise.move();
        EXPECT_EQ(play.advertise.getStep(), 3); // waits for the fade
        hub->releaseFade();
        play.advertise.move();
        EXPECT_EQ(play.advertise.getStep(), 4);
    }
    {
        // During a black out the hub refuses the fade: step 4 at once.
        ASSERT_TRUE(hub->startFade(9, 10.0f));
        AttractPlay play;
        play.advertise.mRno = 3;
        play.advertise.move();
        EXPECT_EQ(play.advertise.getStep(), 4);
        hub->releaseFade();
    }
    sUnit::getInstance()->killAll();
    mMain->move();
}

// --- game over ----------------------------------------------------------------------

/// A game-over screen whose end test and result the test sets.
class cTestGameOverScreen : public uKaldoGUI {
    ZR_DTI_DECLARE(cTestGameOverScreen)
public:
    bool isEnd() override { return mEnd; }
    int32_t getResult() override { return mResult; }
    bool mEnd = false;
    int32_t mResult = 0;
};
ZR_DTI_DEFINE(cTestGameOverScreen, uKaldoGUI, 0)

class aGameOverTest : public aFlowAreaTest {
protected:
    void SetUp() override {
        aFlowAreaTest::SetUp();
        mSavedAreaPt = mpAreas->mAreaPt;
        mpAreas->mpArea[2] = &mMission;
        mpAreas->mAreaPt = 3;
    }
    void TearDown() override {
        mpAreas->mpArea[2] = nullptr;
        mpAreas->mAreaPt = mSavedAreaPt;
        sUnit::getInstance()->killAll();
        mMain->move();
        aFlowAreaTest::TearDown();
    }
    aMission00 mMission;
    uint32_t mSavedAreaPt = 0;
};

TEST_F(aGameOverTest, StepZeroLeadsToTheScreenAndAScreenThatCannotBeMadeToMissionSelect) {
    aGameOver::Status = 3;
    aGameOver over;
    EXPECT_EQ(aGameOver::Status, 0u);
    over.start();
    over.move();
    EXPECT_EQ(over.mNextRno, 2);
    over.move();
    EXPECT_EQ(over.getStep(), 2);
    EXPECT_EQ(over.getSubStep(), 0);
    over.move(); // no game-over screen class: nothing made
    EXPECT_EQ(over.mpScreen, nullptr);
    EXPECT_EQ(mpAreas->getRequest(), nullptr);
    over.move();
    EXPECT_EQ(mpAreas->getRequest(), &aMissionSelect::DTI);
}

TEST_F(aGameOverTest, TheScreensResultIsCarriedOut) {
    struct Case {
        int32_t result;
        uint32_t status;
        const char* request; ///< null: none
    };
    const Case cases[] = {
        {0, aGameOver::STATUS_CONTINUE, "aRoom998"}, // continue: the mission's next area
        {1, aGameOver::STATUS_RESTART, "aRoom998"}, // restart: free room play goes straight to its room
        {4, aGameOver::STATUS_TITLE, "aTitle"},
        {7, aGameOver::STATUS_NONE, "aMissionSelect"},
    };
    sMediator::getInstance()->mMissionNo = 0;
    sMediator::getInstance()->mRoomNo = 998;
    for (const Case& c : cases) {
        mpAreas->requestArea(nullptr);
        aGameOver over;
        auto* screen = new cTestGameOverScreen();
        ASSERT_TRUE(sUnit::getInstance()->addUnit(aGameOver::SCREEN_LINE, screen, 0));
        over.mpScreen = screen;
        over.mRno = 0x0102; // step 2, sub-step 1
        over.move();
        EXPECT_EQ(mpAreas->getRequest(), nullptr) << c.result; // not ended yet
        screen->mEnd = true;
        screen->mResult = c.result;
        over.move();
        EXPECT_EQ(aGameOver::Status, c.status) << c.result;
        EXPECT_EQ(over.mpScreen, nullptr);
        EXPECT_EQ(screen->getState(), cUnit::STATE_DYING);
        ASSERT_NE(mpAreas->getRequest(), nullptr) << c.result;
        EXPECT_STREQ(mpAreas->getRequest()->getName(), c.request) << c.result;
        sUnit::getInstance()->killAll();
        mMain->move();
    }
}

TEST_F(aGameOverTest, TheDeathNoticeStepIsTakenThroughThePropertyListAndFallsThroughToTheScreen) {
    aGameOver over;
    ZrPropertyList list;
    over.createProperty(&list);
    ASSERT_NE(list.find("mNextRno"), nullptr);
    ASSERT_NE(list.find("Status"), nullptr);
    over.move(); // mNextRno 2
    list.find("mNextRno")->setU8(1);
    over.move();
    EXPECT_EQ(over.getStep(), 1);
    // No death-notice class: rather than wait for a choice nobody makes, the game-over
    // screen follows, as for the notice's second entry.
    over.move();
    EXPECT_EQ(over.mNextRno, 2);
    EXPECT_EQ(over.getStep(), 2);
    EXPECT_EQ(aGameOver::Status, 0u);
    // The older screen's Status 2 sends the area to the title.
    aGameOver::Status = aGameOver::STATUS_TITLE;
    over.move();
    ASSERT_NE(mpAreas->getRequest(), nullptr);
    EXPECT_STREQ(mpAreas->getRequest()->getName(), "aTitle");
}

TEST_F(aFlowAreaTest, TheAreasLoadOverAnOpaqueBlackClear) {
    sCamera* cameras = sCamera::getInstance();
    ASSERT_NE(cameras, nullptr);
    struct Case {
        const char* mName;
        void (*mLoad)();
    };
    const Case cases[] = {
        {"game", [] { (void)aGame().load(); }},
        {"start area, common GUI step",
         [] {
             aInit init;
             init.mRno = 2;
             (void)init.load();
         }},
        {"title, title archive step",
         [] {
             aTitle title;
             title.mRno = 2;
             (void)title.load();
         }},
        {"mission", [] { (void)aMission00().load(); }},
        {"mission title", [] { EXPECT_TRUE(aMissionTitle().load()); }},
    };
    for (const Case& c : cases) {
        cameras->mBGColor = ZrColor(0x40, 0x40, 0x40, 0x80);
        c.mLoad();
        EXPECT_EQ(cameras->mBGColor.r, 0) << c.mName;
        EXPECT_EQ(cameras->mBGColor.g, 0) << c.mName;
        EXPECT_EQ(cameras->mBGColor.b, 0) << c.mName;
        EXPECT_EQ(cameras->mBGColor.a, 0xFF) << c.mName;
    }
}

// --- the grid areas and the area records --------------------------------------------

TEST_F(aFlowAreaTest, TheGridShowsAFreeCameraFullScreenAndTakesItAwayWhenLeft) {
    sCamera* cameras = sCamera::getInstance();
    ASSERT_NE(cameras, nullptr);
    cameras->mViewport[0].mMode = sCamera::MODE_TOP;
    aKaldoGrid grid;
    grid.start();
    ASSERT_NE(grid.mpCamera, nullptr);
    EXPECT_EQ(cameras->mViewport[0].mpCamera, grid.mpCamera);
    EXPECT_EQ(cameras->mViewport[0].mMode, sCamera::MODE_FULL);
    EXPECT_EQ(grid.mpCamera->getMoveLine(), aGrid::CAMERA_LINE);
    EXPECT_EQ(cameras->mBGColor.r, 0x40);
    EXPECT_EQ(cameras->mBGColor.a, 0xFF);
    grid.leave();
    EXPECT_EQ(grid.mpCamera, nullptr);
    EXPECT_EQ(cameras->mViewport[0].mpCamera, nullptr);
    grid.leave(); // a second leave has nothing to take away
}

TEST_F(aFlowAreaTest, TheAreaRecordsKnowTheirBasesAndParents) {
    struct Case {
        const char* name;
        const char* base;
        const char* parent;    ///< class of the parent area
        const char* areaName;
    };
    const Case cases[] = {
        {"aAdvertise", "cArea", "aKaldo", "Advertise"}, {"aGameOver", "cArea", "aMission", "GameOver"},
        {"aGrid", "cArea", "cArea", "aGrid"},          {"aKaldoGrid", "aGrid", "aKaldo", "Grid"},
        {"aGameGrid", "aGrid", "aGame", "Grid"},
    };
    for (const Case& c : cases) {
        ZrDTI* dti = ZrDTI::findByName(c.name);
        ASSERT_NE(dti, nullptr) << c.name;
        EXPECT_STREQ(dti->getParent()->getName(), c.base) << c.name;
        std::unique_ptr<cArea> area(static_cast<cArea*>(dti->newInstance()));
        ASSERT_NE(area, nullptr) << c.name;
        EXPECT_STREQ(area->getParentDTI()->getName(), c.parent) << c.name;
        EXPECT_STREQ(area->getName(), c.areaName) << c.name;
    }
    EXPECT_TRUE(aKaldoGrid::DTI.isKindOf(&aGrid::DTI));
    EXPECT_TRUE(aGameGrid::DTI.isKindOf(&aGrid::DTI));
    EXPECT_EQ(aKaldoGrid::DTI.getSize(), aGrid::DTI.getSize());
    ASSERT_NE(ZrDTI::findByName("aRoom000"), nullptr);
    EXPECT_TRUE(ZrDTI::findByName("aRoom000")->isKindOf(&aRoom::DTI));
    EXPECT_TRUE(ZrDTI::findByName("aRoom000")->isKindOf(&cArea::DTI));
    EXPECT_EQ(ZrDTI::findByName("aRoom106"), nullptr); // rooms 100 to 105 only
}

TEST_F(aFlowAreaTest, RequestingTheGridFromTheGameReplacesTheWholeChainTheRootIncluded) {
    ASSERT_TRUE(runUntil(*mMain, {"aKaldo", "Title"}, 600, nullptr));
    auto* title = static_cast<aTitle*>(mMain->mpArea->mpArea[1]);
    for (int i = 0; i < 10 && !title->mpTitle; ++i) runUntil(*mMain, {}, 1, nullptr);
    mPad.setButton(ZrPlatformPad::START, true);
    ASSERT_TRUE(runUntil(*mMain, {"aKaldo", "Game"}, 10, nullptr));
    mPad.setButton(ZrPlatformPad::START, false);
    // In the room, where no area asks for another.
    ASSERT_TRUE(runUntil(*mMain, {"aKaldo", "Game", "Mission00", "Room998"}, 600, nullptr));
    mpAreas->requestArea(&aGrid::DTI);
    ASSERT_TRUE(runUntil(*mMain, {"aGrid"}, 600, nullptr));
    // Alone, the grid asks for nothing: no root comes back.
    EXPECT_TRUE(runUntil(*mMain, {"aGrid"}, 5, nullptr));
    EXPECT_EQ(mpAreas->getRequest(), nullptr);
    ASSERT_NE(sCamera::getInstance()->mViewport[0].mpCamera, nullptr);
    EXPECT_TRUE(sCamera::getInstance()->mViewport[0].mpCamera->getDTI()->isKindOf(&uFreeCamera::DTI));
}

// --- the demo digest ----------------------------------------------------------------

TEST_F(aFlowAreaTest, TheDigestTablesNameEveryDemoAndItsFiles) {
    EXPECT_EQ(aDemoDigest::getDemoNum(0), 90);
    EXPECT_EQ(aDemoDigest::getDemoNum(1), 22);
    EXPECT_EQ(aDemoDigest::getDemoNum(2), 22);
    EXPECT_EQ(aDemoDigest::getDemoNum(3), 0);
    struct Case {
        int32_t scenario, index;
        const char* id;     ///< null: no demo
        int32_t stage;
        const char* schedule;
    };
    const Case cases[] = {
        {0, 0, "m00_100s", -1, "demo\\scene\\m00\\m00_100s\\m00_100s"},
        {0, 2, "m01_200b", 0, "demo\\scene\\m01\\m01_200b\\m01_200b"},
        {0, 71, "m16_150m", 105, "demo\\scene\\m16\\m16_150m\\m16_150m"},
        {0, 89, "m22_300c", -1, "demo\\scene\\m22\\m22_300c\\m22_300c"},
        {1, 1, "m02_245m_k", 6, "demo\\scene_k\\m02\\m02_245m\\m02_245m_k"},
        {1, 17, "m14_110m", 304, "demo\\scene\\m14\\m14_110m\\m14_110m"},
        {2, 0, "m40_100s", -1, "demo\\scene\\m40\\m40_100s\\m40_100s"},
        {2, 13, "m09_125m_vm", 401, "demo\\scene_vm\\m09\\m09_125m\\m09_125m_vm"},
        {2, 21, "m40_301c", -1, "demo\\scene\\m40\\m40_301c\\m40_301c"},
        {0, 90, nullptr, 0, nullptr}, {1, -1, nullptr, 0, nullptr}, {5, 0, nullptr, 0, nullptr},
    };
    for (const Case& c : cases) {
        const aDemoDigest::cDemo* demo = aDemoDigest::getDemo(c.scenario, c.index);
        if (!c.id) {
            EXPECT_EQ(demo, nullptr) << c.scenario << " " << c.index;
            continue;
        }
        ASSERT_NE(demo, nullptr) << c.id;
        EXPECT_STREQ(demo->mId, c.id);
        EXPECT_EQ(demo->mStage, c.stage) << c.id;
        EXPECT_EQ(aDemoDigest::getDemoSchedulePath(demo->mId), c.schedule);
        EXPECT_EQ(aDemoDigest::getDemoArchivePath(demo->mId), std::string("rom\\demo\\") + c.id);
    }
    // Languages 1 to 5 have their own button archive, every other the Japanese one.
    EXPECT_STREQ(aDemoDigest::getButtonArchivePath(4), "rom\\gui\\storytheater\\button_spa");
    EXPECT_STREQ(aDemoDigest::getButtonArchivePath(1), "rom\\gui\\storytheater\\button_eng");
    EXPECT_STREQ(aDemoDigest::getButtonArchivePath(0), "rom\\gui\\storytheater\\button_jpn");
    EXPECT_STREQ(aDemoDigest::getButtonArchivePath(9), "rom\\gui\\storytheater\\button_jpn");
    EXPECT_STREQ(aDemoDigest::getCostumeSuffix(1), "_00");
    EXPECT_STREQ(aDemoDigest::getCostumeSuffix(3), "_01");
    EXPECT_STREQ(aDemoDigest::getCostumeSuffix(2), "");
    EXPECT_STREQ(aDemoDigest::getPlayerArcs(1)[0].mModel, "pl030_demo");
    EXPECT_EQ(aDemoDigest::getPlayerArcs(1)[1].mCharacter, -1); // never a costume
    EXPECT_EQ(aDemoDigest::getPlayerArcs(3), nullptr);
    // Extra textures: found without regard to case, up to four models.
    const char* const* models = aDemoDigest::getExtraModels("ROM\\DEMO\\M12_300C");
    ASSERT_NE(models, nullptr);
    EXPECT_STREQ(models[0], "pl007");
    EXPECT_STREQ(models[1], "pl008");
    EXPECT_EQ(models[2], nullptr);
    models = aDemoDigest::getExtraModels("rom\\demo\\m40_301c");
    ASSERT_NE(models, nullptr);
    EXPECT_STREQ(models[3], "pl008");
    EXPECT_EQ(aDemoDigest::getExtraModels("rom\\demo\\m01_200b"), nullptr);
}

TEST_F(aFlowAreaTest, TheDigestLoadsItsButtonsStartsAndLeavesToMissionSelectWithoutAMenu) {
    ZrLogCapture log;
    aDemoDigest digest;
    bool loaded = false;
    for (int i = 0; i < 600 && !loaded; ++i) {
        loaded = digest.load();
        mMain->move();
        std::this_thread::yield();
    }
    ASSERT_TRUE(loaded);
    // English: the English buttons; without the file the menu still comes.
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "aDemoDigest: can't load rom\\gui\\storytheater\\button_eng"))
        << log.text(ZrLog::CHANNEL_ERROR);
    sMediator* hub = sMediator::getInstance();
    mpAreas->requestArea(nullptr);
    digest.start();
    EXPECT_TRUE(hub->mAreaDemoDigest);
    digest.move(); // the menu class is not in the program
    EXPECT_EQ(digest.mpMenu, nullptr);
    digest.move();
    EXPECT_EQ(digest.getStep(), 10);
    digest.move();
    EXPECT_EQ(mpAreas->getRequest(), &aMissionSelect::DTI);
    digest.leave();
    EXPECT_FALSE(hub->mAreaDemoDigest);
}

TEST_F(aFlowAreaTest, TheDigestMenuChoicesAndAPlayAllRun) {
    aDemoDigest digest;
    digest.mIndex = 5;
    EXPECT_EQ(digest.chooseFromMenu(0, 3), 2); // play all: 3 demos from the start
    EXPECT_TRUE(digest.mPlayAll);
    EXPECT_EQ(digest.mIndex, 0);
    EXPECT_EQ(digest.mEndIndex, 3);
    EXPECT_EQ(digest.mGuide, 1);
    // After each demo (step 8, five frames) the next one, up to the count; then the menu
    // with its cursor where it was.
    for (int32_t played = 0; played < 3; ++played) {
        EXPECT_EQ(digest.mIndex, played);
        digest.mRno = 8;
        digest.mTimer = 0.0f;
        for (int i = 0; i < 5; ++i) digest.move();
        EXPECT_EQ(digest.getStep(), 8);
        digest.move();
        EXPECT_EQ(digest.getStep(), played < 2 ? 3 : 0) << played;
    }
    EXPECT_EQ(digest.mIndex, 5);
    EXPECT_FALSE(digest.mPlayAll);

    // A skip ends the whole run.
    EXPECT_EQ(digest.chooseFromMenu(0, 3), 2);
    digest.mSkip = true;
    digest.mRno = 8;
    digest.mTimer = 5.0f;
    digest.move();
    EXPECT_EQ(digest.getStep(), 0);
    EXPECT_EQ(digest.mIndex, 5);
    EXPECT_FALSE(digest.mSkip);

    EXPECT_EQ(digest.chooseFromMenu(1, 7), 2);
    EXPECT_EQ(digest.mIndex, 7);
    EXPECT_EQ(digest.mEndIndex, 1);
    EXPECT_FALSE(digest.mSpMovie);
    EXPECT_EQ(digest.chooseFromMenu(4, 0), 10);
    EXPECT_EQ(digest.chooseFromMenu(3, 0), 0);

    // The special movie: without its class it is over at once, and the next choice of one
    // demo plays the demo, not the movie again.
    EXPECT_EQ(digest.chooseFromMenu(2, 0), 2);
    EXPECT_TRUE(digest.mSpMovie);
    digest.mRno = 3;
    digest.move();
    EXPECT_EQ(digest.getStep(), 11);
    digest.move();
    digest.move();
    EXPECT_EQ(digest.getStep(), 0);
    EXPECT_EQ(digest.chooseFromMenu(1, 4), 2);
    EXPECT_FALSE(digest.mSpMovie);
}

TEST_F(aFlowAreaTest, TheDigestRequestsADemosArchivesAndFallsBackWhenTheyDoNotLoad) {
    sMediator* hub = sMediator::getInstance();
    hub->mScenario = 0;
    aDemoDigest digest;
    digest.mIndex = 32; // m06_300c: no stage, one extra texture model
    digest.mRno = 3;
    digest.move();
    ASSERT_EQ(digest.getStep(), 4);
    ASSERT_NE(digest.mpArchive, nullptr);
    EXPECT_STREQ(digest.mpArchive->getPath(), "rom\\demo\\m06_300c");
    EXPECT_EQ(digest.mpStageArc, nullptr);
    ASSERT_NE(digest.mpPlayerBaseArc[0], nullptr);
    EXPECT_STREQ(digest.mpPlayerBaseArc[0]->getPath(), "rom\\demo\\player\\pl006_demo");
    EXPECT_STREQ(digest.mpPlayerBaseArc[1]->getPath(), "rom\\demo\\player\\pl000_demo");
    ASSERT_NE(digest.mpExtraBaseArc[0], nullptr);
    EXPECT_STREQ(digest.mpExtraBaseArc[0]->getPath(), "rom\\demo\\player\\pl006_demo");
    EXPECT_EQ(digest.mpExtraBaseArc[1], nullptr);
    // The files are missing: the failed demo archive leads to step 9, which releases it all
    // and shows the menu again with the cursor at the start.
    for (int i = 0; i < 600 && digest.getStep() == 4; ++i) {
        digest.move();
        mMain->move();
        std::this_thread::yield();
    }
    EXPECT_EQ(digest.getStep(), 9);
    digest.move();
    EXPECT_EQ(digest.getStep(), 0);
    EXPECT_EQ(digest.mpArchive, nullptr);
    EXPECT_EQ(digest.mpPlayerBaseArc[0], nullptr);
    EXPECT_EQ(digest.mpExtraBaseArc[0], nullptr);
    EXPECT_EQ(digest.mIndex, 0);
    EXPECT_TRUE(hub->mFinishDemoFlag);

    // An index outside the scenario's list plays nothing.
    digest.mIndex = 40;
    hub->mScenario = 1;
    digest.mRno = 3;
    digest.move();
    EXPECT_EQ(digest.getStep(), 9);
    EXPECT_EQ(digest.mpArchive, nullptr);
}

/// A button guide reporting its bytes as the flow reads them.
class cTestDemoButton : public cUnit {
    ZR_DTI_DECLARE(cTestDemoButton)
public:
    void createProperty(ZrPropertyList* list) override {
        cUnit::createProperty(list);
        list->addField("mSkip", ZrProperty::TYPE_U8, 0, this, &mSkip);
        list->addField("mNext", ZrProperty::TYPE_U8, 0, this, &mNext);
        list->addField("mGuide", ZrProperty::TYPE_U8, 0, this, &mGuide);
    }
    uint8_t mSkip = 0, mNext = 0, mGuide = 0;
};
ZR_DTI_DEFINE(cTestDemoButton, cUnit, 0)

/// A demo under way: scheduler and button guide on their lines, step 6.
struct DigestPlay {
    aDemoDigest digest;
    cTestStreamScheduler* scheduler = new cTestStreamScheduler();
    cTestDemoButton* button = new cTestDemoButton();

    DigestPlay() {
        sUnit* units = sUnit::getInstance();
        EXPECT_TRUE(units->addUnit(2, scheduler, 0));
        EXPECT_TRUE(units->addUnit(26, button, 0));
        digest.mpDemoScheduler = scheduler;
        digest.mpButtonUnit = button;
        digest.mRno = 6;
        sMediator::getInstance()->mpDemoScheduler = scheduler;
        sMediator::getInstance()->mFinishDemoFlag = false;
    }
    void press(uint32_t mask) { sKaldoPad::getInstance()->mPadInfo[0].mBtn.trg = mask; }
};

TEST_F(aFlowAreaTest, ADigestDemoEndsOnItsEndSkipOrNextOnlyOnceStarted) {
    struct Case {
        bool playAll;
        uint8_t ended, buttonSkip, buttonNext;
        uint32_t pad;
        bool stops;
        bool skip;
    };
    const Case cases[] = {
        {false, 0, 0, 0, 0, false, false},
        {false, 1, 0, 0, 0, true, false},
        {false, 0, 1, 0, 0, true, true},
        {false, 0, 0, 0, sKaldoPad::BTN_START, true, true},
        {false, 0, 0, 1, 0, true, false}, // the button's next byte
        {true, 0, 0, 0, 0, false, false},
        {true, 0, 0, 0, sKaldoPad::BTN_RDOWN, true, false}, // decide: the next demo of the run
        {false, 0, 0, 0, sKaldoPad::BTN_RDOWN, false, false}, // decide outside a run does nothing
    };
    for (const Case& c : cases) {
        DigestPlay play;
        play.digest.mPlayAll = c.playAll;
        play.scheduler->mEnded = c.ended;
        play.button->mSkip = c.buttonSkip;
        play.button->mNext = c.buttonNext;
        play.press(c.pad);
        // Nothing before the scheduler reports its start.
        play.digest.move();
        EXPECT_EQ(play.digest.getStep(), 6);
        EXPECT_FALSE(play.button->hasFlag(cUnit::BE_DRAW));
        play.scheduler->mStarted = 1;
        play.digest.move();
        EXPECT_TRUE(play.button->hasFlag(cUnit::BE_DRAW));
        EXPECT_EQ(play.digest.getStep(), c.stops ? 7 : 6) << c.ended << c.buttonSkip << c.buttonNext << c.pad;
        EXPECT_EQ(play.digest.mSkip, c.skip);
        play.press(0);
        sUnit::getInstance()->killAll();
        mMain->move();
    }
}

TEST_F(aFlowAreaTest, AStoppedDigestDemoWaitsForTheSchedulersEndThenLetsEverythingGo) {
    DigestPlay play;
    play.scheduler->mStarted = 1;
    play.button->mGuide = 3;
    play.digest.mRno = 7;
    play.digest.move();
    EXPECT_EQ(play.digest.getStep(), 7); // not ended yet
    play.scheduler->mEnded = 1;
    play.digest.move();
    EXPECT_EQ(play.digest.getStep(), 8);
    EXPECT_EQ(play.digest.mpDemoScheduler, nullptr);
    EXPECT_EQ(play.digest.mpButtonUnit, nullptr);
    EXPECT_EQ(play.digest.mGuide, 3); // kept from the button
    EXPECT_EQ(play.scheduler->getState(), cUnit::STATE_DYING);
    EXPECT_EQ(sMediator::getInstance()->mpDemoScheduler, nullptr);
    EXPECT_TRUE(sMediator::getInstance()->mFinishDemoFlag);

    // A scheduler that is gone while playing: the failure step.
    DigestPlay gone;
    gone.scheduler->setState(cUnit::STATE_DYING);
    gone.digest.move();
    EXPECT_EQ(gone.digest.getStep(), 9);
    sUnit::getInstance()->killAll();
    mMain->move();
}

} // namespace
