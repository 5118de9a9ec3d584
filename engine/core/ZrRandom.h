#pragma once
// The engine's pseudo-random generator: a four-word xorshift generator with a
// seeding routine of its own.
//
// One global instance, `gRandom`, serves game and engine code; it is seeded
// with 4357 before any static initialiser runs (it is constant-initialised).
// Systems that need a repeatable sequence of their own embed a `ZrRandom` and
// seed it themselves. No locks: one instance used from two threads at once has
// no defined sequence.
//
//   if (gRandom.rand() & 1) ...
//   float spread = getRandomPlusMinus(0.5f);   // in [-0.5, 0.5]

#include <cstdint>

class ZrRandom {
public:
    static constexpr uint32_t DEFAULT_SEED = 4357;

    constexpr ZrRandom() { seed(DEFAULT_SEED); }
    constexpr explicit ZrRandom(uint32_t s) { seed(s); }

    /// Re-initialises the four state words from `s`.
    constexpr void seed(uint32_t s) {
        mX = 123456789u;
        mY = 362436069u;
        mZ = 521288629u;
        mW = 88675123u;
        uint32_t a = s ^ 0x00AC9365u;
        uint32_t p = 88675123u;
        uint32_t chain[5] = {};
        // 20 passes of five chained steps; the last pass's steps 2-5 become the state.
        for (int pass = 0; pass < 20; ++pass) {
            for (uint32_t& out : chain) {
                a ^= 0x65AC9365u >> (a & 3);
                a ^= (((a >> 1) ^ a) >> 3) ^ (((a << 1) ^ a) << 3);
                const uint32_t t = a ^ (a << 15);
                p = p ^ t ^ ((t ^ (p >> 17)) >> 4);
                out = p;
            }
        }
        mX = chain[1];
        mY = chain[2];
        mZ = chain[3];
        mW = chain[4];
    }

    /// The next value of the sequence.
    constexpr uint32_t rand() {
        const uint32_t t = mX ^ (mX << 15);
        mX = mY;
        mY = mZ;
        mZ = mW;
        mW = mW ^ (mW >> 21) ^ t ^ (t >> 4);
        return mW;
    }

    /// The next value times 2^-32, rounded to single precision: [0, 1) before the
    /// rounding; the 128 largest values round up to 1.0.
    float randomFloat() { return toUnitFloat(rand()); }

    /// `value` × 2^-32 in single precision (the product itself is exact in double).
    static constexpr float toUnitFloat(uint32_t value) { return static_cast<float>(value * 0x1p-32); }

    // The state words, in the order the generator shifts them.
    uint32_t mX = 0;
    uint32_t mY = 0;
    uint32_t mZ = 0;
    uint32_t mW = 0;
};

/// The global generator.
extern constinit ZrRandom gRandom;

/// u × 2x − x with u the next `randomFloat` of `gRandom`: a value from −x to x.
float getRandomPlusMinus(float x);
/// a + u × (b − a) with u the next `randomFloat` of `gRandom`: a value from a to b.
float getRandomRange(float a, float b);
