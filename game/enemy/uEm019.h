#pragma once
// Boss em019. Only its class so far: while it is the boss the hub keeps no kill chain.

#include "game/enemy/uEnemy.h"

class uEm019 : public uEnemy {
    ZR_DTI_DECLARE(uEm019)
};
