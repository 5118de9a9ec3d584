#pragma once
// The chromatic-aberration filter. Only the class and its type record are built; its settings
// and its drawing are not built yet.

#include "engine/render/uFilter.h"

class uChromaticAberrationFilter : public uFilter {
    ZR_DTI_DECLARE(uChromaticAberrationFilter)

    uChromaticAberrationFilter() = default;
};
