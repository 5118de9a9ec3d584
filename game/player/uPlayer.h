#pragma once
// The player base: every playable character derives from it.
//
// Stands in for the full class, which comes with the player core: so far its
// class and type record, so that the game-state hub can hold the current
// player and move it (its position is the model's coordinate frame).

#include "game/actor/uKaldoModel.h"

class uPlayer : public uKaldoModel {
    ZR_DTI_DECLARE(uPlayer)
};
