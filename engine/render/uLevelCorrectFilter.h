#pragma once
// The level-correction filter. Only the class and its type record are built; its settings
// and its drawing are not built yet.

#include "engine/render/uFilter.h"

class uLevelCorrectFilter : public uFilter {
    ZR_DTI_DECLARE(uLevelCorrectFilter)

    uLevelCorrectFilter() = default;
};
