#include "engine/core/ZrRect.h"

#include <algorithm>

int32_t ZrRect::subtract(const ZrRect& a, const ZrRect& b, ZrRect out[4]) {
    // An empty (or inverted) b covers nothing; taken further it would cut empty strips.
    if (b.left >= b.right || b.top >= b.bottom || a.left >= b.right || a.top >= b.bottom || b.left >= a.right ||
        b.top >= a.bottom) {
        out[0] = a;
        return 1;
    }
    // An edge of b on or beyond the matching edge of a covers that side, so no
    // empty strip is ever written.
    const bool leftOpen = b.left > a.left;
    const bool rightOpen = b.right < a.right;
    const bool topOpen = b.top > a.top;
    const bool bottomOpen = b.bottom < a.bottom;
    int32_t n = 0;
    if (topOpen && bottomOpen) {
        // Side strips take a's full height; the parts above and below lie between b's sides.
        const int32_t l = std::max(a.left, b.left), r = std::min(a.right, b.right);
        if (leftOpen) out[n++] = {a.left, a.top, b.left, a.bottom};
        if (rightOpen) out[n++] = {b.right, a.top, a.right, a.bottom};
        out[n++] = {l, a.top, r, b.top};
        out[n++] = {l, b.bottom, r, a.bottom};
        return n;
    }
    // The part above or below takes a's full width; the side parts lie within b's rows.
    const int32_t t = std::max(a.top, b.top), bt = std::min(a.bottom, b.bottom);
    if (topOpen) out[n++] = {a.left, a.top, a.right, b.top};
    if (bottomOpen) out[n++] = {a.left, b.bottom, a.right, a.bottom};
    if (leftOpen) out[n++] = {a.left, t, b.left, bt};
    if (rightOpen) out[n++] = {b.right, t, a.right, bt};
    return n;
}
