#pragma once
// The game's sound front end: one instance, reached through `getInstance`.
//
// Stands in for the full system, which comes with its own subsystem: the
// class, its type record and the calls the game's main system makes, each
// logged once (engine/core/ZrStandIn.h).

#include "engine/app/cSystem.h"

#include <cstdint>

class sKaldoSound : public cSystem {
    ZR_DTI_DECLARE(sKaldoSound)

    /// Publishes the instance.
    sKaldoSound();
    ~sKaldoSound() override;

    /// The one instance, or null.
    [[nodiscard]] static sKaldoSound* getInstance() { return spInstance; }

    /// The per-frame step: no work yet.
    void move() override;

    /// Releases what the system holds: nothing yet.
    void clear() override;

private:
    static sKaldoSound* spInstance;
};
