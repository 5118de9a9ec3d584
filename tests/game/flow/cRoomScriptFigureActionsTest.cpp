// Room script actions on the HUD, the boss figure, the in-game tutorial screen, the
// models of one id, the haze filter and the game effects of line 20. Each script ends
// in a room flag action, so a wrong operand length shows as a lost flag.

#include "engine/app/sUnit.h"
#include "engine/render/uHazeFilter.h"
#include "game/actor/uKaldoEffect.h"
#include "game/actor/uKaldoModel.h"
#include "game/data/rEventHit.h"
#include "game/main/flow/aRoom.h"
#include "game/main/flow/cEventHit.h"
#include "game/main/flow/cRoomScript.h"
#include "game/main/sMediator.h"
#include "game/player/uPlayerRavik.h"
#include "game/player/uPlayerRavikBoss.h"
#include "game/screen/uGUI_TutorialGame.h"
#include "game/screen/uHUD_GUI_Mgr.h"
#include "game/screen/uStaffRollCnt.h"
#include "game/stage/uStageSet.h"
#include "game/stage/uPlacement.h"
#include "game/data/rPlacement.h"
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

class cRoomScriptFigureActionsTest : public cRoomScriptRunFixture {
protected:
    /// True when the run went through to the closing flag without stopping.
    bool run(std::vector<uint8_t> bytes) {
        const ScriptRun r = runScript(std::move(bytes));
        return !r.stopped && r.synced;
    }
    template <class T>
    T* place(uint32_t line, T* unit) {
        EXPECT_TRUE(mUnits.addUnit(line, unit, 0));
        return unit;
    }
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
    mScript = {0x2A, 6, 0x35, 0x12, 0x01, 1, SYNC_FLAG, 0xFF};
    mRoom->clearEventFlag(SYNC_FLAG);
    EXPECT_TRUE(mRunner.runData(mScript.data()));
    EXPECT_FALSE(mRoom->isEventFlag(SYNC_FLAG));
    wheel->setFrame(0x1235);
    EXPECT_FALSE(mRunner.run());
    EXPECT_TRUE(mRoom->isEventFlag(SYNC_FLAG));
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

namespace {

TEST_F(cRoomScriptFigureActionsTest, StageSetSwitchesAndBytes) {
    auto* lever = place(9, new uStageSetSwitch());
    auto* hook = place(9, new uStageSetSnatch());
    auto* floor = place(9, new uStageSetMoveFloor());
    auto* catapult = place(9, new uStageSetCatapult());
    lever->mSetNo = 1;
    hook->mSetNo = 2;
    floor->mSetNo = 3;
    catapult->mSetNo = 4;
    catapult->mRno = 0x1205;
    uStageSetMob::sFlag = 0;
    const struct {
        std::vector<uint8_t> bytes;
        std::function<bool()> check;
        const char* what;
    } rows[] = {
        {{0x1C, 0, 1, 0x1C, 1, 1, 0x1C, 7, 1},
         [&] { return lever->mOperateNum[0] == 1 && lever->mOperateNum[1] == 1 && lever->mOperateNum[2] == 1; },
         "switch operations by mode"},
        {{0x1C, 0, 2}, [&] { return lever->mOperateNum[0] == 1; }, "not a switch"},
        {{0x23, 2, 3}, [&] { return hook->mSwitch == 1; }, "snatch switch bit 0"},
        {{0x23, 2, 2}, [&] { return hook->mSwitch == 0; }, "snatch switch cleared"},
        {{0x5E, 3, 1}, [&] { return floor->mSwitch == 1; }, "move floor switch"},
        {{0x5E, 2, 1}, [&] { return floor->mSwitch == 1 && hook->mSwitch == 0; }, "a snatch is no move floor"},
        {{0x24, 1, 4}, [&] { return catapult->mRno == 0x1214u; }, "catapult launch step"},
        {{0x24, 0, 4}, [&] { return catapult->mRno == 0x121Eu; }, "catapult stop step"},
        {{0x1D, 3}, [] { return uStageSetMob::sFlag == 1; }, "mob byte"},
        {{0x1D, 2}, [] { return uStageSetMob::sFlag == 0; }, "mob byte cleared"},
    };
    for (const auto& r : rows) {
        EXPECT_TRUE(run(r.bytes)) << r.what;
        EXPECT_TRUE(r.check()) << r.what;
    }
}

TEST_F(cRoomScriptFigureActionsTest, SnatchAnchorsVibrationAndWarps) {
    auto* anchor = place(uStageSetSnatchBase::LINE, new uStageSetSnatchBase());
    auto* held = place(4, new uKaldoModel());
    auto* elsewhere = place(8, new uStageSetSnatchBase());
    anchor->mSetNo = 5;
    elsewhere->mSetNo = 5;
    anchor->mpHold = held;
    EXPECT_TRUE(run({0x4F, 6}));
    EXPECT_EQ(anchor->mEnd, 0);
    EXPECT_TRUE(run({0x4F, 5}));
    EXPECT_EQ(anchor->mEnd, 1);
    EXPECT_EQ(anchor->mpHold, nullptr);
    EXPECT_FALSE(held->isAlive());
    EXPECT_EQ(elsewhere->mEnd, 0); // only the stage sets' line

    EXPECT_TRUE(run({0x56}));
    ASSERT_EQ(mUnits.countLineUnits(uStageSetVib::LINE), 1u);
    EXPECT_TRUE(mUnits.getLine(uStageSetVib::LINE).getUnitAt(0)->isKindOf(&uStageSetVib::DTI));

    auto* warp = place(uStageSetThalmund::LINE, new uStageSetThalmund());
    auto* other = place(uStageSetThalmund::LINE, new uStageSet(9));
    auto* warpElsewhere = place(9, new uStageSetThalmund());
    EXPECT_TRUE(run({0x65}));
    EXPECT_FALSE(warp->isAlive());
    EXPECT_TRUE(other->isAlive());
    EXPECT_TRUE(warpElsewhere->isAlive());
}

/// Room 998's hit areas: four position records at x = 10 i facing 90 degrees, four hit
/// records at z = 10 i facing 180 degrees.
class cRoomScriptStatueTest : public cRoomScriptFigureActionsTest {
protected:
    void SetUp() override {
        cRoomScriptFigureActionsTest::SetUp();
        delete mRoom->mpEventHit;
        mRoom->mpEventHit = new cEventHit();
        mHitRes = std::make_unique<rEventHit>();
        rEventHit* res = mHitRes.get();
        ASSERT_TRUE(res->resizePosTable(4) && res->resizePosList(4) && res->resizeTable(4) && res->resizeDataList(4));
        for (int i = 0; i < 4; ++i) {
            res->mpPosTable[i] = static_cast<uint8_t>(i + 1);
            res->mpTable[i] = static_cast<uint8_t>(i + 1);
            res->mpPosList[i].PlPos = ZrVector3(10.0f * i, 0, 0);
            res->mpPosList[i].PlAng = 90.0f;
            res->mpDataList[i].ExecPlPos = ZrVector3(0, 0, 10.0f * i);
            res->mpDataList[i].ExecPlAng = 180.0f;
        }
        mRoom->mpEventHit->setResource(res);
        mStatue = place(9, new uHugeStatue());
        mStatue->mSetNo = 7;
    }
    void TearDown() override {
        delete mRoom->mpEventHit; // before its resource
        mRoom->mpEventHit = nullptr;
        cRoomScriptFigureActionsTest::TearDown();
        mHitRes.reset();
    }
    std::unique_ptr<rEventHit> mHitRes;
    uHugeStatue* mStatue = nullptr;
};

TEST_F(cRoomScriptStatueTest, StartPlaceAndStopRequests) {
    EXPECT_TRUE(run({0x26, 7}));
    EXPECT_TRUE(mStatue->mIsMoveStartReq);

    // 0x2B: bit 7 a hit record, else a position record; the move state is reset.
    mStatue->mActPhase = 3;
    EXPECT_TRUE(run({0x2B, 7, 0x82}));
    EXPECT_FLOAT_EQ(mStatue->mPos.z, 20.0f);
    EXPECT_NEAR(mStatue->mRotY, 3.1415927f, 1e-5f);
    EXPECT_FALSE(mStatue->mIsMoveStartReq);
    EXPECT_EQ(mStatue->mActPhase, 0u);
    EXPECT_TRUE(run({0x2B, 7, 3}));
    EXPECT_FLOAT_EQ(mStatue->mPos.x, 30.0f);
    EXPECT_NEAR(mStatue->mRotY, 1.5707964f, 1e-5f);
    EXPECT_TRUE(run({0x2B, 7, 9})); // no such record: stays
    EXPECT_FLOAT_EQ(mStatue->mPos.x, 30.0f);

    // Stops only while it walks (status neither 0 nor 4).
    for (uint32_t status : {0u, 4u}) {
        mStatue->mStatus = status;
        EXPECT_TRUE(run({0x3F, 7, 0x40, 7, 1}));
        EXPECT_FALSE(mStatue->mIsMoveStopReq) << status;
    }
    mStatue->mStatus = 2;
    EXPECT_TRUE(run({0x3F, 7}));
    EXPECT_TRUE(mStatue->mIsMoveStopReq);
    EXPECT_FLOAT_EQ(mStatue->mStopPos.x, 30.0f);
    EXPECT_NEAR(mStatue->mStopRotY, 1.5707964f, 1e-5f);
    mStatue->mIsMoveStopReq = false;
    EXPECT_TRUE(run({0x40, 7, 0x81})); // the hit record of the low bits
    EXPECT_TRUE(mStatue->mIsMoveStopReq);
    EXPECT_FLOAT_EQ(mStatue->mStopPos.z, 10.0f);
    EXPECT_NEAR(mStatue->mStopRotY, 3.1415927f, 1e-5f);

    // Without hit areas neither entrance action acts.
    delete mRoom->mpEventHit;
    mRoom->mpEventHit = nullptr;
    mStatue->mIsMoveStopReq = false;
    EXPECT_TRUE(run({0x40, 7, 1, 0x2B, 7, 0x80}));
    EXPECT_FALSE(mStatue->mIsMoveStopReq);
    EXPECT_FLOAT_EQ(mStatue->mPos.x, 30.0f);
}

} // namespace

namespace {

class cRoomScriptPlacementTest : public cRoomScriptFixScheduleTest {
protected:
    void SetUp() override {
        cRoomScriptFixScheduleTest::SetUp();
        mNamed = useNamedRoom();
    }
    cNamedRoom* mNamed = nullptr;
};

TEST_F(cRoomScriptPlacementTest, NamedPlacementTablesOnLine0) {
    // An empty table: the header alone (magic, version 17, no elements, strings at 16).
    const std::vector<uint8_t> empty = {0x50, 0x4C, 0x41, 0, 17, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0};
    zrWriteTestFile(mDir / "nativeDX10", "scr\\st999\\etc\\extra.pla", empty);
    zrWriteTestFile(mDir / "nativeDX10", "scr\\st999\\etc\\broken.pla", {1, 2, 3});
    mNamed->mNames = {"scr\\st999\\etc\\extra", "scr\\st999\\etc\\broken", "scr\\st999\\etc\\missing"};
    ZrLogCapture log;

    EXPECT_TRUE(run({0x09, 1, 0, 0x09, 0, 0}));
    ASSERT_EQ(mUnits.countLineUnits(0), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        cUnit* unit = mUnits.getLine(0).getUnitAt(i);
        ASSERT_TRUE(unit->isKindOf(&uPlacement::DTI));
        auto* placement = static_cast<uPlacement*>(unit);
        ASSERT_NE(placement->mpPlacement, nullptr);
        EXPECT_EQ(placement->mpPlacement->getElementNum(), 0u);
        EXPECT_EQ(placement->mApplyAtStart, i == 0);
    }
    // A broken or missing file, or no such name: no unit.
    EXPECT_TRUE(run({0x09, 1, 1, 0x09, 1, 2, 0x09, 1, 3}));
    EXPECT_EQ(mUnits.countLineUnits(0), 2u);
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "can't load scr\\st999\\etc\\missing"));
}

} // namespace

namespace {

TEST_F(cRoomScriptFigureActionsTest, TutorialProgressBytes) {
    mHub.mScenario = 0;
    const struct {
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> block;
        const char* what;
    } rows[] = {
        {{0x4E, 1}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "kind 1: first byte of the first group"},
        {{0x4E, 0, 0x4E, 2}, {1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0}, "kinds 0 and 2: the second group"},
        {{0x4E, 3, 0x4E, 4, 0x4E, 5, 0x4E, 6}, {1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1}, "kinds 3 to 6: the bytes after"},
        {{0x4E, 8, 0x4E, 9}, {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1}, "kinds 8 and 9 clear kind 2's and kind 5's"},
        {{0x4E, 10}, {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1}, "kinds past 9: nothing"},
        {{0x4E, 7}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1}, "kind 7 clears both groups only"},
    };
    for (const auto& r : rows) {
        EXPECT_TRUE(run(r.bytes)) << r.what;
        EXPECT_EQ(std::vector<uint8_t>(mHub.mTutorial, mHub.mTutorial + sMediator::TUTORIAL_BYTE_NUM), r.block) << r.what;
    }
    // Other scenarios leave the block alone.
    mHub.mScenario = 1;
    EXPECT_TRUE(run({0x4E, 1}));
    EXPECT_EQ(mHub.mTutorial[0], 0);
}

TEST_F(cRoomScriptFigureActionsTest, TutorialProgressReachesRavikAndTheHud) {
    mHub.mScenario = 0;
    auto* hud = place(uHUD_GUI_Mgr::LINE, new uHUD_GUI_Mgr());
    // Solen: the bytes only.
    EXPECT_TRUE(run({0x4E, 3, 0x4E, 5}));
    EXPECT_EQ(hud->mPlayerScreenRefreshNum, 0u);

    auto* ravik = place(13, new uPlayerRavik());
    mHub.setPlayer(ravik);
    EXPECT_TRUE(run({0x4E, 3, 0x4E, 4, 0x4E, 5}));
    EXPECT_EQ(ravik->mTutorialGaugeNum, 3u);
    EXPECT_EQ(ravik->mTutorialGauge, 1);
    EXPECT_EQ(hud->mPlayerScreenRefreshNum, 2u); // kinds 3 and 5
    EXPECT_EQ(ravik->mTutorial2Num, 0u);
    EXPECT_TRUE(run({0x4E, 6, 0x4E, 7}));
    EXPECT_EQ(ravik->mTutorial2Num, 1u);
    EXPECT_EQ(ravik->mTutorialGaugeNum, 3u);
}

} // namespace
