#pragma once
// The colour fog. Only the class and its type record are built; its settings
// and its drawing are not built yet.

#include "engine/render/light/uFog.h"

class uColorFog : public uFog {
    ZR_DTI_DECLARE(uColorFog)

    uColorFog() = default;
};
