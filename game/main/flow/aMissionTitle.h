#pragma once
// The mission title: lives below a freshly loaded mission, shows the first-time
// tutorial page and the mission start screen, then lets the mission go to its
// first room. The pages and the start screen are screens of their own; until
// they exist the title goes on as if the player started the mission.

#include "engine/render/cArea.h"

class aMissionTitle : public cArea {
    ZR_DTI_DECLARE(aMissionTitle)

    bool load() override;
    void start() override;
    void move() override;
    void leave() override;
    ZrDTI* getParentDTI() override;
    const char* getName() override { return "MissionTitle"; }
    /// The live mission's `gotoNextArea`.
    virtual void requestNextArea();

    uint32_t mRno = 0;
    bool mFirstTutorial = false;
};
