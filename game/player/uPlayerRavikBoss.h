#pragma once
// The boss variant of Ravik. So far what the game's systems read of it: the
// phase counter of its fight (the style counter gives no points while it is 5 or
// less in mission 1).

#include "game/actor/uActor.h"

#include <cstdint>

class uPlayerRavikBoss : public uActor {
    ZR_DTI_DECLARE(uPlayerRavikBoss)

    uint32_t mPhase = 0;
};
