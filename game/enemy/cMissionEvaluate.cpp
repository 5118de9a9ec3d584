#include "game/enemy/cMissionEvaluate.h"

#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/sWorkRate.h"
#include "game/main/save/sSave.h"

#include <algorithm>

ZR_DTI_DEFINE(cMissionEvaluate, ZrObject, 0)

namespace {

constexpr int32_t kEvaluateRowNum = cMissionEvaluate::MISSION_ROW_NUM;
constexpr int32_t kEvaluateDifficultyNum = cMissionEvaluate::DIFFICULTY_NUM;
constexpr int32_t kEvaluateBoundNum = 4;

/// Debug switches that force the final grade: the first to 0, the second (which wins) to 4.
constexpr uint32_t kEvaluateBestSwitch = 157;
constexpr uint32_t kEvaluateWorstSwitch = 187;
/// Work-rate groups the play time runs on: the global rate and rate group 2.
constexpr uint32_t kEvaluateTimeRateMask = 5;

constexpr float kEvaluateEnemyFactor[cMissionEvaluate::ENEMY_KIND_NUM] = {
    1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.2f, 1.8f, 1.0f, 1.2f, 1.8f, 1.5f, 1.2f, 2.0f, 1.0f,
    1.0f, 1.5f, 1.0f, 1.2f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
    1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kEvaluateStyleFactor[cMissionEvaluate::STYLE_RANK_NUM] = {1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 4.0f, 4.5f, 5.0f};
/// A hit repeated n times divides its points by n and by the divisor of the first bound
/// above n; from the last bound on it gives nothing.
constexpr int32_t kEvaluateRepeatBound[5] = {2, 4, 7, 11, 101};
constexpr int32_t kEvaluateRepeatDivisor[5] = {1, 2, 3, 5, 10};
constexpr float kEvaluateStyleScale = 0.1f;
constexpr int32_t kEvaluateClearBonus[kEvaluateRowNum] = {500,  1500, 2000, 2000, 1500, 2500, 2500, 2000, 1500, 2500,
                                                   2500, 1000, 2000, 1500, 3000, 3000, 2500, 1500, 3500, 1000};
constexpr float kEvaluateTimeFactor[5] = {3.0f, 2.5f, 2.0f, 1.5f, 1.0f};
constexpr float kEvaluateOrbBound[kEvaluateBoundNum] = {0.45f, 0.6f, 0.75f, 0.95f};
constexpr float kEvaluateOrbFactor[5] = {2.0f, 1.75f, 1.5f, 1.25f, 1.0f};
constexpr float kEvaluateDifficultyFactor[kEvaluateDifficultyNum] = {0.85f, 1.0f, 1.8f, 3.0f};

// The threshold rows by mission row 1-20 and difficulty index 0-3.
constexpr int32_t kEvaluateStyleBound[kEvaluateRowNum][kEvaluateDifficultyNum][kEvaluateBoundNum] = {
    {{315, 330, 410, 500}, {315, 330, 410, 500}, {315, 330, 410, 500}, {315, 330, 410, 500}}, // 1
    {{3000, 4000, 5000, 6500}, {3000, 4000, 5000, 6500}, {3600, 4900, 6750, 9250}, {3600, 4900, 6750, 9250}}, // 2
    {{3000, 5500, 7500, 10000}, {3000, 5500, 7500, 10000}, {3000, 5500, 7500, 10000}, {3000, 5500, 7500, 10000}}, // 3
    {{3000, 4500, 5500, 6500}, {3000, 4500, 5500, 6500}, {4000, 5000, 7500, 9250}, {4000, 5000, 7500, 9250}}, // 4
    {{2500, 3500, 4500, 6000}, {2500, 3500, 4500, 6000}, {3100, 4400, 5750, 7750}, {3100, 4400, 5750, 7750}}, // 5
    {{5000, 7500, 10000, 12500}, {5000, 7500, 10000, 12500}, {5000, 7500, 10000, 12500}, {5000, 7500, 10000, 12500}}, // 6
    {{3000, 4000, 5000, 7000}, {3000, 4000, 5000, 7000}, {3000, 4000, 5000, 7000}, {3000, 4000, 5000, 7000}}, // 7
    {{2500, 3500, 4500, 6500}, {2500, 3500, 4500, 6500}, {2500, 3500, 4500, 6500}, {2500, 3500, 4500, 6500}}, // 8
    {{4000, 6000, 8000, 10000}, {4000, 6000, 8000, 10000}, {5500, 8000, 10750, 13750}, {5500, 8000, 10750, 13750}}, // 9
    {{4000, 6000, 8000, 10000}, {4000, 6000, 8000, 10000}, {4300, 6500, 8700, 11000}, {4300, 6500, 8700, 11000}}, // 10
    {{5000, 7500, 9500, 11500}, {5000, 7500, 9500, 11500}, {5000, 7500, 9500, 11500}, {5000, 7500, 9500, 11500}}, // 11
    {{3000, 4000, 5000, 7000}, {3000, 4000, 5000, 7000}, {3000, 4000, 5000, 7000}, {3000, 4000, 5000, 7000}}, // 12
    {{3000, 4000, 5000, 7000}, {3000, 4000, 5000, 7000}, {3400, 4650, 5900, 8250}, {3400, 4650, 5900, 8250}}, // 13
    {{2000, 3000, 4000, 6000}, {2000, 3000, 4000, 6000}, {2450, 3700, 5000, 7400}, {2450, 3700, 5000, 7500}}, // 14
    {{5000, 7500, 9500, 11500}, {5000, 7500, 9500, 11500}, {5250, 7900, 10000, 12250}, {5250, 7900, 10000, 12250}}, // 15
    {{4500, 6500, 8000, 10000}, {4500, 6500, 8000, 10000}, {4700, 6850, 8450, 10650}, {4700, 6850, 8450, 10650}}, // 16
    {{6500, 9500, 13000, 17000}, {6500, 9500, 13000, 17000}, {6500, 9500, 13000, 17000}, {6500, 9500, 13000, 17000}}, // 17
    {{2000, 3000, 4000, 5000}, {2000, 3000, 4000, 5000}, {2000, 3000, 4000, 5000}, {2000, 3000, 4000, 5000}}, // 18
    {{5000, 7000, 9500, 12500}, {5000, 7000, 9500, 12500}, {7250, 10500, 14250, 20000}, {7250, 10500, 14250, 20000}}, // 19
    {{3500, 4000, 4500, 5500}, {3500, 4000, 4500, 5500}, {3500, 4000, 4500, 5500}, {3500, 4000, 4500, 5500}}, // 20
};
constexpr int32_t kEvaluateTimeBound[kEvaluateRowNum][kEvaluateDifficultyNum][kEvaluateBoundNum] = {
    {{8100, 5400, 3900, 2700}, {10800, 7200, 5400, 3600}, {12600, 8100, 6300, 4500}, {15300, 9900, 7200, 5100}}, // 1
    {{66600, 54000, 46800, 39600}, {90000, 72000, 63000, 54000}, {124200, 100800, 90000, 75600}, {151200, 122400, 108000, 93600}}, // 2
    {{93600, 66600, 55800, 48600}, {126000, 90000, 75600, 64800}, {144000, 100800, 86400, 72000}, {180000, 126000, 108000, 90000}}, // 3
    {{93600, 66600, 55800, 48600}, {126000, 90000, 75600, 64800}, {180000, 108000, 86400, 75600}, {216000, 162000, 136800, 118800}}, // 4
    {{59400, 46800, 37800, 32400}, {79200, 63000, 50400, 43200}, {108000, 90000, 75600, 64800}, {136800, 108000, 90000, 77400}}, // 5
    {{108000, 81000, 66600, 59400}, {144000, 108000, 90000, 79200}, {162000, 126000, 100800, 90000}, {198000, 151200, 126000, 108000}}, // 6
    {{93600, 72000, 61200, 54000}, {126000, 97200, 82800, 72000}, {144000, 108000, 93600, 82800}, {180000, 136800, 115200, 100800}}, // 7
    {{66600, 54000, 46800, 39600}, {90000, 72000, 63000, 54000}, {100800, 82800, 72000, 61200}, {126000, 100800, 86400, 75600}}, // 8
    {{63000, 48600, 39600, 34200}, {84600, 64800, 54000, 46800}, {144000, 115200, 93600, 82800}, {180000, 144000, 115200, 100800}}, // 9
    {{93600, 72000, 61200, 54000}, {126000, 97200, 82800, 72000}, {154800, 122400, 104400, 90000}, {190800, 147600, 126000, 108000}}, // 10
    {{66600, 54000, 46800, 39600}, {90000, 72000, 63000, 54000}, {100800, 82800, 72000, 61200}, {126000, 100800, 86400, 75600}}, // 11
    {{45000, 37800, 32400, 27000}, {61200, 52200, 43200, 36000}, {72000, 59400, 48600, 41400}, {86400, 72000, 61200, 50400}}, // 12
    {{93600, 66600, 55800, 48600}, {126000, 90000, 75600, 64800}, {162000, 115200, 97200, 82800}, {198000, 144000, 118800, 104400}}, // 13
    {{93600, 66600, 55800, 48600}, {126000, 90000, 75600, 64800}, {162000, 118800, 100800, 86400}, {198000, 144000, 118800, 104400}}, // 14
    {{120600, 93600, 82800, 75600}, {162000, 126000, 111600, 100800}, {198000, 151200, 136800, 122400}, {234000, 180000, 165600, 147600}}, // 15
    {{108000, 88200, 75600, 66600}, {144000, 118800, 100800, 90000}, {172800, 144000, 122400, 108000}, {208800, 172800, 147600, 133200}}, // 16
    {{93600, 66600, 55800, 48600}, {126000, 90000, 75600, 64800}, {144000, 104400, 86400, 75600}, {180000, 126000, 104400, 90000}}, // 17
    {{45000, 37800, 32400, 27000}, {61200, 52200, 43200, 36000}, {72000, 59400, 48600, 41400}, {86400, 72000, 61200, 50400}}, // 18
    {{133200, 108000, 91800, 81000}, {180000, 144000, 122400, 108000}, {288000, 237600, 198000, 180000}, {360000, 288000, 244800, 216000}}, // 19
    {{34200, 21600, 13500, 9000}, {46800, 28800, 18000, 11700}, {54000, 32400, 19800, 13500}, {64800, 39600, 25200, 16200}}, // 20
};
constexpr int32_t kEvaluateRankBound[kEvaluateRowNum][kEvaluateDifficultyNum][kEvaluateBoundNum] = {
    {{1020, 1870, 3060, 5100}, {1200, 2200, 3600, 6000}, {2160, 3960, 6480, 10800}, {3600, 6600, 10800, 18000}}, // 1
    {{4250, 10200, 20400, 42500}, {5000, 12000, 24000, 50000}, {13500, 31500, 63000, 108000}, {22500, 52500, 105000, 180000}}, // 2
    {{5100, 13600, 25500, 55250}, {6000, 16000, 30000, 65000}, {10800, 28800, 54000, 117000}, {18000, 48000, 90000, 195000}}, // 3
    {{5100, 12750, 25500, 42500}, {6000, 15000, 30000, 50000}, {16200, 32400, 68400, 117000}, {27000, 54000, 114000, 195000}}, // 4
    {{4250, 10625, 22950, 34000}, {5000, 12500, 27000, 40000}, {13500, 27000, 50400, 90000}, {22500, 45000, 84000, 150000}}, // 5
    {{8500, 17000, 42500, 68000}, {10000, 20000, 50000, 80000}, {18000, 36000, 90000, 144000}, {30000, 60000, 150000, 240000}}, // 6
    {{5100, 13600, 25500, 42500}, {6000, 16000, 30000, 50000}, {10800, 28800, 54000, 90000}, {18000, 48000, 90000, 150000}}, // 7
    {{5100, 11050, 22100, 42500}, {6000, 13000, 26000, 50000}, {10800, 23400, 46800, 90000}, {18000, 39000, 78000, 150000}}, // 8
    {{6375, 15300, 29750, 51000}, {7500, 18000, 35000, 60000}, {21600, 45000, 90000, 153000}, {36000, 75000, 150000, 255000}}, // 9
    {{8500, 21250, 34000, 59500}, {10000, 25000, 40000, 70000}, {18000, 45000, 81000, 135000}, {30000, 75000, 135000, 225000}}, // 10
    {{8500, 21250, 42500, 68000}, {10000, 25000, 50000, 80000}, {18000, 45000, 90000, 144000}, {30000, 75000, 150000, 240000}}, // 11
    {{5100, 10625, 21250, 38250}, {6000, 12500, 25000, 45000}, {10800, 22500, 45000, 81000}, {18000, 37500, 75000, 135000}}, // 12
    {{6800, 14875, 25500, 42500}, {8000, 17500, 30000, 50000}, {15300, 31500, 54000, 99000}, {25500, 52500, 90000, 165000}}, // 13
    {{4250, 10200, 19125, 36125}, {5000, 12000, 22500, 42500}, {9900, 24300, 45000, 90000}, {16500, 40500, 75000, 150000}}, // 14
    {{10200, 21250, 34000, 59500}, {12000, 25000, 40000, 70000}, {23400, 49500, 90000, 153000}, {39000, 82500, 150000, 255000}}, // 15
    {{8500, 21250, 34000, 59500}, {10000, 25000, 40000, 70000}, {21600, 47700, 76500, 135000}, {36000, 79500, 127500, 225000}}, // 16
    {{11050, 25500, 55250, 85000}, {13000, 30000, 65000, 100000}, {23400, 54000, 117000, 180000}, {39000, 90000, 195000, 300000}}, // 17
    {{5100, 10200, 18700, 32300}, {6000, 12000, 22000, 38000}, {10800, 21600, 39600, 68400}, {18000, 36000, 66000, 114000}}, // 18
    {{10625, 22950, 42500, 76500}, {12500, 27000, 50000, 90000}, {31500, 63000, 126000, 225000}, {52500, 105000, 210000, 375000}}, // 19
    {{5100, 10625, 17000, 28050}, {6000, 12500, 20000, 33000}, {10800, 22500, 36000, 59400}, {18000, 37500, 60000, 99000}}, // 20
};

/// Grade against an ascending row: 4 − i for the first threshold above `value`, else 0
/// (the value reached every threshold: the best grade).
uint8_t evaluateGradeAbove(const int32_t (&row)[kEvaluateBoundNum], float value) {
    for (int32_t i = 0; i < kEvaluateBoundNum; ++i)
        if (static_cast<float>(row[i]) > value) return static_cast<uint8_t>(4 - i);
    return 0;
}

/// Grade of a collected-orb ratio against the orb bounds.
uint8_t evaluateOrbGrade(float ratio) {
    for (int32_t i = 0; i < kEvaluateBoundNum; ++i)
        if (kEvaluateOrbBound[i] > ratio) return static_cast<uint8_t>(4 - i);
    return 0;
}

/// Whether a mission row and difficulty index lie inside the tables.
bool evaluateInTables(int32_t difficulty, int32_t mission) {
    return difficulty >= 0 && difficulty < kEvaluateDifficultyNum && mission >= 1 && mission <= kEvaluateRowNum;
}

} // namespace

void cMissionEvaluate::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    using P = ZrProperty;
    list->addField("HunterRankPoint", P::TYPE_S32, 0, this, &HunterRankPoint);
    list->addField("BattlePointTotal", P::TYPE_F32, 0, this, &BattlePointTotal);
    list->addField("BattlePointAdd", P::TYPE_F32, 0, this, &BattlePointAdd);
    list->addField("DamageValue", P::TYPE_F32, 0, this, &DamageValue);
    list->addField("EnemyMultilple", P::TYPE_F32, 0, this, &EnemyMultilple);
    list->addField("StylishMultilple", P::TYPE_F32, 0, this, &StylishMultilple);
    list->addField("Keisu_N", P::TYPE_S32, 0, this, &Keisu_N);
    list->addField("Keisu_A", P::TYPE_S32, 0, this, &Keisu_A);
    list->addField("Keisu_Answer", P::TYPE_F32, 0, this, &Keisu_Answer);
    list->addField("Play_Time", P::TYPE_F32, 0, this, &mPlayTime);
}

void cMissionEvaluate::reset() {
    mLastTotal = BattlePointAdd = EnemyMultilple = StylishMultilple = Keisu_Answer = 0.0f;
    Keisu_N = Keisu_A = 0;
    BattlePointTotal = 0.0f;
    HunterRankPoint = 0;
    mTimeRank = mStyleRank = mOrbRank = mFinalRank = 0;
    mModifierNum = 0;
    for (int32_t i = 0; i < FLAG_NUM - 1; ++i) mFlag[i] = false;
    const sSave* save = sSave::getInstance();
    mFlag[FLAG_NUM - 1] = save && save->mIsSuperChara;
    mPlayTime = 0.0f;
    mSurvivalDamage = 0;
    mbContinued = false;
    mGoldOrbUsed = 0;
}

void cMissionEvaluate::addBattlePoint(float damage, int32_t kind, int32_t style, int32_t repeat) {
    const sMediator* hub = sMediator::getInstance();
    if (hub && hub->mSecretMissionFlag) return;
    if (kind < 0 || kind >= ENEMY_KIND_NUM || style < 0 || style >= STYLE_RANK_NUM) {
        ZrLog::print("cMissionEvaluate: a hit of enemy kind %d at style rank %d is outside the tables; no points\n",
                     kind, style);
        return;
    }
    const float e = kEvaluateEnemyFactor[kind];
    const float s = kEvaluateStyleFactor[style];
    const int32_t n = repeat == 0 ? 1 : repeat;
    int32_t divisor = kEvaluateRepeatDivisor[4];
    float k = 0.0f;
    if (n < kEvaluateRepeatBound[4]) {
        for (int32_t i = 0; i < 5; ++i) {
            if (kEvaluateRepeatBound[i] > n) {
                divisor = kEvaluateRepeatDivisor[i];
                break;
            }
        }
        k = 1.0f / static_cast<float>(n * divisor);
    }
    const float add = e * damage * s * k;
    BattlePointTotal = std::min(BattlePointTotal + add, BATTLE_POINT_MAX);
    mLastTotal = BattlePointTotal;
    BattlePointAdd = add;
    DamageValue = damage;
    EnemyMultilple = e;
    StylishMultilple = s;
    Keisu_N = n;
    Keisu_A = divisor;
    Keisu_Answer = k;
}

void cMissionEvaluate::addPlayTime() {
    const sMediator* hub = sMediator::getInstance();
    if (hub && hub->mSecretMissionFlag) return;
    const sWorkRate* rate = sWorkRate::getInstance();
    const float delta = rate ? rate->getDeltaTime(kEvaluateTimeRateMask) : 1.0f;
    mPlayTime = std::min(mPlayTime + delta, PLAY_TIME_MAX);
}

uint64_t cMissionEvaluate::getStylePoint() const {
    const float p = BattlePointTotal * kEvaluateStyleScale;
    return p > 0.0f ? static_cast<uint64_t>(p) : 0;
}

uint8_t cMissionEvaluate::gradeTime(int32_t difficulty, int32_t mission, float time) {
    if (!evaluateInTables(difficulty, mission)) return 0;
    // The time row is descending: a time above the first (slowest) threshold is the worst.
    const int32_t(&row)[kEvaluateBoundNum] = kEvaluateTimeBound[mission - 1][difficulty];
    for (int32_t i = 0; i < kEvaluateBoundNum; ++i)
        if (static_cast<float>(row[i]) < time) return static_cast<uint8_t>(4 - i);
    return 0;
}

uint8_t cMissionEvaluate::gradeStylePoint(int32_t difficulty, int32_t mission, uint32_t points) {
    if (!evaluateInTables(difficulty, mission)) return 0;
    return evaluateGradeAbove(kEvaluateStyleBound[mission - 1][difficulty], static_cast<float>(points));
}

uint8_t cMissionEvaluate::gradeOrbs(uint32_t got, uint32_t all) {
    return evaluateOrbGrade(all == 0 ? 1.0f : std::min(static_cast<float>(got) / static_cast<float>(all), 1.0f));
}

int32_t cMissionEvaluate::calcRank(bool bonus) {
    const sMediator* hub = sMediator::getInstance();
    if (hub && hub->mSecretMissionFlag) return 0;

    // 1. The mission row held to 1..20; the difficulty index: 4 (many enemies) grades as
    //    2, anything else outside 0..3 as 1.
    const int32_t m = std::clamp(hub ? hub->mMissionNo : 1, 1, kEvaluateRowNum);
    int32_t d = hub ? hub->getGameDifficulty() : 1;
    if (d == 4) d = 2;
    else if (d < 0 || d >= kEvaluateDifficultyNum) d = 1;

    // 2-5. The clear bonus and the time, style and orb grades.
    const float clearBonus = bonus ? static_cast<float>(kEvaluateClearBonus[m - 1]) : 0.0f;
    const float t = std::min(mPlayTime, PLAY_TIME_MAX);
    mTimeRank = gradeTime(d, m, t);
    const float p = BattlePointTotal * kEvaluateStyleScale;
    mStyleRank = evaluateGradeAbove(kEvaluateStyleBound[m - 1][d], p);
    const int32_t got = hub ? hub->mOrbMissionGet : 0;
    const int32_t all = hub ? hub->mOrbMissionAll : 0;
    mOrbRank = evaluateOrbGrade(all == 0 ? 1.0f : std::min(static_cast<float>(got) / static_cast<float>(all), 1.0f));

    // 6. Modifiers from the condition flags.
    float f = 1.0f;
    int32_t count = 0;
    if (getFlag(5)) {
        f = 0.8f;
        count = 1;
        setFlag(1, true);
        setFlag(2, true);
        if (hub && hub->isContinueAssist()) {
            setFlag(6, true);
            f *= 0.8f;
            ++count;
        }
    } else if (!getFlag(1)) {
        f = 1.5f;
        count = 1;
    }
    if (getFlag(4)) {
        f *= 0.7f;
        setFlag(3, true);
        ++count;
    } else if (!getFlag(3)) {
        f *= 1.2f;
        ++count;
    }
    if (getFlag(7)) {
        f *= 0.2f;
        ++count;
    }
    mModifierNum = std::min(count, MODIFIER_NUM_MAX);

    // 7. The rank points, truncated and held to their cap (a product past it is capped
    //    before the conversion, so no overflow).
    const float points = (p + clearBonus) * kEvaluateTimeFactor[mTimeRank] * kEvaluateOrbFactor[mOrbRank] * f * kEvaluateDifficultyFactor[d];
    if (!(points > 0.0f)) HunterRankPoint = 0;
    else if (points >= static_cast<float>(RANK_POINT_MAX)) HunterRankPoint = RANK_POINT_MAX;
    else HunterRankPoint = static_cast<int32_t>(points);

    // 8-9. The final grade, then the debug switches.
    mFinalRank = evaluateGradeAbove(kEvaluateRankBound[m - 1][d], static_cast<float>(HunterRankPoint));
    if (sDip::isSwitchOn(kEvaluateBestSwitch)) mFinalRank = 0;
    if (sDip::isSwitchOn(kEvaluateWorstSwitch)) mFinalRank = 4;
    return HunterRankPoint;
}
