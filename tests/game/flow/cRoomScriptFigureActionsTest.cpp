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
#include "tests/game/flow/cRoomFixture.h"

#include <gtest/gtest.h>

#include <functional>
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
