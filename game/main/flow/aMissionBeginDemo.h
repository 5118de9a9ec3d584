#pragma once
// The mission's opening demos: plays the demos of the scenario's list for the
// hub's mission, then requests the mission area of that number.

#include "engine/render/cArea.h"
#include "game/main/flow/cMissionDemoSteps.h"

class aMissionBeginDemo : public cArea {
    ZR_DTI_DECLARE(aMissionBeginDemo)

    void move() override;
    ZrDTI* getParentDTI() override;
    const char* getName() override { return "MissionBeginDemo"; }
    /// Requests the mission area of the hub's `mMissionNo` (see the .cpp).
    virtual void requestNextArea();
    /// The class name of the mission area of mission `no`.
    static const char* getMissionAreaName(int32_t no, char* buffer, size_t size);

    uint32_t mRno = 0;
    cMissionDemoSteps mSteps{false};
};
