#include "engine/core/ZrCurve.h"

float ZrEaseCurve::get(float t) const {
    return (3.0f * p1 - 3.0f * p2 + 1.0f) * t * t * t + (3.0f * p2 - 6.0f * p1) * t * t + 3.0f * p1 * t;
}

float ZrHermiteCurve::get(float t) const {
    if (t <= x[0]) return y[0];
    if (t >= 1.0f) {
        for (int i = 0; i < KEY_NUM; ++i)
            if (x[i] == 1.0f) return y[i];
    }
    // The segment ends at the first key (from index 1 on) that reaches t; when
    // none does, segment 0 is extended.
    int k = 0;
    for (int i = 1; i < KEY_NUM; ++i) {
        if (x[i] >= t) {
            k = i - 1;
            break;
        }
    }
    const float d = x[k + 1] - x[k];
    const float dy = y[k + 1] - y[k];
    float v = y[k];
    // Keys on one position have no slope to borrow: a zero-length segment keeps
    // its first value, and a tangent whose neighbour sits on the same position
    // is the plain difference, as at the ends.
    if (d > 0.0f) {
        float m0 = dy;
        if (k > 0 && x[k] - x[k - 1] > 0.0f)
            m0 = (y[k + 1] - (y[k - 1] + (1.0f - d / (x[k] - x[k - 1])) * (y[k] - y[k - 1]))) * 0.5f;
        // The end tangent looks one key ahead, unless the segment ends at 1 or at the last key.
        float m1 = dy;
        if (x[k + 1] != 1.0f && k + 2 < KEY_NUM && x[k + 2] - x[k + 1] > 0.0f)
            m1 = (y[k + 1] + d / (x[k + 2] - x[k + 1]) * (y[k + 2] - y[k + 1]) - y[k]) * 0.5f;
        const float s = (t - x[k]) / d;
        v = (2.0f * y[k] - 2.0f * y[k + 1] + m0 + m1) * s * s * s +
            (3.0f * y[k + 1] - 3.0f * y[k] - 2.0f * m0 - m1) * s * s + m0 * s + y[k];
    }
    if (v > 1.0f) return 1.0f;
    if (!(v >= 0.0f)) return 0.0f;  // NaN included
    return v;
}
