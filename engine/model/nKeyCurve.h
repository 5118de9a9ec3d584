#pragma once
// Key curves of effects and particles: a header word followed by keys, each
// key a frame (ascending) and a base value with a spread that the caller's
// per-particle random numbers fill in, so one curve gives a family of curves.
//
//   header bits 0-7 key count, bit 9 colour A only, bits 27-29 interpolation
//   (0 linear, 1 cubic Hermite, 2 four-key cubic, 3 step; 4-7 zero between
//   keys), bit 30 looping.
//
//   | curve       | key bytes | after the frame                            |
//   | integer     | 8         | u16 value, u16 spread                      |
//   | float       | 12        | f32 base, f32 scale                        |
//   | colour      | 12        | colour A, colour B (bytes in channel order) |
//   | two-float   | 20        | base x, scale x, base y, scale y           |
//   | three-float | 28        | base and scale of x, y, z                  |
//   | angle       | 28        | s32 base and spread of x, y, z (4096 a turn) |
//
// A curve lies in memory that its loader checked to hold the header's keys;
// keys are read in place (unaligned reads allowed) and nothing is allocated.
// A four-key cubic with fewer than four keys interpolates linearly.

#include <cstdint>

namespace nKeyCurve {

// Header fields.
constexpr uint32_t KEY_COUNT_MASK = 0xFF;
constexpr uint32_t COLOR_FIRST = 1u << 9;
constexpr uint32_t KIND_SHIFT = 27;
constexpr uint32_t KIND_MASK = 7;
constexpr uint32_t LOOP = 1u << 30;
enum Kind : uint32_t { KIND_LINEAR = 0, KIND_HERMITE = 1, KIND_CUBIC4 = 2, KIND_STEP = 3 };
/// Key sizes in bytes.
constexpr uint32_t KEY_INT = 8, KEY_FLOAT = 12, KEY_COLOR = 12, KEY_VECTOR2 = 20, KEY_VECTOR = 28, KEY_ANGLE = 28;
/// The colour word of the colour forms between keys of a kind above 3: bytes FF, FF, FF, 00.
constexpr uint32_t DEFAULT_COLOR = 0x00FFFFFF;
/// Radians of one angle unit (4096 a turn).
constexpr float ANGLE_UNIT = 0.0015339808f;

/// Search outcomes: between keys (interpolate), on a key, before or at the first, at or past
/// the last.
enum Outcome : uint32_t { BETWEEN = 0, ON_KEY = 1, FIRST = 2, LAST = 3 };
/// The key found at a frame and the fraction to the next one (t in [0, 1), t256 in 0-255).
struct Segment {
    uint32_t mKey = 0;
    float mT = 0.0f;
    int32_t mT256 = 0;
    uint32_t mOutcome = FIRST;
};
/// The key of `n` (of `size` bytes each) at `frame`: looping wraps the frame into the
/// keys' span (a span of 0 gives key 0).
[[nodiscard]] Segment findKeySegment(const void* keys, uint32_t n, uint32_t size, uint32_t frame, bool loop);

[[nodiscard]] int32_t evalKeyInt(const void* curve, uint32_t frame, uint32_t random);
[[nodiscard]] float evalKeyFloat(const void* curve, uint32_t frame, float random);
[[nodiscard]] float evalKeyFloatList(uint32_t n, const void* keys, bool loop, uint32_t kind, uint32_t frame,
                                     float random);
/// Colour bytes into `out` (4); `blend` 0-255 mixes each key's A and B.
void evalKeyColor(const void* curve, uint32_t frame, uint32_t blend, uint8_t out[4]);
void evalKeyColorList(uint32_t n, const void* keys, bool loop, uint32_t kind, uint32_t frame, uint32_t blend,
                      uint8_t out[4]);
void evalKeyVector2(const void* curve, uint32_t frame, const float random[2], float out[2]);
/// x, y, z and w 0 into `out`; `outcome` (may be null) the search outcome.
void evalKeyVector(const void* curve, uint32_t frame, const float random[3], float out[4],
                   uint32_t* outcome = nullptr);
void evalKeyVectorList(uint32_t n, const void* keys, bool loop, uint32_t kind, uint32_t frame,
                       const float random[3], float out[4], uint32_t* outcome = nullptr);
/// Radians x, y, z and w 0.
void evalKeyAngle(const void* curve, uint32_t frame, const uint32_t random[3], float out[4]);

/// The four-point curve on [0, 1]: x0, x1, x2, closed flag, y0-y3 (the fourth point at
/// x = 1). Always within [0, 1].
struct UnitCurve {
    float mX[3] = {};
    uint32_t mClosed = 0;
    float mY[4] = {};
};
[[nodiscard]] float evalUnitCurve(const UnitCurve& curve, float x);

/// Four floats to bytes, each clamped to 0-255 and truncated.
void packColor(const float in[4], uint8_t out[4]);
/// Particle kind codes: 1 -> 23, 2 -> 19, 3 -> 15, any other -> 17.
[[nodiscard]] uint32_t mapKindCode(uint32_t code);

} // namespace nKeyCurve
