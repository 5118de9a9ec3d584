#pragma once
// The cockpit manager unit (on move line 25), which the game-state hub finds by
// class. Only its class so far; the cockpit screens come with the sprite layouts.

#include "engine/app/cUnit.h"

class uCockpitMgr : public cUnit {
    ZR_DTI_DECLARE(uCockpitMgr)
};
