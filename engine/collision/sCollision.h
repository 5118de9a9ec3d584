#pragma once
// The scene collision system: one instance; the game's own is `sKaldoCollision`.
//
// Stands in for the full system, which comes with its own subsystem: the
// class, its type record and the calls the game's main system makes, each
// logged once (engine/core/ZrStandIn.h).

#include "engine/app/cSystem.h"

#include <cstdint>

class sCollision : public cSystem {
    ZR_DTI_DECLARE(sCollision)

    /// Publishes the instance.
    sCollision();
    ~sCollision() override;

    /// The one instance, or null.
    [[nodiscard]] static sCollision* getInstance() { return spInstance; }

    /// The start of a frame: no work yet.
    virtual void beginFrame();

    /// The per-frame step: no work yet.
    void move() override;

    /// The step after the unit passes of the frame: no work yet.
    virtual void afterUnits();

    /// Releases what the system holds: nothing yet.
    void clear() override;

    /// Adds the system's menu entries: none yet.
    void createMenu(ZrPropertyList* menu) override;

private:
    static sCollision* spInstance;
};
