#include "engine/app/sUnit.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrRandom.h"
#include "engine/model/uModel.h"
#include "game/enemy/uEnemy.h"
#include "game/main/sKaldoItem.h"
#include "game/main/sMediator.h"
#include "game/main/sProcessCtrl.h"
#include "game/player/uPlayer.h"
#include "game/screen/uHUD_GUI_Mgr.h"
#include "game/stage/uOrb00.h"

#include <gtest/gtest.h>

#include <cstring>

#include <array>
#include <cmath>
#include <vector>

namespace {

// The item system with the hub and the unit system whose lines take the orbs.
class sKaldoItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        mHub.mMissionNo = 1;
        mHub.mRoomNo = 100;
    }
    /// The orbs on move line `line`, head to tail.
    std::vector<uOrb00*> orbs(uint32_t line = sKaldoItem::ORB_LINE_PLAIN) {
        std::vector<uOrb00*> out;
        for (cUnit* u = mUnits.getLine(line).mpHead; u; u = u->mpNext)
            if (u->isKindOf(&uOrb00::DTI)) out.push_back(static_cast<uOrb00*>(u));
        return out;
    }
    /// Orbs on line 16 counted by kind.
    std::array<uint32_t, 11> kinds() {
        std::array<uint32_t, 11> n{};
        for (uOrb00* o : orbs()) ++n[o->mOrbType];
        return n;
    }
    /// The red value on line 16.
    int32_t redValue() {
        int32_t v = 0;
        for (uOrb00* o : orbs())
            if (o->mOrbType < 5) v += uOrb00::getOrbValue(o->mOrbType);
        return v;
    }
    uPlayer* addPlayer(float hp, float hpMax) {
        auto* p = new uPlayer();
        EXPECT_TRUE(mUnits.addUnit(3, p, 0));
        p->mHitPoint = hp;
        p->mHitPointMax = hpMax;
        mHub.setPlayer(p);
        return p;
    }
    uEnemy* addEnemy(int32_t kind) {
        auto* e = new uEnemy();
        EXPECT_TRUE(mUnits.addUnit(15, e, 0));
        e->mEnemyKind = kind;
        return e;
    }

    sUnit mUnits{32, 64};
    sMediator mHub;
    sKaldoItem mItems;
    const ZrVector3 mPos{1.0f, 2.0f, 3.0f};
};

TEST_F(sKaldoItemTest, RedAmountsBreakIntoPiecesLargestFirst) {
    const struct {
        int32_t amount;
        std::array<uint32_t, 5> pieces; // 1000, 100, 20, 10, 1
    } cases[] = {
        {0, {0, 0, 0, 0, 0}},     {-7, {0, 0, 0, 0, 0}},     {9, {0, 0, 0, 0, 9}},
        {35, {0, 0, 0, 2, 15}},   {1000, {0, 10, 0, 0, 0}},  {12345, {12, 3, 2, 0, 5}},
        {40, {0, 0, 0, 3, 10}},   {100, {0, 0, 0, 10, 0}},
    };
    for (const auto& c : cases) {
        const sKaldoItem::RedOrbSplit s = sKaldoItem::splitRedOrbs(c.amount, 10);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(s.mCount[i], c.pieces[i]) << c.amount << " size " << i;
    }
    // No exchange at 0; a huge minimum leaves only 1s.
    const sKaldoItem::RedOrbSplit none = sKaldoItem::splitRedOrbs(35, 0);
    EXPECT_EQ(none.mCount[2], 1u);
    EXPECT_EQ(none.mCount[3], 1u);
    EXPECT_EQ(none.mCount[4], 5u);
    const sKaldoItem::RedOrbSplit all = sKaldoItem::splitRedOrbs(1234, 0xFFFFFFFFu);
    EXPECT_EQ(all.mCount[4], 1234u);
    EXPECT_EQ(all.total(), 1234u);
}

TEST_F(sKaldoItemTest, ADropThrowsThePiecesInOrderThreeEveryFiveFrames) {
    mItems.dropRedOrbs(nullptr, mPos, 12345);
    const std::vector<uOrb00*> o = orbs();
    ASSERT_EQ(o.size(), 22u);
    EXPECT_EQ(redValue(), 12345);
    EXPECT_EQ(o.front()->mOrbType, 4);
    EXPECT_EQ(o.back()->mOrbType, 0);
    for (size_t i = 1; i < o.size(); ++i) EXPECT_GE(o[i - 1]->mOrbType, o[i]->mOrbType);
    EXPECT_EQ(o[2]->mDelay, 0.0f);
    EXPECT_EQ(o[3]->mDelay, 5.0f);
    EXPECT_EQ(o[21]->mDelay, 35.0f);
    // The orb carries the system's flight parameters and a launch within the angles.
    const uOrb00& a = *o[0];
    EXPECT_EQ(a.mOrbSetPos.x, 1.0f);
    EXPECT_EQ(a.mOrbSetPos.z, 3.0f);
    EXPECT_EQ(a.mAcceleration.y, -2000.0f);
    EXPECT_EQ(a.mReflect, 0.825f);
    EXPECT_EQ(a.mSpringRatio, 0.9f);
    EXPECT_EQ(a.mDumperRatio, 0.95f);
    const float speed = std::sqrt(a.mVelocity.x * a.mVelocity.x + a.mVelocity.y * a.mVelocity.y +
                                  a.mVelocity.z * a.mVelocity.z);
    EXPECT_GE(speed, 599.9f);
    EXPECT_LT(speed, 700.1f);
    const float elevation = std::asin(a.mVelocity.y / speed) * 180.0f / 3.14159265f;
    EXPECT_GE(elevation, 69.9f);
    EXPECT_LT(elevation, 80.1f);
    EXPECT_GE(a.mSpinAngle, 0.0f);
    EXPECT_LT(a.mSpinAngle, 360.0f);
}

TEST_F(sKaldoItemTest, TheThirtyFirstOrbComesFiftyFramesLateAndMovingOrbsUseLineNine) {
    mItems.dropOrbs(31, mPos, 5, 0);
    const std::vector<uOrb00*> o = orbs();
    ASSERT_EQ(o.size(), 31u);
    EXPECT_EQ(o[30]->mDelay, 50.0f);
    EXPECT_EQ(o[29]->mDelay, 45.0f);
    EXPECT_TRUE(mItems.throwOrb(mPos, 0, 1, 0.0f));
    EXPECT_EQ(orbs(sKaldoItem::ORB_LINE_MOVING).size(), 1u);
    EXPECT_EQ(orbs(sKaldoItem::ORB_LINE_MOVING)[0]->mOrbMoveType, 1);
    // A kind outside the table makes nothing.
    EXPECT_FALSE(mItems.throwOrb(mPos, 11, 0, 0.0f));
    EXPECT_FALSE(mItems.throwOrbToward(mPos, ZrVector3(1, 0, 0), 200, 0, 0.0f));
    EXPECT_EQ(orbs().size(), 31u);
}

TEST_F(sKaldoItemTest, ThrowsTowardADirectionTurnSidewaysAndStraightUpGoesFlat) {
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(mItems.throwOrbToward(mPos, ZrVector3(0, 5, 0), 6, 0, 0.0f));
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(mItems.throwOrbToward(mPos, ZrVector3(0, 0, 3), 6, 0, 0.0f));
    const std::vector<uOrb00*> o = orbs();
    ASSERT_EQ(o.size(), 40u);
    for (int i = 0; i < 40; ++i) {
        const ZrVector3& v = o[i]->mVelocity;
        const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_GE(speed, 599.9f);
        EXPECT_LT(speed, 700.1f);
        // At most 29 degrees off +z, both for straight up and for +z itself.
        EXPECT_GE(v.z / speed, std::cos(29.5f * 3.14159265f / 180.0f)) << i;
    }
    // Only green kinds are thrown by the item form.
    mItems.throwItemsToward(nullptr, mPos, ZrVector3(1, 0, 0), 3, 7);
    mItems.throwItemsToward(nullptr, mPos, ZrVector3(1, 0, 0), 3, 8);
    EXPECT_EQ(orbs().size(), 43u);
}

TEST_F(sKaldoItemTest, EnemyRedOrbsByLevelRateAndKindBonus) {
    mItems.mOrbParam = 1.0f;
    const struct {
        int32_t unitKind; // -1: no unit
        int32_t enemyKind;
        int32_t level;
        int32_t value;
    } cases[] = {
        {-1, -1, 0, 10},   {-1, -1, 7, 77},   {-1, -1, 8, 5},     {-1, -1, 9, 0},  {-1, -1, -1, 0},
        {18, -1, 0, 1510}, {28, -1, 0, 10},   {-1, 28, 0, 1510},  {-1, 29, 1, 1520}, {5, 18, 0, 10},
    };
    for (const auto& c : cases) {
        mUnits.clear();
        cUnit* unit = c.unitKind >= 0 ? addEnemy(c.unitKind) : nullptr;
        const int32_t before = mHub.mOrbMissionAll;
        mItems.dropEnemyRedOrbs(unit, mPos, 10.0f, c.level, c.enemyKind);
        EXPECT_EQ(redValue(), c.value) << c.unitKind << " " << c.enemyKind << " " << c.level;
        EXPECT_EQ(mHub.mOrbMissionAll - before, c.value) << c.unitKind << " " << c.enemyKind << " " << c.level;
    }
}

TEST_F(sKaldoItemTest, ManyEnemiesWithKaedricCreditOrLoseTheOnes) {
    sProcessCtrl process;
    process.mEnemyNum = 31;
    addPlayer(100.0f, 100.0f)->mPlayerCharId = 2;
    mHub.mGameDifficulty = 4;
    const struct {
        int32_t room;
        int32_t credit;
    } cases[] = {{12, 15}, {301, 15}, {13, 0}}; // 25: one 10 and fifteen 1s
    for (const auto& c : cases) {
        mHub.mRoomNo = c.room;
        mHub.mOrbCount = 500;
        mItems.dropRedOrbs(nullptr, mPos, 25);
        EXPECT_EQ(kinds()[0], 0u) << c.room;
        EXPECT_EQ(mHub.mOrbCount, 500 + c.credit) << c.room;
    }
    EXPECT_EQ(kinds()[1], 3u); // the 10 was thrown each time
    // Below the thresholds the ones fly.
    process.mEnemyNum = 30;
    mItems.dropRedOrbs(nullptr, mPos, 5);
    EXPECT_EQ(kinds()[0], 5u);
}

TEST_F(sKaldoItemTest, RandomOrbsNeedAWoundedPlayerAndADropLevelBelowEight) {
    uPlayer* player = addPlayer(1000.0f, 1000.0f);
    player->mDaemarGaugeMax = 10000.0f;
    for (int32_t level = 0; level < 10; ++level)
        for (int i = 0; i < 50; ++i) {
            mItems.dropGreenOrbs(nullptr, mPos, 1.0f, level);
            mItems.dropWhiteOrbs(nullptr, mPos, 1.0f, level);
        }
    EXPECT_TRUE(orbs().empty());
    player->mHitPoint = 100.0f; // under a quarter
    for (int i = 0; i < 200; ++i) {
        mItems.dropGreenOrbs(nullptr, mPos, 1.0f, 8);
        mItems.dropWhiteOrbs(nullptr, mPos, 1.0f, 8);
    }
    EXPECT_TRUE(orbs().empty());
    for (int i = 0; i < 200; ++i) mItems.dropGreenOrbs(nullptr, mPos, 1.0f, 7);
    const std::array<uint32_t, 11> n = kinds();
    EXPECT_GT(n[5] + n[6], 0u);
    EXPECT_EQ(n[7], 0u); // a maximum of 1000: no large orb
    EXPECT_EQ(n[8] + n[9] + n[10], 0u);
    mHub.setPlayer(nullptr);
    mUnits.clear();
    mItems.dropGreenOrbs(nullptr, mPos, 1.0f, 7);
    mItems.dropWhiteOrbs(nullptr, mPos, 1.0f, 7);
    EXPECT_TRUE(orbs().empty());
}

TEST_F(sKaldoItemTest, FixedGreenAndWhiteOrbsByType) {
    const struct {
        int32_t green, white;
        std::array<uint32_t, 6> n; // kinds 5 to 10
    } cases[] = {
        {0, 0, {0, 0, 0, 0, 0, 0}}, {1, 1, {1, 0, 0, 1, 0, 0}}, {2, 2, {3, 0, 0, 0, 1, 0}},
        {3, 3, {0, 1, 0, 0, 0, 1}}, {4, 4, {0, 0, 1, 0, 1, 1}}, {5, 5, {0, 0, 2, 0, 0, 3}},
        {6, -1, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        mUnits.clear();
        mItems.dropItem(nullptr, mPos, 0.0f, 0, false, c.green, c.white, true, -1);
        const std::array<uint32_t, 11> n = kinds();
        for (int k = 0; k < 6; ++k) EXPECT_EQ(n[5 + k], c.n[k]) << c.green << "/" << c.white << " kind " << 5 + k;
    }
}

TEST_F(sKaldoItemTest, DeferredDropsWaitInTheHubAndSomeRoomsDropNothing) {
    uEnemy* boss = addEnemy(21);
    mItems.dropItem(boss, mPos, 100.0f, 2, true, 3, 2, false, -1);
    EXPECT_TRUE(orbs().empty());
    EXPECT_EQ(mHub.mPendingDrop.mEnemyKind, 21);
    EXPECT_EQ(mHub.mPendingDrop.mOrbRate, 100.0f);
    EXPECT_EQ(mHub.mPendingDrop.mDropLevel, 2);
    mItems.dropItem(nullptr, mPos, 100.0f, 2, true, 3, 2, false, -1); // no enemy: nothing
    EXPECT_TRUE(orbs().empty());
    mItems.mOrbParam = 1.0f;
    mHub.dropPendingItems(mPos);
    EXPECT_EQ(redValue(), 300 + 1500);
    EXPECT_EQ(kinds()[6], 1u);
    EXPECT_EQ(kinds()[9], 1u);

    mUnits.clear();
    mHub.mMissionNo = 20;
    const float timer = mHub.mSecretTimer;
    for (int32_t room : {11, 502}) {
        mHub.mRoomNo = room;
        mItems.dropItem(nullptr, mPos, 100.0f, 2, false, 3, 2, false, 18);
    }
    EXPECT_TRUE(orbs().empty());
    EXPECT_EQ(mHub.mSecretTimer, timer);
}

TEST_F(sKaldoItemTest, SurvivalKillsAddTimeByKindAndLevel) {
    auto* hud = new uHUD_GUI_Mgr();
    ASSERT_TRUE(mUnits.addUnit(uHUD_GUI_Mgr::LINE, hud, 0));
    mHub.mMissionNo = 50;
    const struct {
        int32_t kind; // -1: no unit
        int32_t level;
        float time;
    } cases[] = {{3, 1, 990.0f}, {-1, 7, 120.0f}, {12, 9, 1800.0f}, {20, 0, 0.0f}};
    for (const auto& c : cases) {
        mHub.mVigilIncrementTime = 0.0f;
        mHub.mVigilStylishTime = 0.0f;
        mHub.mSecretTimer = 0.0f;
        cUnit* unit = c.kind >= 0 ? addEnemy(c.kind) : nullptr;
        mItems.dropItem(unit, mPos, 0.0f, c.level, false, 0, 0, true, -1);
        EXPECT_FLOAT_EQ(mHub.mVigilIncrementTime, c.time) << c.kind;
        EXPECT_FLOAT_EQ(mHub.mVigilStylishTime, c.time) << c.kind;
        EXPECT_FLOAT_EQ(mHub.mSecretTimer, c.time) << c.kind;
        EXPECT_FLOAT_EQ(hud->mAddedTime, c.time) << c.kind;
    }
    EXPECT_EQ(hud->mAddedTimeNum, 4u);
    // An enemy kind past the table takes the base time.
    mHub.mVigilIncrementTime = 0.0f;
    mItems.addSurvivalBonusTime(addEnemy(41), 0);
    EXPECT_FLOAT_EQ(mHub.mVigilIncrementTime, 60.0f);
}

TEST_F(sKaldoItemTest, CoolDownTimersCountDownAndStopAtZero) {
    mItems.mCoolTime[0] = -1.0f;
    mItems.mCoolTime[1] = 5.0f;
    mItems.mCoolTime[2] = 0.5f;
    mItems.move();
    EXPECT_EQ(mItems.mCoolTime[0], 0.0f);
    EXPECT_EQ(mItems.mCoolTime[1], 4.0f);
    EXPECT_EQ(mItems.mCoolTime[2], -0.5f);
    mItems.move();
    EXPECT_EQ(mItems.mCoolTime[2], 0.0f);
    EXPECT_EQ(sKaldoItem::coolTimerOf(4), 0u);
    EXPECT_EQ(sKaldoItem::coolTimerOf(7), 1u);
    EXPECT_EQ(sKaldoItem::coolTimerOf(10), 2u);
}

TEST_F(sKaldoItemTest, JointDropsNeedAnExistingJoint) {
    uEnemy* enemy = addEnemy(5);
    uModel::Joint joints[2];
    joints[1].mWmat.setRow(3, ZrVector4(4.0f, 5.0f, 6.0f, 1.0f));
    uint8_t map[uModel::JOINT_NO_NUM];
    std::memset(map, uModel::NO_JOINT, sizeof(map));
    map[3] = 1;
    map[4] = 7; // past the array
    const uint8_t* ownMap = enemy->mpJointNoMap;
    enemy->mpJoint = joints;
    enemy->mJointNum = 2;
    enemy->mpJointNoMap = map;
    for (int32_t joint : {-1, 0, 4, 255, 256, 100000}) {
        mItems.dropItemAtJoint(enemy, joint, 0.0f, 0, false, 1, 0, true);
        EXPECT_TRUE(orbs().empty()) << joint;
    }
    mItems.dropItemAtJoint(nullptr, 3, 0.0f, 0, false, 1, 0, true);
    EXPECT_TRUE(orbs().empty());
    mItems.dropItemAtJoint(enemy, 3, 0.0f, 0, false, 1, 0, true);
    ASSERT_EQ(orbs().size(), 1u);
    EXPECT_EQ(orbs()[0]->mOrbSetPos.x, 4.0f);
    EXPECT_EQ(orbs()[0]->mOrbSetPos.z, 6.0f);
    EXPECT_EQ(orbs()[0]->mOrbSetPos.w, 0.0f);
    // Deferred, the enemy's drop goes to the hub.
    mItems.dropItemAtJoint(enemy, -1, 3.0f, 4, true, 2, 2, false);
    EXPECT_EQ(mHub.mPendingDrop.mEnemyKind, 5);
    EXPECT_EQ(mHub.mPendingDrop.mDropLevel, 4);
    EXPECT_EQ(orbs().size(), 1u);
    enemy->mpJoint = nullptr;
    enemy->mJointNum = 0;
    enemy->mpJointNoMap = ownMap;
}

TEST_F(sKaldoItemTest, PickUpEffectsPlayOncePerCoolDownAndColour) {
    mItems.dropOrbs(2, mPos, 0, 0);
    mItems.dropOrbs(1, mPos, 9, 0);
    const std::vector<uOrb00*> o = orbs();
    ASSERT_EQ(o.size(), 3u);
    EXPECT_EQ(o[0]->takePickupEffect(), 3);
    EXPECT_EQ(o[1]->takePickupEffect(), -1); // red still cooling down
    EXPECT_EQ(o[2]->takePickupEffect(), 39); // white has its own timer
    EXPECT_EQ(mItems.mCoolTime[0], sKaldoItem::COOL_TIME);
    for (int i = 0; i < 30; ++i) mItems.move();
    EXPECT_EQ(o[1]->takePickupEffect(), 3);
}

TEST_F(sKaldoItemTest, ThePropertyPageListsTheOrbParameters) {
    ZrPropertyList list;
    mItems.createProperty(&list);
    EXPECT_NE(list.find("mOrbExchange"), nullptr);
    EXPECT_NE(list.find("mOrbDumperRatio"), nullptr);
    EXPECT_EQ(list.find("mCoolTime"), nullptr);
}

} // namespace
