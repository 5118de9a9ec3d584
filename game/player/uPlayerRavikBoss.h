#pragma once
// The boss variant of Ravik. So far what the game's systems read of it: the
// phase counter of its fight (the style counter gives no points while it is 5 or
// less in mission 1), and the start of its scripted part that room scripts ask for.

#include "game/actor/uActor.h"

#include <cstdint>

class uPlayerRavikBoss : public uActor {
    ZR_DTI_DECLARE(uPlayerRavikBoss)

    uint32_t mPhase = 0;

    /// Starts its scripted part (room scripts); counted until the fight's moves come.
    void startScript() { ++mScriptStartNum; }
    uint32_t mScriptStartNum = 0;
};
