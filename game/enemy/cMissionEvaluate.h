#pragma once
// The mission evaluation kept by the game-state hub. So far what the save's
// achievement checks and the hub read of it: the survival damage byte (0 while the
// survival mode has been played without damage) and the continue mark.

#include <cstdint>

class cMissionEvaluate {
public:
    void reset() { *this = cMissionEvaluate{}; }
    /// A continue after a game over: the mission is marked as continued.
    void markContinue() { mbContinued = true; }

    uint8_t mSurvivalDamage = 0;
    bool mbContinued = false;

    // What the score overlay prints; the evaluation fills them as the mission runs.
    float mPlayTime = 0.0f;
    float BattlePointTotal = 0.0f;
    float BattlePointAdd = 0.0f;
    float DamageValue = 0.0f;
    float EnemyMultilple = 0.0f;
    float StylishMultilple = 0.0f;
    int32_t Keisu_N = 0;
    int32_t Keisu_A = 0;
    float Keisu_Answer = 0.0f;
};
