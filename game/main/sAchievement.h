#pragma once
// The achievement system.
//
// Stands in for the full system, which comes with its own subsystem: the
// class, its type record and the calls the game's main system makes, each
// logged once (engine/core/ZrStandIn.h).

#include "engine/app/cSystem.h"

#include <cstdint>

class sAchievement : public cSystem {
    ZR_DTI_DECLARE(sAchievement)

    /// Publishes the instance.
    sAchievement();
    ~sAchievement() override;

    /// The one instance, or null.
    [[nodiscard]] static sAchievement* getInstance() { return spInstance; }

    /// Boots the platform's achievement service: no work yet.
    void start();

    /// Reports an earned achievement (0-41) to the platform: no work yet.
    void unlock(uint32_t id);

    /// The per-frame step: no work yet.
    void move() override;

    /// Adds the system's menu entries: none yet.
    void createMenu(ZrPropertyList* menu) override;

private:
    static sAchievement* spInstance;
};
