// sSave: the operations through which the game changes the save data.
#include "game/main/save/sSave.h"

#include "engine/app/cUnit.h"
#include "engine/app/sApp.h"
#include "engine/app/sUnit.h"
#include "engine/core/ZrDTI.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"

#include <algorithm>

namespace {

constexpr int32_t kSaveMeritgemMax = 999999;
constexpr int32_t kSaveEnemyDieMax = 999999;

/// Adds `delta` to `value` and holds the sum to 0 to `top`; false when it had to.
bool saveAddClamped(int32_t& value, int32_t delta, int32_t top) {
    const int64_t sum = int64_t(value) + delta;
    value = int32_t(std::clamp<int64_t>(sum, 0, top));
    return sum >= 0 && sum <= top;
}

bool saveAddClamped(float& value, float delta, float top) {
    const float sum = value + delta;
    // A NaN sum takes the lower bound.
    value = sum > top ? top : (sum >= 0.0f ? sum : 0.0f);
    return sum >= 0.0f && sum <= top;
}

} // namespace

#define ZR_SAVE_COUNTER(Name, Member, Top)                                                                   \
    bool sSave::Name(int32_t delta) {                                                                       \
        lock();                                                                                             \
        const bool kept = saveAddClamped(Member, delta, Top);                                               \
        unlock();                                                                                           \
        return kept;                                                                                        \
    }

ZR_SAVE_COUNTER(addRedOrb, mRedOrbCnt, 9999999)
ZR_SAVE_COUNTER(addBlueOrbPiece, mBlueOrbPieceCnt, 4)
ZR_SAVE_COUNTER(addGoldOrb, mGoldOrbCnt, 3)
ZR_SAVE_COUNTER(addVitalStarS, mVitalStarSCnt, 30)
ZR_SAVE_COUNTER(addVitalStarM, mVitalStarMCnt, 30)
ZR_SAVE_COUNTER(addVitalStarL, mVitalStarLCnt, 30)
ZR_SAVE_COUNTER(addDaemarStarS, mDaemarStarSCnt, 10)
ZR_SAVE_COUNTER(addDaemarStarL, mDaemarStarLCnt, 10)
ZR_SAVE_COUNTER(addHolyWater, mHolyWaterCnt, 30)
ZR_SAVE_COUNTER(addRedOrbGet, mRedOrbGetCnt, 99999999)
ZR_SAVE_COUNTER(addVitalStarSBuy, mVitalStarSBuyCnt, 6)
ZR_SAVE_COUNTER(addVitalStarMBuy, mVitalStarMBuyCnt, 6)
ZR_SAVE_COUNTER(addVitalStarLBuy, mVitalStarLBuyCnt, 4)
ZR_SAVE_COUNTER(addDaemarStarSBuy, mDaemarStarSBuyCnt, 4)
ZR_SAVE_COUNTER(addDaemarStarLBuy, mDaemarStarLBuyCnt, 4)
ZR_SAVE_COUNTER(addHolyWaterBuy, mHolyWaterBuyCnt, 2)
ZR_SAVE_COUNTER(addGoldOrbBuy, mGoldOrbBuyCnt, 2)
ZR_SAVE_COUNTER(addPurpleOrbBuy, mPurpleOrbBuyCnt, 7)
ZR_SAVE_COUNTER(addBlueOrbBuy, mBlueOrbBuyCnt, 6)

void sSave::addEnemyDieCount(int32_t n) {
    lock();
    saveAddClamped(mEnemyDieCnt, n, kSaveEnemyDieMax);
    const int32_t total = mEnemyDieCnt;
    unlock();
    if (total >= 100) unlockAchievement(15);
    if (total >= 1000) unlockAchievement(16);
    if (total >= 10000) unlockAchievement(40);
}

#undef ZR_SAVE_COUNTER

bool sSave::addPlHpMax(float delta) {
    lock();
    const bool kept = saveAddClamped(mPlHpMax, delta, 20000.0f);
    unlock();
    return kept;
}

bool sSave::addPlDaemarMax(float delta) {
    lock();
    const bool kept = saveAddClamped(mPlDaemarMax, delta, 10000.0f);
    unlock();
    return kept;
}

bool sSave::addMeritgem(int32_t delta) {
    lock();
    const int32_t before = mMeritgemCnt;
    const bool kept = saveAddClamped(mMeritgemCnt, delta, kSaveMeritgemMax);
    // Every character gains (or loses) what the save really did.
    const int32_t change = mMeritgemCnt - before;
    for (int32_t id = CHAR_RAVIK; id <= CHAR_MERIEL; ++id)
        (void)saveAddClamped(getCharData(id)->mMeritgemCnt, change, kSaveMeritgemMax);
    unlock();
    return kept;
}

bool sSave::addCharMeritgem(int32_t charId, int32_t delta) {
    if (charId < CHAR_RAVIK || charId > CHAR_MERIEL) return true;
    lock();
    const bool kept = saveAddClamped(getCharData(charId)->mMeritgemCnt, delta, kSaveMeritgemMax);
    unlock();
    return kept;
}

// --- mission progress ----------------------------------------------------------------------

void sSave::setMissionMode(int32_t mode, int32_t campaign) {
    mMissionModeNo = std::max(mode, 0);
    if (campaign >= 0 && campaign < int32_t(CAMPAIGN_NUM)) mCampaign[campaign].mMode = mMissionModeNo;
}

void sSave::setClearMission(uint32_t mission, uint32_t difficulty, int32_t campaign) {
    if (difficulty >= DIFFICULTY_NUM) return;
    const int32_t next = int32_t(std::min<uint32_t>(mission, 19) + 1);
    const bool known = campaign >= 0 && campaign < int32_t(CAMPAIGN_NUM);
    mMissionNo[difficulty] = next;
    if (known) mCampaign[campaign].mNextMission[difficulty] = next;
    lock();
    if (mClearMission[difficulty] < mission) mClearMission[difficulty] = mission;
    if (known) mCampaign[campaign].mClearMission[difficulty] = mission;
    unlock();
}

uint32_t sSave::getClearMissionMax(int32_t campaign) const {
    if (campaign < 0 || campaign >= int32_t(CAMPAIGN_NUM)) return 0;
    const uint32_t* entries = mCampaign[campaign].mClearMission;
    return *std::max_element(entries, entries + DIFFICULTY_NUM);
}

uint32_t sSave::getClearMission(uint32_t difficulty, int32_t campaign) const {
    if (difficulty >= DIFFICULTY_NUM || campaign < 0 || campaign >= int32_t(CAMPAIGN_NUM)) return 0;
    return mCampaign[campaign].mClearMission[difficulty];
}

void sSave::clearProgress() {
    for (CampaignRecord& c : mCampaign)
        for (uint32_t& e : c.mClearMission) e = 0;
    for (uint32_t& e : mClearMission) e = 0;
    mFlagBluePiece = 0;
    for (auto& set : mStockItem) set[0] = set[1] = 0;
    mFlagEvent = 0;
}

void sSave::clearProgressFromMenu() {
    clearProgress();
    mProgressResetPending = true;
    sMediator* hub = sMediator::getInstance();
    if (hub) hub->mSaveRequest = true;
    if (!hub || !hub->mSaveRequest) return;
    // The now-saving indicator sees the request and saves slot 0; where its class is not
    // part of the program, or it cannot be made, no indicator is shown.
    const ZrDTI* indicatorClass = ZrDTI::findByName("uGUI_NowSaveing");
    sUnit* units = sUnit::getInstance();
    if (!indicatorClass || !units || !indicatorClass->isKindOf(&cUnit::DTI)) return;
    if (ZrObject* indicator = indicatorClass->newInstance())
        (void)units->addUnit(17, static_cast<cUnit*>(indicator), 0);
}

// --- bits ----------------------------------------------------------------------------------

void sSave::setBluePiece(uint32_t n) {
    lock();
    mFlagBluePiece |= 1u << (n % 32);
    unlock();
}

bool sSave::isSecretPieceTaken(uint32_t n) const {
    return n >= 1 && n <= 12 && (mFlagBluePiece & (1u << (n - 1))) != 0;
}

void sSave::setStockItem(uint32_t bit, uint32_t difficulty) {
    if (difficulty >= DIFFICULTY_NUM) return;
    lock();
    mStockItem[difficulty][(bit / 32) % 2] |= 1u << (bit % 32);
    unlock();
}

void sSave::setEventFlag(uint32_t n) {
    lock();
    mFlagEvent |= 1u << (n % 32);
    unlock();
}

#define ZR_SAVE_VISIT(Name, Member)                                                                          \
    void sSave::Name(uint32_t bit) {                                                                        \
        lock();                                                                                             \
        Member |= 1u << (bit % 32);                                                                         \
        unlock();                                                                                           \
    }

ZR_SAVE_VISIT(setVisitGroup, mVisitGroup)
ZR_SAVE_VISIT(setVisitRooms, mVisitRooms)
ZR_SAVE_VISIT(setVisit100, mVisit100)
ZR_SAVE_VISIT(setVisit200, mVisit200)
ZR_SAVE_VISIT(setVisit300, mVisit300)
ZR_SAVE_VISIT(setVisit400, mVisit400)
ZR_SAVE_VISIT(setVisit500, mVisit500)

#undef ZR_SAVE_VISIT

// --- per character ---------------------------------------------------------------------------

CharBlockHeader* sSave::getCharData(int32_t charId) {
    switch (charId) {
    case CHAR_SOLEN: return &mCharSolen.mHead;
    case CHAR_KAEDRIC: return &mCharKaedric.mHead;
    case CHAR_VYRA: return &mCharVyra.mHead;
    case CHAR_MERIEL: return &mCharMeriel.mHead;
    default: return &mCharRavik.mHead;
    }
}

ControlTable* sSave::getControlConfig(int32_t charId) {
    switch (charId) {
    case CHAR_SOLEN: return &mCharSolen.mControl;
    case CHAR_KAEDRIC: return &mCharKaedric.mControl;
    case CHAR_VYRA: return &mCharVyra.mControl;
    case CHAR_MERIEL: return &mCharMeriel.mControl;
    default: return &mCharRavik.mControl;
    }
}

int32_t sSave::getCostume(int32_t charId) const {
    if (const sDip* dip = sDip::getInstance()) {
        const int32_t forced = dip->mData.getForceCostume(charId);
        if (forced > 0) return forced;
    }
    if (charId < CHAR_RAVIK || charId > CHAR_MERIEL) return -1;
    return const_cast<sSave*>(this)->getCharData(charId)->mCostume;
}

int32_t sSave::setCostume(int32_t charId, int32_t costume) {
    if (charId < CHAR_RAVIK || charId > CHAR_MERIEL) return -1;
    getCharData(charId)->mCostume = costume;
    return costume;
}

void sSave::setSkillNum(int32_t charId, int32_t count) {
    lock();
    getCharData(charId)->mHaveSkillNum = count;
    unlock();
}

void sSave::setGrJump(int32_t charId, bool value) {
    lock();
    if (charId == CHAR_RAVIK) mCharRavik.mStyle.mHaveGrJump = value;
    else if (charId == CHAR_KAEDRIC) mCharKaedric.mHaveAbility[0] = value;
    else if (charId == CHAR_VYRA) mCharVyra.mStyle.mHaveGrJump = value;
    unlock();
}

// --- options ---------------------------------------------------------------------------------

void sSave::setDefaultSubtitles() {
    lock();
    mIsSubTitles = true;
    unlock();
    // Primary language 9 is English.
    if ((sApp::getUserDefaultLanguageId() & 0x3FF) == 9) {
        lock();
        mIsSubTitles = false;
        unlock();
    }
}

void sSave::setShadowQuality(int32_t value) {
    // The renderer's shadow mode and the actors' own shadow quality follow this value
    // once the renderer keeps a shadow mode and actors exist.
    lock();
    mShadowQuality = value;
    unlock();
}

void sSave::setJapaneseVoice(bool) { forceEnglishVoice(); }

void sSave::forceEnglishVoice() {
    lock();
    mIsJapanese = false;
    sEnglishVoice = 1;
    unlock();
}
