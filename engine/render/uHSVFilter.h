#pragma once
// The hue, saturation and value filter. Only the class and its type record are built; its settings
// and its drawing are not built yet.

#include "engine/render/uFilter.h"

class uHSVFilter : public uFilter {
    ZR_DTI_DECLARE(uHSVFilter)

    uHSVFilter() = default;
};
