#pragma once
// The route-query system.
//
// Stands in for the full system, which comes with its own subsystem: the
// class, its type record and the calls the game's main system makes, each
// logged once (engine/core/ZrStandIn.h).

#include "engine/app/cSystem.h"

#include <cstdint>

class sRouteQ : public cSystem {
    ZR_DTI_DECLARE(sRouteQ)

    /// Publishes the instance.
    sRouteQ();
    ~sRouteQ() override;

    /// The one instance, or null.
    [[nodiscard]] static sRouteQ* getInstance() { return spInstance; }

    /// Answers the queued route queries: no work yet.
    void update();

    /// Releases what the system holds: nothing yet.
    void clear() override;

private:
    static sRouteQ* spInstance;
};
