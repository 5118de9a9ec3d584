#pragma once
// The content-package system: one instance, reached only through `getInstance`.
//
// Stands in for the full system, which comes with its own subsystem: the
// class, its type record and the calls the game's main system makes, each
// logged once (engine/core/ZrStandIn.h).

#include "engine/core/ZrObject.h"

#include <cstdint>

class sDLC : public ZrObject {
    ZR_DTI_DECLARE(sDLC)

    /// Publishes the instance.
    sDLC();
    ~sDLC() override;

    /// The one instance, or null.
    [[nodiscard]] static sDLC* getInstance() { return spInstance; }

    /// The per-frame step: nothing to do.
    void move();

    /// Releases what the system holds: nothing.
    void clear();

private:
    static sDLC* spInstance;
};
