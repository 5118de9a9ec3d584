#pragma once
// The base of the game's actors (players, enemies, their weapons and props).
// So far only what the sound front end reads: the flag an actor keeps when the
// hub's enemy table had no place for it.

#include "game/actor/uKaldoModel.h"

class uActor : public uKaldoModel {
    ZR_DTI_DECLARE(uActor)

    /// Set when the actor's registration in the hub's enemy table found no free place;
    /// on difficulty 4 such an actor makes no positioned sounds.
    bool mIsEnemyTableOverflow = false;
};
