#pragma once
// An enemy whose units on move line 10 keep the player in battle for the style
// counter while they stand within 1500 of the player. Only its class so far.

#include "game/enemy/uEnemy.h"

class uEm035 : public uEnemy {
    ZR_DTI_DECLARE(uEm035)
};
