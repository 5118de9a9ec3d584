#pragma once
// The game debug system; while `mbPause` is set the main system skips the
// game's update steps.
//
// Stands in for the full system, which comes with its own subsystem: the
// class, its type record and the calls the game's main system makes, each
// logged once (engine/core/ZrStandIn.h).

#include "engine/app/cSystem.h"

#include <cstdint>

class sKaldoDebug : public cSystem {
    ZR_DTI_DECLARE(sKaldoDebug)

    /// Publishes the instance.
    sKaldoDebug();
    ~sKaldoDebug() override;

    /// The one instance, or null.
    [[nodiscard]] static sKaldoDebug* getInstance() { return spInstance; }

    /// The per-frame step: no work yet.
    void move() override;

    /// Releases what the system holds: nothing yet.
    void clear() override;

    bool mbPause = false; ///< the debug pause

private:
    static sKaldoDebug* spInstance;
};
