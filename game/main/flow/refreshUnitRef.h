#pragma once
// The flow areas' check of a unit they keep a pointer to, before each use.
//
// Threads: the game thread (units end in the unit system's move pass).

#include "engine/app/cUnit.h"

#include <cstdint>

/// The unit's state; the pointer is cleared unless the unit is alive (state 1 or 2).
/// 0 for a null pointer.
template <class Unit>
uint32_t refreshUnitRef(Unit*& unit) {
    if (!unit) return 0;
    const uint32_t state = static_cast<cUnit*>(unit)->getState();
    if (state != cUnit::STATE_CREATED && state != cUnit::STATE_ACTIVE) unit = nullptr;
    return state;
}
