#pragma once
// The god-rays filter. Only the class and its type record are built; its settings
// and its drawing are not built yet.

#include "engine/render/uFilter.h"

class uGodRaysFilter : public uFilter {
    ZR_DTI_DECLARE(uGodRaysFilter)

    uGodRaysFilter() = default;
};
