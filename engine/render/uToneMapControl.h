#pragma once
// The tone-map control. Only the class and its type record are built; its settings
// and its drawing are not built yet.

#include "engine/render/uFilter.h"

class uToneMapControl : public uFilter {
    ZR_DTI_DECLARE(uToneMapControl)

    uToneMapControl() = default;
};
