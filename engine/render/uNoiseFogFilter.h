#pragma once
// The noise-fog filter. Only the class and its type record are built; its settings
// and its drawing are not built yet.

#include "engine/render/uFilter.h"

class uNoiseFogFilter : public uFilter {
    ZR_DTI_DECLARE(uNoiseFogFilter)

    uNoiseFogFilter() = default;
};
