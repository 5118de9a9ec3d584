#pragma once
// Mission 0, free room play: the room of the hub's `mRoomNo` is played
// without a mission title, script or first room of its own.

#include "game/main/flow/aMission.h"

class aMission00 : public aMission {
    ZR_DTI_DECLARE(aMission00)

    const char* getName() override { return "Mission00"; }
    /// An empty first-step block.
    const uint8_t* getMissionScript() override;
    /// Mission number 0 into the hub, then the base; no next area is stored.
    void startMission() override;
    /// Straight to the room, without the mission title.
    void openTitle() override { gotoNextArea(); }
};
