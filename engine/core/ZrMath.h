#pragma once
// Shared maths constants and the start-up sine table.
//
// `ZrMath::sinTable` holds 4,096 sines of a full turn; it is filled by a
// static initialiser before `main`, so any code that runs after start-up may
// read it. Index it with the nearest integer to angle x 4096 / 2pi masked with
// 4095; the cosine of the same angle is at (index + 1024) & 4095.

#include "engine/core/ZrVector.h"

#include <cstdint>

struct ZrMath {
    static constexpr float PI = 3.1415927f;
    static constexpr float HALF_PI = 1.5707964f;
    /// 2pi in single precision, the step of the sine table.
    static constexpr float TWO_PI = 6.2831855f;
    /// Single-precision epsilon: vectors shorter than this are not normalised.
    static constexpr float EPSILON = 1.1920929e-7f;

    static constexpr int SIN_TABLE_SIZE = 4096;
    static constexpr int SIN_TABLE_MASK = SIN_TABLE_SIZE - 1;
    /// Entry i = sin(i x 2pi / 4096).
    static float sinTable[SIN_TABLE_SIZE];
    /// Fills `sinTable`; run once by a static initialiser.
    static void initTables();
    /// `value` truncated toward zero; INT32_MIN for NaN and values out of range, as the
    /// processor's own conversion gives.
    static int32_t truncToInt(double value);
    /// The same in 64 bits; INT64_MIN for NaN and values out of range.
    static int64_t truncToInt64(double value);

    // Four-lane constants (all four lanes equal).
    static constexpr ZrVector4 VEC_ZERO{0.0f, 0.0f, 0.0f, 0.0f};
    static constexpr ZrVector4 VEC_ONE{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr ZrVector4 VEC_MINUS_ONE{-1.0f, -1.0f, -1.0f, -1.0f};
    static constexpr ZrVector4 VEC_HALF{0.5f, 0.5f, 0.5f, 0.5f};
    static constexpr ZrVector4 VEC_TENTH{0.1f, 0.1f, 0.1f, 0.1f};
    static constexpr ZrVector4 VEC_MINUS_TENTH{-0.1f, -0.1f, -0.1f, -0.1f};
    static constexpr ZrVector4 VEC_EPSILON{EPSILON, EPSILON, EPSILON, EPSILON};
    static constexpr ZrVector4 VEC_MILLI{0.001f, 0.001f, 0.001f, 0.001f};
    /// The largest float below 1.
    static constexpr ZrVector4 VEC_ONE_BELOW{0.99999988f, 0.99999988f, 0.99999988f, 0.99999988f};
    static constexpr ZrVector4 VEC_65535{65535.0f, 65535.0f, 65535.0f, 65535.0f};
    static constexpr ZrVector4 VEC_INV_65535{1.5259022e-5f, 1.5259022e-5f, 1.5259022e-5f, 1.5259022e-5f};
};
