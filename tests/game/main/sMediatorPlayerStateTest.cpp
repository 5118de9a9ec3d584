#include "engine/app/sUnit.h"
#include "game/actor/uKaldoDemo.h"
#include "game/enemy/uEnemy.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/player/uPlayer.h"

#include <gtest/gtest.h>

namespace {

/// A player whose attacks use a chosen weapon and that counts its attack starts.
class cAttackPlayer : public uPlayer {
public:
    [[nodiscard]] int32_t getAttackWeapon(int32_t) const override { return mWeapon; }
    void onAttackStart() override { ++mStarts; }
    int32_t mWeapon = 0;
    int mStarts = 0;
};

class sMediatorPlayerStateTest : public ::testing::Test {
protected:
    uEnemy* enemyOn(uint32_t line) {
        auto* e = new uEnemy();
        EXPECT_TRUE(mUnits.addUnit(line, e, 0));
        return e;
    }

    sUnit mUnits{32, 64};
    sDip mDip;
    sMediator mHub;
};

TEST_F(sMediatorPlayerStateTest, TheRecordedPositionIsWhereTheLastMoveStarted) {
    ZrVector3 out(9, 9, 9);
    mHub.getPlayerPosOld(&out);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    out = ZrVector3(9, 9, 9);
    mHub.getPlayerPosOldHeight(&out);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, 0.0f);

    auto* player = new uPlayer();
    ASSERT_TRUE(mUnits.addUnit(13, player, 0));
    mHub.setPlayer(player);
    player->mPos = ZrVector3(1.0f, 2.0f, 3.0f);
    player->move();
    EXPECT_EQ(player->mPosNow.y, 2.0f);
    // The player goes on to (4, 5, 6) in this frame; the hub still answers the start.
    player->mPos = ZrVector3(4.0f, 5.0f, 6.0f);
    player->mWorldMatrix.setRow(3, ZrVector4(4.0f, 5.0f, 6.0f, 1.0f));
    mHub.getPlayerPosOld(&out);
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.y, 2.0f);
    EXPECT_EQ(out.z, 3.0f);
    EXPECT_EQ(out.w, 0.0f);
    mHub.getPlayerPosOldHeight(&out);
    EXPECT_EQ(out.x, 4.0f);
    EXPECT_EQ(out.y, 2.0f);
    EXPECT_EQ(out.z, 6.0f);
    // The next move keeps one step of history.
    player->move();
    EXPECT_EQ(player->mPosNow.x, 4.0f);
    EXPECT_EQ(player->mPosOld.x, 1.0f);
    mHub.getPlayerPosOld(&out);
    EXPECT_EQ(out.y, 5.0f);
}

TEST_F(sMediatorPlayerStateTest, TheDemoFlagComesFromTheRunningCutScene) {
    EXPECT_FALSE(mHub.getDemoFlag());
    auto* demo = new uKaldoDemo();
    ASSERT_TRUE(mUnits.addUnit(1, demo, 0));
    mHub.mpDemo = demo;
    EXPECT_FALSE(mHub.getDemoFlag());
    demo->mDemoFlag = 1;
    EXPECT_TRUE(mHub.getDemoFlag());
    // A unit of another class in the slot shows no flag.
    auto* other = new uEnemy();
    ASSERT_TRUE(mUnits.addUnit(1, other, 0));
    mHub.mpDemo = other;
    EXPECT_FALSE(mHub.getDemoFlag());
    mHub.mpDemo = nullptr;
    EXPECT_FALSE(mHub.getDemoFlag());
}

TEST_F(sMediatorPlayerStateTest, AnAttackStartReachesTheEnemiesThatTakeTimerEvents) {
    uEnemy* taking = enemyOn(15);
    uEnemy* second = enemyOn(16);
    uEnemy* refusing = enemyOn(15);
    refusing->mActorFlag = uActor::FLAG_NO_TIMER_EVENT;
    auto* player = new cAttackPlayer();
    ASSERT_TRUE(mUnits.addUnit(13, player, 0));

    // Not the hub's player: the ids move on, the enemies hear nothing.
    player->setAtckId(30, true);
    EXPECT_EQ(player->mAtckId, 30);
    EXPECT_EQ(player->mStarts, 1);
    EXPECT_EQ(taking->mTimerEventType, -1);

    // The attack class by the weapon the attack uses.
    mHub.setPlayer(player);
    const struct {
        int32_t weapon, attackClass;
    } cases[] = {{0, 0}, {1, 1}, {3, 2}, {4, 3}, {2, 0}, {-1, 0}};
    for (const auto& c : cases) {
        player->mWeapon = c.weapon;
        player->setAtckId(31, true);
        EXPECT_EQ(taking->mTimerEventType, c.attackClass) << c.weapon;
        EXPECT_EQ(second->mTimerEventType, c.attackClass) << c.weapon;
        EXPECT_EQ(taking->mpTimerEventActor, player);
    }
    EXPECT_EQ(refusing->mTimerEventType, -1);
    EXPECT_EQ(refusing->mpTimerEventActor, nullptr);

    // Id 0 moves the id on but keeps the last non-zero ids.
    player->setAtckId(0, false);
    EXPECT_EQ(player->mAtckId, 0);
    EXPECT_EQ(player->mAtckIdOld, 31);
    EXPECT_EQ(player->mAtckId_Enable, 31);
    EXPECT_EQ(player->mAtckIdOld_Enable, 31);
    player->setAtckId(5, false);
    EXPECT_EQ(player->mAtckIdOld, 0);
    EXPECT_EQ(player->mAtckIdOld_Enable, 31);
    EXPECT_EQ(player->mAtckId_Enable, 5);
}

TEST_F(sMediatorPlayerStateTest, TheCampaignRankCountsOnlyInTheThirdCampaign) {
    // Mission 1, difficulty 1, no orbs placed, best time, flags 1 and 3 (no modifiers):
    // rank points = (style points + the clear bonus 500) x 6 against 1200 2200 3600 6000;
    // the answer is whether the final grade is 2 or above.
    cMissionEvaluate& score = mHub.mMissionScore;
    mHub.mMissionNo = 1;
    mHub.mGameDifficulty = 1;
    score.mPlayTime = 100.0f;
    score.setFlag(1, true);
    score.setFlag(3, true);
    const struct {
        int32_t campaign;
        float battlePoints;
        int32_t forced;
        bool passed;
    } table[] = {
        {2, 1000.0f, -1, false},  // (100 + 500) x 6 = 3600: grade 1
        {2, 990.0f, -1, true},    // (99 + 500) x 6 = 3594: grade 2
        {2, 0.0f, -1, true},      // 3000: grade 2
        {0, 990.0f, -1, false},   // other campaigns never pass
        {1, 990.0f, 3, false},    // the forced characters count only in the third campaign
        {2, 1000.0f, 3, true},    // forced Vyra passes
        {2, 990.0f, 4, false},    // forced Meriel does not
    };
    for (const auto& c : table) {
        mHub.mCampaignNo = c.campaign;
        mDip.mData.mForcePlayCharId = c.forced;
        score.BattlePointTotal = c.battlePoints;
        score.HunterRankPoint = -1;
        EXPECT_EQ(mHub.isCampaignRankPassed(), c.passed) << c.campaign << " " << c.battlePoints << " " << c.forced;
        // The evaluation runs (with the clear bonus) only for the third campaign.
        EXPECT_EQ(score.HunterRankPoint == -1, c.campaign != 2) << c.campaign;
    }

    // In a secret mission the evaluation is not run again: the last grade answers.
    mHub.mCampaignNo = 2;
    mDip.mData.mForcePlayCharId = -1;
    score.BattlePointTotal = 990.0f;
    ASSERT_TRUE(mHub.isCampaignRankPassed());
    mHub.mSecretMissionFlag = true;
    score.BattlePointTotal = 1000.0f;
    EXPECT_TRUE(mHub.isCampaignRankPassed());
    EXPECT_EQ(score.calcRank(true), 0);
}

} // namespace
