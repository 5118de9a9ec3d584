#pragma once
// The mission evaluation kept by the game-state hub (`sMediator::mMissionScore`).
// During play every hit the player deals adds battle points (weighted by the enemy
// kind, the style rank and how often the same hit repeats) and the mission area adds
// the play time; at the end `calcRank` grades the time, the style points, the orbs
// collected and the total rank points against per-mission, per-difficulty tables.
//
//   hub->mMissionScore.addBattlePoint(120.0f, kind, styleRank, repeat); // a hit
//   hub->mMissionScore.addPlayTime();                                   // a frame
//   int32_t points = hub->mMissionScore.calcRank(true);                 // the result
//   uint8_t rank = hub->mMissionScore.mFinalRank;                       // 0 best, 4 worst
//
// Grades run from 0 (best) to 4 (worst). While the hub runs a secret mission nothing
// accumulates and `calcRank` answers 0 with the grades left as they were.
//
// Threads: game thread (the damage step and the mission area call it there).

#include "engine/core/ZrObject.h"

#include <cstdint>

class cMissionEvaluate : public ZrObject {
    ZR_DTI_DECLARE(cMissionEvaluate)

    static constexpr int32_t ENEMY_KIND_NUM = 41;
    static constexpr int32_t STYLE_RANK_NUM = 8;
    static constexpr int32_t MISSION_ROW_NUM = 20;
    static constexpr int32_t DIFFICULTY_NUM = 4;
    static constexpr int32_t FLAG_NUM = 7;
    static constexpr float BATTLE_POINT_MAX = 100000000.0f;
    static constexpr float PLAY_TIME_MAX = 21599940.0f; ///< 99:59:59 at 60 frames a second
    static constexpr int32_t RANK_POINT_MAX = 9999999;
    static constexpr int32_t MODIFIER_NUM_MAX = 4;

    /// Everything 0 (the play time too).
    cMissionEvaluate() = default;

    void createProperty(ZrPropertyList* list) override;

    /// A mission starts: totals, grades, the modifier count, flags 1 to 6, the last
    /// addition (but `DamageValue`), the play time, the survival damage byte, the
    /// continue mark and the gold-orb mark cleared; flag 7 from the save's `mIsSuperChara`
    /// (false without a save).
    void reset();
    /// A continue after a game over: the mission is marked as continued.
    void markContinue() { mbContinued = true; }

    /// One hit of the player: `damage` × enemy factor [`kind`] × style factor [`style`]
    /// × 1 / (n × divisor of n), n the repeat count (0 counts as 1; from 101 on nothing).
    /// The total stops at 100000000. A kind outside 0-40 or a style rank outside 0-7 adds
    /// nothing (logged).
    void addBattlePoint(float damage, int32_t kind, int32_t style, int32_t repeat);
    /// One frame of play time: the work-rate delta of group mask 5 (1 frame without the
    /// work-rate system), stopping at 21599940.
    void addPlayTime();
    /// Fills the four grades and the modifier count from the play time, the style points,
    /// the hub's mission orbs and the condition flags, adding the mission's clear bonus
    /// to the style points when `bonus` is set; answers the rank points (`HunterRankPoint`,
    /// at most 9999999). Debug switch 157 forces the final grade to 0, 187 to 4 (187 wins).
    int32_t calcRank(bool bonus);
    /// `BattlePointTotal` × 0.1, truncated.
    [[nodiscard]] uint64_t getStylePoint() const;

    /// Condition flag `n` (1-7); false for any other number.
    [[nodiscard]] bool getFlag(int32_t n) const { return n >= 1 && n <= FLAG_NUM && mFlag[n - 1]; }
    /// Sets condition flag `n` (1-7); nothing for any other number.
    void setFlag(int32_t n, bool on) {
        if (n >= 1 && n <= FLAG_NUM) mFlag[n - 1] = on;
    }

    /// The grade of a play time in frames for a difficulty index (0-3) and mission row
    /// (1-20); 0 for a row or index outside the tables. The time row is descending: 4 − i
    /// for the first threshold i below `time`, else 0.
    [[nodiscard]] static uint8_t gradeTime(int32_t difficulty, int32_t mission, float time);
    /// The grade of style points: 4 − i for the first threshold i above `points`, else 0
    /// (0 also for a row or index outside the tables).
    [[nodiscard]] static uint8_t gradeStylePoint(int32_t difficulty, int32_t mission, uint32_t points);
    /// The grade of the orbs collected: the ratio `got` / `all` (1 when `all` is 0, at most
    /// 1) against 0.45, 0.6, 0.75 and 0.95.
    [[nodiscard]] static uint8_t gradeOrbs(uint32_t got, uint32_t all);

    float mLastTotal = 0.0f; ///< `BattlePointTotal` after the last addition
    float BattlePointAdd = 0.0f;
    float DamageValue = 0.0f;
    float EnemyMultilple = 0.0f;
    float StylishMultilple = 0.0f;
    int32_t Keisu_N = 0;
    int32_t Keisu_A = 0;
    float Keisu_Answer = 0.0f;
    float BattlePointTotal = 0.0f;
    int32_t HunterRankPoint = 0;
    uint8_t mTimeRank = 0;
    uint8_t mStyleRank = 0;
    uint8_t mOrbRank = 0;
    uint8_t mFinalRank = 0;
    int32_t mModifierNum = 0; ///< modifiers applied by the last rank computation, at most 4
    /// Condition flags 1 to 7 (index n − 1), set by the game flow; the rank computation sets
    /// 1, 2, 3 and 6 itself in some cases; flag 7 comes from the save at reset.
    bool mFlag[FLAG_NUM] = {};
    float mPlayTime = 0.0f; ///< "Play_Time": frames, at most 21599940

    /// 0 while the survival mode has been played without damage.
    uint8_t mSurvivalDamage = 0;
    bool mbContinued = false;
    /// Set by the gold-orb prompt when the player used a gold orb to continue.
    uint8_t mGoldOrbUsed = 0;
};
