#pragma once
// The fish-eye filter. Only the class and its type record are built; its settings
// and its drawing are not built yet.

#include "engine/render/uFilter.h"

class uFishEyeFilter : public uFilter {
    ZR_DTI_DECLARE(uFishEyeFilter)

    uFishEyeFilter() = default;
};
