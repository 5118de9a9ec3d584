#pragma once
// The bokeh depth-of-field filter. Only the class and its type record are built; its settings
// and its drawing are not built yet.

#include "engine/render/uDOFFilter.h"

class uBokehFilter : public uDOFFilter {
    ZR_DTI_DECLARE(uBokehFilter)

    uBokehFilter() = default;
};
