// Squared distances between points, lines, rays and segments.
//
// Notation for two carriers a and b with unit directions da and db:
//   c = dot(da, db), den = 1 - c^2, w = a.start - b.start,
//   ta = (c * dot(db, w) - dot(da, w)) / den,
//   tb = (dot(db, w) - c * dot(da, w)) / den
// are the parameters of the closest points of the two infinite carriers
// (from d/dta |w + da ta - db tb|^2 = 0 and d/dtb ... = 0). Each routine then
// clamps to its own ranges. The point routines accumulate their dot products
// in double precision before rounding to float.

#include "engine/geometry/ZrGeomMath.h"

namespace ZrCollision {

namespace {

struct Carriers {
    float c, den, ta, tb;
    /// At or below the tolerance (or without a usable denominator) the pair is parallel.
    bool parallel;
};

// Inlined into each routine: as a call it kept the segment pair waiting on
// its stored result.
[[gnu::always_inline]] inline Carriers getCarriers(const ZrVector3& startA, const ZrVector3& da,
                                                   const ZrVector3& startB, const ZrVector3& db, float tol) {
    Carriers r;
    const ZrVector3 w = startA - startB;
    r.c = da.dot(db);
    r.den = 1.0f - r.c * r.c;
    r.ta = r.tb = 0;
    // Written so that a NaN or a zero denominator takes the parallel branch.
    r.parallel = !(r.den > tol && r.den > 0);
    if (!r.parallel) {
        const float dbw = db.dot(w);
        const float daw = da.dot(w);
        r.ta = (r.c * dbw - daw) / r.den;
        r.tb = (dbw - r.c * daw) / r.den;
    }
    return r;
}

/// The pair (0, projection of a's start onto the line b) with its distance.
float getDistanceSqStartOnLine(const ZrVector3& startA, const ZrLine& b, float* ta, float* tb) {
    float t = 0;
    const float d2 = getDistanceSqLinePoint(b, startA, &t);
    writeOut(ta, 0.0f);
    writeOut(tb, t);
    return d2;
}

float getDistanceSqPoints(const ZrVector3& a, const ZrVector3& b) { return lengthSqExt(a - b); }

}  // namespace

float getParamSegmentPoint(const ZrLineSegment& segment, const ZrVector3& q) {
    const ZrVector3 a = segment.p1 - segment.p0;
    const double lenSq = dotExt(a, a);
    // A segment of zero length has its only point at fraction 0.
    if (!(lenSq > 0)) return 0;
    return float(dotExt(a, q - segment.p0) / lenSq);
}

float getDistanceSqLinePoint(const ZrLine& line, const ZrVector3& q, float* t) {
    const ZrVector3 v = q - line.from;
    const float tt = float(dotExt(line.dir, v));
    writeOut(t, tt);
    return lengthSqExt(v - line.dir * tt);
}

float getDistanceSqRayPoint(const ZrRay& ray, const ZrVector3& q, float* t) {
    const ZrVector3 v = q - ray.from;
    float tt = float(dotExt(ray.dir, v));
    if (tt < 0) tt = 0;
    writeOut(t, tt);
    return lengthSqExt(v - ray.dir * tt);
}

float getDistanceSqSegmentPoint(const ZrLineSegment& segment, const ZrVector3& q, float* s) {
    return getDistanceSqSegmentPoint(segment, getSegmentFrame(segment), q, s);
}

float getTravelSegmentPoint(const ZrLineSegment& segment, const ZrVector3& q) {
    float s = 0;
    (void)getDistanceSqSegmentPoint(segment, q, &s);
    return s;
}

float getDistanceSqLineLine(const ZrLine& a, const ZrLine& b, float* ta, float* tb, float tol) {
    const Carriers k = getCarriers(a.from, a.dir, b.from, b.dir, tol);
    if (k.parallel) return getDistanceSqStartOnLine(a.from, b, ta, tb);
    writeOut(ta, k.ta);
    writeOut(tb, k.tb);
    return getDistanceSqPoints(a.from + a.dir * k.ta, b.from + b.dir * k.tb);
}

float getDistanceSqRayLine(const ZrRay& ray, const ZrLine& line, float* tRay, float* tLine, float tol) {
    const Carriers k = getCarriers(ray.from, ray.dir, line.from, line.dir, tol);
    if (k.parallel || k.ta < 0) return getDistanceSqStartOnLine(ray.from, line, tRay, tLine);
    writeOut(tRay, k.ta);
    writeOut(tLine, k.tb);
    return getDistanceSqPoints(ray.from + ray.dir * k.ta, line.from + line.dir * k.tb);
}

float getDistanceSqRayRay(const ZrRay& a, const ZrRay& b, float* ta, float* tb, float tol) {
    const Carriers k = getCarriers(a.from, a.dir, b.from, b.dir, tol);
    // The closest pair with a's origin fixed, or with b's origin fixed.
    auto fromA = [&]() {
        float t = 0;
        const float d2 = getDistanceSqRayPoint(b, a.from, &t);
        writeOut(ta, 0.0f);
        writeOut(tb, t);
        return d2;
    };
    auto fromB = [&]() {
        float t = 0;
        const float d2 = getDistanceSqRayPoint(a, b.from, &t);
        writeOut(ta, t);
        writeOut(tb, 0.0f);
        return d2;
    };
    if (k.parallel) {
        // Parallel: the origin lying ahead along a's direction is the nearer one.
        return a.dir.dot(a.from) > a.dir.dot(b.from) ? fromA() : fromB();
    }
    if (k.ta >= 0 && k.tb >= 0) {
        writeOut(ta, k.ta);
        writeOut(tb, k.tb);
        return getDistanceSqPoints(a.from + a.dir * k.ta, b.from + b.dir * k.tb);
    }
    if (k.ta < 0 && k.tb >= 0) return fromA();
    if (k.ta >= 0 && k.tb < 0) return fromB();
    return k.tb > k.ta ? fromA() : fromB();
}

float getDistanceSqSegmentLine(const ZrLineSegment& segment, const ZrLine& line, float* s, float* tLine,
                               float tol) {
    const SegmentFrame f = getSegmentFrame(segment);
    const Carriers k = getCarriers(segment.p0, f.u, line.from, line.dir, tol);
    if (k.parallel || k.ta < 0) return getDistanceSqStartOnLine(segment.p0, line, s, tLine);
    if (k.ta > f.length) {
        float t = 0;
        const float d2 = getDistanceSqLinePoint(line, segment.p1, &t);
        writeOut(s, f.length);
        writeOut(tLine, t);
        return d2;
    }
    writeOut(s, k.ta);
    writeOut(tLine, k.tb);
    return getDistanceSqPoints(segment.p0 + f.u * k.ta, line.from + line.dir * k.tb);
}

float getDistanceSqRaySegment(const ZrRay& ray, const ZrLineSegment& segment, float* tRay, float* s, float tol) {
    const SegmentFrame f = getSegmentFrame(segment);
    const Carriers k = getCarriers(ray.from, ray.dir, segment.p0, f.u, tol);
    const ZrLine carrier{ray.from, ray.dir};

    // The ray origin against the segment.
    auto fromOrigin = [&]() {
        float ss = 0;
        const float d2 = getDistanceSqSegmentPoint(segment, ray.from, &ss);
        writeOut(tRay, 0.0f);
        writeOut(s, ss);
        return d2;
    };
    // A segment end against the ray, falling back to the origin when the end lies behind it.
    auto fromEnd = [&](const ZrVector3& end, float endParam) {
        float t = 0;
        const float d2 = getDistanceSqLinePoint(carrier, end, &t);
        if (t < 0) return fromOrigin();
        writeOut(tRay, t);
        writeOut(s, endParam);
        return d2;
    };

    if (k.parallel) {
        // Parallel: the end lying farther along the ray direction.
        const bool useP0 = ray.dir.dot(segment.p0) > ray.dir.dot(segment.p1);
        const ZrVector3& end = useP0 ? segment.p0 : segment.p1;
        float t = 0;
        const float d2 = getDistanceSqRayPoint(ray, end, &t);
        writeOut(tRay, t);
        writeOut(s, useP0 ? 0.0f : f.length);
        return d2;
    }
    if (k.tb > f.length) return fromEnd(segment.p1, f.length);
    if (k.tb < 0) return fromEnd(segment.p0, 0.0f);
    if (k.ta < 0) return fromOrigin();
    writeOut(tRay, k.ta);
    writeOut(s, k.tb);
    return getDistanceSqPoints(ray.from + ray.dir * k.ta, segment.p0 + f.u * k.tb);
}

float getDistanceSqSegmentSegment(const ZrLineSegment& a, const ZrLineSegment& b, float* sa, float* sb, float tol) {
    return getDistanceSqSegmentSegment(a, getSegmentFrame(a), b, getSegmentFrame(b), sa, sb, tol);
}

float getDistanceSqSegmentSegment(const ZrLineSegment& a, const SegmentFrame& fa, const ZrLineSegment& b,
                                  const SegmentFrame& fb, float* sa, float* sb, float tol) {
    const Carriers k = getCarriers(a.p0, fa.u, b.p0, fb.u, tol);
    float ra = 0, rb = 0, d2 = 0;

    if (k.parallel) {
        // Parallel: orient b along a, then compare the four ends projected onto a.
        const bool reversed = k.c < 0;
        const ZrLineSegment ob = reversed ? ZrLineSegment{b.p1, b.p0} : b;
        // Reversing a segment negates its unit direction exactly.
        const SegmentFrame fob = reversed ? SegmentFrame{-fb.u, fb.length} : fb;
        const float m = fa.u.dot(a.p0), v = fa.u.dot(a.p1);
        const float s = fa.u.dot(ob.p0), u = fa.u.dot(ob.p1);
        if (s <= m && m <= u) {
            // a.p0 lies over b.
            ra = 0;
            d2 = getDistanceSqSegmentPoint(ob, fob, a.p0, &rb);
        } else if (s <= v && v <= u) {
            // a.p1 lies over b.
            ra = fa.length;
            d2 = getDistanceSqSegmentPoint(ob, fob, a.p1, &rb);
        } else if (m <= s && u <= v) {
            // b lies within a.
            rb = 0;
            d2 = getDistanceSqSegmentPoint(a, fa, ob.p0, &ra);
        } else if (m > u) {
            // a lies beyond b.
            ra = 0;
            rb = fb.length;
            d2 = getDistanceSqPoints(a.p0, ob.p1);
        } else {
            // a lies before b.
            ra = fa.length;
            rb = 0;
            d2 = getDistanceSqPoints(a.p1, ob.p0);
        }
        if (reversed) rb = fb.length - rb;
        writeOut(sa, ra);
        writeOut(sb, rb);
        return d2;
    }

    ra = k.ta;
    rb = k.tb;
    // Each case ends in one segment-point distance whose operands are picked
    // by selects, so only the two range tests branch: the choices among ends
    // inside a case followed no pattern a branch could learn.
    const bool aBeyond = ra > fa.length;
    const bool bBeyond = rb > fb.length;
    if (aBeyond || ra < 0) {
        // An end of a beyond its range: the nearest feature is a's end or one of b's ends.
        const ZrVector3& endA = aBeyond ? a.p1 : a.p0;
        const float f = getParamSegmentPoint(b, endA);
        const bool pastB = f > 1;
        // Beyond either end of b: that end of b against a; else a's end against b.
        const bool outside = pastB || f < 0;
        const ZrVector3& endB = pastB ? b.p1 : b.p0;
        float r = 0;
        d2 = getDistanceSqSegmentPoint(outside ? a : b, outside ? fa : fb, outside ? endB : endA, &r);
        ra = outside ? r : (aBeyond ? fa.length : 0.0f);
        rb = outside ? (pastB ? fb.length : 0.0f) : r;
    } else if (bBeyond || rb < 0) {
        // a's parameter in range (the case above leaves b's in range too).
        rb = bBeyond ? fb.length : 0.0f;
        d2 = getDistanceSqSegmentPoint(a, fa, bBeyond ? b.p1 : b.p0, &ra);
    } else {
        d2 = getDistanceSqPoints(a.p0 + fa.u * ra, b.p0 + fb.u * rb);
    }
    writeOut(sa, ra);
    writeOut(sb, rb);
    return d2;
}

}  // namespace ZrCollision
