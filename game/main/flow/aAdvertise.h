#pragma once
// The attract mode, below the root: it plays the advertisement movie until the
// player presses something or the movie ends, then returns to the title.
//
// Stands in for the full area, which comes with the attract, demo-digest and
// game-over areas: there is no movie unit or stream scheduler yet, so it takes
// the road of a movie that does not load and goes back to the title at once.
//
// Threads: the game thread, from the area manager's frame step.

#include "engine/render/cArea.h"

#include <cstdint>

class aAdvertise : public cArea {
    ZR_DTI_DECLARE(aAdvertise)

    /// 30 frames per second without fixed steps, and every unit asked to die.
    void start() override;
    /// Step 0 to 1, 1 to 4 (no movie), 4 to 5, 5 requests `aTitle` every frame.
    void move() override;
    /// Every unit asked to die; 60 frames per second in fixed steps again.
    void leave() override;
    ZrDTI* getParentDTI() override;
    const char* getName() override { return "Advertise"; }

    uint32_t mRno = 0;
};
