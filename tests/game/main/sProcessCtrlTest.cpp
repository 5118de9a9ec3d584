#include "engine/app/sUnit.h"
#include "engine/core/ZrPropertyList.h"
#include "game/enemy/cAttackRecord.h"
#include "game/enemy/uEm011.h"
#include "game/enemy/uEm012.h"
#include "game/enemy/uEm013.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/sProcessCtrl.h"
#include "game/main/save/sSave.h"
#include "game/player/uPlKaedricShell_ZettoDamage.h"

#include <gtest/gtest.h>

namespace {

/// A class of ours deriving from `uEm013`: only the exact class is told apart in room 306.
class uProcessCtrlTestEm013Kin : public uEm013 {
    ZR_DTI_DECLARE(uProcessCtrlTestEm013Kin)
};

} // namespace

ZR_DTI_DEFINE(uProcessCtrlTestEm013Kin, uEm013, 0)

namespace {

class sProcessCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        mHub.mGameDifficulty = 4;
        mSave.setShadowQuality(0);
    }
    template <class T>
    T* addUnit() {
        T* unit = new T();
        EXPECT_TRUE(mUnits.addUnit(10, unit, 0));
        return unit;
    }
    void setEnemies(int32_t n) {
        mCtrl.reset();
        for (int32_t i = 0; i < n; ++i) mCtrl.addEnemy();
    }

    sUnit mUnits{32, 64};
    sMediator mHub;
    sSave mSave;
    sProcessCtrl mCtrl;
};

TEST_F(sProcessCtrlTest, TheCountStaysWithinItsBounds) {
    mCtrl.removeEnemy();
    EXPECT_EQ(mCtrl.mEnemyNum, 0);
    for (int i = 0; i < 10001; ++i) mCtrl.addEnemy();
    EXPECT_EQ(mCtrl.mEnemyNum, sProcessCtrl::ENEMY_NUM_MAX);
    mCtrl.removeEnemy();
    EXPECT_EQ(mCtrl.mEnemyNum, 9999);
    mCtrl.reset();
    EXPECT_EQ(mCtrl.mEnemyNum, 0);
}

TEST_F(sProcessCtrlTest, EnemiesCountThemselvesInAtStartUpAndOutAtTheirFirstEnd) {
    uEm011* a = addUnit<uEm011>();
    addUnit<uEm012>();
    mUnits.move();
    EXPECT_EQ(mCtrl.mEnemyNum, 2);
    mUnits.move(); // start-up runs once
    EXPECT_EQ(mCtrl.mEnemyNum, 2);
    a->die();
    a->die(); // a second end request counts nothing
    EXPECT_EQ(mCtrl.mEnemyNum, 1);
}

TEST_F(sProcessCtrlTest, ShadowsGoFromTheThresholdOnlyAtTheManyEnemyDifficulty) {
    uEm011* em = addUnit<uEm011>();
    const struct {
        int32_t difficulty;
        int32_t quality;
        int32_t room;
        int32_t enemies;
        bool suppressed;
    } cases[] = {
        {4, 0, 10, 6, true},   {4, 0, 10, 5, false}, {4, 1, 10, 6, true},  {4, 3, 10, 6, true},
        {4, 2, 10, 50, false}, {4, 2, 302, 0, false}, {3, 0, 10, 50, false}, {3, 0, 302, 0, false},
    };
    for (const auto& c : cases) {
        mHub.mGameDifficulty = c.difficulty;
        mSave.setShadowQuality(c.quality);
        mHub.mRoomNo = c.room;
        setEnemies(c.enemies);
        EXPECT_EQ(mCtrl.isSuppressed(nullptr), c.suppressed)
            << c.difficulty << " " << c.quality << " " << c.room << " " << c.enemies;
        // Room 306 aside, the unit's class changes nothing.
        EXPECT_EQ(mCtrl.isSuppressed(em), c.suppressed);
    }
}

TEST_F(sProcessCtrlTest, TheDebugSwitchForcesTheManyEnemyDifficulty) {
    sDip dip;
    mHub.mGameDifficulty = 1;
    mHub.mRoomNo = 10;
    setEnemies(6);
    EXPECT_FALSE(mCtrl.isSuppressed(nullptr));
    dip.mData.mForceModeQMH = true;
    EXPECT_TRUE(mCtrl.isSuppressed(nullptr));
}

TEST_F(sProcessCtrlTest, RoomThreeHundredTwoDarkensEveryUnitWhateverTheCount) {
    mHub.mRoomNo = 302;
    uEm012* em = addUnit<uEm012>();
    EXPECT_EQ(em->getMaterialVector().x, 1.0f);
    EXPECT_TRUE(mCtrl.isSuppressed(em));
    const ZrVector4& v = em->getMaterialVector();
    EXPECT_EQ(v.x, 0.4f);
    EXPECT_EQ(v.y, 0.4f);
    EXPECT_EQ(v.z, 0.4f);
    EXPECT_EQ(v.w, 0.0f);
    // Set again on each call.
    em->setMaterialVector(ZrVector4(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(mCtrl.isSuppressed(em));
    EXPECT_EQ(em->getMaterialVector().w, 0.0f);
    // A unit that is not a model is suppressed too.
    uPlKaedricShell_ZettoDamage* shell = addUnit<uPlKaedricShell_ZettoDamage>();
    EXPECT_TRUE(mCtrl.isSuppressed(shell));
}

TEST_F(sProcessCtrlTest, RoomThreeHundredSixDecidesByTheExactClass) {
    mHub.mRoomNo = 306;
    setEnemies(20);
    EXPECT_FALSE(mCtrl.isSuppressed(addUnit<uEm011>()));
    EXPECT_FALSE(mCtrl.isSuppressed(addUnit<uEm012>()));
    uProcessCtrlTestEm013Kin* kin = addUnit<uProcessCtrlTestEm013Kin>();
    EXPECT_TRUE(mCtrl.isSuppressed(kin)); // by the count: 20 >= 6
    setEnemies(2);
    EXPECT_TRUE(mCtrl.isSuppressed(addUnit<uEm013>()));
    EXPECT_FALSE(mCtrl.isSuppressed(kin)); // by the count: 2 < 6
}

TEST_F(sProcessCtrlTest, HitEffectsOfTheZettoShellShowOneInTen) {
    uPlKaedricShell_ZettoDamage* shell = addUnit<uPlKaedricShell_ZettoDamage>();
    const cAttackSource source{shell};
    const cAttackRecord attack{&source};
    mHub.mRoomNo = 12;
    setEnemies(31);
    std::vector<int> shown;
    for (int hit = 1; hit <= 20; ++hit)
        if (!mCtrl.isHitEffectSuppressed(nullptr, 0, &attack, 0)) shown.push_back(hit);
    EXPECT_EQ(shown, (std::vector<int>{10, 20}));

    // Nothing is skipped, and the counter does not run, when any condition fails.
    uEm011* other = addUnit<uEm011>();
    const cAttackSource otherSource{other};
    const cAttackRecord otherAttack{&otherSource};
    const cAttackSource noUnit{};
    const cAttackRecord noUnitAttack{&noUnit};
    const cAttackRecord noSource{};
    setEnemies(30);
    EXPECT_FALSE(mCtrl.isHitEffectSuppressed(nullptr, 0, &attack, 0));
    setEnemies(31);
    EXPECT_FALSE(mCtrl.isHitEffectSuppressed(nullptr, 0, &otherAttack, 0));
    EXPECT_FALSE(mCtrl.isHitEffectSuppressed(nullptr, 0, &noUnitAttack, 0));
    EXPECT_FALSE(mCtrl.isHitEffectSuppressed(nullptr, 0, &noSource, 0));
    EXPECT_FALSE(mCtrl.isHitEffectSuppressed(nullptr, 0, nullptr, 0));
    mHub.mRoomNo = 13;
    EXPECT_FALSE(mCtrl.isHitEffectSuppressed(nullptr, 0, &attack, 0));
    mHub.mRoomNo = 301;
    mHub.mGameDifficulty = 3;
    EXPECT_FALSE(mCtrl.isHitEffectSuppressed(nullptr, 0, &attack, 0));
    mHub.mGameDifficulty = 4;
    mCtrl.mbEffectSuppression = false;
    EXPECT_FALSE(mCtrl.isHitEffectSuppressed(nullptr, 0, &attack, 0));
    EXPECT_EQ(mCtrl.getHitEffectCount(), 0);

    // Room 301 thins too, and the counter carries on from where it stood.
    mCtrl.mbEffectSuppression = true;
    mCtrl.mZetsuCountThreshold = 3;
    EXPECT_TRUE(mCtrl.isHitEffectSuppressed(nullptr, 0, &attack, 0));
    EXPECT_TRUE(mCtrl.isHitEffectSuppressed(nullptr, 0, &attack, 0));
    EXPECT_FALSE(mCtrl.isHitEffectSuppressed(nullptr, 0, &attack, 0));
}

TEST_F(sProcessCtrlTest, ThePropertyListHoldsTheFourSettings) {
    ZrPropertyList list;
    mCtrl.createProperty(&list);
    for (const char* name : {"mEnemyNum", "mEnemyNumShadowThreshold", "mbEffectSuppression", "mZetsuCountThreshold"})
        EXPECT_NE(list.find(name), nullptr) << name;
}

} // namespace
