// sSave: achievement unlocking and the checks the save runs after a mission, a
// boss and a survival-mode clear.
#include "game/main/save/sSave.h"

#include "game/main/flow/aGame.h"
#include "game/main/flow/aMission.h"
#include "game/main/sAchievement.h"
#include "game/main/sMediator.h"
#include "game/main/services/sMessage.h"

#include <clocale>
#include <cstring>
#include <ctime>
#include <locale.h>

namespace {

constexpr uint32_t kAchievementNum = cSaveData::ACHIEVEMENT_NUM;
constexpr int32_t kAchMissionNum = 20;
/// Achievements unlocked by clearing mission 20 on difficulty 0-6.
constexpr uint32_t kAchDifficultyClear[7] = {0, 1, 2, 3, 20, 4, 5};
/// Achievements of all missions rank S on difficulty 0-4.
constexpr uint32_t kAchAllRankS[5] = {7, 8, 9, 10, 21};
/// Survival clears of Solen, Ravik, Kaedric, Meriel and Vyra.
constexpr uint32_t kAchSurvivalSolen = 24, kAchSurvivalRavik = 25, kAchSurvivalKaedric = 26,
                   kAchSurvivalMeriel = 27, kAchSurvivalVyra = 28;
constexpr uint64_t kAchSurvivalBits = 0x1Full << 24;
constexpr float kAchSurvivalHour = 432000.0f;

bool achievementDateChar(char c) { return c == '\0' || c == '/' || c == '-' || c == '.' || (c >= '0' && c <= '9'); }

/// Today's date in the user's short form (`%x` of the environment's LC_TIME locale).
void achievementShortDate(char (&out)[32], const std::tm& now) {
    std::memset(out, 0, sizeof(out));
    locale_t user = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (user) {
        strftime_l(out, sizeof(out), "%x", &now, user);
        freelocale(user);
    } else {
        std::strftime(out, sizeof(out), "%x", &now);
    }
}

} // namespace

void sSave::pickAchievementDate(char out[10], const char* shortDate, const char* fallback) {
    bool plain = true;
    for (int i = 0; i < 10 && plain; ++i) {
        plain = achievementDateChar(shortDate[i]);
        if (shortDate[i] == '\0') break;
    }
    const char* use = plain ? shortDate : fallback;
    std::memset(out, 0, 10);
    std::strncpy(out, use, 10);
}

void sSave::unlockAchievement(uint32_t id) {
    if (id >= kAchievementNum) return;
    const uint64_t bit = uint64_t{1} << id;
    if (!(mAchievementFlag & bit)) {
        lock();
        mAchievementFlag |= bit;
        unlock();
        const std::time_t t = std::time(nullptr);
        std::tm now{};
        localtime_r(&t, &now);
        char shortDate[32];
        achievementShortDate(shortDate, now);
        char fallback[32] = {};
        std::strftime(fallback, sizeof(fallback), "%m/%d/%Y", &now);
        pickAchievementDate(mAchievementDate[id], shortDate, fallback);
    }
    if (sAchievement* achievements = sAchievement::getInstance()) achievements->unlock(id);
}

void sSave::checkDifficultyClear(int32_t difficulty, int32_t mission) {
    if (difficulty < 0 || difficulty >= 7 || mission <= 0 || mission > kAchMissionNum) return;
    if (difficulty <= 3 && mAchClearMission[difficulty] < mission) mAchClearMission[difficulty] = static_cast<int8_t>(mission);
    if (mission != kAchMissionNum) return;
    unlockAchievement(kAchDifficultyClear[difficulty]);
    if (mCampaignChar == 2) unlockAchievement(22);
    else if (mCampaignChar == 3 || mCampaignChar == 4) unlockAchievement(23);
}

void sSave::checkRankSAndSecret(int32_t rankCode) {
    const sMediator* hub = sMediator::getInstance();
    if ((mFlagBluePiece & 0xFFFu) == 0xFFFu && hub && hub->mSecretClearFlag) unlockAchievement(11);
    if (!hub) return;
    const int32_t d = hub->getGameDifficulty();
    const int32_t c = hub->mCampaignNo;
    if (c < 0 || c > 2 || d < 0 || d > 4) return; // no table, or no entries for this difficulty
    const MissionRecordTable& table = c == 0 ? mMissionRecord0 : (c == 1 ? mMissionRecord1 : mMissionRecord2);
    for (int32_t m = 1; m <= kAchMissionNum; ++m) {
        const uint32_t e = static_cast<uint32_t>(d * kAchMissionNum + m - 1);
        if (table.mRank[e] != 0 || table.mPoint[e] == 0) return; // not rank S: the run fails
        switch (d) {
            case 0: mRankSEasyNormal |= uint64_t{1} << (m - 1); break;
            case 1: mRankSEasyNormal |= uint64_t{1} << (19 + m); break;
            case 2: mRankSHardRmd |= uint64_t{1} << (m - 1); break;
            case 3: mRankSHardRmd |= uint64_t{1} << (19 + m); break;
            default: mRankSQmh |= uint64_t{1} << (m - 1); break;
        }
    }
    if (rankCode == 0) unlockAchievement(kAchAllRankS[d]);
}

void sSave::checkGameAllClear() {
    const uint64_t clears = 0x3Full | (uint64_t{1} << 20);
    if ((mAchievementFlag & clears) == clears && (mAchievementFlag & kAchSurvivalBits) != 0) unlockAchievement(6);
}

void sSave::checkClearAchievement() {
    const sMediator* hub = sMediator::getInstance();
    if (!hub) return;
    int32_t d = hub->getGameDifficulty();
    if (hub->mGameMode == 1) d = 5;
    else if (hub->mGameMode == 2) d = 6;
    else if (hub->mGameMode != 0) d = -1;
    checkBossAchievements(d);
}

void sSave::checkBossAchievements(int32_t difficulty) {
    const sMediator* hub = sMediator::getInstance();
    if (!hub || hub->mMissionNo == 50 || difficulty < 2 || difficulty > 6) return;
    const uint64_t flags = hub->mMissionFlag;
    const auto on = [flags](int bit) { return (flags >> bit) & 1u; };
    if (on(0)) {
        mBossStyleKill[0] = true;
        unlockAchievement(33);
    }
    if (on(1)) {
        mBossStyleKill[1] = true;
        unlockAchievement(34);
    }
    if (on(2) || on(3)) {
        unlockAchievement(35);
        if (on(2)) mBossStyleKill[2] = true;
        if (on(3)) mBossStyleKill[3] = true;
    }
    for (int bit = 4; bit <= 7; ++bit) {
        if (!on(bit)) continue;
        mBossStyleKill[bit] = true;
        unlockAchievement(static_cast<uint32_t>(32 + bit)); // 36 to 39
    }
}

void sSave::checkSurvivalClear() {
    cArea* area = aMission::getGameArea();
    const aGame* game = area && area->getDTI()->isKindOf(&aGame::DTI) ? static_cast<const aGame*>(area) : nullptr;
    const sMediator* hub = sMediator::getInstance();
    if (!game || game->mSurvivalStage != 101 || !hub) return;
    switch (hub->mCampaignNo) {
        case 1: unlockAchievement(kAchSurvivalKaedric); break;
        case 2: unlockAchievement(game->mSecondChar ? kAchSurvivalMeriel : kAchSurvivalVyra); break;
        case 0:
        default: unlockAchievement(hub->mCampaignNo == 0 && game->mSecondChar ? kAchSurvivalSolen : kAchSurvivalRavik); break;
    }
    if ((mAchievementFlag & kAchSurvivalBits) == kAchSurvivalBits) unlockAchievement(29);
    if (hub->mVigilIncrementTime - hub->mSecretTimer <= kAchSurvivalHour) unlockAchievement(30);
    if (hub->mMissionScore.mSurvivalDamage == 0) unlockAchievement(31);
    if (mIsTurbo) unlockAchievement(32);
    checkGameAllClear();
}

namespace {

/// The debug page's line of each achievement, its flag printed as 0 or 1.
constexpr const char* kAchDebugLine[kAchievementNum] = {
    "01 Easy Clear : %d",
    "02 Normal Clear : %d",
    "03 SOH Clear : %d",
    "04 RMD Clear : %d",
    "05 Hell or Heaven Clear : %d",
    "06 Hell and Hell Clear : %d",
    "07 Game All Clear : %d",
    "08 Easy All S Clear : %d",
    "09 Normal All S Clear : %d",
    "10 SOH All S Clear : %d",
    "11 RMD All S Clear : %d",
    "12 Secret All Clear : %d",
    "13 All Skill Collection Solen : %d",
    "14 All Skill Collection Ravik : %d",
    "15 VG Clear : %d",
    "16 Enemy 100 Kills : %d",
    "17 Enemy 1000 Kills : %d",
    "18 S Style : %d",
    "19 SS Style : %d",
    "20 SSS Style : %d",
    "21 QMH Clear : %d",
    "22 QMH All S Clear : %d",
    "23 Kaedric Game Clear : %d",
    "24 MV Game Clear : %d",
    "25 VG Solen Clear : %d",
    "26 VG Ravik Clear : %d",
    "27 VG Kaedric Clear : %d",
    "28 VG Meriel Clear : %d",
    "29 VG Vyra Clear : %d",
    "30 VG All  Players Clear : %d",
    "31 Clear in hour : %d",
    "32 VG No Damage Clear All : %d",
    "33 VG Turbo Mode Clear : %d",
    "34 Kill Ravik in SSS Style : %d",
    "35 Kill Pyrrhax in SSS Style : %d",
    "36 Kill Glacor Frigor in SSS Style : %d",
    "37 Kill Vipressa in SSS Style : %d",
    "38 Kill Seravel Paladrin in SSS Style : %d",
    "39 Kill Seravel Vitrean in SSS Style : %d",
    "40 Kill Hieron Umbrael in SSS Style : %d",
    "41 Enemy 10000 Kills : %d",
    "42 Enemy Kills of Once Attack : %d",
};
/// The debug text colour: opaque white.
constexpr uint32_t kAchDebugColour = 0xFFFFFFFF;

} // namespace

const char* sSave::getAchievementDebugLine(uint32_t id) { return id < kAchievementNum ? kAchDebugLine[id] : nullptr; }

void sSave::drawAchievementDebug(int32_t page) {
    sMessage* message = sMessage::getInstance();
    if (!message || (page != 1 && page != 2)) return;
    const uint32_t first = page == 1 ? 0 : 20, last = page == 1 ? 20 : kAchievementNum;
    const int32_t size[2] = {18, 18};
    for (uint32_t id = first; id < last; ++id) {
        const int32_t pos[2] = {50, 36 + 20 * int32_t(id - first)};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        message->drawText(pos, size, kAchDebugColour, kAchDebugLine[id], int((mAchievementFlag >> id) & 1));
#pragma GCC diagnostic pop
    }
}
