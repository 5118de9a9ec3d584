#pragma once
// The mission evaluation kept by the game-state hub. So far what the save's
// achievement checks read of it: the survival damage byte (0 while the survival
// mode has been played without damage).

#include <cstdint>

class cMissionEvaluate {
public:
    void reset() { mSurvivalDamage = 0; }

    uint8_t mSurvivalDamage = 0;
};
