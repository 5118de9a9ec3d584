#pragma once
// The style rank counter.
//
// Stands in for the full system, which comes with its own subsystem: the
// class, its type record and the calls the game's main system makes, each
// logged once (engine/core/ZrStandIn.h).

#include "engine/app/cSystem.h"

#include <cstdint>

class sStylishCount : public cSystem {
    ZR_DTI_DECLARE(sStylishCount)

    /// Publishes the instance.
    sStylishCount();
    ~sStylishCount() override;

    /// The one instance, or null.
    [[nodiscard]] static sStylishCount* getInstance() { return spInstance; }

private:
    static sStylishCount* spInstance;
};
