#include "engine/app/sUnit.h"
#include "engine/core/ZrPropertyList.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/save/sSave.h"
#include "game/player/uPlayer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

/// A character with commands and values of its own.
class uPlParamTestPlayer : public uPlayer {
public:
    bool hasDaemarTrigger() const override { return true; }
    void getCommandSlots(sMediator::cPlParamSave::CommandSlot* slots) const override {
        slots[0].mId = 7;
        slots[5].mValue[0] = 2.5f;
    }
    void storeCharaParam(sMediator::cPlParamSave& param, bool full) const override {
        param.mPlAgGauge = 40.0f;
        if (full) param.mChara.mS32First = 3;
    }
};

class sMediatorPlParamTest : public ::testing::Test {
protected:
    sDip mDip;
    sMediator mHub;
    sSave mSave;
    sMediator::cPlParamSave& mParam = mHub.mPlParamSave;
};

TEST_F(sMediatorPlParamTest, TheStoryBonusRaisesTheSavedMaximaByMission) {
    mSave.mPlHpMax = 19000.0f;
    mSave.mPlDaemarMax = 4000.0f;
    const struct {
        bool bonus;
        int32_t mission;
        float hitPoints, gauge;
    } cases[] = {
        {true, 20, 20000.0f, 10000.0f}, // 19000 + 20000 - 6000 capped; 4000 + 7000 capped
        {true, 9, 20000.0f, 6000.0f},   {true, 25, 19000.0f, 4000.0f}, {true, -1, 19000.0f, 4000.0f},
        {false, 20, 19000.0f, 4000.0f},
    };
    for (const auto& c : cases) {
        mDip.mData.mDipSw[76] = c.bonus;
        mHub.mMissionNo = c.mission;
        mParam.mPlPos = {1.0f, 2.0f, 3.0f};
        mParam.mChara.mFlag[7] = 1;
        mParam.reset();
        EXPECT_EQ(mParam.mPlHitPointMax, c.hitPoints) << c.mission;
        EXPECT_EQ(mParam.mPlHitPointNow, c.hitPoints) << c.mission;
        EXPECT_EQ(mParam.mPlDaemarTrgMax, c.gauge) << c.mission;
        EXPECT_EQ(mParam.mPlDaemarTrgNow, 3000.0f);
        EXPECT_EQ(mParam.mPlPos.x, 0.0f);
        EXPECT_EQ(mParam.mChara.mFlag[7], 0);
    }
}

TEST_F(sMediatorPlParamTest, AContinueKeepsThePlaceAndTheGaugeOnlyAtDifficultyThree) {
    for (int32_t difficulty : {3, 2}) {
        mHub.mGameDifficulty = difficulty;
        mParam.mPlHitPointMax = 8000.0f;
        mParam.mPlHitPointNow = 10.0f;
        mParam.mPlDaemarTrgNow = 120.0f;
        mParam.mPlAngY = 1.5f;
        mParam.mPlAgGauge = 9.0f;
        mParam.mCommand[2].mId = 4;
        mParam.resetForContinue();
        EXPECT_EQ(mParam.mPlHitPointNow, 8000.0f);
        EXPECT_EQ(mParam.mPlDaemarTrgNow, difficulty == 3 ? 120.0f : 3000.0f);
        EXPECT_EQ(mParam.mPlAngY, 1.5f);
        EXPECT_EQ(mParam.mPlAgGauge, 0.0f);
        EXPECT_EQ(mParam.mCommand[2].mId, 0);
    }
    // The forced many-enemy switch counts as difficulty 4: the gauge always resets.
    mHub.mGameDifficulty = 3;
    mDip.mData.mForceModeQMH = true;
    mParam.mPlDaemarTrgNow = 120.0f;
    mParam.resetForContinue();
    EXPECT_EQ(mParam.mPlDaemarTrgNow, 3000.0f);
}

TEST_F(sMediatorPlParamTest, StoreTakesThePlayerAndASecretMissionOnlyItsHealthAndGauges) {
    mParam.store(); // no player: nothing
    EXPECT_EQ(mParam.mPlHitPointNow, 6000.0f);

    sUnit units{32, 64};
    uPlParamTestPlayer* player = new uPlParamTestPlayer();
    ASSERT_TRUE(units.addUnit(3, player, 0));
    mHub.setPlayer(player);
    player->mHitPointMax = 9000.0f;
    player->mHitPoint = 4500.0f;
    player->mDaemarGaugeMax = 5000.0f;
    player->mDaemarGauge = 700.0f;
    const float first = 0.75f;
    std::memcpy(&player->mActionState[0], &first, sizeof(first));
    player->mActionState[1] = 0x00003412u; // bytes 4 and 5 of the record
    player->mActionState[22] = 22;
    player->mActionState[23] = 23;

    mHub.setSecretMission(1);
    mHub.storePlayerParam();
    EXPECT_EQ(mParam.mPlHitPointMax, 9000.0f);
    EXPECT_EQ(mParam.mPlHitPointNow, 4500.0f);
    EXPECT_EQ(mParam.mPlDaemarTrgMax, 5000.0f);
    EXPECT_EQ(mParam.mPlDaemarTrgNow, 700.0f);
    EXPECT_TRUE(mParam.mPlDaemar);
    EXPECT_EQ(mParam.mPlAgGauge, 40.0f);
    EXPECT_EQ(mParam.mActState, 0.0f);
    EXPECT_EQ(mParam.mCommand[0].mId, 0);
    EXPECT_EQ(mParam.mChara.mS32First, 0);

    mHub.setSecretMission(-1);
    mHub.storePlayerParam();
    EXPECT_EQ(mParam.mActState, 0.75f);
    EXPECT_EQ(mParam.mActStateByte[0], 0x12);
    EXPECT_EQ(mParam.mActStateByte[1], 0x34);
    EXPECT_EQ(mParam.mActStateWord[0], 22);
    EXPECT_EQ(mParam.mActStateWord[1], 23);
    EXPECT_EQ(mParam.mCommand[0].mId, 7);
    EXPECT_EQ(mParam.mCommand[5].mValue[0], 2.5f);
    EXPECT_EQ(mParam.mChara.mS32First, 3);
    mHub.setPlayer(nullptr);
}

TEST_F(sMediatorPlParamTest, TheBasePlayerHasNoTriggerUnlessTheSwitchForcesIt) {
    uPlayer player;
    EXPECT_FALSE(player.hasDaemarTrigger());
    mDip.mData.mDipSw[27] = true;
    EXPECT_TRUE(player.hasDaemarTrigger());
}

TEST_F(sMediatorPlParamTest, ThePropertyGroupNamesTheCarriedValues) {
    ZrPropertyList list;
    mParam.createProperty(&list);
    for (const char* name : {"mPlHitPointMax", "mPlDaemarTrgNow", "mGaugeStockNum", "mPlKessikGauge", "mPlPos",
                             "mCamAngY", "mPlOutCtrlStart"})
        EXPECT_NE(list.find(name), nullptr) << name;
}

} // namespace
