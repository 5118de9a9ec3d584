// The hub's per-mission progress: red orbs and the mission's orb ratio, orbs picked
// up by kind, key items, the kill chain, style points, the difficulty values,
// mission start and continue, the playing character's abilities, and the room and
// campaign queries of events and map screens.

#include "engine/app/sArea.h"
#include "game/enemy/uEm019.h"
#include "game/main/flow/aGame.h"
#include "game/main/flow/aMission.h"
#include "game/main/flow/aRoom.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/sStylishCount.h"
#include "game/main/save/sSave.h"
#include "game/player/uPlayer.h"

#include <algorithm>
#include <cstring>

namespace {

/// The room where the orb bonus does not double the red-orb count.
constexpr int32_t kNoOrbBonusRoom = 803;
/// The achievement of ten kills in one chain.
constexpr uint32_t kKillChainAchievement = 41;
constexpr int32_t kKillChainLength = 10;
constexpr float kKillChainWindow = 60.0f;
/// Debug switch that grants what the story gives by the current mission.
constexpr uint32_t kStoryAbilitySwitch = 76;

/// Enemy difficulty by mission 1-20 (rows) and difficulty 0-4 (columns).
constexpr float kEnemyDifficultyTable[20][5] = {
    {100, 100, 300, 800, 300},  {115, 125, 350, 800, 350},  {130, 150, 450, 850, 450},
    {150, 200, 500, 900, 500},  {160, 220, 515, 930, 515},  {170, 240, 530, 960, 530},
    {190, 280, 550, 1000, 550}, {200, 300, 565, 1000, 565}, {220, 350, 600, 1000, 600},
    {230, 365, 615, 1000, 615}, {250, 400, 650, 1000, 650}, {200, 350, 550, 800, 550},
    {210, 370, 605, 900, 605},  {220, 390, 635, 1000, 635}, {240, 430, 700, 1000, 700},
    {250, 435, 715, 1000, 715}, {270, 450, 750, 1000, 750}, {280, 465, 760, 1000, 1000},
    {290, 480, 780, 1000, 780}, {300, 500, 800, 1000, 800},
};

/// `mActionUseMask` bits by action kind 0-17 (0: none).
constexpr uint32_t kActionUseBits[18] = {0x2,   0x1,  0,     0x4,  0,    0x2000, 0x4000, 0,     0x800,
                                         0x1000, 0x8, 0x10, 0x20, 0x200, 0x400, 0x80,   0x40,   0x100};

/// Words of each character's save block (Solen, Kaedric, Vyra, Meriel; Ravik otherwise).
uint32_t charaBlockWords(int32_t charId) {
    switch (charId) {
    case sSave::CHAR_SOLEN: return sizeof(CharBlockSolen) / 4;
    case sSave::CHAR_KAEDRIC: return sizeof(CharBlockKaedric) / 4;
    case sSave::CHAR_VYRA: return sizeof(CharBlockVyra) / 4;
    case sSave::CHAR_MERIEL: return sizeof(CharBlockMeriel) / 4;
    default: return sizeof(CharBlockRavik) / 4;
    }
}

bool orbBonusOn() {
    const sSave* save = sSave::getInstance();
    return save && save->mOrbBonus != 0;
}

aGame* liveGameArea() {
    cArea* game = aMission::getGameArea();
    return game && game->isKindOf(&aGame::DTI) ? static_cast<aGame*>(game) : nullptr;
}

} // namespace

int32_t sMediator::addOrbCount(int32_t n) {
    lock();
    if (n > 0 && orbBonusOn() && mRoomNo != kNoOrbBonusRoom) n *= 2;
    mOrbCount = static_cast<int32_t>(std::min<int64_t>(int64_t{mOrbCount} + n, ORB_COUNT_MAX));
    mOrbCount2 += n;
    unlock();
    return n;
}

void sMediator::clearOrbMission() {
    mOrbMissionGet = 0;
    mOrbMissionAll = 0;
}

void sMediator::addOrbMissionGet(int32_t n) {
    lock();
    if (!mSecretMissionFlag) {
        mOrbMissionGet += n;
        if (mOrbMissionAll != 0) mOrbMissionRatio = float(mOrbMissionGet) / float(mOrbMissionAll);
    }
    unlock();
}

int32_t sMediator::addOrbMissionAll(int32_t n) {
    lock();
    if (!mSecretMissionFlag) {
        mOrbMissionAll += orbBonusOn() ? n * 2 : n;
        if (mOrbMissionAll != 0) mOrbMissionRatio = float(mOrbMissionGet) / float(mOrbMissionAll);
    }
    const int32_t all = mOrbMissionAll;
    unlock();
    return all;
}

void sMediator::addRedOrb(int32_t n) {
    addOrbCount(n);
    if (n <= 0) return;
    if (orbBonusOn() && mRoomNo != kNoOrbBonusRoom) n *= 2;
    addOrbMissionGet(n);
    if (sSave* save = sSave::getInstance()) save->addRedOrbGet(n);
}

void sMediator::collectOrb(int32_t kind, float amount, int32_t mode) {
    uPlayer* player = mpPlayer;
    const bool living = player && !player->isDying();
    if (kind >= 0 && kind <= 4) {
        if (living) noticeFirstPickup(0, 0);
        if (mode == 4)
            addOrbCount(static_cast<int32_t>(amount));
        else
            addRedOrb(static_cast<int32_t>(amount));
    } else if (kind >= 5 && kind <= 7) {
        if (!living) return;
        noticeFirstPickup(1, 1);
        if (player->mHitPoint < player->mHitPointMax) {
            player->mHitPoint = std::max(std::min(player->mHitPoint + amount, player->mHitPointMax), 1.0f);
        } else {
            addOrbMissionAll(10);
            addRedOrb(10);
        }
    } else if (kind >= 8 && kind <= 10) {
        if (!living) return;
        noticeFirstPickup(2, 2);
        if (player->mDaemarGaugeMax > player->mDaemarGauge) {
            player->addDaemarGauge(amount, 1);
        } else {
            addOrbMissionAll(10);
            addRedOrb(10);
        }
    }
}

void sMediator::noticeFirstPickup(uint32_t bit, int32_t message) {
    lock();
    aRoom* room = aRoom::getLiveRoom();
    sSave* save = sSave::getInstance();
    if (room && save && (save->mFlagEvent >> (bit % 32) & 1u) == 0) {
        save->setEventFlag(bit);
        room->requestHelpMessage(message, 1);
    }
    unlock();
}

void sMediator::setKeyItem(int32_t n, int32_t on) {
    if (n < 0 || n > 31) return;
    const uint32_t bit = 1u << n;
    mKeyItemFlag = static_cast<int32_t>(on == 1 ? uint32_t(mKeyItemFlag) | bit : uint32_t(mKeyItemFlag) & ~bit);
}

bool sMediator::isKeyItem(int32_t n) const {
    if (const sDip* dip = sDip::getInstance(); dip && dip->mData.mCollectShader) return true;
    return n >= 0 && n <= 31 && (uint32_t(mKeyItemFlag) >> n & 1u) != 0;
}

void sMediator::countKillChain() {
    if (cUnit* boss = getBoss(); boss && boss->isKindOf(&uEm019::DTI)) {
        mKillChain.mTimer = kKillChainWindow;
        mKillChain.mCount = 0;
        mKillChain.mActive = false;
        return;
    }
    if (mKillChain.mTimer < 0.0f) return;
    ++mKillChain.mCount;
    mKillChain.mActive = true;
    if (mKillChain.mCount == kKillChainLength) {
        mKillChain.mDone = true;
        if (sSave* save = sSave::getInstance()) save->unlockAchievement(kKillChainAchievement);
    }
}

void sMediator::addStylishPoint(intptr_t p, intptr_t kind, float b, float c, float gauge) {
    sStylishCount* style = sStylishCount::getInstance();
    if (style && style->isMoveFree(kind) && mpPlayer) {
        lock();
        mpPlayer->addDaemarGauge(gauge, 0);
        unlock();
    }
    if (style) style->addPointAt(p, kind, b, c);
}

void sMediator::markActionUse(int32_t kind) {
    if (kind >= 0 && kind < 18) mActionUseMask |= kActionUseBits[kind];
}

bool sMediator::isContinueAssist() const { return mGameDifficulty != 3 && mContinueCount >= 3; }

bool sMediator::isVigilspireDeep() const {
    const aGame* game = liveGameArea();
    return isVigilspire() && game && game->mStageValue[0] > 80;
}

float sMediator::getEnemyDifficultyDefault() const { return getEnemyDifficultyRate(mMissionNo, getGameDifficulty()); }

float sMediator::getEnemyDifficultyRate(int32_t mission, int32_t difficulty) {
    if (mission == 97 || mission == 98 || mission == 99) mission = 2;
    if (mission < 1 || mission > 20 || difficulty < 0 || difficulty > 4) return 500.0f;
    return kEnemyDifficultyTable[mission - 1][difficulty];
}

float sMediator::getCampaignValue() const {
    if (mCampaignNo == 0) return 96.0f;
    if (mCampaignNo == 1 || mCampaignNo == 2) return 106.0f;
    return 0.0f;
}

bool sMediator::isCampaignRankPassed() {
    if (mCampaignNo != 2) return false;
    mMissionScore.calcRank(true);
    bool passed = mMissionScore.mFinalRank >= 2;
    // The debug value that forces the played character decides instead: Vyra (3) passes,
    // Meriel (4) does not.
    if (const sDip* dip = sDip::getInstance()) {
        if (dip->mData.mForcePlayCharId == 3) passed = true;
        else if (dip->mData.mForcePlayCharId == 4) passed = false;
    }
    return passed;
}

int32_t sMediator::getWeather() const {
    if (mRoomNo >= 300 && mRoomNo <= 399) {
        const aGame* game = liveGameArea();
        return game ? game->mStageValue[3] : 0;
    }
    const sDip* dip = sDip::getInstance();
    return dip ? std::max(dip->mData.mForceWeather, 0) : 0;
}

int32_t sMediator::getGameAreaValue(int32_t i) const {
    const aGame* game = liveGameArea();
    return game && i >= 0 && i < 4 ? game->mStageValue[i] : 0;
}

int32_t sMediator::getRoomMapState() const {
    const aRoom* room = aRoom::getLiveRoom();
    if (!room) return -1;
    // Per room, the first flag set (in order) names the state.
    struct Rule {
        int32_t room;
        uint32_t flag;
        int32_t state;
    };
    static constexpr Rule kRules[] = {
        {200, 18, 4}, {200, 19, 3}, {200, 20, 2}, {203, 15, 4}, {203, 16, 3}, {204, 13, 4}, {204, 14, 3},
        {209, 5, 4},  {209, 6, 3},  {212, 9, 2},  {212, 10, 1}, {212, 11, 0}, {217, 8, 1},  {217, 9, 0},
        {409, 24, 2}, {409, 23, 1}, {409, 22, 0},
    };
    for (const Rule& r : kRules)
        if (r.room == mRoomNo && room->isEventFlag(r.flag)) return r.state;
    return -1;
}

bool sMediator::isPlayerInRoom405Zone() const {
    const aRoom* room = aRoom::getLiveRoom();
    if (mRoomNo != 405 || !room || (room->mEventFlag & 0x100000u) == 0) return false;
    const ZrVector3 pos = mpPlayer ? mpPlayer->mPos : ZrVector3();
    const float dz = pos.z - 2100.0f;
    return pos.y >= -1400.0f && pos.y <= 800.0f && pos.x * pos.x + dz * dz <= 1690000.0f;
}

void sMediator::startMission() {
    loadCharaAbility();
    mPlParamSave.reset();
    mMissionScore.reset();
    mOrbMissionGet = 0;
    mOrbMissionAll = 0;
    mContinueCount = 0;
    mHellGoldOrbCnt = 3;
    mEnemyDifficulty = getEnemyDifficultyDefault();
    std::memset(mMissionMarks, 0, sizeof(mMissionMarks));
    mKeyItemFlag = 0;
    mMissionFlag = 0;
    mSecretClearFlag = false;
    mOrbMissionRatio = 0.0f;
}

void sMediator::continueMission() {
    mPlParamSave.resetForContinue();
    mMissionScore.markContinue();
    mContinueCount = std::min(mContinueCount + 1, 99);
    mHellGoldOrbCnt = 3;
}

void sMediator::loadCharaAbility() {
    sSave* save = sSave::getInstance();
    if (!save) return;
    const aMission* mission = aMission::getLiveMission();
    int32_t charId = mission ? int32_t{mission->mPlayerID} : int32_t{sSave::CHAR_RAVIK};
    if (charId < sSave::CHAR_SOLEN || charId > sSave::CHAR_MERIEL) charId = sSave::CHAR_RAVIK;
    std::memset(mCharaAbility, 0, sizeof(mCharaAbility));
    std::memcpy(mCharaAbility, save->getCharData(charId), charaBlockWords(charId) * 4);

    const sDip* dip = sDip::getInstance();
    if (!dip || !dip->isOn(kStoryAbilitySwitch)) return;
    lock();
    if (charId == sSave::CHAR_SOLEN) {
        CharBlockSolen block;
        std::memcpy(&block, mCharaAbility, sizeof(block));
        if (mMissionNo >= 3) block.mHead.mSkillBit[0] |= 0x1Eu; // skills 1 to 4
        if (mMissionNo >= 5) block.mHaveSearchSecretMission = true;
        if (mMissionNo >= 7) block.mHead.mIsMajin = true;
        if (mMissionNo >= 9) block.mHaveEnemyBlock = true;
        std::memcpy(mCharaAbility, &block, sizeof(block));
    } else {
        // The weapon and style flags sit where Ravik's block keeps them.
        CharBlockRavik block;
        std::memcpy(&block, mCharaAbility, sizeof(block));
        if (mMissionNo >= 14) block.mStyle.mIsWeaponGr = true;
        if (mMissionNo >= 16) block.mStyle.mIsWeaponKs = true;
        if (mMissionNo >= 17) block.mStyle.mIsWeaponSl = true;
        if (mMissionNo >= 19) block.mStyle.mIsStyleVs = true;
        std::memcpy(mCharaAbility, &block, sizeof(block));
    }
    unlock();
}

uint32_t* sMediator::getCharaAbility(int32_t charId) {
    return charId >= 0 && charId <= 4 ? mCharaAbility : nullptr;
}
