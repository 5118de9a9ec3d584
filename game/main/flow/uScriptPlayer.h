#pragma once
// A unit that runs a room's script-player script once per frame, in its sync
// step, from the script's first byte until its first stopping action or its
// end. Made by the room's start on move line 31; the script is constant data
// of the room class, not owned.

#include "engine/app/cUnit.h"
#include "game/main/flow/cRoomScript.h"

class uScriptPlayer : public cUnit {
    ZR_DTI_DECLARE(uScriptPlayer)

    explicit uScriptPlayer(const uint8_t* script = nullptr) : mpScript(script) {}

    void sync() override {
        if (mpScript) mScript.runData(mpScript);
    }

    cRoomScript mScript;
    const uint8_t* mpScript = nullptr;
};
