#pragma once
// The haze (heat shimmer) filter. Only the class and its type record are built; its settings
// and its drawing are not built yet.

#include "engine/render/uFilter.h"

class uHazeFilter : public uFilter {
    ZR_DTI_DECLARE(uHazeFilter)

    uHazeFilter() = default;
};
