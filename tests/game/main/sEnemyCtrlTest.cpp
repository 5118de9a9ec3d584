#include "engine/app/sUnit.h"
#include "engine/core/ZrPropertyList.h"
#include "game/enemy/cPermitAttack.h"
#include "game/enemy/uEnemy.h"
#include "game/enemy/uEnemySetCtrl.h"
#include "game/main/save/sSave.h"
#include "game/main/sEnemyCtrl.h"
#include "game/main/sWorkRate.h"

#include <gtest/gtest.h>

namespace {

class sEnemyCtrlTest : public ::testing::Test {
protected:
    /// A spawn set's group of `attackNum` tokens.
    int32_t makeSet(int32_t attackNum) {
        const int32_t place = mCtrl.createPermitList(attackNum);
        EXPECT_GE(place, 0);
        return place;
    }
    cUnit* enemy(int i) { return reinterpret_cast<cUnit*>(&mEnemyTags[i]); }

    sUnit mUnits{32, 64};
    sWorkRate mRates;
    sEnemyCtrl mCtrl;
    char mEnemyTags[16] = {};
};

TEST_F(sEnemyCtrlTest, ASpawnSetLetsOnlyItsAttackNumberOfEnemiesAttackAtOnce) {
    const int32_t place = makeSet(3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(mCtrl.requestPermit(place, 30.0f, enemy(i))) << i;
    EXPECT_FALSE(mCtrl.hasFreePermit(place));
    EXPECT_FALSE(mCtrl.requestPermit(place, 30.0f, enemy(3)));

    mCtrl.releasePermit(place, enemy(1));
    EXPECT_EQ(mCtrl.getPermitTime(place, enemy(1)), 0.0f);
    EXPECT_TRUE(mCtrl.requestPermit(place, 12.0f, enemy(3)));
    EXPECT_EQ(mCtrl.getPermitTime(place, enemy(3)), 12.0f);
    mCtrl.releasePermit(place, enemy(9)); // holds none: nothing changes
    EXPECT_FALSE(mCtrl.hasFreePermit(place));
}

TEST_F(sEnemyCtrlTest, TokenCountsAreHeldToTenAndZeroAllowsNoAttack) {
    const struct {
        int32_t attackNum;
        int32_t tokens;
    } cases[] = {{12, 10}, {10, 10}, {1, 1}, {0, 0}, {-4, 0}};
    for (const auto& c : cases) {
        sEnemyCtrl ctrl;
        const int32_t place = ctrl.createPermitList(c.attackNum);
        ASSERT_EQ(place, 0);
        int32_t granted = 0;
        while (granted <= cPermitAttack::TOKEN_NUM && ctrl.requestPermit(place, 5.0f, enemy(granted))) ++granted;
        EXPECT_EQ(granted, c.tokens) << c.attackNum;
        EXPECT_FALSE(ctrl.hasFreePermit(place)) << c.attackNum;
    }
}

TEST_F(sEnemyCtrlTest, EightGroupsFillThePlacesAndBadPlacesAreRefused) {
    for (int32_t i = 0; i < sEnemyCtrl::PERMIT_LIST_NUM; ++i) EXPECT_EQ(mCtrl.createPermitList(2), i);
    EXPECT_EQ(mCtrl.createPermitList(2), -1);
    mCtrl.releasePermitList(5);
    EXPECT_EQ(mCtrl.getPermitList(5), nullptr);
    EXPECT_EQ(mCtrl.createPermitList(4), 5); // the first empty place again

    for (int32_t bad : {-1, 8, 100}) {
        EXPECT_FALSE(mCtrl.hasFreePermit(bad));
        EXPECT_FALSE(mCtrl.requestPermit(bad, 1.0f, enemy(0)));
        EXPECT_EQ(mCtrl.getPermitTime(bad, enemy(0)), 0.0f);
        mCtrl.releasePermit(bad, enemy(0));
        mCtrl.releasePermitList(bad);
    }
    mCtrl.clear();
    for (int32_t i = 0; i < sEnemyCtrl::PERMIT_LIST_NUM; ++i) EXPECT_EQ(mCtrl.getPermitList(i), nullptr);
}

// Frame delta 1 (no main system): a token of 30 frames is still held with 0 left and
// freed on the frame its time falls below 0.
TEST_F(sEnemyCtrlTest, ATokenRunsOutTheFrameItsTimeFallsBelowZero) {
    const int32_t place = makeSet(1);
    ASSERT_TRUE(mCtrl.requestPermit(place, 30.0f, enemy(0)));
    for (int f = 0; f < 30; ++f) mCtrl.move();
    EXPECT_EQ(mCtrl.getPermitTime(place, enemy(0)), 0.0f);
    EXPECT_FALSE(mCtrl.hasFreePermit(place)); // exactly 0: kept one more frame
    mCtrl.move();
    EXPECT_TRUE(mCtrl.hasFreePermit(place));

    // Slow motion on work-rate group 0 slows the tokens down.
    mRates.setRate(0, 0.5f);
    ASSERT_TRUE(mCtrl.requestPermit(place, 2.0f, enemy(1)));
    mCtrl.move();
    EXPECT_EQ(mCtrl.getPermitTime(place, enemy(1)), 1.5f);
}

TEST_F(sEnemyCtrlTest, DeathsCountPerKindAndInTheSavesLifetimeTotal) {
    sSave save;
    save.mEnemyDieCnt = 999998;
    for (int32_t kind : {3, 3, 17}) mCtrl.addDieCount(kind);
    EXPECT_EQ(mCtrl.getDieCount(3), 2);
    EXPECT_EQ(mCtrl.getDieCount(17), 1);
    EXPECT_EQ(mCtrl.getDieCount(-1), 3);
    EXPECT_EQ(save.mEnemyDieCnt, 999999); // the lifetime total stops there

    // Kinds outside 0-40 count nowhere and read 0.
    for (int32_t bad : {41, -2, 1000}) {
        mCtrl.addDieCount(bad);
        EXPECT_EQ(mCtrl.getDieCount(bad), 0);
    }
    EXPECT_EQ(mCtrl.getDieCount(-1), 3);
    mCtrl.clearDieCount();
    EXPECT_EQ(mCtrl.getDieCount(-1), 0);

    save.mEnemyDieCnt = 5;
    save.addEnemyDieCount(-10);
    EXPECT_EQ(save.mEnemyDieCnt, 0);
}

TEST_F(sEnemyCtrlTest, BattleCountsReadTheEnemyLinesAndTheSpawnSets) {
    uEnemy* fighting = new uEnemy();
    fighting->mBattle = true;
    uEnemy* idle = new uEnemy();
    uEnemy* elsewhere = new uEnemy(); // line 14 is not read
    elsewhere->mBattle = true;
    uEnemy* second = new uEnemy();
    second->mBattle = true;
    ASSERT_TRUE(mUnits.addUnit(15, fighting, 0));
    ASSERT_TRUE(mUnits.addUnit(15, idle, 0));
    ASSERT_TRUE(mUnits.addUnit(14, elsewhere, 0));
    ASSERT_TRUE(mUnits.addUnit(16, second, 0));
    EXPECT_EQ(mCtrl.countBattleEnemies(), 2);

    uEnemySetCtrl* a = new uEnemySetCtrl();
    a->mBattleMember = 3;
    uEnemySetCtrl* b = new uEnemySetCtrl();
    b->mBattleMember = 2;
    ASSERT_TRUE(mUnits.addUnit(1, a, 0));
    ASSERT_TRUE(mUnits.addUnit(1, b, 0));
    EXPECT_EQ(mCtrl.countBattleMembers(), 5);
}

TEST_F(sEnemyCtrlTest, ThePropertyListShowsTheGroupsAndTheCounters) {
    ZrPropertyList list;
    mCtrl.createProperty(&list);
    const ZrProperty* groups = list.find("mpPermitAttackList");
    const ZrProperty* counts = list.find("mEnemyDieCnt");
    ASSERT_NE(groups, nullptr);
    ASSERT_NE(counts, nullptr);
    EXPECT_EQ(groups->mType, ZrProperty::TYPE_CLASSREF);
    EXPECT_EQ(counts->mType, ZrProperty::TYPE_S32);
    EXPECT_TRUE(groups->isArray() && counts->isArray());
    EXPECT_EQ(groups->mCount, 8u);
    EXPECT_EQ(counts->mCount, 41u);
}

} // namespace
