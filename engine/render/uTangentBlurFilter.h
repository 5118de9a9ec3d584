#pragma once
// The tangent-blur filter. Only the class and its type record are built; its settings
// and its drawing are not built yet.

#include "engine/render/uFilter.h"

class uTangentBlurFilter : public uFilter {
    ZR_DTI_DECLARE(uTangentBlurFilter)

    uTangentBlurFilter() = default;
};
