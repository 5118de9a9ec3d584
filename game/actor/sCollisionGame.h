#pragma once
// The game collision system: hits between actors' bodies.
//
// Stands in for the full system, which comes with its own subsystem: the
// class, its type record and the calls the game's main system makes, each
// logged once (engine/core/ZrStandIn.h).

#include "engine/app/cSystem.h"

#include <cstdint>

class sCollisionGame : public cSystem {
    ZR_DTI_DECLARE(sCollisionGame)

    /// Publishes the instance.
    sCollisionGame();
    ~sCollisionGame() override;

    /// The one instance, or null.
    [[nodiscard]] static sCollisionGame* getInstance() { return spInstance; }

    /// Forgets the bodies registered for the frame: no work yet.
    void clearBodies();

    /// Finds the touching bodies: no work yet.
    void touchPhase();

    /// Reports the hits: no work yet.
    void hitPhase();

    /// Draws the bodies when asked: no work yet.
    void updateDebugDisplay();

private:
    static sCollisionGame* spInstance;
};
