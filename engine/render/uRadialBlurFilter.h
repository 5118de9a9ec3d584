#pragma once
// The radial-blur filter. Only the class and its type record are built; its settings
// and its drawing are not built yet.

#include "engine/render/uFilter.h"

class uRadialBlurFilter : public uFilter {
    ZR_DTI_DECLARE(uRadialBlurFilter)

    uRadialBlurFilter() = default;
};
