#pragma once
// The platform utility system: one instance, reached only through `getInstance`.
//
// Stands in for the full system, which comes with its own subsystem: the
// class, its type record and the calls the game's main system makes, each
// logged once (engine/core/ZrStandIn.h).

#include "engine/app/cSystem.h"

#include <cstdint>

class sPlatformUtil : public cSystem {
    ZR_DTI_DECLARE(sPlatformUtil)

    /// Publishes the instance.
    sPlatformUtil();
    ~sPlatformUtil() override;

    /// The one instance, or null.
    [[nodiscard]] static sPlatformUtil* getInstance() { return spInstance; }

    /// The per-frame step: no work yet.
    void move() override;

private:
    static sPlatformUtil* spInstance;
};
