#pragma once
// Load control by enemy count.
//
// Stands in for the full system, which comes with its own subsystem: the
// class, its type record and the calls the game's main system makes, each
// logged once (engine/core/ZrStandIn.h).

#include "engine/app/cSystem.h"

#include <cstdint>

class sProcessCtrl : public cSystem {
    ZR_DTI_DECLARE(sProcessCtrl)

    /// Publishes the instance.
    sProcessCtrl();
    ~sProcessCtrl() override;

    /// The one instance, or null.
    [[nodiscard]] static sProcessCtrl* getInstance() { return spInstance; }

    /// The per-frame step: no work yet.
    void move() override;

    /// Releases what the system holds: nothing yet.
    void clear() override;

private:
    static sProcessCtrl* spInstance;
};
