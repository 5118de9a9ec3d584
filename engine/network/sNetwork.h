#pragma once
// The network system: one instance.
//
// Stands in for the full system, which comes with its own subsystem: the
// class, its type record and the calls the game's main system makes, each
// logged once (engine/core/ZrStandIn.h).

#include "engine/app/cSystem.h"

#include <cstdint>

class sNetwork : public cSystem {
    ZR_DTI_DECLARE(sNetwork)

    /// Publishes the instance.
    sNetwork();
    ~sNetwork() override;

    /// The one instance, or null.
    [[nodiscard]] static sNetwork* getInstance() { return spInstance; }

    /// The per-frame step: no work yet.
    void move() override;

    /// Releases what the system holds: nothing yet.
    void clear() override;

    /// Adds the system's menu entries: none yet.
    void createMenu(ZrPropertyList* menu) override;

private:
    static sNetwork* spInstance;
};
