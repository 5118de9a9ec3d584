#pragma once
// The base of the post-process filter units: each runs one full-screen effect over the
// frame in the filter phase (unit kind 1). Abstract: never created by name.
// Only the class and its type record are built; its settings and its drawing are not
// built yet.

#include "engine/app/cUnit.h"

#include <cstdint>

class uFilter : public cUnit {
    ZR_DTI_DECLARE(uFilter)

    static constexpr uint64_t KIND_FILTER = 1;

    uFilter() = default;

    uint64_t getUnitKind() override { return KIND_FILTER; }
};
