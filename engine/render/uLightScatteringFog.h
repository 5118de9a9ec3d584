#pragma once
// The light-scattering fog. Only the class and its type record are built; its settings
// and its drawing are not built yet.

#include "engine/render/light/uFog.h"

class uLightScatteringFog : public uFog {
    ZR_DTI_DECLARE(uLightScatteringFog)

    uLightScatteringFog() = default;
};
