#pragma once
// The game's effect system: the engine's effect system with the game's
// per-frame counters of effects set and ended, kept for the last ten frames.
//
// The counters and their shift are built; the effect work itself stands in for
// the full system (engine/effect/sEffect.h).
//
// Threads: game thread.

#include "engine/effect/sEffect.h"

#include <cstdint>

class sKaldoEffect : public sEffect {
    ZR_DTI_DECLARE(sKaldoEffect)

    static constexpr uint32_t HISTORY_NUM = 10;

    sKaldoEffect();
    ~sKaldoEffect() override;

    /// The one instance, or null.
    [[nodiscard]] static sKaldoEffect* getInstance() { return spInstance; }

    /// Moves both histories one frame on: entries 0 to 8 become 1 to 9 (entry 9 is
    /// dropped) and entry 0 of each starts again at 0.
    void shiftCounters();

    int32_t mSetCtr[HISTORY_NUM] = {}; ///< effects set, [0] this frame
    int32_t mEndCtr[HISTORY_NUM] = {}; ///< effects ended, [0] this frame

private:
    static sKaldoEffect* spInstance;
};
