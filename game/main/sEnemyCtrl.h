#pragma once
// Enemy attack permission and death counts.
//
// Stands in for the full system, which comes with its own subsystem: the
// class, its type record and the calls the game's main system makes, each
// logged once (engine/core/ZrStandIn.h).

#include "engine/app/cSystem.h"

#include <cstdint>

class sEnemyCtrl : public cSystem {
    ZR_DTI_DECLARE(sEnemyCtrl)

    /// Publishes the instance.
    sEnemyCtrl();
    ~sEnemyCtrl() override;

    /// The one instance, or null.
    [[nodiscard]] static sEnemyCtrl* getInstance() { return spInstance; }

    /// The per-frame step: no work yet.
    void move() override;

    /// Releases what the system holds: nothing yet.
    void clear() override;

private:
    static sEnemyCtrl* spInstance;
};
