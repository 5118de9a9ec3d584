#pragma once
// The base of the shadow units: each casts the scene's shadows of one kind of light into
// the shadow maps the draw passes read (unit kind 2). Abstract: never created by name.
// Only the class and its type record are built; its settings and its drawing are not
// built yet.

#include "engine/app/cUnit.h"

#include <cstdint>

class uShadow : public cUnit {
    ZR_DTI_DECLARE(uShadow)

    static constexpr uint64_t KIND_SHADOW = 2;

    uShadow() = default;

    uint64_t getUnitKind() override { return KIND_SHADOW; }
};
