#pragma once
// The character Solen.
//
// Stands in for the full character, which comes with its own code: its class
// and type record, so that a room creates it as the player and the hub holds it.

#include "game/player/uPlayer.h"

class uPlayerSolen : public uPlayer {
    ZR_DTI_DECLARE(uPlayerSolen)
};
