#pragma once
// The message system with its 12 windows.
//
// Stands in for the full system, which comes with its own subsystem: the
// class, its type record and the calls the game's main system makes, each
// logged once (engine/core/ZrStandIn.h).

#include "engine/app/cSystem.h"

#include <cstdint>

class sMessage : public cSystem {
    ZR_DTI_DECLARE(sMessage)

    /// Publishes the instance.
    sMessage();
    ~sMessage() override;

    /// The one instance, or null.
    [[nodiscard]] static sMessage* getInstance() { return spInstance; }

    /// The start of a frame: clears every window's request word.
    void clearRequests();

    /// The per-frame step: no work yet.
    void move() override;

    /// Releases what the system holds: nothing yet.
    void clear() override;

    static constexpr uint32_t WINDOW_NUM = 12;
    uint32_t mRequest[WINDOW_NUM] = {}; ///< request word of each window

private:
    static sMessage* spInstance;
};
