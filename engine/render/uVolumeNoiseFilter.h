#pragma once
// The volume-noise filter. Only the class and its type record are built; its settings
// and its drawing are not built yet.

#include "engine/render/uFilter.h"

class uVolumeNoiseFilter : public uFilter {
    ZR_DTI_DECLARE(uVolumeNoiseFilter)

    uVolumeNoiseFilter() = default;
};
