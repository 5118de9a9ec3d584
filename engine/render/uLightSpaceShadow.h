#pragma once
// The light-space perspective shadow of the directional light. Only the class and its type record
// are built; its settings and its drawing are not built yet.

#include "engine/render/light/uShadow.h"

class uLightSpaceShadow : public uShadow {
    ZR_DTI_DECLARE(uLightSpaceShadow)

    uLightSpaceShadow() = default;
};
