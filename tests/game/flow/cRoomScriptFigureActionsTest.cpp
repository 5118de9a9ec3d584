// Room script actions on the HUD, the boss figure, the in-game tutorial screen, the
// models of one id, the haze filter and the game effects of line 20. Each script ends
// in a room flag action, so a wrong operand length shows as a lost flag.

#include "engine/app/sUnit.h"
#include "engine/render/uHazeFilter.h"
#include "game/actor/uKaldoEffect.h"
#include "game/actor/uKaldoModel.h"
#include "game/main/flow/aRoom.h"
#include "game/main/flow/cRoomScript.h"
#include "game/main/sMediator.h"
#include "game/player/uPlayerRavikBoss.h"
#include "game/screen/uGUI_TutorialGame.h"
#include "game/screen/uHUD_GUI_Mgr.h"
#include "game/screen/uStaffRollCnt.h"
#include "game/stage/uStageSet.h"
#include "engine/app/rScheduler.h"
#include "engine/io/ZrFile.h"
#include "game/main/services/sKaldoResource.h"
#include "tests/engine/app/cSdlBuilder.h"
#include "tests/game/flow/cRoomFixture.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kSyncFlag = 9;

class cRoomScriptFigureActionsTest : public cRoomFixture {
protected:
    /// Runs `bytes`, "room flag 9 on" and the end byte; true when the run went through
    /// to the flag without stopping.
    bool run(std::vector<uint8_t> bytes) {
        bytes.insert(bytes.end(), {0x01, 1, kSyncFlag, 0xFF});
        mScript = std::move(bytes);
        mRoom->clearEventFlag(kSyncFlag);
        const bool stopped = mRunner.runData(mScript.data());
        return !stopped && mRoom->isEventFlag(kSyncFlag);
    }
    template <class T>
    T* place(uint32_t line, T* unit) {
        EXPECT_TRUE(mUnits.addUnit(line, unit, 0));
        return unit;
    }
    cRoomScript mRunner;
    std::vector<uint8_t> mScript;
};

TEST_F(cRoomScriptFigureActionsTest, KillCountAndHudScreensGoThroughTheHudManager) {
    // Without a HUD manager the bytes are stepped over.
    EXPECT_TRUE(run({0x3A, 0x48, 0, 0x71}));

    auto* hud = place(uHUD_GUI_Mgr::LINE, new uHUD_GUI_Mgr());
    ASSERT_EQ(mHub.findHudGuiMgr(), hud);
    const struct {
        std::vector<uint8_t> bytes;
        std::function<bool()> check;
        const char* what;
    } rows[] = {
        {{0x71}, [&] { return !hud->mKillCountOpen && hud->mKillCountTallyNum == 0; }, "no tally of a closed screen"},
        {{0x3A}, [&] { return hud->mKillCountOpen; }, "kill count open"},
        {{0x71}, [&] { return !hud->mKillCountOpen && hud->mKillCountTallyNum == 1; }, "closed with its tally"},
        {{0x48, 2},
         [&] {
             for (bool v : hud->mHudVisible)
                 if (v) return false;
             return true;
         },
         "bit 0 clear hides all six"},
        {{0x48, 0x81},
         [&] {
             for (bool v : hud->mHudVisible)
                 if (!v) return false;
             return true;
         },
         "bit 0 set shows all six"},
    };
    for (const auto& r : rows) {
        EXPECT_TRUE(run(r.bytes)) << r.what;
        EXPECT_TRUE(r.check()) << r.what;
    }
}

TEST_F(cRoomScriptFigureActionsTest, TheBossFigureStartsItsScriptOnlyWhenItIsTheBoss) {
    auto* figure = place(4, new uPlayerRavikBoss());
    auto* other = place(4, new uKaldoModel());
    EXPECT_TRUE(run({0x46})); // no boss
    mHub.setBoss(other);
    EXPECT_TRUE(run({0x46})); // a boss of another class
    EXPECT_EQ(figure->mScriptStartNum, 0u);
    mHub.setBoss(figure);
    EXPECT_TRUE(run({0x46, 0x46}));
    EXPECT_EQ(figure->mScriptStartNum, 2u);
}

TEST_F(cRoomScriptFigureActionsTest, TutorialScreensOnLine26) {
    EXPECT_TRUE(run({0x53, 4}));
    ASSERT_EQ(mUnits.countLineUnits(26), 1u);
    auto* screen = mUnits.getLine(26).getUnitAt(0);
    ASSERT_TRUE(screen->isKindOf(&uGUI_TutorialGame::DTI));
    EXPECT_EQ(static_cast<uGUI_TutorialGame*>(screen)->mType, 4);

    // Types past 10 show the last tutorial; 0xFF clears the line instead.
    EXPECT_TRUE(run({0x53, 200}));
    ASSERT_EQ(mUnits.countLineUnits(26), 2u);
    EXPECT_EQ(static_cast<uGUI_TutorialGame*>(mUnits.getLine(26).getUnitAt(1))->mType, 10);
    EXPECT_TRUE(run({0x53, 0xFF}));
    EXPECT_FALSE(screen->isAlive());
    EXPECT_FALSE(mUnits.getLine(26).getUnitAt(1)->isAlive());
}

TEST_F(cRoomScriptFigureActionsTest, ModelsOfOneIdOnEveryLine) {
    auto* a = place(0, new uKaldoModel());
    auto* b = place(30, new uKaldoModel());
    auto* c = place(7, new uKaldoModel());
    a->mModelId = 12;
    b->mModelId = 12;
    c->mModelId = 13;
    for (cUnit* u : {static_cast<cUnit*>(a), static_cast<cUnit*>(b), static_cast<cUnit*>(c)}) u->setFlag(0x800, false);

    EXPECT_TRUE(run({0x74, 1, 12}));
    EXPECT_NE(a->mBeFlag & 0x800, 0u);
    EXPECT_NE(b->mBeFlag & 0x800, 0u);
    EXPECT_EQ(c->mBeFlag & 0x800, 0u);
    // Only 1 switches them on: 2 clears as 0 does.
    EXPECT_TRUE(run({0x74, 2, 12}));
    EXPECT_EQ(a->mBeFlag & 0x800, 0u);
    EXPECT_EQ(b->mBeFlag & 0x800, 0u);
}

TEST_F(cRoomScriptFigureActionsTest, TheFirstHazeFilterOfLine29) {
    EXPECT_TRUE(run({0x7C, 1})); // none there
    auto* first = place(29, new uHazeFilter());
    auto* second = place(29, new uHazeFilter());
    EXPECT_TRUE(run({0x7C, 1}));
    EXPECT_TRUE(first->isEnable());
    EXPECT_NE(first->mBeFlag & 0x800, 0u);
    EXPECT_FALSE(second->isEnable());
    EXPECT_TRUE(run({0x7C, 3}));
    EXPECT_FALSE(first->isEnable());
    EXPECT_EQ(first->mBeFlag & 0x800, 0u);
}

TEST_F(cRoomScriptFigureActionsTest, GameEffectsOfLine20) {
    auto* free = place(20, new uKaldoEffect());
    auto* held = place(20, new uKaldoEffect());
    auto* plain = place(20, new uEffect());
    auto* elsewhere = place(19, new uKaldoEffect());
    held->mpParentActor = mPlayer;

    EXPECT_TRUE(run({0x7D, 1})); // other values: nothing
    EXPECT_TRUE(free->isAlive());
    EXPECT_TRUE(run({0x7D, 0}));
    EXPECT_FALSE(free->isAlive());
    EXPECT_TRUE(held->isAlive());
    EXPECT_TRUE(plain->isAlive());
    EXPECT_TRUE(run({0x7D, 0xFF}));
    EXPECT_FALSE(held->isAlive());
    EXPECT_TRUE(plain->isAlive());
    EXPECT_TRUE(elsewhere->isAlive());
}

TEST_F(cRoomScriptFigureActionsTest, ClearingAllEffectsTakesTheGameEffectsOfLines19To21) {
    auto* game = place(21, new uKaldoEffect());
    auto* follower = place(19, new uKaldoEffect());
    auto* engine = place(20, new uEffect());
    auto* outside = place(22, new uKaldoEffect());
    follower->mpParentActor = mPlayer;
    mRunner.killEffects(false);
    EXPECT_TRUE(game->isAlive());
    mRunner.killEffects(true);
    EXPECT_FALSE(game->isAlive());
    EXPECT_FALSE(follower->isAlive());
    EXPECT_TRUE(engine->isAlive());
    EXPECT_TRUE(outside->isAlive());
}

} // namespace

namespace {

TEST_F(cRoomScriptFigureActionsTest, StageSetsByNumber) {
    auto* door = place(9, new uStageSet(4));
    auto* wheel = place(7, new uStageSetScheduler());
    wheel->mSetNo = 6;
    EXPECT_EQ(uStageSet::findBySetNo(6), wheel);
    EXPECT_EQ(uStageSet::findBySetNo(5), nullptr);

    const struct {
        std::vector<uint8_t> bytes;
        std::function<bool()> check;
        const char* what;
    } rows[] = {
        {{0x28, 6, 3}, [&] { return wheel->mPause; }, "pause on bit 0"},
        {{0x28, 6, 2}, [&] { return !wheel->mPause; }, "bit 0 clear runs it"},
        {{0x29, 6, 0x34, 0x12}, [&] { return wheel->getFrame() == 0x1234u; }, "frame word"},
        {{0x28, 4, 1, 0x29, 4, 9, 0}, [&] { return wheel->getFrame() == 0x1234u && door->isAlive(); }, "not a schedule"},
        {{0x2A, 6, 0x34, 0x12}, [] { return true; }, "frame reached: no wait"},
        {{0x2A, 9, 0xFF, 0xFF}, [] { return true; }, "no such set: no wait"},
        {{0x0A, 9, 0x0A, 4}, [&] { return !door->isAlive() && wheel->isAlive(); }, "kill by number"},
    };
    for (const auto& r : rows) {
        EXPECT_TRUE(run(r.bytes)) << r.what;
        EXPECT_TRUE(r.check()) << r.what;
    }

    // Below the frame the action waits on itself.
    mScript = {0x2A, 6, 0x35, 0x12, 0x01, 1, kSyncFlag, 0xFF};
    mRoom->clearEventFlag(kSyncFlag);
    EXPECT_TRUE(mRunner.runData(mScript.data()));
    EXPECT_FALSE(mRoom->isEventFlag(kSyncFlag));
    wheel->setFrame(0x1235);
    EXPECT_FALSE(mRunner.run());
    EXPECT_TRUE(mRoom->isEventFlag(kSyncFlag));
}

TEST_F(cRoomScriptFigureActionsTest, SpecialCutSceneStagesAndStaffRoll) {
    EXPECT_TRUE(run({0x58, 5})); // none on line 3: unchanged
    EXPECT_EQ(mRoom->mpFixUnit, nullptr);
    auto* other = place(3, new uStageSet(1));
    auto* first = place(3, new uStageSetScheduler());
    auto* second = place(3, new uStageSetScheduler());
    EXPECT_TRUE(run({0x58, 5}));
    EXPECT_EQ(mRoom->mpFixUnit, first);
    EXPECT_TRUE(run({0x58, 1}));
    EXPECT_FALSE(first->isAlive());
    EXPECT_TRUE(second->isAlive());
    EXPECT_TRUE(other->isAlive());

    EXPECT_TRUE(run({0x58, 4}));
    ASSERT_EQ(mUnits.countLineUnits(26), 1u);
    cUnit* roll = mUnits.getLine(26).getUnitAt(0);
    ASSERT_TRUE(roll->isKindOf(&uStaffRollCnt::DTI));
    EXPECT_EQ(static_cast<uStaffRollCnt*>(roll)->mCount, 10);
    EXPECT_TRUE(run({0x58, 7})); // other kinds: nothing
}

} // namespace

namespace {

/// The schedule of the scenario's last cut-scene, written into a resource folder.
class cRoomScriptFixScheduleTest : public cRoomScriptFigureActionsTest {
protected:
    void SetUp() override {
        cRoomScriptFigureActionsTest::SetUp();
        mDir = std::filesystem::temp_directory_path() / ("zr_cRoomScriptFixSchedule_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(mDir);
        mpResources = std::make_unique<sKaldoResource>();
        mpResources->setRootDirectory(ZrFile::fromHostPath(mDir.c_str()).c_str());
        aRoom::mDisableNowLoading = false;
    }
    void TearDown() override {
        mUnits.clear(); // the units give their schedules back first
        cRoomScriptFigureActionsTest::TearDown();
        mpResources.reset();
        aRoom::mDisableNowLoading = false;
        std::error_code ec;
        std::filesystem::remove_all(mDir, ec);
    }
    std::filesystem::path mDir;
    std::unique_ptr<sKaldoResource> mpResources;
};

TEST_F(cRoomScriptFixScheduleTest, TheScenarioScheduleIsFixedToTheRoom) {
    // Without the file: no unit, the loading screen still dropped.
    ZrLogCapture log;
    mHub.mScenario = 1;
    EXPECT_TRUE(run({0x58, 0}));
    EXPECT_EQ(mUnits.countLineUnits(3), 0u);
    EXPECT_EQ(mRoom->mpFixUnit, nullptr);
    EXPECT_TRUE(aRoom::mDisableNowLoading);
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "m21_303c")); // scenarios other than 0

    mHub.mScenario = 0;
    mUnits.move(); // names the lines
    cSdlBuilder b;
    b.mLength = 30;
    b.mChecksum = mUnits.getLineNameChecksum();
    zrWriteTestFile(mDir / "nativeDX10", "demo\\scene\\m21\\m21_301c\\m21_301c.sdl", b.build());
    EXPECT_TRUE(run({0x58, 0}));
    ASSERT_EQ(mUnits.countLineUnits(3), 1u);
    cUnit* unit = mUnits.getLine(3).getUnitAt(0);
    ASSERT_TRUE(unit->isKindOf(&uStageSetScheduler::DTI));
    auto* set = static_cast<uStageSetScheduler*>(unit);
    ASSERT_NE(set->mpSdlRes, nullptr);
    EXPECT_EQ(set->mpSdlRes->getLength(), 30u);
    EXPECT_TRUE(set->mSystemTime);
    EXPECT_EQ(mRoom->mpFixUnit, set);
}

} // namespace
