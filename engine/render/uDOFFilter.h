#pragma once
// The depth-of-field filter. Only the class and its type record are built; its settings
// and its drawing are not built yet.

#include "engine/render/uFilter.h"

class uDOFFilter : public uFilter {
    ZR_DTI_DECLARE(uDOFFilter)

    uDOFFilter() = default;
};
