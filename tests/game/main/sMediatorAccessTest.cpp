#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "engine/render/sRender.h"
#include "game/data/rRoomDefault.h"
#include "game/main/flow/aMission00.h"
#include "game/main/flow/aRoom.h"
#include "game/actor/uActor.h"
#include "game/enemy/uEm036.h"
#include "game/enemy/uEnemy.h"
#include "game/main/sDip.h"
#include "game/main/sKaldoItem.h"
#include "game/main/sMediator.h"
#include "game/player/uPlayer.h"
#include "game/player/uPlayerRavikBoss.h"
#include "game/player/uPlayerSolen.h"
#include "game/screen/uCockpitMgr.h"
#include "game/screen/uHUD_GUI_Mgr.h"
#include "game/stage/uOrb00.h"

#include <gtest/gtest.h>

namespace {

/// An actor that records the notifications it receives.
class cMessageActor : public uActor {
public:
    int32_t receiveEvent(int32_t kind, int32_t value, cUnit* sender, intptr_t arg0, intptr_t) override {
        mKind = kind;
        mSender = sender;
        return value + static_cast<int32_t>(arg0);
    }
    int32_t mKind = -1;
    cUnit* mSender = nullptr;
};

/// A Solen player that records its restarts.
class cRestartSolen : public uPlayerSolen {
public:
    void restart(const ZrVector3& pos, float angle, int32_t arg) override {
        mPos = pos;
        mAngle = angle;
        mArg = arg;
    }
    [[nodiscard]] bool hasDaemarTrigger() const override { return mTrigger; }
    float mAngle = 0.0f;
    int32_t mArg = 0;
    bool mTrigger = false;
};

class sMediatorAccessTest : public ::testing::Test {
protected:
    /// An enemy on line 15 whose target position is (x, 0, 0).
    uEnemy* enemyAt(float x, int32_t kindWord) {
        auto* e = new uEnemy();
        EXPECT_TRUE(mUnits.addUnit(15, e, 0));
        e->mWorldMatrix.setRow(3, ZrVector4(x, 0.0f, 0.0f, 1.0f));
        e->mKindWord = kindWord;
        return e;
    }

    sUnit mUnits{32, 64};
    sMediator mHub;
};

TEST_F(sMediatorAccessTest, NearestEnemyBySideWithinRangeAndEarlierOnTies) {
    uEnemy* self = enemyAt(0.0f, 0);
    uEnemy* near = enemyAt(5.0f, 0);
    uEnemy* tie = enemyAt(-5.0f, 0);
    uEnemy* artificial = enemyAt(1.0f, 1);
    for (uEnemy* e : {self, near, tie, artificial}) mHub.addEnemy(e, e->mKindWord);
    EXPECT_EQ(mHub.findNearestEnemy(1, 100.0f, self), near);
    EXPECT_EQ(mHub.findNearestEnemy(0, 100.0f, self), artificial);
    EXPECT_EQ(mHub.findNearestEnemy(1, 5.0f, self), nullptr); // strictly below the range
    EXPECT_EQ(mHub.findNearestEnemy(1, 0.0f, self), nullptr);
    EXPECT_EQ(mHub.findNearestEnemy(2, 100.0f, self), nullptr);
    EXPECT_EQ(mHub.findNearestEnemy(-1, 100.0f, self), nullptr);

    // findEnemy walks the all-enemies table in order.
    auto beyond = [](cUnit* e, void* x) { return static_cast<uEnemy*>(e)->mWorldMatrix.m[3][0] > *static_cast<float*>(x); };
    float x = 0.5f;
    EXPECT_EQ(mHub.findEnemy(&x, beyond), near);
    x = 10.0f;
    EXPECT_EQ(mHub.findEnemy(&x, beyond), nullptr);
    EXPECT_EQ(mHub.findEnemy(&x, nullptr), nullptr);

    // A kind word of 2 reaches only the all-enemies table.
    mHub.clearEnemyList();
    EXPECT_TRUE(mHub.addEnemy(self, 2));
    EXPECT_EQ(mHub.NativeDaemarNum + mHub.ArtificialDaemarNum, 0u);
    EXPECT_EQ(mHub.AllDaemarNum, 1u);
}

TEST_F(sMediatorAccessTest, DeathSoundSlotsStopAtTheLimitAndKeepAHolder) {
    uEnemy* units[6];
    for (uEnemy*& u : units) u = enemyAt(0.0f, 0);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(mHub.reserveDeadSeSlot(units[i], 30.0f)) << i;
    EXPECT_FALSE(mHub.reserveDeadSeSlot(units[4], 30.0f));
    EXPECT_TRUE(mHub.reserveDeadSeSlot(units[2], 10.0f));
    EXPECT_EQ(mHub.mEnemyDeadSETimer[2], 30.0f); // the holder keeps its slot and time
    EXPECT_EQ(mHub.mpEnemyDeadSEUnit[4], nullptr);
    EXPECT_FALSE(mHub.reserveDeadSeSlot(nullptr, 1.0f));
    // A limit beyond the slots is held to them; a negative one refuses all.
    mHub.mEnemyDeadSELimitMax = 1000;
    EXPECT_TRUE(mHub.reserveDeadSeSlot(units[4], 1.0f));
    EXPECT_EQ(mHub.mpEnemyDeadSEUnit[4], units[4]);
    mHub.mEnemyDeadSELimitMax = -3;
    EXPECT_FALSE(mHub.reserveDeadSeSlot(units[5], 1.0f));
    // The actor's own call keeps whether it found no slot.
    EXPECT_FALSE(units[5]->registerEnemyTable(1.0f));
    EXPECT_TRUE(units[5]->mIsEnemyTableOverflow);
    mHub.mEnemyDeadSELimitMax = 6;
    EXPECT_TRUE(units[5]->registerEnemyTable(1.0f));
    EXPECT_FALSE(units[5]->mIsEnemyTableOverflow);
}

TEST_F(sMediatorAccessTest, BossGaugeFollowsTheHudAndTheKeptDropResets) {
    auto* hud = new uHUD_GUI_Mgr();
    ASSERT_TRUE(mUnits.addUnit(uHUD_GUI_Mgr::LINE, hud, 0));
    uEnemy* boss = enemyAt(7.0f, 0);
    mHub.setPendingDrop(2.0f, 3, 1, 1, 19);
    mHub.setBoss(boss, -1);
    EXPECT_EQ(mHub.getBoss(), boss);
    EXPECT_FALSE(hud->mBossHpOpen);
    EXPECT_EQ(mHub.mPendingDrop.mEnemyKind, -1);
    EXPECT_EQ(mHub.mPendingDrop.mOrbRate, 0.0f);
    mHub.setBoss(boss, 2);
    EXPECT_TRUE(hud->mBossHpOpen);
    EXPECT_EQ(hud->mBossHpGauge, 2);
    ZrVector3 pos;
    mHub.getBossPos(&pos);
    EXPECT_EQ(pos.x, 7.0f);
    mHub.clearBoss();
    EXPECT_EQ(mHub.getBoss(), nullptr);
    EXPECT_FALSE(hud->mBossHpOpen);
    mHub.getBossPos(&pos);
    EXPECT_EQ(pos.x, 0.0f);
    EXPECT_EQ(mHub.findHudGuiMgr(), hud);
    EXPECT_EQ(mHub.countUnitsOnLine(&uEnemy::DTI, 15), 1u);
    EXPECT_EQ(mHub.countUnitsOnLine(&uEnemy::DTI, 400), 0u);
    EXPECT_EQ(mHub.findUnitOnLine(&cUnit::DTI, 15, nullptr, nullptr), boss);
    EXPECT_EQ(mHub.findUnitOnLine(&uOrb00::DTI, 15, nullptr, nullptr), nullptr);

    // The kept drop comes out without random orbs.
    sKaldoItem items;
    items.mOrbParam = 1.0f;
    mHub.setPendingDrop(20.0f, 0, 0, 0, -1);
    mHub.dropPendingItems(ZrVector3());
    EXPECT_EQ(mHub.countUnitsOnLine(&uOrb00::DTI, sKaldoItem::ORB_LINE_PLAIN), 11u); // one 10, ten 1s
}

TEST_F(sMediatorAccessTest, PlayerQueriesAnswerNeutralValuesWithoutAPlayer) {
    ZrVector3 pos(9, 9, 9);
    mHub.getPlayerPos(&pos);
    EXPECT_EQ(pos.x, 0.0f);
    EXPECT_FALSE(mHub.isPlayerSolen());
    EXPECT_FALSE(mHub.isPlayerRavik());
    EXPECT_EQ(mHub.getPlayerHitPoint(), 0.0f);
    auto* player = new uPlayer();
    ASSERT_TRUE(mUnits.addUnit(3, player, 0));
    player->mPlayerCharId = 1;
    player->mHitPoint = 300.0f;
    player->mHitPointMax = 900.0f;
    player->mWorldMatrix.setRow(3, ZrVector4(1.0f, 2.0f, 3.0f, 1.0f));
    mHub.setPlayer(player);
    EXPECT_TRUE(mHub.isPlayerSolen());
    EXPECT_FALSE(mHub.isPlayerRavik());
    EXPECT_EQ(mHub.getPlayerHitPoint(), 300.0f);
    EXPECT_EQ(mHub.getPlayerHitPointMax(), 900.0f);
    mHub.getPlayerPos(&pos);
    EXPECT_EQ(pos.y, 2.0f);
    EXPECT_EQ(pos.w, 0.0f);
    mHub.getPlayerCenterPos(&pos);
    EXPECT_EQ(pos.z, 3.0f);
    player->mQuat = uCoord::quaternionOf(uCoord::rotationOf(player->mOrder, ZrVector3(0.0f, 0.5f, 0.0f)));
    ZrVector3 angle(1, 1, 1);
    mHub.getPlayerAngle(&angle);
    EXPECT_NEAR(angle.x, 0.0f, 1e-5f);
    EXPECT_NEAR(angle.y, 0.5f, 1e-5f);
    mHub.setPlayer(nullptr);
    angle = ZrVector3(1, 1, 1);
    mHub.getPlayerAngle(&angle);
    EXPECT_EQ(angle.y, 0.0f);
}

TEST_F(sMediatorAccessTest, TimerEventsReachEnemiesAndBossPlayersThatTakeThem) {
    uEnemy* taking = enemyAt(0.0f, 0);
    uEnemy* refusing = enemyAt(0.0f, 0);
    refusing->mActorFlag = uActor::FLAG_NO_TIMER_EVENT;
    auto* other = new cMessageActor();
    ASSERT_TRUE(mUnits.addUnit(16, other, 0));
    auto* elsewhere = new uEnemy();
    ASSERT_TRUE(mUnits.addUnit(14, elsewhere, 0));
    mHub.broadcastTimerEvent(6, other);
    EXPECT_EQ(taking->mTimerEventType, 6);
    EXPECT_EQ(taking->mpTimerEventActor, other);
    EXPECT_EQ(refusing->mTimerEventType, -1);
    EXPECT_EQ(other->mTimerEventType, -1); // neither an enemy nor a boss player
    EXPECT_EQ(elsewhere->mTimerEventType, -1);

    EXPECT_EQ(mHub.sendActorMessage(other, 3, 40, taking, 2, 0), 42);
    EXPECT_EQ(other->mKind, 3);
    EXPECT_EQ(other->mSender, taking);
    EXPECT_EQ(mHub.sendActorMessage(nullptr, 3, 40, taking, 2, 0), 0);
}

TEST_F(sMediatorAccessTest, PausingKeepsLineSeventeenAndRestoresTheBits) {
    mUnits.getLine(4).setAttr(sUnit::MoveLine::ATTR_PAUSE, true);
    mUnits.getLine(20).setAttr(sUnit::MoveLine::ATTR_DRAW, false);
    mHub.pauseMoveLines();
    EXPECT_TRUE(mHub.mLinePause.mPaused);
    for (uint32_t line = 0; line < 32; ++line) {
        EXPECT_EQ(mUnits.getLine(line).isPaused(), line != 17) << line;
        EXPECT_EQ(mUnits.getLine(line).isDrawn(), line == 17) << line;
    }
    mHub.pauseMoveLines(); // already paused: the kept bits stay
    mHub.mLinePause.mRestoreRequest = true;
    mHub.mLinePause.mPaused = false;
    mHub.restoreMoveLines();
    EXPECT_TRUE(mUnits.getLine(4).isPaused());
    EXPECT_FALSE(mUnits.getLine(5).isPaused());
    EXPECT_FALSE(mUnits.getLine(20).isDrawn());
    EXPECT_TRUE(mUnits.getLine(21).isDrawn());
}

TEST_F(sMediatorAccessTest, BattleStateFromTheRequestOrTheSwitch) {
    EXPECT_FALSE(mHub.isBattleState());
    mHub.setBattleState(1);
    EXPECT_TRUE(mHub.isBattleState());
    mHub.setBattleState(2);
    EXPECT_FALSE(mHub.isBattleState());
    sDip dip;
    dip.mData.mDipSw[5] = true;
    EXPECT_TRUE(mHub.isBattleState());
    dip.mData.mDipSw[5] = false;
    mHub.mEventBattleFlag = true;
    EXPECT_TRUE(mHub.isBattleState());
}

TEST_F(sMediatorAccessTest, SolenQueriesTheTriggerAndTheRestart) {
    EXPECT_EQ(mHub.getPlayerSolen(), nullptr);
    EXPECT_FALSE(mHub.isPlayerInDaemarTrigger());
    ZrMatrix44 m;
    m.m[0][0] = 5.0f;
    mHub.getPlayerMatrix(&m);
    EXPECT_EQ(m.m[0][0], 1.0f); // the identity without a player
    mHub.restartPlayer(ZrVector3(1, 1, 1), 2.0f, 3); // nothing to restart

    auto* solen = new cRestartSolen();
    ASSERT_TRUE(mUnits.addUnit(3, solen, 0));
    solen->mPlayerCharId = 1;
    solen->mRightHandPos[0] = ZrVector3(1, 0, 0);
    solen->mRightHandPos[1] = ZrVector3(2, 0, 0);
    solen->mWorldMatrix.m[3][1] = 4.0f;
    mHub.setPlayer(solen);
    EXPECT_EQ(mHub.getPlayerSolen(), solen);
    ZrVector3 hand;
    mHub.getPlayerRightHandPos(&hand);
    EXPECT_EQ(hand.x, 1.0f);
    solen->mRightHandSecond = true;
    mHub.getPlayerRightHandPos(&hand);
    EXPECT_EQ(hand.x, 2.0f);
    mHub.getPlayerMatrix(&m);
    EXPECT_EQ(m.m[3][1], 4.0f);
    EXPECT_FALSE(mHub.isPlayerInDaemarTrigger());
    solen->mTrigger = true;
    EXPECT_TRUE(mHub.isPlayerInDaemarTrigger());
    mHub.restartPlayer(ZrVector3(7, 8, 9), 90.0f, 2);
    EXPECT_EQ(solen->mPos.y, 8.0f);
    EXPECT_EQ(solen->mAngle, 90.0f);
    EXPECT_EQ(solen->mArg, 2);
    // Character id 1 without the Solen class is no Solen.
    solen->mPlayerCharId = 0;
    EXPECT_EQ(mHub.getPlayerSolen(), nullptr);
    EXPECT_TRUE(mHub.isPlayerRavik());
    mHub.getPlayerRightHandPos(&hand);
    EXPECT_EQ(hand.x, 0.0f);
}

TEST_F(sMediatorAccessTest, ModelValueArraysAreSizedZeroedAndBounded) {
    EXPECT_FALSE(mHub.sizeModelValues(nullptr, 4));
    mHub.setModelValue(nullptr, 0, 1.0f);
    auto* model = new uKaldoModel();
    ASSERT_TRUE(mUnits.addUnit(5, model, 0));
    ASSERT_TRUE(mHub.sizeModelValues(model, 5));
    ASSERT_NE(model->mpModelValue, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(model->mpModelValue) % 16, 0u);
    EXPECT_EQ(model->mModelValueNum, 5u);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(model->mpModelValue[i], 0.0f);
    mHub.setModelValue(model, 4, 2.5f);
    mHub.setModelValue(model, 5, 9.0f); // past the array: nothing
    EXPECT_EQ(model->mpModelValue[4], 2.5f);
    ASSERT_TRUE(mHub.sizeModelValues(model, 2));
    EXPECT_EQ(model->mpModelValue[1], 0.0f);
    EXPECT_TRUE(mHub.sizeModelValues(model, 0));
    EXPECT_EQ(model->mpModelValue, nullptr);
    EXPECT_EQ(model->mModelValueNum, 0u);
    mHub.setModelValue(model, 0, 1.0f);
    ASSERT_TRUE(mHub.sizeModelValues(model, 3)); // freed with the unit
}

TEST_F(sMediatorAccessTest, AlternativeTargetLivesWithItsUnit) {
    auto* first = new uEm036();
    ASSERT_TRUE(mUnits.addUnit(15, first, 0));
    EXPECT_EQ(mHub.getAltTarget(), first);
    {
        uEm036 second;
        EXPECT_EQ(mHub.getAltTarget(), &second);
    }
    EXPECT_EQ(mHub.getAltTarget(), nullptr);
    mHub.setAltTarget(first);
    mUnits.clear();
    EXPECT_EQ(mHub.getAltTarget(), nullptr);
}

TEST_F(sMediatorAccessTest, ManagersAndShadowBitsWithoutARoom) {
    EXPECT_EQ(mHub.findCockpitMgr(), nullptr);
    EXPECT_EQ(mHub.placeHudSubScreen(2), nullptr);
    auto* cockpit = new uCockpitMgr();
    ASSERT_TRUE(mUnits.addUnit(uHUD_GUI_Mgr::LINE, cockpit, 0));
    auto* hud = new uHUD_GUI_Mgr();
    ASSERT_TRUE(mUnits.addUnit(uHUD_GUI_Mgr::LINE, hud, 0));
    EXPECT_EQ(mHub.findCockpitMgr(), cockpit);
    EXPECT_EQ(mHub.findHudGuiMgr(), hud);
    EXPECT_EQ(mHub.placeHudSubScreen(2), nullptr); // the manager has no second screen
    uEnemy* enemy = enemyAt(0.0f, 0);
    EXPECT_EQ(mHub.getEnemyShadowCast(enemy), 1u);
    EXPECT_EQ(mHub.getEnemyShadowRecv(enemy), 1u);
    EXPECT_TRUE(mHub.isRenderOptionA());
    EXPECT_TRUE(mHub.isRenderOptionB());
    EXPECT_FALSE(mHub.isMissionCharaSpecial()); // no live mission
}

TEST_F(sMediatorAccessTest, ShadowBitsAndTheMissionCharacterFromTheLiveAreas) {
    sArea areas;
    auto* mission = new aMission00();
    auto* room = static_cast<aRoom*>(ZrDTI::findByName("aRoom998")->newInstance());
    ASSERT_NE(room, nullptr);
    areas.mpArea[2] = mission;
    areas.mpArea[3] = room;
    areas.mAreaPt = 4;
    uEnemy* enemy = enemyAt(0.0f, 0);
    EXPECT_EQ(mHub.getEnemyShadowCast(enemy), 1u); // no room defaults
    rRoomDefault defaults;
    room->mpRoomDefault = &defaults;
    const struct {
        bool off, off1;
        uint32_t bits;
    } cases[] = {{false, true, 1u}, {true, true, 0u}, {false, false, 3u}, {true, false, 2u}};
    for (const auto& c : cases) {
        defaults.mData.mEnemyShadowCastOff = c.off;
        defaults.mData.mEnemyShadowCastOff1 = c.off1;
        defaults.mData.mEnemyShadowRecvOff = c.off;
        defaults.mData.mEnemyShadowRecvOff1 = c.off1;
        EXPECT_EQ(mHub.getEnemyShadowCast(enemy), c.bits) << c.off << c.off1;
        EXPECT_EQ(mHub.getEnemyShadowRecv(enemy), c.bits) << c.off << c.off1;
    }
    room->mpRoomDefault = nullptr;

    const struct {
        uint8_t chara;
        int32_t missionNo;
        bool special;
    } charas[] = {{0, 1, false}, {1, 1, true}, {2, 1, true}, {3, 1, false}, {4, 1, true}, {2, 3, false}};
    for (const auto& c : charas) {
        mission->mPlayerID = c.chara;
        mHub.mMissionNo = c.missionNo;
        EXPECT_EQ(mHub.isMissionCharaSpecial(), c.special) << int(c.chara) << " " << c.missionNo;
    }
    areas.mpArea[2] = areas.mpArea[3] = nullptr;
    areas.mAreaPt = 0;
    delete room;
    delete mission;
}

TEST_F(sMediatorAccessTest, TheHudSubScreenMovesInModeTwoScaledToTheScreen) {
    sRender render;
    render.mScreenSize = {1280, 720};
    auto* hud = new uHUD_GUI_Mgr();
    ASSERT_TRUE(mUnits.addUnit(uHUD_GUI_Mgr::LINE, hud, 0));
    auto* screen = new uCoord();
    ASSERT_TRUE(mUnits.addUnit(uHUD_GUI_Mgr::LINE, screen, 0));
    hud->mpSubScreen = screen;
    screen->mPos = ZrVector3(1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(mHub.placeHudSubScreen(1), screen);
    EXPECT_EQ(screen->mPos.x, 1.0f);
    EXPECT_EQ(mHub.placeHudSubScreen(2), screen);
    EXPECT_FLOAT_EQ(screen->mPos.x, 500.0f * 1280.0f / 1920.0f);
    EXPECT_FLOAT_EQ(screen->mPos.y, -100.0f);
    EXPECT_EQ(screen->mPos.z, 3.0f);
    EXPECT_EQ(screen->mPos.w, 0.0f);
}

} // namespace
