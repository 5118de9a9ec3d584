#pragma once
// A sine wave whose amplitude changes chaotically: every time the phase wraps,
// the amplitude takes one step of the logistic map (factor a (1 - a)), which
// wanders without settling for factors between about 3.57 and 4. The wind
// code steps three of them per update and reads their values as angles.
//
//   ZrOscillator pitch{0.5f, 3.96f, 0, 0.25f};
//   float angle = pitch.update(dt);
//
// A plain value of four floats (16 bytes), kept inside its owner.

#include <cstdint>

struct ZrOscillator {
    float mAmplitude = 0;
    float mFactor = 0;  ///< the logistic map's factor
    float mPhase = 0;   ///< kept in [0, 1]
    float mRate = 0;    ///< phase advance per unit of time

    /// Advances the phase by rate x dt, wrapping it into [0, 1] (a new
    /// amplitude on every wrap), and returns amplitude x sin(2 pi phase) from
    /// the engine's sine table.
    float update(float dt);
};
static_assert(sizeof(ZrOscillator) == 16);
