#include "engine/model/nKeyCurve.h"

#include <array>
#include <cmath>
#include <cstring>

namespace nKeyCurve {

namespace {

using Value = std::array<float, 4>;

template <class T>
T readAt(const uint8_t* p, uint32_t offset) {
    T v;
    std::memcpy(&v, p + offset, sizeof(T));
    return v;
}

uint32_t frameOf(const uint8_t* keys, uint32_t size, uint32_t k) { return readAt<uint32_t>(keys, size * k); }

/// A curve's keys, their count and size, looping and interpolation kind.
struct Curve {
    const uint8_t* mpKeys = nullptr;
    uint32_t mNum = 0;
    uint32_t mSize = 0;
    bool mbLoop = false;
    uint32_t mKind = 0;
};

Curve curveOf(const void* curve, uint32_t size) {
    const auto* p = static_cast<const uint8_t*>(curve);
    const uint32_t header = readAt<uint32_t>(p, 0);
    return {p + 4, header & KEY_COUNT_MASK, size, (header & LOOP) != 0, (header >> KIND_SHIFT) & KIND_MASK};
}

/// The keys interpolation reads: the successor k1 and the one after it, k2 (k2 == n: none).
void successors(const Curve& c, uint32_t k, uint32_t* k1, uint32_t* k2) {
    const uint32_t n = c.mNum;
    if (!c.mbLoop) {
        *k1 = k + 1;
        *k2 = k + 2;
        return;
    }
    // Looping: the last key only marks the end of the period.
    *k1 = k + 2 >= n ? 0 : k + 1;
    *k2 = *k1 + 2 < n ? *k1 + 1 : 0;
}

/// Evaluates `c` at `frame` with `valueOf(key)` giving a key's reconstructed value; `found`
/// (may be null) receives the search. Kinds above 3 give `zero` between keys.
template <class F>
Value evaluate(const Curve& c, uint32_t frame, F valueOf, const Value& zero, Segment* found = nullptr,
               bool steps256 = false) {
    Segment seg = findKeySegment(c.mpKeys, c.mNum, c.mSize, frame, c.mbLoop);
    // Colour curves interpolate in 1/256 steps.
    if (steps256) seg.mT = float(seg.mT256) / 256.0f;
    if (found) *found = seg;
    if (c.mNum == 0) return zero;
    if (seg.mOutcome != BETWEEN || c.mKind == KIND_STEP) return valueOf(seg.mKey);
    if (c.mKind > KIND_STEP) return zero;
    const uint32_t k = seg.mKey, n = c.mNum;
    uint32_t k1, k2;
    successors(c, k, &k1, &k2);
    const float t = seg.mT;
    const Value p = valueOf(k), q = valueOf(k1);
    Value out{};
    if (c.mKind == KIND_HERMITE && k2 < n) {
        const Value r = valueOf(k2);
        for (int i = 0; i < 4; ++i) {
            const float m = q[i] - p[i], nn = r[i] - q[i];
            out[i] = p[i] + m * t + (3 * q[i] - 3 * p[i] - 2 * m - nn) * t * t + (2 * p[i] - 2 * q[i] + m + nn) * t * t * t;
        }
        return out;
    }
    if (c.mKind == KIND_CUBIC4 && (c.mbLoop || n >= 4)) {
        // Four consecutive keys at parameters 0-3, evaluated at s = t + 3c.
        uint32_t w[4];
        float s;
        if (c.mbLoop) {
            w[0] = k == 0 ? (n >= 2 ? n - 2 : 0) : k - 1;
            w[1] = k;
            w[2] = k1;
            w[3] = k2 < n ? k2 : 0;
            s = t + 1.0f;
        } else if (k == 0) {
            w[0] = 0, w[1] = 1, w[2] = 2, w[3] = 3;
            s = t;
        } else if (k >= n - 2) {
            w[0] = n - 4, w[1] = n - 3, w[2] = n - 2, w[3] = n - 1;
            s = t + 2.0f;
        } else {
            w[0] = k - 1, w[1] = k, w[2] = k + 1, w[3] = k + 2;
            s = t + 1.0f;
        }
        const Value a = valueOf(w[0]), b = valueOf(w[1]), cc = valueOf(w[2]), d = valueOf(w[3]);
        for (int i = 0; i < 4; ++i) {
            const float c1 = -11.0f / 6 * a[i] + 3 * b[i] - 1.5f * cc[i] + d[i] / 3;
            const float c2 = a[i] - 2.5f * b[i] + 2 * cc[i] - 0.5f * d[i];
            const float c3 = -a[i] / 6 + 0.5f * b[i] - 0.5f * cc[i] + d[i] / 6;
            out[i] = a[i] + s * c1 + s * s * c2 + s * s * s * c3;
        }
        return out;
    }
    // Linear (also the fallback of the cubic kinds without enough keys).
    for (int i = 0; i < 4; ++i) out[i] = (1.0f - t) * p[i] + t * q[i];
    return out;
}

/// base + (r mod (spread + 1)), spread 0 giving base.
int64_t spreadInt(int64_t base, uint32_t spread, uint32_t r) {
    return spread ? base + int64_t(r % (uint64_t(spread) + 1)) : base;
}

void unpackColor(uint32_t word, uint8_t out[4]) { std::memcpy(out, &word, 4); }

} // namespace

Segment findKeySegment(const void* keysIn, uint32_t n, uint32_t size, uint32_t frame, bool loop) {
    const auto* keys = static_cast<const uint8_t*>(keysIn);
    Segment s;
    if (n < 2 || !keys) return s;
    const uint32_t a = frameOf(keys, size, 0), z = frameOf(keys, size, n - 1);
    uint64_t f = frame;
    if (loop) {
        // A span of 0 has no period to wrap into: the first key.
        if (f == a || f == z || z <= a) return s;
        if (f < a) f = z - (uint64_t(a) - f) % (uint64_t(z) - a);
        else if (f > z) f = a + (f - z) % (uint64_t(z) - a);
    } else {
        if (f <= a) return s;
        if (f >= z) {
            s.mKey = n - 1;
            s.mOutcome = LAST;
            return s;
        }
    }
    for (uint32_t k = 1; k < n; ++k) {
        const uint32_t fk = frameOf(keys, size, k);
        if (fk == f) {
            s.mKey = k;
            s.mOutcome = ON_KEY;
            return s;
        }
        if (fk > f) {
            const uint32_t f0 = frameOf(keys, size, k - 1);
            s.mKey = k - 1;
            s.mOutcome = BETWEEN;
            const uint64_t span = uint64_t(fk) - f0;
            s.mT = float(double(f - f0) / double(span));
            s.mT256 = int32_t(((f - f0) * 256) / span);
            return s;
        }
    }
    // Frames out of order: the last key.
    s.mKey = n - 1;
    s.mOutcome = LAST;
    return s;
}

int32_t evalKeyInt(const void* curve, uint32_t frame, uint32_t random) {
    const Curve c = curveOf(curve, KEY_INT);
    const Value v = evaluate(c, frame, [&](uint32_t k) -> Value {
        const uint8_t* key = c.mpKeys + KEY_INT * k;
        return {float(spreadInt(readAt<uint16_t>(key, 4), readAt<uint16_t>(key, 6), random)), 0, 0, 0};
    }, Value{});
    return static_cast<int32_t>(v[0]); // toward zero
}

float evalKeyFloatList(uint32_t n, const void* keys, bool loop, uint32_t kind, uint32_t frame, float random) {
    const Curve c{static_cast<const uint8_t*>(keys), n, KEY_FLOAT, loop, kind};
    return evaluate(c, frame, [&](uint32_t k) -> Value {
        const uint8_t* key = c.mpKeys + KEY_FLOAT * k;
        return {readAt<float>(key, 4) + readAt<float>(key, 8) * random, 0, 0, 0};
    }, Value{})[0];
}

float evalKeyFloat(const void* curve, uint32_t frame, float random) {
    const Curve c = curveOf(curve, KEY_FLOAT);
    return evalKeyFloatList(c.mNum, c.mpKeys, c.mbLoop, c.mKind, frame, random);
}

namespace {

void colorOfKey(const uint8_t* key, bool first, uint32_t blend, uint8_t out[4]) {
    uint8_t a[4], b[4];
    unpackColor(readAt<uint32_t>(key, 4), a);
    unpackColor(readAt<uint32_t>(key, 8), b);
    for (int i = 0; i < 4; ++i)
        out[i] = first ? a[i] : uint8_t(int32_t(a[i]) + ((int32_t(b[i]) - int32_t(a[i])) * int32_t(blend & 0xFF) >> 8));
}

void evalColor(const Curve& c, bool first, uint32_t frame, uint32_t blend, uint8_t out[4]) {
    const Segment seg = findKeySegment(c.mpKeys, c.mNum, KEY_COLOR, frame, c.mbLoop);
    if (c.mNum == 0) {
        unpackColor(DEFAULT_COLOR, out);
        return;
    }
    uint8_t p[4];
    colorOfKey(c.mpKeys + KEY_COLOR * seg.mKey, first, blend, p);
    if (seg.mOutcome != BETWEEN || c.mKind == KIND_STEP) {
        std::memcpy(out, p, 4);
        return;
    }
    if (c.mKind > KIND_STEP) {
        unpackColor(DEFAULT_COLOR, out);
        return;
    }
    if (c.mKind == KIND_LINEAR) {
        uint32_t k1, k2;
        successors(c, seg.mKey, &k1, &k2);
        uint8_t q[4];
        colorOfKey(c.mpKeys + KEY_COLOR * k1, first, blend, q);
        for (int i = 0; i < 4; ++i) out[i] = uint8_t(int32_t(p[i]) + ((int32_t(q[i]) - int32_t(p[i])) * seg.mT256 >> 8));
        return;
    }
    // The cubic kinds run on floats at t = t256 / 256 and are packed back.
    const Value v = evaluate(c, frame, [&](uint32_t k) -> Value {
        uint8_t b[4];
        colorOfKey(c.mpKeys + KEY_COLOR * k, first, blend, b);
        return {float(b[0]), float(b[1]), float(b[2]), float(b[3])};
    }, Value{}, nullptr, true);
    packColor(v.data(), out);
}

} // namespace

void evalKeyColorList(uint32_t n, const void* keys, bool loop, uint32_t kind, uint32_t frame, uint32_t blend,
                      uint8_t out[4]) {
    evalColor({static_cast<const uint8_t*>(keys), n, KEY_COLOR, loop, kind}, false, frame, blend, out);
}

void evalKeyColor(const void* curve, uint32_t frame, uint32_t blend, uint8_t out[4]) {
    const Curve c = curveOf(curve, KEY_COLOR);
    const bool first = (readAt<uint32_t>(static_cast<const uint8_t*>(curve), 0) & COLOR_FIRST) != 0;
    evalColor(c, first, frame, blend, out);
}

void evalKeyVector2(const void* curve, uint32_t frame, const float random[2], float out[2]) {
    const Curve c = curveOf(curve, KEY_VECTOR2);
    const Value v = evaluate(c, frame, [&](uint32_t k) -> Value {
        const uint8_t* key = c.mpKeys + KEY_VECTOR2 * k;
        return {readAt<float>(key, 4) + readAt<float>(key, 8) * random[0],
                readAt<float>(key, 12) + readAt<float>(key, 16) * random[1], 0, 0};
    }, Value{});
    out[0] = v[0];
    out[1] = v[1];
}

void evalKeyVectorList(uint32_t n, const void* keys, bool loop, uint32_t kind, uint32_t frame,
                       const float random[3], float out[4], uint32_t* outcome) {
    const Curve c{static_cast<const uint8_t*>(keys), n, KEY_VECTOR, loop, kind};
    Segment seg;
    const Value v = evaluate(c, frame, [&](uint32_t k) -> Value {
        const uint8_t* key = c.mpKeys + KEY_VECTOR * k;
        Value r{};
        for (int i = 0; i < 3; ++i) r[i] = readAt<float>(key, 4 + 8 * i) + readAt<float>(key, 8 + 8 * i) * random[i];
        return r;
    }, Value{}, &seg);
    for (int i = 0; i < 3; ++i) out[i] = v[i];
    out[3] = 0.0f;
    if (outcome) *outcome = seg.mOutcome;
}

void evalKeyVector(const void* curve, uint32_t frame, const float random[3], float out[4], uint32_t* outcome) {
    const Curve c = curveOf(curve, KEY_VECTOR);
    evalKeyVectorList(c.mNum, c.mpKeys, c.mbLoop, c.mKind, frame, random, out, outcome);
}

void evalKeyAngle(const void* curve, uint32_t frame, const uint32_t random[3], float out[4]) {
    const Curve c = curveOf(curve, KEY_ANGLE);
    const Value v = evaluate(c, frame, [&](uint32_t k) -> Value {
        const uint8_t* key = c.mpKeys + KEY_ANGLE * k;
        Value r{};
        for (int i = 0; i < 3; ++i) {
            const int32_t spread = readAt<int32_t>(key, 8 + 8 * i);
            // A negative spread has no range to draw from: the base alone.
            const int64_t units = spread > 0 ? spreadInt(readAt<int32_t>(key, 4 + 8 * i), uint32_t(spread), random[i])
                                             : int64_t(readAt<int32_t>(key, 4 + 8 * i));
            r[i] = float(units) * ANGLE_UNIT;
        }
        return r;
    }, Value{});
    for (int i = 0; i < 3; ++i) out[i] = v[i];
    out[3] = 0.0f;
}

float evalUnitCurve(const UnitCurve& curve, float x) {
    const float* y = curve.mY;
    const bool closed = curve.mClosed != 0;
    if (!(x > 0.0f)) return std::fmin(std::fmax(y[0], 0.0f), 1.0f);
    if (x >= 1.0f) return std::fmin(std::fmax(closed ? y[0] : y[3], 0.0f), 1.0f);
    // Point x positions, the fourth at 1.
    const float px[4] = {curve.mX[0], curve.mX[1], curve.mX[2], 1.0f};
    const int seg = x <= px[1] ? 0 : x <= px[2] ? 1 : 2;
    static constexpr int kOpen[3][4] = {{-1, 0, 1, 2}, {0, 1, 2, 3}, {1, 2, 3, -1}};
    static constexpr int kClosed[3][4] = {{2, 0, 1, 2}, {0, 1, 2, 0}, {1, 2, 0, 1}};
    const int* o = closed ? kClosed[seg] : kOpen[seg];
    const int prev = o[0], start = o[1], end = o[2], next = o[3];
    // The end of segment 2 lies at 1.0 whichever point closes it.
    const float xs = px[start], xe = seg == 2 ? 1.0f : px[end];
    const float len = xe - xs;
    const float ys = y[start], ye = y[end];
    float m0, m1;
    if (!closed && seg == 0) {
        m0 = ye - ys;
    } else {
        const float lp = start == 0 ? 1.0f - px[prev] : xs - px[prev];
        m0 = 0.5f * ((ye - ys) + (ys - y[prev]) * (lp != 0.0f ? len / lp : 0.0f));
    }
    if (!closed && seg == 2) {
        m1 = ye - ys;
    } else {
        const float ln = end == 2 ? 1.0f - px[2] : px[next] - px[end];
        m1 = 0.5f * ((y[next] - ye) * (ln != 0.0f ? len / ln : 0.0f) + (ye - ys));
    }
    const float t = len > 0.0f ? (x - xs) / len : 0.0f;
    const float t2 = t * t, t3 = t2 * t;
    const float v = (2 * t3 - 3 * t2 + 1) * ys + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * ye + (t3 - t2) * m1;
    // NaN (from bad points) takes the lower bound.
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

void packColor(const float in[4], uint8_t out[4]) {
    for (int i = 0; i < 4; ++i) {
        const float v = in[i];
        out[i] = v >= 255.0f ? 255 : v > 0.0f ? uint8_t(v) : 0;
    }
}

uint32_t mapKindCode(uint32_t code) {
    switch (code & 0xFF) {
    case 1: return 23;
    case 2: return 19;
    case 3: return 15;
    default: return 17;
    }
}

} // namespace nKeyCurve
