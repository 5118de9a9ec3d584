#pragma once
// The blur filter. Only the class and its type record are built; its settings
// and its drawing are not built yet.

#include "engine/render/uFilter.h"

class uBlurFilter : public uFilter {
    ZR_DTI_DECLARE(uBlurFilter)

    uBlurFilter() = default;
};
