#pragma once
// The repeat rule of the mouse and keyboard systems: a held input pulses when it
// goes down, once more after `start` ms and then every `interval` ms.

#include <cstdint>

/// For inputs 0 to `count` - 1 (bit i & 31 of word i >> 5 of `on`): a held input
/// whose `pressTime` is 0 takes the clock and pulses in `rep`; one held for `start`
/// ms since its time pulses and moves its time on so the next pulse follows after
/// `interval` ms; a released input's time becomes 0.
inline void updateInputRepeat(const uint32_t* on, uint32_t* rep, uint64_t* pressTime, uint32_t count, uint64_t clock,
                              uint32_t start, uint32_t interval) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t bit = 1u << (i & 31);
        if (!(on[i >> 5] & bit)) {
            pressTime[i] = 0;
        } else if (pressTime[i] == 0) {
            pressTime[i] = clock;
            rep[i >> 5] |= bit;
        } else if (clock - pressTime[i] >= start) {
            pressTime[i] = clock + interval - start;
            rep[i >> 5] |= bit;
        }
    }
}
