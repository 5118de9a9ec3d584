#pragma once
// The mission's closing demos: plays the scenario's closing list for the
// hub's mission, then requests the result area.

#include "engine/render/cArea.h"
#include "game/main/flow/cMissionDemoSteps.h"

class aMissionEndDemo : public cArea {
    ZR_DTI_DECLARE(aMissionEndDemo)

    void move() override;
    ZrDTI* getParentDTI() override;
    const char* getName() override { return "MissionEndDemo"; }
    /// Requests `aMissionResult`.
    virtual void requestNextArea();

    uint32_t mRno = 0;
    cMissionDemoSteps mSteps{true};
};
