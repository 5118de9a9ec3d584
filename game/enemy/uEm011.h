#pragma once
// Enemy em011. Only its class so far: load control tells it apart by its exact class.

#include "game/enemy/uEnemy.h"

class uEm011 : public uEnemy {
    ZR_DTI_DECLARE(uEm011)
};
