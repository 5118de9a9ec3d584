#pragma once
// The "color" property value: four bytes red, green, blue, alpha in memory
// order (the 32-bit little-endian word 0xAABBGGRR). Developer displays draw
// nothing for a colour whose alpha is 0.

#include "engine/core/ZrVector.h"

#include <cstdint>

struct ZrColor {
    uint8_t r = 0, g = 0, b = 0, a = 0;

    constexpr ZrColor() = default;
    constexpr ZrColor(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
    /// From the little-endian word 0xAABBGGRR.
    static constexpr ZrColor fromWord(uint32_t w) {
        return {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
    }
    constexpr uint32_t toWord() const { return r | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24; }
    constexpr bool operator==(const ZrColor&) const = default;

    /// Each byte x 1/255 (0.003921569 in single precision), in the order r, g, b, a.
    static ZrVector4 toFloat4(const ZrColor& c);
    /// Fills this colour from x, y, z, w and returns it: a component above 1 gives 255,
    /// any other v x 255 truncated toward zero, of which the low 8 bits are kept
    /// (a negative component wraps; NaN gives 0).
    ZrColor& fromVector(const ZrVector4& v);

    /// Indices of the shared colour table.
    enum Named {
        RED, GREEN, BLUE, MAGENTA, MAGENTA2, CYAN, YELLOW, WHITE, GREY, LIGHT_GREY,
        DARK_GREY, LIGHT_GREEN, LIGHT_BLUE, LIGHT_RED, DARK_GREEN, DARK_BLUE, DARK_RED, DARK_ORANGE, DARK_CYAN, ORANGE,
        DEEP_PINK, SKY_BLUE, ROYAL_BLUE, MIDNIGHT_BLUE, INDIGO, NAVY, BROWN, CRIMSON, FOREST_GREEN, SEA_GREEN,
        BLACK, NAMED_NUM
    };
    /// The shared colours of developer drawing, each with alpha 255 (magenta is held twice).
    static const ZrColor sNamed[NAMED_NUM];
};
static_assert(sizeof(ZrColor) == 4);
