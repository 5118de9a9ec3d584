#pragma once
// The colour-fog filter. Only the class and its type record are built; its settings
// and its drawing are not built yet.

#include "engine/render/uFilter.h"

class uColorFogFilter : public uFilter {
    ZR_DTI_DECLARE(uColorFogFilter)

    uColorFogFilter() = default;
};
