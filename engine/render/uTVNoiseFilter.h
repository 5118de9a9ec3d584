#pragma once
// The television-noise filter. Only the class and its type record are built; its settings
// and its drawing are not built yet.

#include "engine/render/uFilter.h"

class uTVNoiseFilter : public uFilter {
    ZR_DTI_DECLARE(uTVNoiseFilter)

    uTVNoiseFilter() = default;
};
