#pragma once
// The edge anti-aliasing filter. Only the class and its type record are built; its settings
// and its drawing are not built yet.

#include "engine/render/uFilter.h"

class uEdgeAntiAliasingFilter : public uFilter {
    ZR_DTI_DECLARE(uEdgeAntiAliasingFilter)

    uEdgeAntiAliasingFilter() = default;
};
