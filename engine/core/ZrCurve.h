#pragma once
// The two curve property values: `ZrEaseCurve` ("easecurve", 8 bytes), a cubic
// Bezier from 0 to 1 with two inner control values, and `ZrHermiteCurve`
// ("hermitecurve", 64 bytes), eight keys joined by Hermite segments.

#include <cstdint>

struct ZrEaseCurve {
    float p1 = 0, p2 = 0;

    /// The Bezier with control values 0, p1, p2, 1 at parameter t (not clamped):
    /// (3 p1 - 3 p2 + 1) t^3 + (3 p2 - 6 p1) t^2 + 3 p1 t.
    float get(float t) const;
};
static_assert(sizeof(ZrEaseCurve) == 8);

struct ZrHermiteCurve {
    static constexpr int KEY_NUM = 8;
    /// Key positions, ascending within [0, 1]; keys that a curve does not use sit at 1.
    float x[KEY_NUM] = {};
    float y[KEY_NUM] = {};

    /// The curve's value at t, clamped to [0, 1]. Before the first key it is the
    /// first key's value; at 1 and beyond it is the value of the first key placed at 1.
    float get(float t) const;
};
static_assert(sizeof(ZrHermiteCurve) == 64);
