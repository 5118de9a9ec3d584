#pragma once
// The save data proper: bytes 0 to 12,927 of the 12,952-byte save payload, as
// one plain record whose members lie at exactly their payload offsets (every
// offset is checked below), so that `sSave` (which derives from it) packs and
// unpacks the payload group by group with plain copies. The payload is
// little-endian; so is every host this builds for (checked below).
//
// Layout, payload offsets:
//       0  item, currency and purchase counters (s32 ×20), hit-point and gauge maxima
//      92  next mission per difficulty, difficulty, campaign character, counters
//     140  three campaign records (60 bytes each)
//     320  character blocks Ravik 320, Solen 584, Kaedric 824, Vyra 1076, Meriel 1340
//    1588  options (64)         1652  event flags (92)      1744  library flags (224)
//    1968  gallery (32)         2000  mission records of campaign 0 (3,400)
//    5400  room-visit words     5428  reserved (written as zero)
//    5432  achievements (552)   5984  bonus words, orb bonus   5996  menu block (92)
//    6088  mission records of campaign 1   9488  of campaign 2   12888  survival records
// The payload's last 24 bytes (save time, checksum, version) are the save file's
// (sPCSave), not members.

#include <bit>
#include <cstddef>
#include <cstdint>

/// One campaign's progress (60 bytes).
struct CampaignRecord {
    int32_t mNextMission[7];    ///< next mission per difficulty, 1 to 20
    int32_t mMode;              ///< set to 1 by construction
    uint32_t mClearMission[7];  ///< highest mission cleared per difficulty
};
static_assert(sizeof(CampaignRecord) == 60);

/// A character's control assignments (168 bytes): pad-button masks per logical action slot,
/// then keyboard virtual-key codes per key slot; 0 is unassigned.
struct ControlTable {
    static constexpr uint32_t PAD_SLOT_NUM = 17;
    static constexpr uint32_t KEY_SLOT_NUM = 25;
    uint32_t mPad[PAD_SLOT_NUM];
    uint32_t mKey[KEY_SLOT_NUM];
};
static_assert(sizeof(ControlTable) == 168);

/// The first 64 bytes that every character block shares.
struct CharBlockHeader {
    bool mIsMajin;             ///< transformation available
    bool mHaveWJump;
    bool mHaveEmJump;
    bool mHaveDash;
    bool mHaveOrbDraw;
    bool mHaveDtgGuageDown;
    uint8_t mPad6[2];
    uint32_t mEquipNo[2];      ///< first and second equipment numbers
    int32_t mHaveSkillNum;     ///< skills bought
    int32_t mMeritgemCnt;      ///< the character's skill currency, 0 to 999,999
    uint32_t mSkillBit[8];     ///< skill n is bit n % 32 of word n / 32
    int32_t mCostume;
    bool mIsHaveExCostume;     ///< "is have ExCostume"
    bool mIsHaveExColor;       ///< "is have ExColor"
    bool mCostumeFlag[2];      ///< two further costume flags
};
static_assert(sizeof(CharBlockHeader) == 64);

/// The style, weapon and ability part that Ravik's and Vyra's blocks share (32 bytes).
struct CharStyleBlock {
    bool mHaveGrJump;
    bool mHaveEmHike;
    bool mHaveAirEsc;
    bool mIsStyleSk;
    bool mIsStyleAg;
    bool mIsStyleBr;
    bool mIsStyleEw;
    bool mIsStyleVs;
    bool mIsWeaponGr;
    bool mIsWeaponKs;
    bool mIsWeaponSl;
    uint8_t mPad75;
    int32_t mStyleSkLv;
    int32_t mStyleAgLv;
    int32_t mStyleBrLv;
    int32_t mStyleEwLv;
    int32_t mNowStyle;         ///< style in use
};
static_assert(sizeof(CharStyleBlock) == 32);

struct CharBlockRavik {
    CharBlockHeader mHead;
    CharStyleBlock mStyle;
    ControlTable mControl;
};
struct CharBlockVyra {
    CharBlockHeader mHead;
    CharStyleBlock mStyle;
    ControlTable mControl;
};
struct CharBlockSolen {
    CharBlockHeader mHead;
    bool mHaveJustEscape;
    bool mHaveSearchSecretMission;
    bool mHaveEnemyBlock;
    bool mHaveJustFollowThrough;
    int8_t mLongGrabLv;
    int8_t mExceedLv;
    int8_t mJustEscapeLv;
    uint8_t mPad71;
    ControlTable mControl;
};
struct CharBlockKaedric {
    CharBlockHeader mHead;
    bool mHaveAbility[3];      ///< in the places of Ravik's three ability flags
    uint8_t mPad67;
    uint8_t mExtra[16];
    ControlTable mControl;
};
struct CharBlockMeriel {
    CharBlockHeader mHead;
    bool mHaveAbility;         ///< in the place of Ravik's first ability flag
    uint8_t mExtra[15];
    ControlTable mControl;
};
static_assert(sizeof(CharBlockRavik) == 264 && sizeof(CharBlockVyra) == 264);
static_assert(sizeof(CharBlockSolen) == 240 && sizeof(CharBlockKaedric) == 252 && sizeof(CharBlockMeriel) == 248);

/// The best result per difficulty (0 to 4) and mission (1 to 20) of one campaign, as
/// thirteen columns of 100 entries; entry = difficulty × 20 + mission − 1 (3,400 bytes).
struct MissionRecordTable {
    static constexpr uint32_t ENTRY_NUM = 100;
    float mClearTime[ENTRY_NUM];      ///< frames
    uint32_t mScore[ENTRY_NUM];       ///< at most 99,999
    uint32_t mOrbGet[ENTRY_NUM];      ///< red orbs taken, at most 99,999
    uint32_t mOrbAll[ENTRY_NUM];      ///< red orbs present, at most 99,999
    uint32_t mPoint[ENTRY_NUM];       ///< non-zero once cleared
    uint32_t mMeritgem[ENTRY_NUM];    ///< skill currency earned plus the character's count
    uint32_t mRank[ENTRY_NUM];        ///< overall rank code, 0 is rank S
    uint8_t mScoreFlag[6][ENTRY_NUM]; ///< six flags of the mission score
};
static_assert(sizeof(MissionRecordTable) == 3400);

/// One character's survival-mode record (8 bytes).
struct VigilRecord {
    int32_t mWord0; ///< −1 from construction
    int32_t mWord1; ///< 0 from construction
};

/// The library categories, in payload order; each entry is two parallel 32-bit sets.
enum LibraryFlag : uint32_t {
    LIBRARY_ORB, LIBRARY_ITEM, LIBRARY_KEY_ITEM, LIBRARY_LESSER, LIBRARY_BOSS,
    LIBRARY_SOLEN_ARMS, LIBRARY_RAVIK_ARMS, LIBRARY_KAEDRIC_ARMS, LIBRARY_MERIEL_ARMS, LIBRARY_VYRA_ARMS,
    LIBRARY_TUTORIAL1, LIBRARY_TUTORIAL2, LIBRARY_TUTORIAL_K1, LIBRARY_TUTORIAL_K2, LIBRARY_TUTORIAL_MV1,
    LIBRARY_TUTORIAL_MV2, LIBRARY_SOLEN_ACT1, LIBRARY_SOLEN_ACT2, LIBRARY_RAVIK_ACT1, LIBRARY_RAVIK_ACT2,
    LIBRARY_RAVIK_ACT3, LIBRARY_KAEDRIC_ACT1, LIBRARY_KAEDRIC_ACT2, LIBRARY_MERIEL_ACT1, LIBRARY_MERIEL_ACT2,
    LIBRARY_VYRA_ACT1, LIBRARY_VYRA_ACT2, LIBRARY_CHAR,
    LIBRARY_FLAG_NUM
};

class cSaveData {
public:
    static constexpr uint32_t DATA_SIZE = 12928;
    static constexpr uint32_t DIFFICULTY_NUM = 7;
    static constexpr uint32_t CAMPAIGN_NUM = 3;
    static constexpr uint32_t CHAR_NUM = 5;
    static constexpr uint32_t ACHIEVEMENT_NUM = 42;

    // Items, currency, purchases (payload 0 to 79).
    int32_t mRedOrbCnt;
    int32_t mBlueOrbPieceCnt;
    int32_t mGoldOrbCnt;
    int32_t mVitalStarSCnt;
    int32_t mVitalStarMCnt;
    int32_t mVitalStarLCnt;
    int32_t mDaemarStarSCnt;
    int32_t mDaemarStarLCnt;
    int32_t mHolyWaterCnt;
    int32_t mMeritgemCnt;
    int32_t mRedOrbGetCnt;
    int32_t mVitalStarSBuyCnt;
    int32_t mVitalStarMBuyCnt;
    int32_t mVitalStarLBuyCnt;
    int32_t mDaemarStarSBuyCnt;
    int32_t mDaemarStarLBuyCnt;
    int32_t mHolyWaterBuyCnt;
    int32_t mGoldOrbBuyCnt;
    int32_t mPurpleOrbBuyCnt;
    int32_t mBlueOrbBuyCnt;
    float mPlHpMax;
    float mPlDaemarMax;
    bool mIsMeritgemGet;
    uint8_t mPad89[3];
    int32_t mMissionNo[DIFFICULTY_NUM];
    int32_t mMissionModeNo;
    uint8_t mCampaignChar;
    uint8_t mPad125[3];
    int32_t mEnemyDieCnt;
    int32_t mGameWord0;
    int32_t mGameWord1;
    CampaignRecord mCampaign[CAMPAIGN_NUM];

    // Character blocks, in file order (not id order).
    CharBlockRavik mCharRavik;
    CharBlockSolen mCharSolen;
    CharBlockKaedric mCharKaedric;
    CharBlockVyra mCharVyra;
    CharBlockMeriel mCharMeriel;

    // Options (1588).
    int32_t mLockOnType;
    int32_t mCameraTypeY;
    bool mIsDispMinimap;
    bool mIsDispLockOn;
    bool mIsTutorial;
    bool mIsSixaxis;
    bool mIsTurbo;
    bool mIsVibration;
    bool mIsSubTitles;
    bool mIsAutomatic;
    bool mIsSuperChara;
    bool mIsUseRavik;
    uint8_t mPad1606[2];
    float mSoundSeRatio;
    float mSoundBgmRatio;
    float mSoundEnvRatio;
    float mSoundVoiceRatio;
    uint32_t mPowerUpFlag;
    uint32_t mMissionMenuFlag;
    int32_t mBrightness;
    int32_t mShadowQuality;
    bool mIsJapanese;
    uint8_t mPad1641[3];
    int32_t mCameraTypeX;
    bool mIsModeMV;
    bool mIsVyra;
    uint8_t mPad1650[2];

    // Event flags (1652).
    uint32_t mClearMission[DIFFICULTY_NUM]; ///< "ClearMission": highest cleared over all campaigns
    uint32_t mFlagBluePiece;
    uint32_t mStockItem[DIFFICULTY_NUM][2];
    uint32_t mFlagEvent;

    // Library (1744), gallery (1968).
    uint32_t mLibraryFlag[LIBRARY_FLAG_NUM][2];
    uint32_t mGalleryWord[6];
    uint32_t mGalleryMask;
    uint8_t mGalleryByte;
    uint8_t mPad1997[3];

    MissionRecordTable mMissionRecord0; // 2000

    // Room-visit words (5400), set as rooms are entered and read by the map screens: one
    // word per group of rooms, whose bit k marks a room of that group, then the block word
    // (bit n: map block n entered).
    uint32_t mVisitRooms; // 5400, rooms 0 to 13: bit = room
    uint32_t mVisit100;   // 5404
    uint32_t mVisit200;   // 5408
    uint32_t mVisit300;   // 5412
    uint32_t mVisit400;   // 5416
    uint32_t mVisit500;   // 5420
    uint32_t mVisitGroup; // 5424
    uint32_t mReserved5428;

    // Achievements (5432).
    uint8_t mReserved5432[60];
    int16_t mCountry;                   ///< "Country"
    int8_t mAchClearMission[4];         ///< "Cleasr Mission(Easy)" to "(RMD)"
    uint8_t mAchFlag;                   ///< "Flag"
    int8_t mVgClearStage;               ///< "VG ClearStage"
    uint8_t mPad5500[4];
    int64_t mPlayTime;                  ///< "PlayTime", seconds
    uint64_t mAchievementFlag;          ///< "AchievementFlag"
    uint64_t mRankSEasyNormal;          ///< "RankS Clear Mission(Easy&Normal)"
    uint64_t mRankSHardRmd;             ///< "RankS Clear Mission(Hard&RMD)"
    uint64_t mRankSQmh;                 ///< the rank-S mask of difficulty 4
    uint64_t mAchReserved[2];
    char mAchievementDate[ACHIEVEMENT_NUM][10];
    uint32_t mReserved5980;

    uint32_t mBonusWord[2];   // 5984
    uint32_t mOrbBonus;       // 5992

    // Menu block (5996).
    uint32_t mKaedricMissionMenuFlag;
    uint32_t mMerielVyraMissionMenuFlag;
    uint32_t mTitleWord;           ///< 6004, the title screen's and the options defaults'
    uint32_t mTitleReadWord;       ///< 6008, read by the title and tutorial screens
    uint32_t mCameraOption[CHAR_NUM][2]; ///< 6012: per-character camera option pairs
    uint32_t mHubWord;             ///< 6052, kept by the game-state hub
    uint32_t mResultWord;          ///< 6056, written by the mission result screen
    uint32_t mMenuWord[7];         ///< 6060

    MissionRecordTable mMissionRecord1; // 6088
    MissionRecordTable mMissionRecord2; // 9488
    VigilRecord mVigilRecord[CHAR_NUM]; // 12888
};

static_assert(std::endian::native == std::endian::little, "the save payload is stored as the host holds it");
static_assert(sizeof(cSaveData) == cSaveData::DATA_SIZE);
static_assert(offsetof(cSaveData, mRedOrbGetCnt) == 40 && offsetof(cSaveData, mVitalStarSBuyCnt) == 44);
static_assert(offsetof(cSaveData, mBlueOrbBuyCnt) == 76 && offsetof(cSaveData, mPlHpMax) == 80);
static_assert(offsetof(cSaveData, mIsMeritgemGet) == 88);
static_assert(offsetof(cSaveData, mMissionNo) == 92 && offsetof(cSaveData, mMissionModeNo) == 120);
static_assert(offsetof(cSaveData, mCampaignChar) == 124 && offsetof(cSaveData, mEnemyDieCnt) == 128);
static_assert(offsetof(cSaveData, mCampaign) == 140);
static_assert(offsetof(cSaveData, mCharRavik) == 320 && offsetof(cSaveData, mCharSolen) == 584);
static_assert(offsetof(cSaveData, mCharKaedric) == 824 && offsetof(cSaveData, mCharVyra) == 1076);
static_assert(offsetof(cSaveData, mCharMeriel) == 1340 && offsetof(cSaveData, mLockOnType) == 1588);
static_assert(offsetof(cSaveData, mSoundSeRatio) == 1608 && offsetof(cSaveData, mShadowQuality) == 1636);
static_assert(offsetof(cSaveData, mCameraTypeX) == 1644 && offsetof(cSaveData, mIsVyra) == 1649);
static_assert(offsetof(cSaveData, mClearMission) == 1652 && offsetof(cSaveData, mFlagBluePiece) == 1680);
static_assert(offsetof(cSaveData, mStockItem) == 1684 && offsetof(cSaveData, mFlagEvent) == 1740);
static_assert(offsetof(cSaveData, mLibraryFlag) == 1744 && offsetof(cSaveData, mGalleryWord) == 1968);
static_assert(offsetof(cSaveData, mGalleryMask) == 1992 && offsetof(cSaveData, mGalleryByte) == 1996);
static_assert(offsetof(cSaveData, mMissionRecord0) == 2000 && offsetof(cSaveData, mVisitRooms) == 5400);
static_assert(offsetof(cSaveData, mVisit100) == 5404 && offsetof(cSaveData, mVisit300) == 5412);
static_assert(offsetof(cSaveData, mVisit500) == 5420 && offsetof(cSaveData, mVisitGroup) == 5424);
static_assert(offsetof(cSaveData, mReserved5428) == 5428);
static_assert(offsetof(cSaveData, mCountry) == 5492 && offsetof(cSaveData, mAchClearMission) == 5494);
static_assert(offsetof(cSaveData, mVgClearStage) == 5499 && offsetof(cSaveData, mPlayTime) == 5504);
static_assert(offsetof(cSaveData, mAchievementFlag) == 5512 && offsetof(cSaveData, mRankSQmh) == 5536);
static_assert(offsetof(cSaveData, mAchievementDate) == 5560 && offsetof(cSaveData, mReserved5980) == 5980);
static_assert(offsetof(cSaveData, mBonusWord) == 5984 && offsetof(cSaveData, mOrbBonus) == 5992);
static_assert(offsetof(cSaveData, mKaedricMissionMenuFlag) == 5996 && offsetof(cSaveData, mCameraOption) == 6012);
static_assert(offsetof(cSaveData, mHubWord) == 6052 && offsetof(cSaveData, mMenuWord) == 6060);
static_assert(offsetof(cSaveData, mMissionRecord1) == 6088 && offsetof(cSaveData, mMissionRecord2) == 9488);
static_assert(offsetof(cSaveData, mVigilRecord) == 12888);
