#pragma once
// The uniform shadow map of the directional light. Only the class and its type record are built;
// its settings and its drawing are not built yet.

#include "engine/render/light/uShadow.h"

class uUniformShadow : public uShadow {
    ZR_DTI_DECLARE(uUniformShadow)

    uUniformShadow() = default;
};
