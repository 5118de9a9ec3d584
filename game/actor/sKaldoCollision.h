#pragma once
// The game's scene collision system.
//
// Stands in for the full system, which comes with its own subsystem: the
// class, its type record and the calls the game's main system makes, each
// logged once (engine/core/ZrStandIn.h).

#include "engine/collision/sCollision.h"

#include <cstdint>

class sKaldoCollision : public sCollision {
    ZR_DTI_DECLARE(sKaldoCollision)

    /// Nothing to set up yet.
    sKaldoCollision();
    ~sKaldoCollision() override;
};
