#pragma once
// The cross-fade filter between a kept frame and the current one. Only the class and its type
// record are built; its settings and its drawing are not built yet.

#include "engine/render/uFilter.h"

class uCrossFadeFilter : public uFilter {
    ZR_DTI_DECLARE(uCrossFadeFilter)

    uCrossFadeFilter() = default;
};
