#pragma once
// Small vector helpers shared by the geometry queries: extended-precision
// dot products, the unit direction and length of a segment, the fallback
// normals, the general 4x4 inverse of a box frame, and the record writer.

#include "engine/geometry/ZrCollision.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ZrCollision {

/// Dot product of x, y, z summed in double precision.
inline double dotExt(const ZrVector3& a, const ZrVector3& b) {
    return double(a.x) * double(b.x) + double(a.y) * double(b.y) + double(a.z) * double(b.z);
}
/// Squared length of x, y, z summed in double precision, rounded to float.
inline float lengthSqExt(const ZrVector3& v) { return float(dotExt(v, v)); }

template <typename T>
inline void writeOut(T* p, T value) {
    if (p) *p = value;
}

/// The values of std::fmin and std::fmax (a NaN gives way to the other
/// value) as compares and selects, without the library calls.
inline float minOf(float a, float b) { return (a < b || b != b) ? a : b; }
inline float maxOf(float a, float b) { return (a > b || b != b) ? a : b; }

/// x, y, z of a vector with the fourth word cleared.
constexpr ZrVector3 xyz(const ZrVector3& v) { return {v.x, v.y, v.z}; }

/// Four floats in one register (a vector extension of GCC and Clang). Each
/// lane takes the same IEEE operations as the scalar code would, so a query
/// that works on three axes or three edges at once answers bit for bit as the
/// scalar form.
typedef float Wide4 __attribute__((vector_size(16)));
/// x, y, z and the fourth word of a vector, as they lie in memory.
inline Wide4 loadWide(const ZrVector3& v) {
    Wide4 w;
    std::memcpy(&w, &v, sizeof w);
    return w;
}

/// Unit direction and length of a segment. A segment of zero length has no
/// direction: its `u` is the zero vector, so every parameter along it is 0 and
/// the routines that use it treat the segment as its point p0.
struct SegmentFrame {
    ZrVector3 u;
    float length = 0;
};
inline SegmentFrame getSegmentFrame(const ZrVector3& p0, const ZrVector3& p1) {
    const ZrVector3 a = p1 - p0;
    // The length is taken in double so that neither a huge nor a denormal
    // segment overflows; each component is divided in double for the same reason.
    const double len = std::sqrt(dotExt(a, a));
    SegmentFrame f;
    f.length = float(len);
    // One division: the three components share the reciprocal (a double
    // product rounds to the same float as the double quotient).
    if (len > 0) {
        const double inv = 1.0 / len;
        f.u = ZrVector3(float(a.x * inv), float(a.y * inv), float(a.z * inv));
    }
    return f;
}
inline SegmentFrame getSegmentFrame(const ZrLineSegment& s) { return getSegmentFrame(s.p0, s.p1); }

/// `getDistanceSqSegmentPoint` and `getDistanceSqSegmentSegment` with the
/// segments' frames given (`getSegmentFrame` of each), for callers that test
/// one segment many times; the results are those of the plain forms.
inline float getDistanceSqSegmentPoint(const ZrLineSegment& segment, const SegmentFrame& f, const ZrVector3& q,
                                       float* s = nullptr) {
    const ZrVector3 v = q - segment.p0;
    float t = float(dotExt(f.u, v));
    if (t > f.length) t = f.length;
    // Written as "not above 0" so that a NaN takes the clamped branch.
    if (!(t > 0)) t = 0;
    writeOut(s, t);
    return lengthSqExt(v - f.u * t);
}
float getDistanceSqSegmentSegment(const ZrLineSegment& a, const SegmentFrame& fa, const ZrLineSegment& b,
                                  const SegmentFrame& fb, float* sa, float* sb, float tol);

/// `getDistanceSqAABBPoint` in the header, for the contact tests that run it
/// once per call and read the closest point at once: per axis the coordinate
/// clamped into the box (above the maximum the maximum, else below the
/// minimum the minimum), the squared distance summed in double.
inline float getClosestAABBPoint(const ZrAABB& box, const ZrVector3& p, ZrVector3& closest) {
    double sum = 0;
    closest = ZrVector3();
    for (int k = 0; k < 3; ++k) {
        float c = p[k];
        if (p[k] > box.maxpos[k])
            c = box.maxpos[k];
        else if (p[k] < box.minpos[k])
            c = box.minpos[k];
        closest[k] = c;
        const double d = double(p[k]) - double(c);
        sum += d * d;
    }
    return float(sum);
}

/// The outside contact of a point and a box from `getClosestAABBPoint`'s
/// closest point and squared distance d2 (EPSILON or more): the unit normal
/// from the box toward the point, and their distance in `len`.
inline ZrVector3 getOutsideNormal(const ZrVector3& point, const ZrVector3& closest, float d2, float& len) {
    len = std::sqrt(d2);
    return (point - closest) * (1.0f / len);
}

/// The nearest point of the edge a-b to q and its squared distance: the
/// segment-point distance of a triangle's edge, with the parameter taken as a
/// fraction of b - a so that no unit direction (a square root and three
/// divisions) is needed; differences and sums in double. An end the
/// projection passes is the nearest point exactly.
struct EdgePoint {
    float d2;
    ZrVector3 closest;
};
inline EdgePoint getNearestOnEdge(const ZrVector3& a, const ZrVector3& b, const ZrVector3& q) {
    const double ex = double(b.x) - a.x, ey = double(b.y) - a.y, ez = double(b.z) - a.z;
    double vx = double(q.x) - a.x, vy = double(q.y) - a.y, vz = double(q.z) - a.z;
    const double t = ex * vx + ey * vy + ez * vz;
    const double ee = ex * ex + ey * ey + ez * ez;
    // Written so that a NaN, or an edge of zero length, takes the end a.
    if (!(t > 0) || !(ee > 0)) return {float(vx * vx + vy * vy + vz * vz), xyz(a)};
    if (t >= ee) {
        vx = double(q.x) - b.x, vy = double(q.y) - b.y, vz = double(q.z) - b.z;
        return {float(vx * vx + vy * vy + vz * vz), xyz(b)};
    }
    const double f = t / ee;
    vx -= ex * f, vy -= ey * f, vz -= ez * f;
    return {float(vx * vx + vy * vy + vz * vz), ZrVector3(float(a.x + ex * f), float(a.y + ey * f), float(a.z + ez * f))};
}

/// `getDistanceSqAABBSegment` for a segment that `intersectAABBSegment` has
/// found not to meet the box (callers that ran that test already).
float getDistanceSqAABBSegmentApart(const ZrAABB& box, const ZrLineSegment& segment, float* t = nullptr);

/// Axis-aligned bounds of a few points, for the lower bounds that let the
/// closest-pair searches skip pairs lying clearly apart. The three axes are
/// written out one by one: a loop over them kept each step waiting on the
/// stores of the last.
struct PointBounds {
    float lo[3] = {}, hi[3] = {};
    PointBounds() = default;
    PointBounds(const ZrVector3& p, const ZrVector3& q) {
        setAxis(0, p.x, q.x);
        setAxis(1, p.y, q.y);
        setAxis(2, p.z, q.z);
    }
    PointBounds(const ZrVector3& p, const ZrVector3& q, const ZrVector3& r) : PointBounds(p, q) {
        extendAxis(0, r.x);
        extendAxis(1, r.y);
        extendAxis(2, r.z);
    }
    /// The squared gap between two bounds: no pair of points in them is nearer.
    /// (A NaN coordinate gives a gap that skips nothing it should not.)
    float getGapSq(const PointBounds& o) const {
        // Gaps below 0 count as 0, chosen without branches (adding 0 is exact).
        float g0 = getGap(o, 0), g1 = getGap(o, 1), g2 = getGap(o, 2);
        g0 = g0 > 0 ? g0 : 0;
        g1 = g1 > 0 ? g1 : 0;
        g2 = g2 > 0 ? g2 : 0;
        return g0 * g0 + g1 * g1 + g2 * g2;
    }
    /// The larger of `scale` and every coordinate's magnitude.
    float extendScale(float scale) const {
        scale = extendScale(scale, 0);
        scale = extendScale(scale, 1);
        return extendScale(scale, 2);
    }

private:
    void setAxis(int k, float a, float b) {
        lo[k] = a < b ? a : b;
        hi[k] = a < b ? b : a;
    }
    void extendAxis(int k, float c) {
        lo[k] = c < lo[k] ? c : lo[k];
        hi[k] = c > hi[k] ? c : hi[k];
    }
    float getGap(const PointBounds& o, int k) const {
        const float below = o.lo[k] - hi[k], above = lo[k] - o.hi[k];
        return below > above ? below : above;
    }
    float extendScale(float scale, int k) const {
        scale = -lo[k] > scale ? -lo[k] : scale;
        return hi[k] > scale ? hi[k] : scale;
    }
};

/// The squared gap beyond which a pair cannot measure strictly nearer than
/// the squared distance `best`: rounding moves a measured pair of points by
/// far less than `slack`, so gap - slack > sqrt(best) is enough, and since
/// 2 sqrt(best) <= best + 1, gap^2 > best + slack (best + 1) + slack^2 implies it.
inline float getSkipMargin(float best, float slack) { return best + slack * (best + 1) + slack * slack; }

/// True when no pair of points in the two bounds can measure within `radius`
/// (a measured squared distance compared with radius² is then above it), so a
/// predicate may answer "apart" without measuring: the bounds' gap passes
/// radius by more than the slack of `getSkipMargin`, 1e-5 of the largest
/// coordinate. Needs no root or division; a NaN anywhere answers false.
inline bool isApartBeyond(const PointBounds& a, const PointBounds& b, float radius) {
    const float best = radius * radius;
    const float gapSq = a.getGapSq(b);
    // Most pairs that touch stop here, before the scale is found.
    if (!(gapSq > best)) return false;
    const float slack = 1e-5f * a.extendScale(b.extendScale(1));
    return gapSq > getSkipMargin(best, slack);
}

/// True when the points p and q lie nearer than `radius` by more than the
/// slack of `getSkipMargin` (1e-5 of `scale`, at least 1), so that a
/// measured squared distance of any pair of points no farther apart than p
/// and q (up to rounding, far below the slack) compares within radius² too.
/// A predicate may then answer "touching" without measuring. A NaN answers false.
inline bool isWithinBeyond(const ZrVector3& p, const ZrVector3& q, float radius, float scale) {
    const float slack = 1e-5f * (scale > 1 ? scale : 1.0f);
    return getSkipMargin(lengthSqExt(p - q), slack) < radius * radius;
}

/// Whether sqrt(d2), rounded to float, minus `reach` is at most 0: the
/// answer `e - reach <= 0` of a record whose e is the root of d2, taken
/// without waiting for the root. A float root is at most `reach` exactly when
/// the root lies below the midpoint between `reach` and the next float up
/// (it cannot fall on that midpoint: its square has more than 24 significant
/// bits, and d2 is a float), and the midpoint's square is exact in double.
/// A negative or NaN reach answers false as the subtraction does; -0 counts as 0.
inline bool isRootWithin(float d2, float reach) {
    if (!(reach >= 0)) return false;
    reach += 0.0f;
    // An infinite reach holds every finite root (inf - inf is NaN).
    if (reach == INFINITY) return d2 < INFINITY;
    const float next = std::bit_cast<float>(std::bit_cast<uint32_t>(reach) + 1);
    const double mid = 0.5 * (double(reach) + double(next));
    return double(d2) < mid * mid;
}

/// The axis of a cylinder: its length and its unit direction, or the raw
/// p1 - p0 when the length is below EPSILON (a cap normal of such a cylinder
/// is then that short vector).
struct CylinderAxis {
    ZrVector3 u;
    float length = 0;
};
inline CylinderAxis getCylinderAxis(const ZrCylinder& cylinder) {
    const ZrVector3 a = cylinder.p1 - cylinder.p0;
    CylinderAxis axis;
    axis.length = a.length();
    axis.u = axis.length < EPSILON ? a : a / axis.length;
    return axis;
}
/// The plane through `point` with the normal n: (n, -n.point).
inline ZrPlane getPlaneThrough(const ZrVector3& n, const ZrVector3& point) { return ZrPlane(n, -n.dot(point)); }

/// The part of a reference axis perpendicular to the unit axis `a`, with unit
/// length: the X axis is the reference unless |dot(a, X)| exceeds 0.999, then
/// Y is. An axis of zero length gives the X axis itself.
inline ZrVector3 getPerpendicularFallback(const ZrVector3& a) {
    const ZrVector3 f = std::fabs(a.dot(AXIS_X)) > AXIS_SWITCH_COSINE ? AXIS_Y : AXIS_X;
    const ZrVector3 n = a.cross(f).cross(a);
    if (n.lengthSq() < EPSILON) return AXIS_X;
    return n.normalized();
}

/// Picks one of three axes by the largest value: z when it is not below the
/// larger of x and y, else y when it is not below x, else x (ties go to the
/// later axis).
inline int pickLargestAxis(float x, float y, float z) {
    const float xy = x > y ? x : y;
    if (z >= xy) return 2;
    if (y >= x) return 1;
    return 0;
}

/// Signed distance of a point to a plane, positive on the side the normal points to.
inline float getSignedDistance(const ZrPlane& plane, const ZrVector3& p) { return plane.normal().dot(p) + plane.d; }

/// The triangle's normal (p1 - p0) x (p2 - p0), normalised unless shorter than EPSILON.
inline ZrVector3 getTriangleNormal(const ZrTriangle& t) { return (t.p1 - t.p0).cross(t.p2 - t.p0).normalized(); }
/// getTriangleNormal with whether the triangle spans a plane (its normal is
/// not shorter than EPSILON), from one cross product and one square root.
struct TriangleNormal {
    ZrVector3 n;
    bool spans;
};
inline TriangleNormal getTriangleNormalSpan(const ZrTriangle& t) {
    const ZrVector3 cross = (t.p1 - t.p0).cross(t.p2 - t.p0);
    const float len = cross.length();
    // As normalized(): a NaN length divides and counts as spanning.
    if (len < EPSILON) return {cross, false};
    return {cross / len, true};
}
/// Whether the triangle spans no plane (its normal is shorter than EPSILON).
inline bool isDegenerateTriangle(const ZrTriangle& t) { return (t.p1 - t.p0).cross(t.p2 - t.p0).length() < EPSILON; }

/// The edge test of a point in (or over) a triangle with normal n: for each
/// edge pi -> pj, ((pj - pi) x (q - pi)).n, twice the signed area of
/// (pi, pj, q), must not fall below -0.01. Works for either winding. A
/// triangle whose normal is shorter than EPSILON spans no area: no point passes.
inline bool passesTriangleEdgeTestSpanning(const ZrTriangle& t, const ZrVector3& n, const ZrVector3& q);
inline bool passesTriangleEdgeTest(const ZrTriangle& t, const ZrVector3& n, const ZrVector3& q) {
    if (n.length() < EPSILON) return false;
    return passesTriangleEdgeTestSpanning(t, n, q);
}
/// The edge test for a caller that knows the normal is not shorter than
/// EPSILON (the normal of getTriangleNormal of a triangle that is not degenerate).
inline bool passesTriangleEdgeTestSpanning(const ZrTriangle& t, const ZrVector3& n, const ZrVector3& q) {
    return !((t.p1 - t.p0).cross(q - t.p0).dot(n) < -0.01f) && !((t.p2 - t.p1).cross(q - t.p1).dot(n) < -0.01f) &&
           !((t.p0 - t.p2).cross(q - t.p2).dot(n) < -0.01f);
}
/// passesTriangleEdgeTestSpanning with the three edges in the lanes of one
/// register: per edge the same products summed in the same order, so the same
/// answer, for the price of one edge and without a branch per edge (which
/// edge rejects a ray is a coin toss to the branch predictor).
inline bool passesTriangleEdgeTestWide(const ZrTriangle& t, const ZrVector3& n, const ZrVector3& q) {
    const Wide4 a = loadWide(t.p0), b = loadWide(t.p1), c = loadWide(t.p2);
    // The corners' x, y and z in lanes 0 to 2 (lane 3 repeats the last corner).
    const Wide4 xy = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    const Wide4 zw = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const Wide4 x = __builtin_shufflevector(xy, c, 0, 1, 4, 4);
    const Wide4 y = __builtin_shufflevector(xy, c, 2, 3, 5, 5);
    const Wide4 z = __builtin_shufflevector(zw, c, 0, 1, 6, 6);
    // Edge pi -> pj (pj the next corner) and q - pi.
    const Wide4 ex = __builtin_shufflevector(x, x, 1, 2, 0, 3) - x;
    const Wide4 ey = __builtin_shufflevector(y, y, 1, 2, 0, 3) - y;
    const Wide4 ez = __builtin_shufflevector(z, z, 1, 2, 0, 3) - z;
    const Wide4 dx = q.x - x, dy = q.y - y, dz = q.z - z;
    // (pj - pi) x (q - pi), then its dot product with n, as ZrVector3 forms them.
    const Wide4 cx = ey * dz - ez * dy, cy = ez * dx - ex * dz, cz = ex * dy - ey * dx;
    const Wide4 w = cx * n.x + cy * n.y + cz * n.z;
    const auto outside = w < -0.01f;
    return (outside[0] | outside[1] | outside[2]) == 0;
}

/// General 4x4 inverse by cofactors and the determinant; the identity when the
/// determinant is exactly 0.
ZrMatrix44 getInverseFrame(const ZrMatrix44& m);

/// The box an oriented box is in its own frame: -extent to +extent.
inline ZrAABB getLocalBox(const ZrOBB& box) { return {-box.extent, xyz(box.extent)}; }
/// Carries a record from an oriented box's frame back to the world: the point
/// with the frame, the normal turned by its axes and renormalised (a normal
/// shorter than EPSILON is left as it is). `dist`, `travel` and `hit` stay.
inline void carryContactToWorld(const ZrOBB& box, Contact* contact) {
    if (!contact) return;
    contact->pos = box.coord.transformPoint(contact->pos);
    contact->normal = box.coord.transformDir(contact->normal).normalized();
}

/// Writes every field of a record, when it is given; the fourth words become 0.
inline void writeContact(Contact* c, const ZrVector3& pos, const ZrVector3& normal, float dist, float travel,
                         bool hit) {
    if (!c) return;
    c->pos = xyz(pos);
    c->normal = xyz(normal);
    c->dist = dist;
    c->travel = travel;
    c->hit = hit;
}
/// Writes `pos`, `normal` and `dist` of a record, when it is given; `travel` and `hit` stay.
inline void writeContactSurface(Contact* c, const ZrVector3& pos, const ZrVector3& normal, float dist) {
    if (!c) return;
    c->pos = xyz(pos);
    c->normal = xyz(normal);
    c->dist = dist;
}

}  // namespace ZrCollision
