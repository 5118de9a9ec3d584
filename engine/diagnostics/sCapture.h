#pragma once
// The screen and video capture system.
//
// Stands in for the full system, which comes with its own subsystem: the
// class, its type record and the calls the game's main system makes, each
// logged once (engine/core/ZrStandIn.h).

#include "engine/core/ZrObject.h"

#include <cstdint>

class sCapture : public ZrObject {
    ZR_DTI_DECLARE(sCapture)

    /// Publishes the instance.
    sCapture();
    ~sCapture() override;

    /// The one instance, or null.
    [[nodiscard]] static sCapture* getInstance() { return spInstance; }

    /// The per-frame step: no work yet.
    void move();

    /// Releases what the system holds: nothing yet.
    void clear();

private:
    static sCapture* spInstance;
};
