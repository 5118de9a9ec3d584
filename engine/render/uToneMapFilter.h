#pragma once
// The tone-map filter. Only the class and its type record are built; its settings
// and its drawing are not built yet.

#include "engine/render/uFilter.h"

class uToneMapFilter : public uFilter {
    ZR_DTI_DECLARE(uToneMapFilter)

    uToneMapFilter() = default;
};
