#pragma once
// The game's vibration system: the engine's vibration system (requests, fades,
// camera shake) with the game's identity, so far adding nothing but the clear
// step the game's main system calls.

#include "engine/app/sVibration.h"

class sKaldoVibration : public sVibration {
    ZR_DTI_DECLARE(sKaldoVibration)

    sKaldoVibration();
    ~sKaldoVibration() override;

    /// Frees every request (`sVibration::reset`).
    void clear() override;
};
