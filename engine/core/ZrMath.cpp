#include "engine/core/ZrMath.h"

#include <cmath>
#include <cstdint>

float ZrMath::sinTable[ZrMath::SIN_TABLE_SIZE];

void ZrMath::initTables() {
    // Single precision throughout, as every reader of the table expects.
    const float step = TWO_PI / static_cast<float>(SIN_TABLE_SIZE);
    for (int i = 0; i < SIN_TABLE_SIZE; ++i) sinTable[i] = std::sin(static_cast<float>(i) * step);
}

int32_t ZrMath::truncToInt(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(value);
}

int64_t ZrMath::truncToInt64(double value) {
    // -2^63 is representable; 2^63 is the first value out of range.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(value);
}

namespace {
struct ZrMathTableInit {
    ZrMathTableInit() { ZrMath::initTables(); }
} gZrMathTableInit;
}  // namespace
