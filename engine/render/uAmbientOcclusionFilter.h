#pragma once
// The ambient-occlusion filter. Only the class and its type record are built; its settings
// and its drawing are not built yet.

#include "engine/render/uFilter.h"

class uAmbientOcclusionFilter : public uFilter {
    ZR_DTI_DECLARE(uAmbientOcclusionFilter)

    uAmbientOcclusionFilter() = default;
};
