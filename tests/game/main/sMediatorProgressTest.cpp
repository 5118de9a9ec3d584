#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "game/enemy/uEm019.h"
#include "game/main/flow/aGame.h"
#include "game/main/flow/aMission.h"
#include "game/main/flow/aRoom.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/sStylishCount.h"
#include "game/main/save/sSave.h"
#include "game/player/uPlayer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class sMediatorProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSave.mOrbBonus = 0;
        mSave.mRedOrbGetCnt = 0;
    }
    sDip mDip;
    sMediator mHub;
    sSave mSave;
};

TEST_F(sMediatorProgressTest, TheOrbBonusDoublesGainsButNotTheCountInRoom803) {
    const struct {
        uint32_t bonus;
        int32_t room;
        int32_t count, get, total;
    } cases[] = {{1, 10, 10, 10, 10}, {1, 803, 5, 5, 5}, {0, 10, 5, 5, 5}};
    for (const auto& c : cases) {
        mSave.mOrbBonus = c.bonus;
        mSave.mRedOrbGetCnt = 0;
        mHub.mRoomNo = c.room;
        mHub.setOrbCount(0);
        mHub.clearOrbMission();
        mHub.addRedOrb(5);
        EXPECT_EQ(mHub.mOrbCount, c.count) << c.bonus << " " << c.room;
        EXPECT_EQ(mHub.mOrbMissionGet, c.get) << c.bonus << " " << c.room;
        EXPECT_EQ(mSave.mRedOrbGetCnt, c.total) << c.bonus << " " << c.room;
        // Placed orbs double in every room while the bonus is on.
        EXPECT_EQ(mHub.addOrbMissionAll(5), c.bonus ? 10 : 5);
        EXPECT_FLOAT_EQ(mHub.mOrbMissionRatio, float(c.get) / float(c.bonus ? 10 : 5));
    }
    // A loss is neither doubled nor counted as taken.
    mSave.mOrbBonus = 1;
    mHub.mRoomNo = 10;
    mHub.setOrbCount(100);
    mHub.clearOrbMission();
    mHub.addRedOrb(-30);
    EXPECT_EQ(mHub.mOrbCount, 70);
    EXPECT_EQ(mHub.mOrbMissionGet, 0);
}

TEST_F(sMediatorProgressTest, TheCountStopsAtTheCapWhileTheSecondCountRunsOn) {
    mHub.setOrbCount(9999990);
    EXPECT_EQ(mHub.addOrbCount(100), 100);
    EXPECT_EQ(mHub.mOrbCount, sMediator::ORB_COUNT_MAX);
    EXPECT_EQ(mHub.mOrbCount2, 10000090);
}

TEST_F(sMediatorProgressTest, ASecretMissionLeavesTheMissionOrbsAlone) {
    mHub.setSecretMission(2);
    mHub.addRedOrb(7);
    EXPECT_EQ(mHub.addOrbMissionAll(9), 0);
    EXPECT_EQ(mHub.mOrbMissionGet, 0);
    EXPECT_EQ(mHub.mOrbCount, 7);
}

TEST_F(sMediatorProgressTest, PickUpsFillThePlayerOrTurnIntoRedOrbs) {
    sUnit units{32, 64};
    uPlayer* player = new uPlayer();
    ASSERT_TRUE(units.addUnit(3, player, 0));
    mHub.setPlayer(player);
    player->mHitPointMax = 1000.0f;
    player->mHitPoint = 0.2f;
    player->mDaemarGaugeMax = 500.0f;
    player->mDaemarGauge = 450.0f;

    mHub.collectOrb(5, 0.5f, 0);
    EXPECT_EQ(player->mHitPoint, 1.0f); // raised to 1
    mHub.collectOrb(6, 2000.0f, 0);
    EXPECT_EQ(player->mHitPoint, 1000.0f); // clamped to the maximum
    mHub.collectOrb(7, 100.0f, 0);         // full: 10 red orbs and 10 placed
    EXPECT_EQ(mHub.mOrbCount, 10);
    EXPECT_EQ(mHub.mOrbMissionAll, 10);
    EXPECT_EQ(mHub.mOrbMissionGet, 10);

    mHub.collectOrb(8, 100.0f, 0);
    EXPECT_EQ(player->mDaemarGauge, 500.0f);
    mHub.collectOrb(9, 100.0f, 0);
    EXPECT_EQ(mHub.mOrbCount, 20);

    mHub.collectOrb(2, 30.0f, 4); // counted without the mission totals
    EXPECT_EQ(mHub.mOrbCount, 50);
    EXPECT_EQ(mHub.mOrbMissionGet, 20);
    mHub.collectOrb(11, 30.0f, 0); // beyond the kinds: nothing
    EXPECT_EQ(mHub.mOrbCount, 50);

    // A dying player collects red orbs but no health.
    player->mbDying = true;
    player->mHitPoint = 10.0f;
    mHub.collectOrb(5, 100.0f, 0);
    EXPECT_EQ(player->mHitPoint, 10.0f);
    mHub.collectOrb(0, 1.0f, 0);
    EXPECT_EQ(mHub.mOrbCount, 51);
    mHub.setPlayer(nullptr);
}

TEST_F(sMediatorProgressTest, KeyItemsAndActionBits) {
    mHub.setKeyItem(31, 1);
    mHub.setKeyItem(4, 2); // only exactly true sets
    EXPECT_TRUE(mHub.isKeyItem(31));
    EXPECT_FALSE(mHub.isKeyItem(4));
    mHub.setKeyItem(31, 0);
    EXPECT_FALSE(mHub.isKeyItem(31));
    mDip.mData.mCollectShader = true;
    EXPECT_TRUE(mHub.isKeyItem(4));

    const struct {
        int32_t kind;
        uint32_t bit;
    } cases[] = {{0, 0x2}, {1, 0x1}, {2, 0}, {3, 0x4}, {5, 0x2000}, {7, 0}, {10, 0x8}, {17, 0x100}, {18, 0}, {-1, 0}};
    for (const auto& c : cases) {
        mHub.mActionUseMask = 0;
        mHub.markActionUse(c.kind);
        EXPECT_EQ(mHub.mActionUseMask, c.bit) << c.kind;
    }
}

TEST_F(sMediatorProgressTest, TenKillsInTheWindowUnlockTheChainOnceUnlessTheBossIsEm019) {
    for (int i = 0; i < 9; ++i) mHub.countKillChain();
    EXPECT_TRUE(mHub.mKillChain.mActive);
    EXPECT_FALSE(mHub.mKillChain.mDone);
    EXPECT_FALSE(((mSave.mAchievementFlag >> 41) & 1u));
    mHub.countKillChain();
    EXPECT_TRUE(mHub.mKillChain.mDone);
    EXPECT_TRUE(((mSave.mAchievementFlag >> 41) & 1u));

    sUnit units{32, 64};
    uEm019* boss = new uEm019();
    ASSERT_TRUE(units.addUnit(10, boss, 0));
    mHub.setBoss(boss);
    mHub.countKillChain();
    EXPECT_EQ(mHub.mKillChain.mCount, 0);
    EXPECT_FALSE(mHub.mKillChain.mActive);
    EXPECT_EQ(mHub.mKillChain.mTimer, 60.0f);
    mHub.clearBoss();
}

TEST_F(sMediatorProgressTest, EnemyDifficultyComesFromTheMissionRowAndTheDifficultyColumn) {
    const struct {
        int32_t mission, difficulty;
        float value;
    } cases[] = {{1, 0, 100}, {18, 4, 1000}, {20, 3, 1000}, {97, 2, 350}, {99, 0, 115}, {50, 1, 500}, {0, 1, 500}};
    for (const auto& c : cases) {
        mHub.mMissionNo = c.mission;
        mHub.mGameDifficulty = c.difficulty;
        EXPECT_EQ(mHub.getEnemyDifficultyDefault(), c.value) << c.mission << " " << c.difficulty;
    }
    mHub.mMissionNo = 18;
    mHub.mGameDifficulty = 1;
    mDip.mData.mForceModeQMH = true; // column 4
    EXPECT_EQ(mHub.getEnemyDifficultyDefault(), 1000.0f);
}

TEST_F(sMediatorProgressTest, StartAndContinueOfAMission) {
    mHub.mMissionNo = 3;
    mHub.mGameDifficulty = 1;
    mHub.mOrbMissionGet = 5;
    mHub.mContinueCount = 4;
    mHub.mHellGoldOrbCnt = 0;
    mHub.mKeyItemFlag = 7;
    mHub.mMissionFlag = 9;
    mHub.mSecretClearFlag = true;
    mHub.mMissionMarks[27] = 1;
    mHub.mOrbMissionRatio = 0.5f;
    mSave.mPlHpMax = 7000.0f;
    mHub.startMission();
    EXPECT_EQ(mHub.mOrbMissionGet + mHub.mContinueCount + mHub.mKeyItemFlag, 0);
    EXPECT_EQ(mHub.mMissionFlag, 0u);
    EXPECT_FALSE(mHub.mSecretClearFlag);
    EXPECT_EQ(mHub.mMissionMarks[27], 0u);
    EXPECT_EQ(mHub.mHellGoldOrbCnt, 3);
    EXPECT_EQ(mHub.mEnemyDifficulty, 150.0f);
    EXPECT_EQ(mHub.mOrbMissionRatio, 0.0f);
    EXPECT_EQ(mHub.mPlParamSave.mPlHitPointNow, 7000.0f);

    const struct {
        int32_t difficulty;
        float gauge;
    } cases[] = {{3, 10.0f}, {2, 3000.0f}};
    for (const auto& c : cases) {
        mHub.mGameDifficulty = c.difficulty;
        mHub.mPlParamSave.mPlHitPointNow = 1.0f;
        mHub.mPlParamSave.mPlDaemarTrgNow = 10.0f;
        mHub.mHellGoldOrbCnt = 1;
        mHub.continueMission();
        EXPECT_EQ(mHub.mPlParamSave.mPlHitPointNow, 7000.0f);
        EXPECT_EQ(mHub.mPlParamSave.mPlDaemarTrgNow, c.gauge) << c.difficulty;
        EXPECT_EQ(mHub.mHellGoldOrbCnt, 3);
        EXPECT_TRUE(mHub.mMissionScore.mbContinued);
    }
    mHub.mContinueCount = 99;
    mHub.continueMission();
    EXPECT_EQ(mHub.mContinueCount, 99);
    EXPECT_TRUE(mHub.isContinueAssist());
    mHub.mGameDifficulty = 3;
    EXPECT_FALSE(mHub.isContinueAssist());
}

TEST_F(sMediatorProgressTest, TheAbilityBlockIsRaviksWithoutAMissionAndGrantsFollowTheStory) {
    mSave.getCharData(sSave::CHAR_RAVIK)->mMeritgemCnt = 1234;
    mHub.mMissionNo = 16;
    mHub.loadCharaAbility();
    CharBlockRavik block;
    std::memcpy(&block, mHub.getCharaAbility(0), sizeof(block));
    EXPECT_EQ(block.mHead.mMeritgemCnt, 1234);
    EXPECT_FALSE(block.mStyle.mIsWeaponGr);

    mDip.mData.mDipSw[76] = true;
    mHub.loadCharaAbility();
    std::memcpy(&block, mHub.getCharaAbility(4), sizeof(block));
    EXPECT_TRUE(block.mStyle.mIsWeaponGr);
    EXPECT_TRUE(block.mStyle.mIsWeaponKs);
    EXPECT_FALSE(block.mStyle.mIsWeaponSl);
    EXPECT_FALSE(block.mStyle.mIsStyleVs);
    // The save's own block is not changed by the grants.
    EXPECT_FALSE(reinterpret_cast<CharBlockRavik*>(mSave.getCharData(sSave::CHAR_RAVIK))->mStyle.mIsWeaponGr);
    EXPECT_EQ(mHub.getCharaAbility(5), nullptr);
    EXPECT_EQ(mHub.getCharaAbility(-1), nullptr);
}

TEST_F(sMediatorProgressTest, CampaignValues) {
    const std::pair<int32_t, float> cases[] = {{0, 96.0f}, {1, 106.0f}, {2, 106.0f}, {3, 0.0f}};
    for (const auto& [campaign, value] : cases) {
        mHub.mCampaignNo = campaign;
        EXPECT_EQ(mHub.getCampaignValue(), value) << campaign;
    }
}

/// The game, mission and room areas live at levels 1 to 3, as in play.
class sMediatorLiveAreaTest : public sMediatorProgressTest {
protected:
    void SetUp() override {
        sMediatorProgressTest::SetUp();
        mAreas.mpArea[1] = &mGame;
        mAreas.mpArea[2] = nullptr;
        mAreas.mpArea[3] = &mRoom;
        mAreas.mAreaPt = 4;
    }
    void TearDown() override {
        for (cArea*& a : mAreas.mpArea) a = nullptr;
        mAreas.mAreaPt = 0;
    }
    sArea mAreas;
    aGame mGame;
    aRoom mRoom;
};

TEST_F(sMediatorLiveAreaTest, WeatherAndStageValuesComeFromTheGameAreaInTheOutdoorRooms) {
    mGame.mStageValue[0] = 81;
    mGame.mStageValue[3] = 2;
    mDip.mData.mForceWeather = -3;
    mHub.mRoomNo = 305;
    EXPECT_EQ(mHub.getWeather(), 2);
    mHub.mRoomNo = 200;
    EXPECT_EQ(mHub.getWeather(), 0); // the debug value, negative read as 0
    mDip.mData.mForceWeather = 1;
    EXPECT_EQ(mHub.getWeather(), 1);
    EXPECT_EQ(mHub.getGameAreaValue(0), 81);
    EXPECT_EQ(mHub.getGameAreaValue(4), 0);
    mHub.mMissionNo = 50;
    EXPECT_TRUE(mHub.isVigilspireDeep());
    mGame.mStageValue[0] = 80;
    EXPECT_FALSE(mHub.isVigilspireDeep());
}

TEST_F(sMediatorLiveAreaTest, MapStatesTakeTheFirstFlagOfTheRoomsRules) {
    const struct {
        int32_t room;
        uint32_t flags;
        int32_t state;
    } cases[] = {
        {200, 1u << 18 | 1u << 20, 4}, {200, 1u << 20, 2}, {200, 0, -1}, {212, 1u << 11 | 1u << 10, 1},
        {409, 1u << 22, 0},            {217, 1u << 8, 1},  {300, ~0u, -1},
    };
    for (const auto& c : cases) {
        mHub.mRoomNo = c.room;
        mRoom.mEventFlag = c.flags;
        EXPECT_EQ(mHub.getRoomMapState(), c.state) << c.room << " " << c.flags;
    }
}

TEST_F(sMediatorLiveAreaTest, TheRoom405ZoneIsACylinderAroundItsPoint) {
    sUnit units{32, 64};
    uPlayer* player = new uPlayer();
    ASSERT_TRUE(units.addUnit(3, player, 0));
    mHub.mRoomNo = 405;
    mRoom.mEventFlag = 0x100000;
    EXPECT_FALSE(mHub.isPlayerInRoom405Zone()); // no player: the origin is outside
    mHub.setPlayer(player);
    const struct {
        ZrVector3 pos;
        bool inside;
    } cases[] = {{{0, 0, 2100}, true}, {{1300, 800, 2100}, true}, {{0, 801, 2100}, false},
                 {{0, -1400, 800}, true}, {{0, 0, 799}, false}, {{920, 0, 3020}, false}};
    for (const auto& c : cases) {
        player->mPos = c.pos;
        EXPECT_EQ(mHub.isPlayerInRoom405Zone(), c.inside) << c.pos.x << " " << c.pos.y << " " << c.pos.z;
    }
    mRoom.mEventFlag = 0;
    player->mPos = {0, 0, 2100};
    EXPECT_FALSE(mHub.isPlayerInRoom405Zone());
    mHub.setPlayer(nullptr);
}

TEST_F(sMediatorLiveAreaTest, TheFirstPickUpOfAKindSetsItsBitAndAsksForHelpOnce) {
    sUnit units{32, 64};
    uPlayer* player = new uPlayer();
    ASSERT_TRUE(units.addUnit(3, player, 0));
    mHub.setPlayer(player);
    mSave.mFlagEvent = 0;
    mHub.collectOrb(0, 1.0f, 0);
    EXPECT_EQ(mSave.mFlagEvent, 1u);
    EXPECT_EQ(mRoom.mHelpMessageNo, 0);
    EXPECT_EQ(mRoom.mHelpMessageValue, 1);
    mRoom.mHelpMessageNo = -1;
    mHub.collectOrb(1, 1.0f, 0);
    EXPECT_EQ(mRoom.mHelpMessageNo, -1); // already seen
    player->mDaemarGaugeMax = 10.0f;
    mHub.collectOrb(8, 1.0f, 0);
    EXPECT_EQ(mSave.mFlagEvent, 1u | 4u);
    EXPECT_EQ(mRoom.mHelpMessageNo, 2);
    mHub.setPlayer(nullptr);
}

} // namespace
