#pragma once
// The shadow of a spot light. Only the class and its type record are built; its settings
// and its drawing are not built yet.

#include "engine/render/light/uShadow.h"

class uSpotShadow : public uShadow {
    ZR_DTI_DECLARE(uSpotShadow)

    uSpotShadow() { mShadowKind = SHADOW_SPOT; }
};
