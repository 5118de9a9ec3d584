#pragma once
// An enemy that offers itself to the other enemies as their alternative target: it
// registers with the game-state hub while it lives. Only that so far.

#include "game/enemy/uEnemy.h"

class uEm036 : public uEnemy {
    ZR_DTI_DECLARE(uEm036)

    /// Registers as the hub's alternative target.
    uEm036();
    /// Clears the hub's alternative target while it is this unit.
    ~uEm036() override;
};
