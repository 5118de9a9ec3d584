#pragma once
// What the helper tests share: counting the global generator's draws.

#include "engine/core/ZrRandom.h"

/// Draws `gRandom` made since a seed: the generator seeded the same and stepped until it
/// matches (at most `limit`; -1 beyond).
inline int drawsSince(uint32_t seed, int limit = 8) {
    ZrRandom probe(seed);
    for (int n = 0; n <= limit; ++n) {
        if (probe.mX == gRandom.mX && probe.mY == gRandom.mY && probe.mZ == gRandom.mZ && probe.mW == gRandom.mW)
            return n;
        (void)probe.rand();
    }
    return -1;
}
