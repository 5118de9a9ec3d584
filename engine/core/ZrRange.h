#pragma once
// Ranges of the property system: a start s and a second value r, stored as the
// "range" (s32), "rangef" (f32) and "rangeu16" (u16) values.

#include <cstdint>

struct ZrRange {
    int32_t s = 0, r = 0;
    constexpr bool operator==(const ZrRange&) const = default;
};
static_assert(sizeof(ZrRange) == 8);

struct ZrRangeF {
    float s = 0, r = 0;
    constexpr bool operator==(const ZrRangeF&) const = default;
};
static_assert(sizeof(ZrRangeF) == 8);

struct ZrRangeU16 {
    uint16_t s = 0, r = 0;
    constexpr bool operator==(const ZrRangeU16&) const = default;
};
static_assert(sizeof(ZrRangeU16) == 4);
