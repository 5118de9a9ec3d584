#pragma once
// Enemy em013. Only its class so far: load control tells it apart by its exact class.

#include "game/enemy/uEnemy.h"

class uEm013 : public uEnemy {
    ZR_DTI_DECLARE(uEm013)
};
