#pragma once
// The network system: one instance.
//
// Stands in for the full system, which comes with its own subsystem: the
// class, its type record and the calls the game's main system makes, each
// logged once (engine/core/ZrStandIn.h).

#include "engine/app/cSystem.h"

#include <cstdint>
#include <memory>

namespace nNetwork::nAchievement {
class Object;
}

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

    /// Makes the achievement object (when there is none); it asks the platform for the
    /// user's stats and answers through its listeners.
    void bootupAchievement();
    /// Deletes the achievement object; its outstanding answers are dropped.
    void shutdownAchievement();
    /// The achievement object, null while the service is not booted.
    [[nodiscard]] nNetwork::nAchievement::Object* getAchievement() const { return mpAchievement.get(); }

private:
    std::unique_ptr<nNetwork::nAchievement::Object> mpAchievement;

    static sNetwork* spInstance;
};
