// sSave: construction, the payload copy, new-game and option defaults, the
// property list.
#include "game/main/save/sSave.h"

#include "engine/app/sApp.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "game/main/services/sKaldoPad.h"
#include "game/main/sLockOnTargetMgr.h"
#include "game/main/save/PlayTimeCounter.h"
#include "platform/core/ZrKeyCodes.h"

#include <cstring>
#include <initializer_list>
#include <iterator>

ZR_DTI_DEFINE(sSave, cSystem, 0)

sSave* sSave::spInstance = nullptr;
int32_t sSave::mLanguage = 1;
int32_t sSave::sEnglishVoice = 1;

namespace {

using P = ZrProperty;

/// Byte ranges of the data that hold no member (padding, the reserved word at 5428):
/// written as zero whatever memory holds.
struct SaveGap {
    uint32_t offset;
    uint32_t size;
};
constexpr SaveGap kSaveGaps[] = {
    {offsetof(cSaveData, mPad89), 3},
    {offsetof(cSaveData, mPad125), 3},
    {offsetof(cSaveData, mCharRavik) + offsetof(CharBlockRavik, mHead) + offsetof(CharBlockHeader, mPad6), 2},
    {offsetof(cSaveData, mCharRavik) + offsetof(CharBlockRavik, mStyle) + offsetof(CharStyleBlock, mPad75), 1},
    {offsetof(cSaveData, mCharSolen) + offsetof(CharBlockSolen, mHead) + offsetof(CharBlockHeader, mPad6), 2},
    {offsetof(cSaveData, mCharSolen) + offsetof(CharBlockSolen, mPad71), 1},
    {offsetof(cSaveData, mCharKaedric) + offsetof(CharBlockKaedric, mHead) + offsetof(CharBlockHeader, mPad6), 2},
    {offsetof(cSaveData, mCharKaedric) + offsetof(CharBlockKaedric, mPad67), 1},
    {offsetof(cSaveData, mCharVyra) + offsetof(CharBlockVyra, mHead) + offsetof(CharBlockHeader, mPad6), 2},
    {offsetof(cSaveData, mCharVyra) + offsetof(CharBlockVyra, mStyle) + offsetof(CharStyleBlock, mPad75), 1},
    {offsetof(cSaveData, mCharMeriel) + offsetof(CharBlockMeriel, mHead) + offsetof(CharBlockHeader, mPad6), 2},
    {offsetof(cSaveData, mPad1606), 2},
    {offsetof(cSaveData, mPad1641), 3},
    {offsetof(cSaveData, mPad1650), 2},
    {offsetof(cSaveData, mPad1997), 3},
    {offsetof(cSaveData, mReserved5428), 4},
    {offsetof(cSaveData, mPad5500), 4},
};

/// Byte runs of the data that hold bools: a stored byte other than 0 and 1 is read as 1,
/// so that no member ever holds a value its type cannot.
constexpr SaveGap kSaveBoolRuns[] = {
    {offsetof(cSaveData, mIsMeritgemGet), 1},
    {offsetof(cSaveData, mCharRavik) + offsetof(CharBlockRavik, mHead), 6},
    {offsetof(cSaveData, mCharRavik) + offsetof(CharBlockRavik, mHead) + offsetof(CharBlockHeader, mIsHaveExCostume), 4},
    {offsetof(cSaveData, mCharRavik) + offsetof(CharBlockRavik, mStyle), 11},
    {offsetof(cSaveData, mCharSolen) + offsetof(CharBlockSolen, mHead), 6},
    {offsetof(cSaveData, mCharSolen) + offsetof(CharBlockSolen, mHead) + offsetof(CharBlockHeader, mIsHaveExCostume), 4},
    {offsetof(cSaveData, mCharSolen) + offsetof(CharBlockSolen, mHaveJustEscape), 4},
    {offsetof(cSaveData, mCharKaedric) + offsetof(CharBlockKaedric, mHead), 6},
    {offsetof(cSaveData, mCharKaedric) + offsetof(CharBlockKaedric, mHead) + offsetof(CharBlockHeader, mIsHaveExCostume), 4},
    {offsetof(cSaveData, mCharKaedric) + offsetof(CharBlockKaedric, mHaveAbility), 3},
    {offsetof(cSaveData, mCharVyra) + offsetof(CharBlockVyra, mHead), 6},
    {offsetof(cSaveData, mCharVyra) + offsetof(CharBlockVyra, mHead) + offsetof(CharBlockHeader, mIsHaveExCostume), 4},
    {offsetof(cSaveData, mCharVyra) + offsetof(CharBlockVyra, mStyle), 11},
    {offsetof(cSaveData, mCharMeriel) + offsetof(CharBlockMeriel, mHead), 6},
    {offsetof(cSaveData, mCharMeriel) + offsetof(CharBlockMeriel, mHead) + offsetof(CharBlockHeader, mIsHaveExCostume), 4},
    {offsetof(cSaveData, mCharMeriel) + offsetof(CharBlockMeriel, mHaveAbility), 1},
    {offsetof(cSaveData, mIsDispMinimap), 10},
    {offsetof(cSaveData, mIsJapanese), 1},
    {offsetof(cSaveData, mIsModeMV), 2},
};

/// The application's language code to the save language: 0 Japanese, 4 German, 2 French,
/// 3 Spanish, 5 Italian; anything else English.
int32_t saveLanguageFromApp(int32_t code) {
    switch (code) {
    case 0: return 0;
    case 4: return 2;
    case 2: return 3;
    case 3: return 4;
    case 5: return 5;
    default: return 1;
    }
}

void saveSetSkills(CharBlockHeader& block, std::initializer_list<uint32_t> skills) {
    for (uint32_t n : skills) block.mSkillBit[(n / 32) % 8] |= 1u << (n % 32);
}

void saveClearSkills(CharBlockHeader& block, std::initializer_list<uint32_t> skills) {
    for (uint32_t n : skills) block.mSkillBit[(n / 32) % 8] &= ~(1u << (n % 32));
}

void saveSetSkillRange(CharBlockHeader& block, uint32_t first, uint32_t last) {
    for (uint32_t n = first; n <= last; ++n) block.mSkillBit[n / 32] |= 1u << (n % 32);
}

/// The header defaults of a new game: flags off but the transformation (`majin`), no
/// skills bought, no currency, costume 0, the two equipment numbers.
void saveResetHeader(CharBlockHeader& h, bool majin, uint32_t equip0, uint32_t equip1) {
    h.mIsMajin = majin;
    h.mHaveWJump = h.mHaveEmJump = h.mHaveDash = h.mHaveOrbDraw = h.mHaveDtgGuageDown = false;
    h.mHaveSkillNum = 0;
    h.mMeritgemCnt = 0;
    h.mCostume = 0;
    h.mEquipNo[0] = equip0;
    h.mEquipNo[1] = equip1;
}

/// Ravik's and Vyra's new-game styles: the first four owned, style 2 in use.
void saveResetStyles(CharStyleBlock& s) {
    s.mHaveGrJump = s.mHaveEmHike = s.mHaveAirEsc = false;
    s.mIsStyleSk = s.mIsStyleAg = s.mIsStyleBr = s.mIsStyleEw = true;
    s.mIsStyleVs = false;
    s.mIsWeaponGr = s.mIsWeaponKs = s.mIsWeaponSl = false;
    s.mStyleSkLv = s.mStyleAgLv = s.mStyleBrLv = s.mStyleEwLv = 0;
    s.mNowStyle = 2;
}

void saveSetCostumeFlags(CharBlockHeader& h, bool a, bool b, bool c, bool d) {
    h.mIsHaveExCostume = a;
    h.mIsHaveExColor = b;
    h.mCostumeFlag[0] = c;
    h.mCostumeFlag[1] = d;
}

} // namespace

sSave::sSave() : cSaveData() {
    spInstance = this;
    const sApp* app = sApp::getInstance();
    mLanguage = saveLanguageFromApp(app ? app->mLanguage : 1);
    mpPlayTime = new PlayTimeCounter;

    mMissionModeNo = 1;
    for (CampaignRecord& c : mCampaign) c.mMode = 1;
    for (VigilRecord& v : mVigilRecord) v = {-1, 0};
    mCampaignChar = 1;
    mOrbBonus = 1;

    if (sLockOnTargetMgr* lockOn = sLockOnTargetMgr::getInstance()) lockOn->setLockOnType(0);
    resetOptions();
    if (sKaldoPad* pad = sKaldoPad::getInstance()) pad->setVibEnable(mIsVibration);
    for (int32_t id = CHAR_RAVIK; id <= CHAR_MERIEL; ++id) resetControls(id, -1);
    resetToNewGame();
    mProgressResetPending = false;
}

sSave::~sSave() {
    delete mpPlayTime;
    mpPlayTime = nullptr;
    if (spInstance == this) spInstance = nullptr;
}

// --- payload ---------------------------------------------------------------------------

void sSave::packPayload(uint8_t* payload) const {
    std::memcpy(payload, static_cast<const cSaveData*>(this), DATA_SIZE);
    for (const SaveGap& g : kSaveGaps) std::memset(payload + g.offset, 0, g.size);
}

void sSave::unpackPayload(const uint8_t* payload) {
    // The reserved word keeps what memory held; everything else comes from the payload.
    const uint32_t reserved = mReserved5428;
    unsigned char* data = reinterpret_cast<unsigned char*>(static_cast<cSaveData*>(this));
    std::memcpy(data, payload, DATA_SIZE);
    for (const SaveGap& run : kSaveBoolRuns)
        for (uint32_t i = 0; i < run.size; ++i) data[run.offset + i] = data[run.offset + i] != 0;
    mReserved5428 = reserved;
}

const char* sSave::checkPayload(const uint8_t* payload) {
    int32_t difficulty;
    std::memcpy(&difficulty, payload + offsetof(cSaveData, mMissionModeNo), sizeof(difficulty));
    if (difficulty < 0 || difficulty >= int32_t(DIFFICULTY_NUM)) return "difficulty out of range";
    if (payload[offsetof(cSaveData, mCampaignChar)] >= CHAR_NUM) return "campaign character out of range";
    return nullptr;
}

// --- new game and options ------------------------------------------------------------------

void sSave::resetOptions() {
    const sLockOnTargetMgr* lockOn = sLockOnTargetMgr::getInstance();
    mLockOnType = lockOn ? lockOn->getLockOnType() : 0;
    mCameraTypeY = 0;
    mCameraTypeX = 0;
    mIsDispMinimap = true;
    mIsDispLockOn = true;
    mIsVibration = true;
    forceEnglishVoice();
    setDefaultSubtitles();
    mBrightness = 100;
    mIsSixaxis = false;
    mIsTurbo = false;
    setShadowQuality(2);
    sEnglishVoice = mIsJapanese ? 0 : 1;
    mIsAutomatic = false;
    mIsTutorial = true;
    mSoundSeRatio = mSoundBgmRatio = mSoundEnvRatio = mSoundVoiceRatio = 1.0f;
}

void sSave::resetOptionsAndControls() {
    if (sLockOnTargetMgr* lockOn = sLockOnTargetMgr::getInstance()) lockOn->setLockOnType(0);
    resetOptions();
    if (sKaldoPad* pad = sKaldoPad::getInstance()) pad->setVibEnable(mIsVibration);
    for (int32_t id = CHAR_RAVIK; id <= CHAR_MERIEL; ++id) resetControls(id, -1);
}

void sSave::resetToNewGame() {
    // 1. The option and menu words a new game clears.
    mIsSuperChara = false;
    mIsUseRavik = false;
    mPowerUpFlag = 0;
    mMissionMenuFlag = 0;
    mKaedricMissionMenuFlag = mMerielVyraMissionMenuFlag = mTitleWord = mTitleReadWord = 0;
    mHubWord = 0;
    mResultWord = 0;
    mIsModeMV = true;
    mIsVyra = false;

    // 2. Progress.
    clearProgress();

    // 3. The game block: every counter of payload bytes 0 to 79, maxima, next missions.
    mPlHpMax = 6000.0f;
    mPlDaemarMax = 3000.0f;
    unsigned char* data = reinterpret_cast<unsigned char*>(static_cast<cSaveData*>(this));
    std::memset(data + offsetof(cSaveData, mRedOrbCnt), 0, offsetof(cSaveData, mPlHpMax));
    mIsMeritgemGet = false;
    for (uint32_t i = 0; i < DIFFICULTY_NUM; ++i) {
        mMissionNo[i] = 1;
        for (CampaignRecord& c : mCampaign) c.mNextMission[i] = 1;
    }
    mEnemyDieCnt = 0;
    mGameWord0 = -1;
    mGameWord1 = 0;

    // 4. Ravik's and Solen's skills.
    std::memset(mCharRavik.mHead.mSkillBit, 0, sizeof(mCharRavik.mHead.mSkillBit));
    std::memset(mCharSolen.mHead.mSkillBit, 0, sizeof(mCharSolen.mHead.mSkillBit));

    // 5. The five characters (Solen, Ravik, Kaedric, Vyra, Meriel), then the library.
    saveResetHeader(mCharSolen.mHead, false, 0, 1);
    saveSetSkills(mCharSolen.mHead, {5, 6, 9, 10, 11, 12, 22, 23, 24, 25, 31, 32, 36, 37, 44, 48, 43});
    mCharSolen.mHaveJustEscape = mCharSolen.mHaveSearchSecretMission = false;
    mCharSolen.mHaveEnemyBlock = mCharSolen.mHaveJustFollowThrough = false;
    mCharSolen.mLongGrabLv = mCharSolen.mExceedLv = mCharSolen.mJustEscapeLv = 0;

    saveResetHeader(mCharRavik.mHead, true, 4, 9);
    saveSetSkills(mCharRavik.mHead, {1,  2,  3,  4,  5,  6,  7,  11, 12, 14, 15, 16, 17, 26,  27,  28,  29,  30,  31,  32,
                                     34, 35, 36, 37, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51,  54,  55,  58,  60,  64,  68,
                                     71, 75, 79, 83, 86, 87, 88, 91, 94, 95, 96, 97, 102, 103, 104, 105, 106, 107, 108});
    saveResetStyles(mCharRavik.mStyle);

    saveResetHeader(mCharKaedric.mHead, true, 10, 13);
    saveSetSkillRange(mCharKaedric.mHead, 1, 89);
    saveClearSkills(mCharKaedric.mHead, {7,  8,  12, 13, 27, 28, 29, 30, 31, 36, 40, 49, 50, 51, 52, 41, 39, 44, 45,
                                         56, 57, 58, 60, 68, 72, 70, 74, 75, 76, 63, 64, 78, 79, 80, 81, 84, 85});
    for (bool& a : mCharKaedric.mHaveAbility) a = false;

    saveResetHeader(mCharVyra.mHead, true, 14, 16);
    saveSetSkillRange(mCharVyra.mHead, 1, 61);
    saveClearSkills(mCharVyra.mHead, {36, 42, 44, 47, 11, 16, 28, 4, 22, 47, 46, 33, 37, 38, 24, 57, 60, 58, 61});
    saveResetStyles(mCharVyra.mStyle);

    saveResetHeader(mCharMeriel.mHead, true, 18, 18);
    saveSetSkillRange(mCharMeriel.mHead, 1, 42);
    saveClearSkills(mCharMeriel.mHead,
                    {9, 11, 14, 16, 19, 20, 21, 22, 23, 24, 27, 26, 30, 31, 32, 33, 34, 35, 37, 38, 39, 42});
    mCharMeriel.mHaveAbility = false;

    saveSetCostumeFlags(mCharRavik.mHead, true, false, true, false);
    saveSetCostumeFlags(mCharSolen.mHead, true, false, true, false);
    saveSetCostumeFlags(mCharKaedric.mHead, true, false, true, false);
    saveSetCostumeFlags(mCharVyra.mHead, false, false, false, false);
    saveSetCostumeFlags(mCharMeriel.mHead, false, false, false, false);

    resetLibrary();

    // 6. Gallery: the first twelve entries open.
    std::memset(mGalleryWord, 0, sizeof(mGalleryWord));
    mGalleryMask = 0xFFF;
    mGalleryByte = 1;

    // 7., 8. Mission records, room visits.
    std::memset(&mMissionRecord0, 0, sizeof(mMissionRecord0));
    std::memset(&mMissionRecord1, 0, sizeof(mMissionRecord1));
    std::memset(&mMissionRecord2, 0, sizeof(mMissionRecord2));
    mVisitGroup = mVisitRooms = mVisit100 = mVisit200 = mVisit300 = mVisit400 = mVisit500 = 0;

    // 9. Achievements, from the reserved bytes at 5432 to the one at 5980.
    std::memset(data + offsetof(cSaveData, mReserved5432), 0,
                offsetof(cSaveData, mBonusWord) - offsetof(cSaveData, mReserved5432));
    for (bool& b : mBossStyleKill) b = false;

    // 10. Bonuses, play time, the last menu words.
    mBonusWord[0] = mBonusWord[1] = 0;
    if (mpPlayTime) mpPlayTime->reset();
    std::memset(mMenuWord, 0, sizeof(mMenuWord));
}

void sSave::resetLibrary() {
    std::memset(mLibraryFlag, 0, sizeof(mLibraryFlag));
    for (uint32_t set = 0; set < 2; ++set) {
        mLibraryFlag[LIBRARY_ITEM][set] |= 0x27;
        mLibraryFlag[LIBRARY_ORB][set] |= 0x50;
    }
}

void sSave::openAllLibrary() {
    resetLibrary();
    // Each category: its first entry and its size; a category past 32 entries goes on in
    // the next named entry.
    struct Category {
        LibraryFlag first;
        uint32_t size;
    };
    static constexpr Category kCategories[] = {
        {LIBRARY_ORB, 7},           {LIBRARY_ITEM, 6},          {LIBRARY_KEY_ITEM, 8},
        {LIBRARY_LESSER, 16},       {LIBRARY_BOSS, 12},         {LIBRARY_SOLEN_ARMS, 3},
        {LIBRARY_RAVIK_ARMS, 7},    {LIBRARY_KAEDRIC_ARMS, 3},  {LIBRARY_MERIEL_ARMS, 3},
        {LIBRARY_VYRA_ARMS, 3},     {LIBRARY_TUTORIAL1, 39},    {LIBRARY_TUTORIAL_K1, 26},
        {LIBRARY_TUTORIAL_MV1, 30}, {LIBRARY_SOLEN_ACT1, 49},   {LIBRARY_RAVIK_ACT1, 85},
        {LIBRARY_KAEDRIC_ACT1, 51}, {LIBRARY_MERIEL_ACT1, 37},  {LIBRARY_VYRA_ACT1, 32},
        {LIBRARY_CHAR, 19},
    };
    for (const Category& c : kCategories)
        for (uint32_t k = 0; k < c.size; ++k)
            for (uint32_t set = 0; set < 2; ++set) mLibraryFlag[c.first + k / 32][set] |= 1u << (k % 32);
}

// --- controls ------------------------------------------------------------------------------

namespace {

// Pad masks per action slot and virtual-key codes per key slot, per character id.
constexpr uint32_t kSaveVkSpace = ZrVirtualKey::SPACE, kSaveVkUp = ZrVirtualKey::UP, kSaveVkDown = ZrVirtualKey::DOWN,
                   kSaveVkLeft = ZrVirtualKey::LEFT, kSaveVkRight = ZrVirtualKey::RIGHT;

constexpr uint32_t kSavePadDefaults[5][ControlTable::PAD_SLOT_NUM] = {
    {0x1, 0x1000, 0x8000, 0x4000, 0x200, 0, 0, 0x2000, 0x10, 0x80, 0x20, 0x40, 0x100, 0x400, 0x800, 0x2, 0x4},
    {0x1, 0x1000, 0x8000, 0x4000, 0x200, 0x2000, 0x400, 0, 0, 0, 0, 0, 0x100, 0, 0, 0x2, 0x4},
    {0x1, 0x1000, 0x8000, 0x4000, 0x200, 0, 0, 0x2000, 0, 0, 0, 0, 0x100, 0x400, 0x800, 0x2, 0x4},
    {0x1, 0x1000, 0x8000, 0x4000, 0x200, 0, 0, 0x2000, 0, 0, 0, 0, 0x100, 0, 0, 0x2, 0x4},
    {0x1, 0x1000, 0x8000, 0x4000, 0x200, 0x2000, 0, 0, 0, 0, 0, 0, 0x100, 0x400, 0x800, 0x2, 0x4},
};

constexpr uint32_t kSaveKeyDefaults[5][ControlTable::KEY_SLOT_NUM] = {
    {'M', 'I', 'J', 'K', kSaveVkSpace, 0, 0, 'L', '1', '4', '2', '3', 'N', 'Q', 'E', 'W', 'S', 'A', 'D', kSaveVkUp, kSaveVkDown,
     kSaveVkLeft, kSaveVkRight, 'O', 'P'},
    {'M', 'I', 'J', 'K', kSaveVkSpace, 'L', 'Q', 0, 0, 0, 0, 0, 'N', 0, 0, 'W', 'S', 'A', 'D', kSaveVkUp, kSaveVkDown, kSaveVkLeft,
     kSaveVkRight, 'O', 'P'},
    {'M', 'I', 'J', 'K', kSaveVkSpace, 0, 0, 'L', 0, 0, 0, 0, 'N', 'Q', 'E', 'W', 'S', 'A', 'D', kSaveVkUp, kSaveVkDown, kSaveVkLeft,
     kSaveVkRight, 'O', 'P'},
    {'M', 'I', 'J', 'K', kSaveVkSpace, 'L', 0, 0, 0, 0, 0, 0, 'N', 0, 0, 'W', 'S', 'A', 'D', kSaveVkUp, kSaveVkDown, kSaveVkLeft,
     kSaveVkRight, 'O', 'P'},
    {'M', 'I', 'J', 'K', kSaveVkSpace, 0, 0, 'L', 0, 0, 0, 0, 'N', 'Q', 'E', 'W', 'S', 'A', 'D', kSaveVkUp, kSaveVkDown, kSaveVkLeft,
     kSaveVkRight, 'O', 'P'},
};

} // namespace

void sSave::resetControls(int32_t charId, int32_t level) {
    if (charId < CHAR_RAVIK || charId > CHAR_MERIEL) return;
    ControlTable* table = getControlConfig(charId);
    if (level <= 0) std::memcpy(table->mPad, kSavePadDefaults[charId], sizeof(table->mPad));
    if (level != 0) std::memcpy(table->mKey, kSaveKeyDefaults[charId], sizeof(table->mKey));
}

void sSave::resetControlsRavik(int32_t level) { resetControls(CHAR_RAVIK, level); }
void sSave::resetControlsSolen(int32_t level) { resetControls(CHAR_SOLEN, level); }
void sSave::resetControlsKaedric(int32_t level) { resetControls(CHAR_KAEDRIC, level); }
void sSave::resetControlsVyra(int32_t level) { resetControls(CHAR_VYRA, level); }
void sSave::resetControlsMeriel(int32_t level) { resetControls(CHAR_MERIEL, level); }

// --- property list -------------------------------------------------------------------------

namespace {

constexpr uint16_t kSaveGroupAttr = P::ATTR_NOSTORE | P::ATTR_HEADER;
constexpr uint16_t kSaveGroupEndAttr = P::ATTR_NOSTORE;

void saveGroup(ZrPropertyList* list, const char* name, void* owner) {
    list->addField(name, P::TYPE_GROUP, kSaveGroupAttr, owner, nullptr);
}

void saveGroupEnd(ZrPropertyList* list, void* owner) { list->addField("", P::TYPE_GROUPEND, kSaveGroupEndAttr, owner, nullptr); }

void saveArray(ZrPropertyList* list, const char* name, uint16_t type, void* owner, void* location, uint32_t count) {
    list->addField(name, type, P::ATTR_ARRAY, owner, location, count);
}

void saveHeaderFlags(ZrPropertyList* list, void* owner, CharBlockHeader& h) {
    list->addField("mIsMajin", P::TYPE_BOOL, 0, owner, &h.mIsMajin);
    list->addField("mHaveWJump", P::TYPE_BOOL, 0, owner, &h.mHaveWJump);
    list->addField("mHaveEmJump", P::TYPE_BOOL, 0, owner, &h.mHaveEmJump);
    list->addField("mHaveDash", P::TYPE_BOOL, 0, owner, &h.mHaveDash);
    list->addField("mHaveOrbDraw", P::TYPE_BOOL, 0, owner, &h.mHaveOrbDraw);
    list->addField("mHaveDtgGuageDown", P::TYPE_BOOL, 0, owner, &h.mHaveDtgGuageDown);
    list->addField("mHaveSkillNum", P::TYPE_S32, 0, owner, &h.mHaveSkillNum);
    list->addField("mMeritgemCnt", P::TYPE_S32, 0, owner, &h.mMeritgemCnt);
}

void saveCostumeFlags(ZrPropertyList* list, void* owner, CharBlockHeader& h) {
    list->addField("is have ExCostume", P::TYPE_BOOL, 0, owner, &h.mIsHaveExCostume);
    list->addField("is have ExColor", P::TYPE_BOOL, 0, owner, &h.mIsHaveExColor);
}

constexpr const char* kSaveLibraryNames[LIBRARY_FLAG_NUM] = {
    "FlagOrb",         "mFlagItem",        "mFlagKeyItem",     "mFlagLesser",       "mFlagBoss",
    "mFlagSolenArms",  "mFlagRavikArms",   "mFlagKaedricArms", "mFlagMerielArms",   "mFlagVyraArms",
    "mFlagTutorial1",  "mFlagTutorial2",   "mFlagTutorialK1",  "mFlagTutorialK2",   "mFlagTutorialMV1",
    "mFlagTutorialMV2", "mFlagSolenAct1",  "mFlagSolenAct2",   "mFlagRavikAct1",    "mFlagRavikAct2",
    "mFlagRavikAct3",  "mFlagKaedricAct1", "mFlagKaedricAct2", "mFlagMerielAct1",   "mFlagMerielAct2",
    "mFlagVyraAct1",   "mFlagVyraAct2",    "mFlagChar",
};

} // namespace

uint32_t sSave::getShadowQualityProperty(void* owner) {
    return static_cast<uint32_t>(static_cast<sSave*>(owner)->getShadowQuality());
}
void sSave::setShadowQualityProperty(void* owner, uint32_t value) {
    static_cast<sSave*>(owner)->setShadowQuality(static_cast<int32_t>(value));
}
uint8_t sSave::getJapaneseProperty(void* owner) { return static_cast<sSave*>(owner)->getJapaneseVoice() ? 1 : 0; }
void sSave::setJapaneseProperty(void* owner, uint8_t value) { static_cast<sSave*>(owner)->setJapaneseVoice(value != 0); }
void sSave::openAllLibraryEvent(void* owner) { static_cast<sSave*>(owner)->openAllLibrary(); }

void sSave::createProperty(ZrPropertyList* list) {
    cSystem::createProperty(list);
    void* o = this;
    list->addField("mLanguage", P::TYPE_S32, 0, o, &mLanguage);

    // The item counters and the purchase counters are runs of s32 in payload order.
    unsigned char* data = reinterpret_cast<unsigned char*>(static_cast<cSaveData*>(this));
    static constexpr const char* kItemNames[] = {"mRedOrbCnt",      "mBlueOrbPieceCnt", "mGoldOrbCnt",
                                                 "mVitalStarSCnt",  "mVitalStarMCnt",   "mVitalStarLCnt",
                                                 "mDaemarStarSCnt", "mDaemarStarLCnt",  "mHolyWaterCnt",
                                                 "mMeritgemCnt",    "mRedOrbGetCnt"};
    static constexpr const char* kBuyNames[] = {"mVitalStarSBuyCnt",  "mVitalStarMBuyCnt", "mVitalStarLBuyCnt",
                                                "mDaemarStarSBuyCnt", "mDaemarStarLBuyCnt", "mHolyWaterBuyCnt",
                                                "mGoldOrbBuyCnt",     "mPurpleOrbBuyCnt",  "mBlueOrbBuyCnt"};
    saveGroup(list, "Game\titem", o);
    for (uint32_t i = 0; i < std::size(kItemNames); ++i)
        list->addField(kItemNames[i], P::TYPE_S32, 0, o, data + offsetof(cSaveData, mRedOrbCnt) + 4 * i);
    saveGroupEnd(list, o);
    saveGroup(list, "Game\tBuy", o);
    for (uint32_t i = 0; i < std::size(kBuyNames); ++i)
        list->addField(kBuyNames[i], P::TYPE_S32, 0, o, data + offsetof(cSaveData, mVitalStarSBuyCnt) + 4 * i);
    saveGroupEnd(list, o);

    saveGroup(list, "Game", o);
    list->addField("mPlHpMax", P::TYPE_F32, 0, o, &mPlHpMax);
    list->addField("mPlDaemarMax", P::TYPE_F32, 0, o, &mPlDaemarMax);
    list->addField("mIsMeritgemGet", P::TYPE_BOOL, 0, o, &mIsMeritgemGet);
    list->addField("mMissionModeNo", P::TYPE_S32, 0, o, &mMissionModeNo);
    saveArray(list, "mMissionNo", P::TYPE_S32, o, mMissionNo, DIFFICULTY_NUM);
    list->addField("mEnemyDieCnt", P::TYPE_S32, 0, o, &mEnemyDieCnt);
    saveGroupEnd(list, o);

    saveGroup(list, "Option", o);
    list->addField("mLockOnType", P::TYPE_S32, 0, o, &mLockOnType);
    list->addField("mCameraTypeY", P::TYPE_S32, 0, o, &mCameraTypeY);
    list->addField("mIsVibration", P::TYPE_BOOL, 0, o, &mIsVibration);
    list->addField("mIsSubTitles", P::TYPE_BOOL, 0, o, &mIsSubTitles);
    list->addField("mIsDispMinimap", P::TYPE_BOOL, 0, o, &mIsDispMinimap);
    list->addField("mIsDispLockOn", P::TYPE_BOOL, 0, o, &mIsDispLockOn);
    list->addField("mIsTutorial", P::TYPE_BOOL, 0, o, &mIsTutorial);
    list->addField("mIsSixaxis", P::TYPE_BOOL, 0, o, &mIsSixaxis);
    list->addField("mIsTurbo", P::TYPE_BOOL, 0, o, &mIsTurbo);
    list->addField("mBrightness", P::TYPE_S32, 0, o, &mBrightness);
    list->addAccessor("mShadowQuality", P::TYPE_S32, P::ATTR_ACCESSOR, o, &getShadowQualityProperty,
                      &setShadowQualityProperty);
    list->addAccessor("mIsJapanese", P::TYPE_BOOL, P::ATTR_ACCESSOR, o, &getJapaneseProperty, &setJapaneseProperty);
    list->addField("mCameraTypeX", P::TYPE_S32, 0, o, &mCameraTypeX);
    list->addField("mIsModeMV", P::TYPE_BOOL, 0, o, &mIsModeMV);
    list->addField("mIsVyra", P::TYPE_BOOL, 0, o, &mIsVyra);
    list->addField("mIsAutomatic", P::TYPE_BOOL, 0, o, &mIsAutomatic);
    list->addField("mIsSuperChara", P::TYPE_BOOL, 0, o, &mIsSuperChara);
    list->addField("mIsUseRavik", P::TYPE_BOOL, 0, o, &mIsUseRavik);
    list->addField("mPowerUpFlag", P::TYPE_U32, 0, o, &mPowerUpFlag);
    list->addField("mMissionMenuFlag", P::TYPE_U32, 0, o, &mMissionMenuFlag);
    list->addField("mKaedricMissionMenuFlag", P::TYPE_U32, 0, o, &mKaedricMissionMenuFlag);
    list->addField("mMerielVyraMissionMenuFlag", P::TYPE_U32, 0, o, &mMerielVyraMissionMenuFlag);
    list->addField("mSoundSeRatio", P::TYPE_F32, 0, o, &mSoundSeRatio);
    list->addField("mSoundBgmRatio", P::TYPE_F32, 0, o, &mSoundBgmRatio);
    list->addField("mSoundEnvRatio", P::TYPE_F32, 0, o, &mSoundEnvRatio);
    list->addField("mSoundVoiceRatio", P::TYPE_F32, 0, o, &mSoundVoiceRatio);
    saveGroupEnd(list, o);

    saveGroup(list, "Solen", o);
    saveHeaderFlags(list, o, mCharSolen.mHead);
    list->addField("mHaveJustEscape", P::TYPE_BOOL, 0, o, &mCharSolen.mHaveJustEscape);
    list->addField("mHaveSearchSecretMission", P::TYPE_BOOL, 0, o, &mCharSolen.mHaveSearchSecretMission);
    list->addField("mHaveEnemyBlock", P::TYPE_BOOL, 0, o, &mCharSolen.mHaveEnemyBlock);
    list->addField("mHaveJustFollowThrough", P::TYPE_BOOL, 0, o, &mCharSolen.mHaveJustFollowThrough);
    list->addField("mLongGrabLv", P::TYPE_S8, 0, o, &mCharSolen.mLongGrabLv);
    list->addField("mExceedLv", P::TYPE_S8, 0, o, &mCharSolen.mExceedLv);
    list->addField("mJustEscapeLv", P::TYPE_S8, 0, o, &mCharSolen.mJustEscapeLv);
    saveCostumeFlags(list, o, mCharSolen.mHead);
    saveGroupEnd(list, o);

    saveGroup(list, "Ravik", o);
    saveHeaderFlags(list, o, mCharRavik.mHead);
    CharStyleBlock& s = mCharRavik.mStyle;
    list->addField("mHaveGrJump", P::TYPE_BOOL, 0, o, &s.mHaveGrJump);
    list->addField("mHaveEmHike", P::TYPE_BOOL, 0, o, &s.mHaveEmHike);
    list->addField("mHaveAirEsc", P::TYPE_BOOL, 0, o, &s.mHaveAirEsc);
    list->addField("mIsStyleSk", P::TYPE_BOOL, 0, o, &s.mIsStyleSk);
    list->addField("mIsStyleAg", P::TYPE_BOOL, 0, o, &s.mIsStyleAg);
    list->addField("mIsStyleBr", P::TYPE_BOOL, 0, o, &s.mIsStyleBr);
    list->addField("mIsStyleEw", P::TYPE_BOOL, 0, o, &s.mIsStyleEw);
    list->addField("mIsStyleVs", P::TYPE_BOOL, 0, o, &s.mIsStyleVs);
    list->addField("mIsWeaponGr", P::TYPE_BOOL, 0, o, &s.mIsWeaponGr);
    list->addField("mIsWeaponKs", P::TYPE_BOOL, 0, o, &s.mIsWeaponKs);
    list->addField("mIsWeaponSl", P::TYPE_BOOL, 0, o, &s.mIsWeaponSl);
    list->addField("mStyleSkLv", P::TYPE_S32, 0, o, &s.mStyleSkLv);
    list->addField("mStyleAgLv", P::TYPE_S32, 0, o, &s.mStyleAgLv);
    list->addField("mStyleBrLv", P::TYPE_S32, 0, o, &s.mStyleBrLv);
    list->addField("mStyleEwLv", P::TYPE_S32, 0, o, &s.mStyleEwLv);
    list->addField("mNowStyle", P::TYPE_S32, 0, o, &s.mNowStyle);
    saveCostumeFlags(list, o, mCharRavik.mHead);
    saveGroupEnd(list, o);

    const struct {
        const char* name;
        CharBlockHeader* head;
    } others[] = {{"Kaedric", &mCharKaedric.mHead}, {"Meriel", &mCharMeriel.mHead}, {"Vyra", &mCharVyra.mHead}};
    for (const auto& c : others) {
        saveGroup(list, c.name, o);
        saveHeaderFlags(list, o, *c.head);
        saveCostumeFlags(list, o, *c.head);
        saveGroupEnd(list, o);
    }

    saveGroup(list, "EventFlag", o);
    saveArray(list, "ClearMission", P::TYPE_U32, o, mClearMission, DIFFICULTY_NUM);
    list->addField("mFlagEvent", P::TYPE_U32, 0, o, &mFlagEvent);
    list->addField("mFlagBluePiece", P::TYPE_U32, 0, o, &mFlagBluePiece);
    static constexpr const char* kStockNames[6] = {"StockItem(Easy)", "StockItem(Normal)", "Stocktem(Hard)",
                                                   "StockItem(RMD)",  "StockItem(Heaven)", "StockItem(Hell)"};
    for (uint32_t d = 0; d < 6; ++d) saveArray(list, kStockNames[d], P::TYPE_U32, o, mStockItem[d], 2);
    saveGroupEnd(list, o);

    saveGroup(list, "ClearMission", o);
    saveArray(list, "SolenRavik", P::TYPE_U32, o, mCampaign[0].mClearMission, DIFFICULTY_NUM);
    saveArray(list, "Kaedric", P::TYPE_U32, o, mCampaign[1].mClearMission, DIFFICULTY_NUM);
    saveArray(list, "MerielVyra", P::TYPE_U32, o, mCampaign[2].mClearMission, DIFFICULTY_NUM);
    saveGroupEnd(list, o);

    saveGroup(list, "LibraryFlag", o);
    for (uint32_t i = 0; i < LIBRARY_FLAG_NUM; ++i) saveArray(list, kSaveLibraryNames[i], P::TYPE_U32, o, mLibraryFlag[i], 2);
    list->addEvent("All Open", o, &openAllLibraryEvent);
    saveGroupEnd(list, o);

    saveGroup(list, "Achievement", o);
    list->addField("Country", P::TYPE_S16, 0, o, &mCountry);
    static constexpr const char* kClearNames[4] = {"Cleasr Mission(Easy)", "Cleasr Mission(Normal)",
                                                   "Cleasr Mission(Hard)", "Cleasr Mission(RMD)"};
    for (uint32_t d = 0; d < 4; ++d) list->addField(kClearNames[d], P::TYPE_S8, 0, o, &mAchClearMission[d]);
    list->addField("Flag", P::TYPE_U8, 0, o, &mAchFlag);
    list->addField("VG ClearStage", P::TYPE_S8, 0, o, &mVgClearStage);
    list->addField("PlayTime", P::TYPE_S64, 0, o, &mPlayTime);
    list->addField("AchievementFlag", P::TYPE_U64, 0, o, &mAchievementFlag);
    list->addField("RankS Clear Mission(Easy&Normal)", P::TYPE_U64, 0, o, &mRankSEasyNormal);
    list->addField("RankS Clear Mission(Hard&RMD)", P::TYPE_U64, 0, o, &mRankSHardRmd);
    saveGroupEnd(list, o);
}

void sSave::addVoiceSwitch(ZrPropertyList* list) {
    if (!list) return;
    list->addAccessor("Voice JPN", P::TYPE_BOOL, P::ATTR_ACCESSOR, this, &getJapaneseProperty, &setJapaneseProperty);
}
