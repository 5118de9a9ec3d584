#pragma once
// The game's model unit: every character, enemy and prop model of the game is
// one of these or derives from it. So far it adds nothing to the engine's model
// unit; screen-sequence schedules recognise it by its class name and exempt it
// from motion blur.

#include "engine/model/uModel.h"

class uKaldoModel : public uModel {
    ZR_DTI_DECLARE(uKaldoModel)
};
