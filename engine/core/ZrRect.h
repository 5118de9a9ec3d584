#pragma once
// Integer and float points, sizes and rectangles: the "point", "size",
// "rect", "pointf", "sizef" and "rectf" property values. Rectangles are
// left, top, right, bottom with the right and bottom edges exclusive.

#include <cstdint>

struct ZrPoint {
    int32_t x = 0, y = 0;
    constexpr bool operator==(const ZrPoint&) const = default;
};
static_assert(sizeof(ZrPoint) == 8);

struct ZrSize {
    int32_t w = 0, h = 0;
    constexpr bool operator==(const ZrSize&) const = default;
};
static_assert(sizeof(ZrSize) == 8);

struct ZrRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    constexpr bool operator==(const ZrRect&) const = default;

    /// The part of `a` outside `b` as up to four rectangles that do not overlap
    /// and are never empty; returns how many were written to `out`. A `b` that
    /// misses `a`, or is empty, gives `a` itself; a `b` that covers `a` gives none. When `b`
    /// lies strictly inside `a` the order is left strip, right strip, part above,
    /// part below.
    static int32_t subtract(const ZrRect& a, const ZrRect& b, ZrRect out[4]);
};
static_assert(sizeof(ZrRect) == 16);

struct ZrPointF {
    float x = 0, y = 0;
    constexpr bool operator==(const ZrPointF&) const = default;
};
static_assert(sizeof(ZrPointF) == 8);

struct ZrSizeF {
    float w = 0, h = 0;
    constexpr bool operator==(const ZrSizeF&) const = default;
};
static_assert(sizeof(ZrSizeF) == 8);

struct ZrRectF {
    float left = 0, top = 0, right = 0, bottom = 0;
    constexpr bool operator==(const ZrRectF&) const = default;
};
static_assert(sizeof(ZrRectF) == 16);
