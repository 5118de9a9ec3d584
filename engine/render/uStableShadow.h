#pragma once
// The stable cascaded shadow of the directional light. Only the class and its type record are
// built; its settings and its drawing are not built yet.

#include "engine/render/light/uShadow.h"

class uStableShadow : public uShadow {
    ZR_DTI_DECLARE(uStableShadow)

    uStableShadow() = default;

    ZrVector4 mLightDir{}; ///< the light direction (w 0), set by the game's shadow helper
};
