#pragma once
// The shadow of a point light. Only the class and its type record are built; its settings
// and its drawing are not built yet.

#include "engine/render/light/uShadow.h"

class uPointShadow : public uShadow {
    ZR_DTI_DECLARE(uPointShadow)

    uPointShadow() { mShadowKind = SHADOW_POINT; }
};
