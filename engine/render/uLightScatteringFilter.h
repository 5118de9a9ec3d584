#pragma once
// The light-scattering filter. Only the class and its type record are built; its settings
// and its drawing are not built yet.

#include "engine/render/uFilter.h"

class uLightScatteringFilter : public uFilter {
    ZR_DTI_DECLARE(uLightScatteringFilter)

    uLightScatteringFilter() = default;
};
