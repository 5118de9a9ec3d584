#pragma once
// The base of the fog units: each gives the scene one kind of fog (unit kind 8). Abstract:
// never created by name.
// Only the class and its type record are built; its settings and its drawing are not
// built yet.

#include "engine/app/cUnit.h"

#include <cstdint>

class uFog : public cUnit {
    ZR_DTI_DECLARE(uFog)

    static constexpr uint64_t KIND_FOG = 8;

    uFog() = default;

    uint64_t getUnitKind() override { return KIND_FOG; }
};
