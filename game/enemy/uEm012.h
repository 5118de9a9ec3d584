#pragma once
// Enemy em012. Only its class so far: load control tells it apart by its exact class.

#include "game/enemy/uEnemy.h"

class uEm012 : public uEnemy {
    ZR_DTI_DECLARE(uEm012)
};
