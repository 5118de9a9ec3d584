#include "engine/app/sUnit.h"
#include "engine/core/ZrDTI.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/player/uPlayerKaedric.h"
#include "game/player/uPlayerMeriel.h"
#include "game/player/uPlayerRavik.h"
#include "game/player/uPlayerSolen.h"
#include "game/player/uPlayerVyra.h"

#include <gtest/gtest.h>

namespace {

/// Character slots filled with a mark, to see which ones a store writes.
sMediator::cPlParamSave::CharaSlots markedSlots() {
    sMediator::cPlParamSave::CharaSlots s;
    s.mF32First = s.mF32Second = -7.0f;
    s.mS32First = s.mS32Second = s.mS32Third = -7;
    s.mByteFirst = s.mByteSecond = s.mByteThird = s.mByteLast = 0xEE;
    for (uint8_t& f : s.mFlag) f = 0xEE;
    return s;
}

class uPlayerCharaStoreTest : public ::testing::Test {
protected:
    /// Makes `player` the hub's player and stores it, in a secret mission or not, over
    /// marked character slots and gauges.
    const sMediator::cPlParamSave& store(uPlayer* player, bool secret) {
        if (!mUnits.addUnit(13, player, 0)) ADD_FAILURE();
        mHub.setPlayer(player);
        mHub.setSecretMission(secret ? 2 : -1);
        mParam.mChara = markedSlots();
        mParam.mGaugeStockNum = -7;
        mParam.mPlAgGauge = mParam.mPlKessikGauge = -7.0f;
        mHub.storePlayerParam();
        return mParam;
    }

    sUnit mUnits{32, 64};
    sDip mDip;
    sMediator mHub;
    sMediator::cPlParamSave& mParam = mHub.mPlParamSave;
};

TEST_F(uPlayerCharaStoreTest, EachCharacterHasItsIdAndClassForTheRooms) {
    const struct {
        const char* name;
        int32_t id;
    } cases[] = {{"uPlayerRavik", 0}, {"uPlayerSolen", 1}, {"uPlayerKaedric", 2}, {"uPlayerVyra", 3}, {"uPlayerMeriel", 4}};
    for (const auto& c : cases) {
        ZrDTI* dti = ZrDTI::findByName(c.name);
        ASSERT_NE(dti, nullptr) << c.name;
        ZrObject* object = dti->newInstance();
        ASSERT_NE(object, nullptr) << c.name;
        ASSERT_TRUE(object->isKindOf(&uPlayer::DTI)) << c.name;
        ASSERT_TRUE(object->isKindOf(&uActor::DTI)) << c.name;
        EXPECT_EQ(static_cast<uPlayer*>(object)->mPlayerCharId, c.id) << c.name;
        delete object;
    }
}

TEST_F(uPlayerCharaStoreTest, RavikKeepsItsGaugesAndItsChargeStates) {
    for (const bool secret : {false, true}) {
        auto* ravik = new uPlayerRavik();
        ravik->mAgGauge = 120.0f;
        ravik->mKessikGauge = 30.0f;
        ravik->mGunChargeLv = 1;
        ravik->mCsEfctTime = 41.75f;
        ravik->mBrakkaChargeState = 2;
        const auto& p = store(ravik, secret);
        EXPECT_EQ(p.mPlAgGauge, 120.0f);
        EXPECT_EQ(p.mPlKessikGauge, 30.0f);
        EXPECT_EQ(p.mChara.mS32First, secret ? -7 : 0); // a level-1 charge is not kept
        EXPECT_EQ(p.mChara.mF32First, secret ? -7.0f : 41.0f);
        EXPECT_EQ(p.mChara.mS32Second, secret ? -7 : 1);
        EXPECT_EQ(p.mChara.mF32Second, -7.0f);
        EXPECT_EQ(p.mGaugeStockNum, -7);
        ravik->die();
    }
    // Other levels are kept as they are; a Brakka state 0 stays 0.
    auto* ravik = new uPlayerRavik();
    ravik->mGunChargeLv = 3;
    const auto& p = store(ravik, false);
    EXPECT_EQ(p.mChara.mS32First, 3);
    EXPECT_EQ(p.mChara.mS32Second, 0);
}

TEST_F(uPlayerCharaStoreTest, SolenKeepsItsStocksAndOutsideSecretMissionsItsStateWord) {
    for (const bool secret : {false, true}) {
        auto* solen = new uPlayerSolen();
        solen->mGaugeStock = 3;
        solen->mStateWord = 1; // kept as it is
        const auto& p = store(solen, secret);
        EXPECT_EQ(p.mGaugeStockNum, 3);
        EXPECT_EQ(p.mChara.mS32First, secret ? -7 : 1);
        EXPECT_EQ(p.mPlAgGauge, -7.0f);
        solen->die();
    }
}

TEST_F(uPlayerCharaStoreTest, KaedricKeepsConcentrationPhasesAndSwords) {
    for (const bool secret : {false, true}) {
        auto* kaedric = new uPlayerKaedric();
        kaedric->mConcentGauge = 900.0f;
        kaedric->mDSlashEffectPhase = 3;
        kaedric->mRoundEffectPhase = 0;
        kaedric->mDSlashTameTime = 12.5f;
        kaedric->mCircleSwordHits[0] = 4;
        kaedric->mCircleSwordHits[7] = 1;
        kaedric->mFormationSword = true;
        const auto& p = store(kaedric, secret);
        EXPECT_EQ(p.mChara.mF32First, 900.0f);
        EXPECT_EQ(p.mChara.mS32Second, secret ? -7 : 2);
        EXPECT_EQ(p.mChara.mByteFirst, secret ? 0xEE : 0); // index 0 stays 0
        EXPECT_EQ(p.mChara.mF32Second, secret ? -7.0f : 12.5f);
        EXPECT_EQ(p.mChara.mFlag[0], secret ? 0xEE : 4);
        EXPECT_EQ(p.mChara.mFlag[3], secret ? 0xEE : 0);
        EXPECT_EQ(p.mChara.mFlag[7], secret ? 0xEE : 1);
        EXPECT_EQ(p.mChara.mByteLast, secret ? 0xEE : 1);
        EXPECT_EQ(p.mChara.mS32First, -7);
        kaedric->die();
    }
    uPlayerKaedric kaedric;
    EXPECT_EQ(kaedric.getCircleSwordHits(8), 0);
    EXPECT_EQ(kaedric.getCircleSwordHits(-1), 0);
}

TEST_F(uPlayerCharaStoreTest, MerielKeepsHerChargeOnlyOutsideSecretMissionsAndVyraNothing) {
    for (const bool secret : {false, true}) {
        auto* meriel = new uPlayerMeriel();
        meriel->mChargeShotEffectPhase = 1;
        meriel->mChargeShotFrame = 75.0f;
        meriel->mChargeShotLv = 2;
        const auto& p = store(meriel, secret);
        EXPECT_EQ(p.mChara.mS32First, secret ? -7 : 0); // phase 1 is kept as 0
        EXPECT_EQ(p.mChara.mF32Second, secret ? -7.0f : 75.0f);
        EXPECT_EQ(p.mChara.mByteSecond, secret ? 0xEE : 2);
        EXPECT_EQ(p.mChara.mF32First, -7.0f);
        meriel->die();
    }

    auto* vyra = new uPlayerVyra();
    vyra->mHitPoint = 50.0f;
    const auto& p = store(vyra, false);
    EXPECT_EQ(p.mPlHitPointNow, 50.0f);
    EXPECT_EQ(p.mChara.mS32First, -7);
    EXPECT_EQ(p.mChara.mFlag[0], 0xEE);
    EXPECT_EQ(p.mGaugeStockNum, -7);
    EXPECT_FALSE(vyra->isStyleRankHold());
    vyra->mStyleRankHoldMode = true;
    EXPECT_TRUE(vyra->isStyleRankHold());
}

} // namespace
