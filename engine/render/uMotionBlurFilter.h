#pragma once
// The motion-blur filter. Only the class and its type record are built; its settings
// and its drawing are not built yet.

#include "engine/render/uFilter.h"

class uMotionBlurFilter : public uFilter {
    ZR_DTI_DECLARE(uMotionBlurFilter)

    uMotionBlurFilter() = default;
};
