#pragma once
// The mission evaluation kept by the game-state hub. So far what the save's
// achievement checks and the hub read of it: the survival damage byte (0 while the
// survival mode has been played without damage) and the continue mark.

#include <cstdint>

class cMissionEvaluate {
public:
    void reset() {
        mSurvivalDamage = 0;
        mbContinued = false;
    }
    /// A continue after a game over: the mission is marked as continued.
    void markContinue() { mbContinued = true; }

    uint8_t mSurvivalDamage = 0;
    bool mbContinued = false;
};
