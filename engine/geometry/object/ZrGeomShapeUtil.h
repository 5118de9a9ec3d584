#pragma once
// Small helpers the geometry object classes share for their bounds and transforms.

#include "engine/core/ZrGeomTypes.h"
#include "engine/core/ZrVector.h"
#include "engine/geometry/ZrCollision.h"
#include "engine/geometry/ZrGeomMath.h"
#include "engine/geometry/object/ZrGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace ZrGeomShapeUtil {

/// `g` as a `T`, or null when its class is neither `T` nor derived from it
/// (a kind word alone is not trusted to name the class).
template <class T> const T* asClass(const ZrGeometry& g) {
    return g.isKindOf(&T::DTI) ? static_cast<const T*>(&g) : nullptr;
}

/// The length of row r of m over all four of its words.
inline float getRowLength(const ZrMatrix44& m, int r) {
    return std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2] +
                     m.m[r][3] * m.m[r][3]);
}

/// The largest of the lengths of rows 0-2: how much m can stretch a radius.
inline float getLargestRowLength(const ZrMatrix44& m) {
    return std::max(getRowLength(m, 0), std::max(getRowLength(m, 1), getRowLength(m, 2)));
}

inline ZrVector3 getMin(const ZrVector3& a, const ZrVector3& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

inline ZrVector3 getMax(const ZrVector3& a, const ZrVector3& b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

/// The sphere about a box's centre that reaches its max corner.
inline ZrSphere getBoxSphere(const ZrAABB& box) {
    const ZrVector3 centre = (box.minpos + box.maxpos) * 0.5f;
    return ZrSphere(centre, (box.maxpos - centre).length());
}

/// The stream fields of a value made of two points, interleaved by
/// component: a.x, b.x, a.y, b.y, a.z, b.z, a.w, b.w. Returns the count (8).
inline uint32_t getInterleavedFields(const ZrVector3& a, const ZrVector3& b, const float** fields) {
    const float* list[] = {&a.x, &b.x, &a.y, &b.y, &a.z, &b.z, &a.w, &b.w};
    std::copy(std::begin(list), std::end(list), fields);
    return uint32_t(std::size(list));
}

// Four-at-once values: rows of four lanes.

inline float getLaneMin(const float (&row)[4]) {
    return std::min(std::min(row[0], row[1]), std::min(row[2], row[3]));
}

inline float getLaneMax(const float (&row)[4]) {
    return std::max(std::max(row[0], row[1]), std::max(row[2], row[3]));
}

// Path shapes (segment, ray, line).

/// The parallel tolerance of the distance tests between paths.
inline constexpr float PATH_PARALLEL_TOLERANCE = 0.001f;

/// The path contact of a test that reports the position along the path
/// through `test(&t)`: no point or normal, only that position and the result.
template <class Test> bool hitPath(ZrCollision::Contact* c, Test&& test) {
    float t = 0;
    const bool hit = test(&t);
    ZrCollision::writeContact(c, ZrVector3(), ZrVector3(), 0, t, hit);
    return hit;
}

/// Half of |p1 - p0| plus `r`: the radius of the sphere about the midpoint
/// that holds a capsule, cylinder or segment.
inline float getHalfLengthPlus(const ZrVector3& p0, const ZrVector3& p1, float r) {
    return (p1 - p0).length() * 0.5f + r;
}

// The shapes built on an axis p0-p1 (segment, capsule, cylinder).

template <class T> void transformEnds(T& v, const ZrMatrix44& m) {
    v.p0 = m.transformPoint(v.p0);
    v.p1 = m.transformPoint(v.p1);
}

template <class T> void translateEnds(T& v, const ZrVector3& d) {
    v.p0 = v.p0 + d;
    v.p1 = v.p1 + d;
}

/// The sphere about the axis's midpoint that holds the axis grown by `r`.
template <class T> ZrSphere getEndsCenter(const T& v, float r) {
    return ZrSphere((v.p0 + v.p1) * 0.5f, getHalfLengthPlus(v.p0, v.p1, r));
}

// The round shapes on an axis (capsule, cylinder): the radius follows the ends.

template <class T> void transformRound(T& v, const ZrMatrix44& m) {
    transformEnds(v, m);
    v.r *= getLargestRowLength(m);
}

template <class T> void scaleRound(T& v, float s) {
    v.p0 = v.p0 * s;
    v.p1 = v.p1 * s;
    v.r *= s;
}

/// Copies the ends and the radius, leaving the padding words as they are.
template <class T> void copyRound(T& v, const T& o) {
    v.p0 = o.p0;
    v.p1 = o.p1;
    v.r = o.r;
}

} // namespace ZrGeomShapeUtil
