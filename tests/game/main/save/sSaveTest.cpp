#include "game/main/save/sSave.h"

#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"
#include "game/main/sDip.h"
#include "game/main/sLockOnTargetMgr.h"
#include "game/main/sMediator.h"
#include "game/main/save/PlayTimeCounter.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

std::vector<uint8_t> saveTestPack(const sSave& save) {
    std::vector<uint8_t> payload(sSave::PAYLOAD_SIZE, 0);
    save.packPayload(payload.data());
    return payload;
}

int32_t saveTestS32(const std::vector<uint8_t>& p, size_t offset) {
    int32_t v;
    std::memcpy(&v, p.data() + offset, 4);
    return v;
}

bool saveTestSkill(const CharBlockHeader* h, uint32_t n) { return (h->mSkillBit[n / 32] >> (n % 32)) & 1u; }

class sSaveTest : public ::testing::Test {
protected:
    ZrLogCapture mLog;
    sSave mSave;
};

TEST_F(sSaveTest, ANewGamePacksAndUnpacksToTheSameMembers) {
    // Padding and the reserved word hold garbage in memory; the payload holds zeros there.
    mSave.mReserved5428 = 0xDEADBEEF;
    mSave.mPad89[1] = 0x77;
    const std::vector<uint8_t> packed = saveTestPack(mSave);
    for (size_t i = 5428; i < 5432; ++i) EXPECT_EQ(packed[i], 0) << i;
    EXPECT_EQ(packed[90], 0);

    sSave other;
    other.mRedOrbCnt = 55;
    other.mCharVyra.mHead.mCostume = 9;
    other.unpackPayload(packed.data());
    EXPECT_EQ(saveTestPack(other), packed);
    EXPECT_EQ(other.mRedOrbCnt, 0);
    EXPECT_EQ(other.mPlHpMax, 6000.0f);
    EXPECT_EQ(other.mCharVyra.mHead.mCostume, 0);
    EXPECT_EQ(other.mReserved5428, 0u); // ignored on reading: memory keeps its own
}

TEST_F(sSaveTest, CharacterBlocksLieInFileOrderNotIdOrder) {
    const struct {
        int32_t id;
        size_t offset;
    } blocks[] = {{sSave::CHAR_RAVIK, 320}, {sSave::CHAR_SOLEN, 584}, {sSave::CHAR_KAEDRIC, 824},
                  {sSave::CHAR_VYRA, 1076}, {sSave::CHAR_MERIEL, 1340}};
    for (const auto& b : blocks) mSave.setCostume(b.id, 100 + b.id);
    const std::vector<uint8_t> p = saveTestPack(mSave);
    for (const auto& b : blocks) {
        EXPECT_EQ(saveTestS32(p, b.offset + 56), 100 + b.id) << b.id;
        // The control table ends each block: the first pad slot is 0x1 for everyone.
        EXPECT_EQ(saveTestS32(p, b.offset + (b.id == 0 || b.id == 3 ? 96 : b.id == 1 ? 72 : b.id == 2 ? 84 : 80)), 1);
    }
    // New-game equipment numbers at block offset 8.
    EXPECT_EQ(saveTestS32(p, 320 + 8), 4);
    EXPECT_EQ(saveTestS32(p, 1340 + 12), 18);
}

TEST_F(sSaveTest, ConstructionAndNewGameDefaults) {
    EXPECT_EQ(mSave.mMissionModeNo, 1);
    EXPECT_EQ(mSave.mCampaignChar, 1);
    EXPECT_EQ(mSave.mOrbBonus, 1u);
    for (const VigilRecord& v : mSave.mVigilRecord) {
        EXPECT_EQ(v.mWord0, -1);
        EXPECT_EQ(v.mWord1, 0);
    }
    EXPECT_EQ(mSave.mGameWord0, -1);
    EXPECT_EQ(mSave.mGalleryMask, 0xFFFu);
    EXPECT_EQ(mSave.mGalleryByte, 1);
    EXPECT_EQ(mSave.mShadowQuality, 2);
    EXPECT_EQ(mSave.mBrightness, 100);
    EXPECT_TRUE(mSave.mIsModeMV);
    EXPECT_EQ(mSave.mLibraryFlag[LIBRARY_ITEM][1], 0x27u);
    EXPECT_EQ(mSave.mLibraryFlag[LIBRARY_ORB][0], 0x50u);

    // Skills: the lists as they stand, Kaedric's and Vyra's ranges less their lists.
    EXPECT_TRUE(saveTestSkill(mSave.getCharData(sSave::CHAR_RAVIK), 108));
    EXPECT_FALSE(saveTestSkill(mSave.getCharData(sSave::CHAR_RAVIK), 8));
    EXPECT_TRUE(saveTestSkill(mSave.getCharData(sSave::CHAR_SOLEN), 43));
    EXPECT_TRUE(saveTestSkill(mSave.getCharData(sSave::CHAR_KAEDRIC), 89));
    EXPECT_FALSE(saveTestSkill(mSave.getCharData(sSave::CHAR_KAEDRIC), 85));
    EXPECT_FALSE(saveTestSkill(mSave.getCharData(sSave::CHAR_KAEDRIC), 90));
    EXPECT_FALSE(saveTestSkill(mSave.getCharData(sSave::CHAR_VYRA), 47));
    EXPECT_TRUE(saveTestSkill(mSave.getCharData(sSave::CHAR_MERIEL), 41));
    EXPECT_FALSE(mSave.getCharData(sSave::CHAR_SOLEN)->mIsMajin);
    EXPECT_TRUE(mSave.mCharVyra.mStyle.mIsStyleEw);
    EXPECT_EQ(mSave.mCharVyra.mStyle.mNowStyle, 2);

    // A new game keeps options and controls, resets progress and the hit-point maximum.
    mSave.mBrightness = 40;
    mSave.getControlConfig(sSave::CHAR_SOLEN)->mKey[0] = 'Z';
    mSave.mPlHpMax = 15000.0f;
    mSave.mOrbBonus = 0;
    mSave.setClearMission(4, 0, 0);
    mSave.mIsSuperChara = true;
    mSave.resetToNewGame();
    EXPECT_EQ(mSave.mBrightness, 40);
    EXPECT_EQ(mSave.getControlConfig(sSave::CHAR_SOLEN)->mKey[0], uint32_t('Z'));
    EXPECT_EQ(mSave.mPlHpMax, 6000.0f);
    EXPECT_EQ(mSave.mOrbBonus, 0u);
    EXPECT_EQ(mSave.getClearMission(0, 0), 0u);
    EXPECT_FALSE(mSave.mIsSuperChara);
}

TEST_F(sSaveTest, CountersClampAndSayWhenTheyHad) {
    struct Case {
        bool (sSave::*add)(int32_t);
        int32_t cSaveData::*field;
        int32_t start;
        int32_t delta;
        int32_t result;
        bool kept;
    };
    const Case cases[] = {
        {&sSave::addGoldOrb, &cSaveData::mGoldOrbCnt, 0, 5, 3, false},
        {&sSave::addGoldOrb, &cSaveData::mGoldOrbCnt, 0, -1, 0, false},
        {&sSave::addGoldOrb, &cSaveData::mGoldOrbCnt, 1, 2, 3, true},
        {&sSave::addRedOrb, &cSaveData::mRedOrbCnt, 9999990, 100, 9999999, false},
        {&sSave::addRedOrb, &cSaveData::mRedOrbCnt, 5, INT32_MAX, 9999999, false},
        {&sSave::addRedOrbGet, &cSaveData::mRedOrbGetCnt, 99999998, 1, 99999999, true},
        {&sSave::addBlueOrbPiece, &cSaveData::mBlueOrbPieceCnt, 4, 1, 4, false},
        {&sSave::addDaemarStarL, &cSaveData::mDaemarStarLCnt, 3, INT32_MIN, 0, false},
        {&sSave::addPurpleOrbBuy, &cSaveData::mPurpleOrbBuyCnt, 6, 1, 7, true},
        {&sSave::addHolyWaterBuy, &cSaveData::mHolyWaterBuyCnt, 2, 1, 2, false},
    };
    for (const Case& c : cases) {
        mSave.*c.field = c.start;
        EXPECT_EQ((mSave.*c.add)(c.delta), c.kept) << c.start << " + " << c.delta;
        EXPECT_EQ(mSave.*c.field, c.result) << c.start << " + " << c.delta;
    }
    mSave.mPlHpMax = 19500.0f;
    EXPECT_FALSE(mSave.addPlHpMax(1000.0f));
    EXPECT_EQ(mSave.mPlHpMax, 20000.0f);
    EXPECT_FALSE(mSave.addPlDaemarMax(-5000.0f));
    EXPECT_EQ(mSave.mPlDaemarMax, 0.0f);
}

TEST_F(sSaveTest, SkillCurrencyGoesToEveryCharacterAsFarAsTheSaveTookIt) {
    mSave.mMeritgemCnt = 999995;
    mSave.getCharData(sSave::CHAR_MERIEL)->mMeritgemCnt = 999998;
    EXPECT_FALSE(mSave.addMeritgem(10));
    EXPECT_EQ(mSave.mMeritgemCnt, 999999);
    for (int32_t id : {0, 1, 2, 3}) EXPECT_EQ(mSave.getCharData(id)->mMeritgemCnt, 4) << id;
    EXPECT_EQ(mSave.getCharData(sSave::CHAR_MERIEL)->mMeritgemCnt, 999999);
    EXPECT_TRUE(mSave.addMeritgem(-999999));
    EXPECT_EQ(mSave.getCharData(sSave::CHAR_RAVIK)->mMeritgemCnt, 0);

    EXPECT_TRUE(mSave.addCharMeritgem(7, 100));
    EXPECT_TRUE(mSave.addCharMeritgem(sSave::CHAR_KAEDRIC, 100));
    EXPECT_EQ(mSave.getCharData(sSave::CHAR_KAEDRIC)->mMeritgemCnt, 100);
    EXPECT_FALSE(mSave.addCharMeritgem(sSave::CHAR_KAEDRIC, -101));
}

TEST_F(sSaveTest, MissionProgressPerCampaignAndOverAll) {
    mSave.setClearMission(20, 2, 0);
    EXPECT_EQ(mSave.mMissionNo[2], 20);
    EXPECT_EQ(mSave.mCampaign[0].mNextMission[2], 20);
    EXPECT_EQ(mSave.getClearMission(2, 0), 20u);

    mSave.setClearMission(5, 1, 1);
    mSave.setClearMission(3, 1, 1);
    EXPECT_EQ(mSave.getClearMission(1, 1), 3u);
    EXPECT_EQ(mSave.mClearMission[1], 5u);
    EXPECT_EQ(mSave.mMissionNo[1], 4);
    EXPECT_EQ(mSave.getClearMissionMax(1), 3u);

    // Another campaign number moves only the active next mission; difficulty 7 nothing.
    mSave.setClearMission(6, 3, 9);
    EXPECT_EQ(mSave.mMissionNo[3], 7);
    EXPECT_EQ(mSave.mClearMission[3], 6u);
    mSave.setClearMission(6, 7, 0);
    EXPECT_EQ(mSave.getClearMission(7, 0), 0u);
    EXPECT_EQ(mSave.getClearMissionMax(-1), 0u);

    mSave.setBluePiece(33);
    EXPECT_TRUE(mSave.isSecretPieceTaken(2));
    EXPECT_FALSE(mSave.isSecretPieceTaken(13));
    mSave.setStockItem(40, 6);
    EXPECT_EQ(mSave.mStockItem[6][1], 1u << 8);
    mSave.setStockItem(1, 7);
    mSave.clearProgress();
    EXPECT_EQ(mSave.mFlagBluePiece, 0u);
    EXPECT_EQ(mSave.mStockItem[6][1], 0u);
    EXPECT_EQ(mSave.getClearMission(2, 0), 0u);
}

TEST_F(sSaveTest, ProgressClearedFromTheMenuAsksForASaveAndIsConsumedNextFrame) {
    sMediator hub;
    sDip dip;
    mSave.setClearMission(4, 0, 0);
    mSave.clearProgressFromMenu();
    EXPECT_EQ(mSave.getClearMission(0, 0), 0u);
    EXPECT_TRUE(hub.mSaveRequest);
    EXPECT_TRUE(mSave.mProgressResetPending);
    mSave.move();
    EXPECT_FALSE(mSave.mProgressResetPending);
    EXPECT_FALSE(hub.mProgressResetFlag);
    // With debug switch 191 the hub is told.
    dip.mData.mDipSw[191] = true;
    mSave.clearProgressFromMenu();
    mSave.move();
    EXPECT_TRUE(hub.mProgressResetFlag);
}

TEST_F(sSaveTest, CostumesControlsAndVoice) {
    sDip dip;
    mSave.setCostume(sSave::CHAR_KAEDRIC, 3);
    EXPECT_EQ(mSave.getCostume(sSave::CHAR_KAEDRIC), 3);
    dip.mData.mForceCostume_k = 5;
    EXPECT_EQ(mSave.getCostume(sSave::CHAR_KAEDRIC), 5);
    EXPECT_EQ(mSave.getCostume(7), -1);
    EXPECT_EQ(mSave.setCostume(7, 2), -1);

    ControlTable* ravik = mSave.getControlConfig(sSave::CHAR_RAVIK);
    EXPECT_EQ(ravik->mKey[8], uint32_t('1'));
    EXPECT_EQ(ravik->mKey[19], 0x26u);
    EXPECT_EQ(mSave.getControlConfig(sSave::CHAR_SOLEN)->mPad[6], 0x400u);
    ravik->mPad[0] = 0;
    ravik->mKey[0] = 0;
    mSave.resetControlsRavik(1); // keyboard only
    EXPECT_EQ(ravik->mPad[0], 0u);
    EXPECT_EQ(ravik->mKey[0], uint32_t('M'));
    mSave.resetControlsRavik(0); // pad only
    EXPECT_EQ(ravik->mPad[0], 1u);

    mSave.setGrJump(sSave::CHAR_VYRA, true);
    mSave.setGrJump(sSave::CHAR_SOLEN, true);
    EXPECT_TRUE(mSave.mCharVyra.mStyle.mHaveGrJump);
    EXPECT_FALSE(mSave.mCharSolen.mHaveJustEscape);

    // "Voice JPN" on leaves Japanese voices off and English voices on.
    ZrPropertyList list;
    mSave.addVoiceSwitch(&list);
    ZrProperty* voice = list.find("Voice JPN");
    ASSERT_NE(voice, nullptr);
    sSave::sEnglishVoice = 0;
    voice->setU8(1);
    EXPECT_FALSE(mSave.mIsJapanese);
    EXPECT_EQ(sSave::sEnglishVoice, 1);
}

TEST_F(sSaveTest, ThePropertyListReachesTheMembersAndOpensTheLibrary) {
    ZrPropertyList list;
    mSave.createProperty(&list);
    for (const char* name : {"mLanguage", "Game\titem", "mBlueOrbBuyCnt", "mMissionNo", "Stocktem(Hard)", "SolenRavik",
                             "mFlagVyraAct2", "Cleasr Mission(RMD)", "RankS Clear Mission(Hard&RMD)", "is have ExColor"})
        EXPECT_NE(list.find(name), nullptr) << name;
    list.find("mRedOrbGetCnt")->setInteger(12);
    list.find("mBlueOrbBuyCnt")->setInteger(5);
    EXPECT_EQ(mSave.mRedOrbGetCnt, 12);
    EXPECT_EQ(mSave.mBlueOrbBuyCnt, 5);
    ZrProperty* shadow = list.find("mShadowQuality");
    ASSERT_NE(shadow, nullptr);
    shadow->setInteger(4);
    EXPECT_EQ(mSave.mShadowQuality, 4);
    EXPECT_FALSE(mSave.isShadowQuality013());

    ZrProperty* all = list.find("All Open");
    ASSERT_NE(all, nullptr);
    all->invokeEvent();
    // Ravik's 85 actions fill two entries and 21 bits of the third, in both sets.
    EXPECT_EQ(mSave.mLibraryFlag[LIBRARY_RAVIK_ACT2][1], 0xFFFFFFFFu);
    EXPECT_EQ(mSave.mLibraryFlag[LIBRARY_RAVIK_ACT3][0], (1u << 21) - 1);
    EXPECT_EQ(mSave.mLibraryFlag[LIBRARY_CHAR][1], (1u << 19) - 1);
    EXPECT_EQ(mSave.mLibraryFlag[LIBRARY_TUTORIAL2][0], (1u << 7) - 1);
    EXPECT_EQ(mSave.mLibraryFlag[LIBRARY_ITEM][0], 0x3Fu);
    EXPECT_EQ(mSave.mLibraryFlag[LIBRARY_ORB][0], 0x7Fu);
}

TEST_F(sSaveTest, LoadingBringsTheGameInLine) {
    sMediator hub;
    sLockOnTargetMgr lockOn;
    lockOn.setLockOnType(1);
    mSave.mBlueOrbBuyCnt = 3;
    mSave.mFlagBluePiece = 0x7F; // seven pieces make one orb
    mSave.mPlHpMax = 1.0f;
    mSave.mRedOrbCnt = 1234;
    mSave.mLockOnType = 5;
    mSave.mIsTurbo = true;
    mSave.mPlayTime = -30;
    mSave.mCameraOption[2][0] = 0;
    mSave.mCameraOption[2][1] = 0;
    mSave.mCameraOption[3][0] = 7;
    mSave.updateLoadAfter();
    EXPECT_EQ(mSave.mPlHpMax, 10000.0f);
    EXPECT_EQ(hub.mOrbCount, 1234);
    EXPECT_EQ(hub.mOrbCount2, 1234);
    EXPECT_EQ(hub.mPlParamSave.mPlHitPointMax, 1.0f); // reset before the maximum is worked out
    EXPECT_EQ(lockOn.getLockOnType(), 1);
    EXPECT_TRUE(hub.isTurbo());
    EXPECT_EQ(mSave.mPlayTime, 0);
    EXPECT_EQ(mSave.mCameraOption[2][0], 2u);
    EXPECT_EQ(mSave.mCameraOption[2][1], 4u);
    EXPECT_EQ(mSave.mCameraOption[3][0], 7u);
    EXPECT_TRUE(mLog.contains(ZrLog::CHANNEL_ERROR, "begin sSave::updateLoadAfter"));

    // Bonus bits 2 to 4 add 1000, 2000 and 5000, held at 20000.
    mSave.mBonusWord[1] = 0x1C;
    mSave.mBlueOrbBuyCnt = 6;
    mSave.mLockOnType = 2;
    mSave.updateLoadAfter();
    EXPECT_EQ(mSave.mPlHpMax, 20000.0f);
    EXPECT_EQ(lockOn.getLockOnType(), 2);
    mSave.mBlueOrbBuyCnt = INT32_MIN;
    mSave.mBonusWord[1] = 0;
    mSave.updateLoadAfter();
    EXPECT_EQ(mSave.mPlHpMax, 0.0f);

    // Saving takes the live orb count and the play time back.
    mSave.mPlayTime = 3725;
    mSave.updateLoadAfter();
    hub.setOrbCount(77);
    mSave.getPlayTime()->tick();
    mSave.prepareSave();
    EXPECT_EQ(mSave.mRedOrbCnt, 77);
    EXPECT_EQ(mSave.mPlayTime, 3725);
}

TEST_F(sSaveTest, UnpackedFlagsAreTrueOrFalseAndIndexFieldsAreChecked) {
    std::vector<uint8_t> p = saveTestPack(mSave);
    p[offsetof(cSaveData, mIsTurbo)] = 0x80;
    p[320 + 67] = 0xFE; // Ravik's first style flag
    mSave.unpackPayload(p.data());
    EXPECT_TRUE(mSave.mIsTurbo);
    const std::vector<uint8_t> again = saveTestPack(mSave);
    EXPECT_EQ(again[offsetof(cSaveData, mIsTurbo)], 1);
    EXPECT_EQ(again[320 + 67], 1);

    EXPECT_EQ(sSave::checkPayload(p.data()), nullptr);
    const struct {
        size_t offset;
        uint8_t value;
    } bad[] = {{120, 7}, {123, 0x80}, {124, 5}};
    for (const auto& b : bad) {
        std::vector<uint8_t> q = p;
        q[b.offset] = b.value;
        EXPECT_NE(sSave::checkPayload(q.data()), nullptr) << b.offset;
    }
}

} // namespace
