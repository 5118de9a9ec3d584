#pragma once
// The placement unit (move line 0): holds a placement table (game/data/rPlacement.h)
// whose objects it creates. So far it holds the table and whether it applies it in its
// start-up step rather than its first move; creating the table's objects comes with the
// stage.
//
// Threads: the game thread.

#include "engine/app/cUnit.h"

class rPlacement;

class uPlacement : public cUnit {
    ZR_DTI_DECLARE(uPlacement)

    static constexpr uint32_t LINE = 0;

    /// Holds a reference of `table` (null: none).
    explicit uPlacement(rPlacement* table = nullptr);
    ~uPlacement() override;

    rPlacement* mpPlacement = nullptr; ///< the table held
    bool mApplyAtStart = false;        ///< create the objects in the start-up step

    uPlacement(const uPlacement&) = delete;
    uPlacement& operator=(const uPlacement&) = delete;
};
