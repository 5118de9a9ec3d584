#pragma once
// The primitive shapes of the geometry queries, as plain values. They live in
// the core because the property system and the serialisers name them too.
//
// Every query of `ZrCollision` takes these by const reference and keeps no
// state. Coordinates are 32-bit floats in world units; points and directions
// are `ZrVector3` (16 bytes, fourth word 0 where a query writes one). A type
// that ends in a lone float is padded to a multiple of 16 bytes, so the sizes
// below are those the property system and the files use.

#include "engine/core/ZrVector.h"

/// Sphere: centre x, y, z and the radius in the fourth word.
struct alignas(16) ZrSphere {
    float x = 0, y = 0, z = 0, r = 0;

    constexpr ZrSphere() = default;
    constexpr ZrSphere(const ZrVector3& centre, float radius) : x(centre.x), y(centre.y), z(centre.z), r(radius) {}
    /// The centre (fourth word 0).
    constexpr ZrVector3 pos() const { return {x, y, z}; }
};
static_assert(sizeof(ZrSphere) == 16);

/// Segment from p0 to p1.
struct alignas(16) ZrLineSegment {
    ZrVector3 p0, p1;

    /// Clears the fourth words of both points.
    constexpr void clearW() { p0.w = p1.w = 0; }
};
static_assert(sizeof(ZrLineSegment) == 32);

/// The segment p0-p1 swept by a sphere of radius r.
struct alignas(16) ZrCapsule {
    ZrVector3 p0, p1;
    float r = 0;
    float mPad[3] = {0, 0, 0}; ///< the words after the radius are 0 in files and copies

    /// The core segment (the capsule begins with it).
    constexpr ZrLineSegment axis() const { return {p0, p1}; }

    constexpr ZrCapsule() = default;
    /// From two points and a radius; the points' fourth words are cleared.
    constexpr ZrCapsule(const ZrVector3& a, const ZrVector3& b, float radius)
        : p0(a.x, a.y, a.z), p1(b.x, b.y, b.z), r(radius) {}
    /// Clears the fourth words of both points.
    constexpr void clearW() { p0.w = p1.w = 0; }
};
static_assert(sizeof(ZrCapsule) == 48);

/// Cylinder: axis end points and radius; the layout of `ZrCapsule`.
struct alignas(16) ZrCylinder {
    ZrVector3 p0, p1;
    float r = 0;
    float mPad[3] = {0, 0, 0}; ///< the words after the radius are 0 in files and copies

    constexpr ZrCylinder() = default;
    /// From two points and a radius; the points' fourth words are cleared.
    constexpr ZrCylinder(const ZrVector3& a, const ZrVector3& b, float radius)
        : p0(a.x, a.y, a.z), p1(b.x, b.y, b.z), r(radius) {}
    /// Clears the fourth words of both points.
    constexpr void clearW() { p0.w = p1.w = 0; }
};
static_assert(sizeof(ZrCylinder) == 48);

/// Axis-aligned box; minpos is not above maxpos on any axis.
struct alignas(16) ZrAABB {
    ZrVector3 minpos, maxpos;
};
static_assert(sizeof(ZrAABB) == 32);

/// Oriented box: rows 0-2 of `coord` are its axes (they may carry scale), row 3
/// its centre; `extent` holds the half sizes along the three axes. In its own
/// frame the box runs from -extent to +extent.
struct alignas(16) ZrOBB {
    ZrMatrix44 coord;
    ZrVector3 extent;
};
static_assert(sizeof(ZrOBB) == 80);

struct alignas(16) ZrTriangle {
    ZrVector3 p0, p1, p2;
};
static_assert(sizeof(ZrTriangle) == 48);

/// Half-line from + dir * t, t >= 0; queries take `dir` as a unit vector.
struct alignas(16) ZrRay {
    ZrVector3 from, dir;
};
static_assert(sizeof(ZrRay) == 32);

/// Vertical ray from (x, y, z) along (0, dy, 0); dy in the fourth word.
struct alignas(16) ZrRayY {
    float x = 0, y = 0, z = 0, dy = 0;

    constexpr ZrRayY() = default;
    constexpr ZrRayY(const ZrVector3& origin, float dy_) : x(origin.x), y(origin.y), z(origin.z), dy(dy_) {}
    constexpr ZrVector3 from() const { return {x, y, z}; }
};
static_assert(sizeof(ZrRayY) == 16);

/// Infinite line from + dir * t for every real t; `dir` is a unit vector.
struct alignas(16) ZrLine {
    ZrVector3 from, dir;
};
static_assert(sizeof(ZrLine) == 32);

/// Plane with unit normal (x, y, z) and offset d: the signed distance of p is
/// dot(normal, p) + d, positive on the side the normal points to.
struct alignas(16) ZrPlane {
    float x = 0, y = 0, z = 0, d = 0;

    constexpr ZrPlane() = default;
    constexpr ZrPlane(const ZrVector3& normal, float d_) : x(normal.x), y(normal.y), z(normal.z), d(d_) {}
    constexpr ZrVector3 normal() const { return {x, y, z}; }
};
static_assert(sizeof(ZrPlane) == 16);

/// Horizontal plane y = -h with the normal (0, 1, 0); the signed distance of p is p.y + h.
/// One word, as the "plane_xz" value is stored (arrays of it have a stride of 4).
struct ZrPlaneXZ {
    float h = 0;
};
static_assert(sizeof(ZrPlaneXZ) == 4);

/// Four boxes side by side: box k uses element k of every row.
struct alignas(16) ZrAABB4 {
    float minX[4] = {}, minY[4] = {}, minZ[4] = {};
    float maxX[4] = {}, maxY[4] = {}, maxZ[4] = {};
};
static_assert(sizeof(ZrAABB4) == 96);

/// Four segments side by side: segment k uses element k of every row.
struct alignas(16) ZrLineSegment4 {
    float p0X[4] = {}, p0Y[4] = {}, p0Z[4] = {};
    float p1X[4] = {}, p1Y[4] = {}, p1Z[4] = {};
};
static_assert(sizeof(ZrLineSegment4) == 96);
