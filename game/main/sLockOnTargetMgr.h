#pragma once
// The lock-on target manager.
//
// Stands in for the full system, which comes with its own subsystem: the
// class, its type record and the calls the game's main system makes, each
// logged once (engine/core/ZrStandIn.h).

#include "engine/app/cSystem.h"

#include <cstdint>

class sLockOnTargetMgr : public cSystem {
    ZR_DTI_DECLARE(sLockOnTargetMgr)

    /// Publishes the instance.
    sLockOnTargetMgr();
    ~sLockOnTargetMgr() override;

    /// The one instance, or null.
    [[nodiscard]] static sLockOnTargetMgr* getInstance() { return spInstance; }

private:
    static sLockOnTargetMgr* spInstance;
};
