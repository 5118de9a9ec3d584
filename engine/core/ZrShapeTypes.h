#pragma once
// Shape values of the property system that the geometry queries do not take:
// cone, torus, ellipsoid and the three rectangle-in-space values. Each is
// stored as it is laid out here.

#include "engine/core/ZrVector.h"

/// "cone": two centres, each with its radius.
struct alignas(16) ZrCone {
    float x0 = 0, y0 = 0, z0 = 0, r0 = 0;
    float x1 = 0, y1 = 0, z1 = 0, r1 = 0;
};
static_assert(sizeof(ZrCone) == 32);

/// "torus": centre and radius, axis and the radius of the tube.
struct alignas(16) ZrTorus {
    float x = 0, y = 0, z = 0, r = 0;
    float axisX = 0, axisY = 0, axisZ = 0, cr = 0;
};
static_assert(sizeof(ZrTorus) == 32);

/// "ellpsoid": centre and radii along x, y, z (fourth words 0).
struct alignas(16) ZrEllipsoid {
    ZrVector3 center, radii;

    constexpr ZrEllipsoid() = default;
    constexpr ZrEllipsoid(const ZrVector3& c, const ZrVector3& r) : center(c.x, c.y, c.z), radii(r.x, r.y, r.z) {}
    /// Clears the fourth words of both points.
    constexpr void clearW() { center.w = radii.w = 0; }
};
static_assert(sizeof(ZrEllipsoid) == 32);

/// "rect3d_xz": an axis-aligned rectangle of the x-z plane by its four corners
/// (x, z) in the order (-,-), (-,+), (+,-), (+,+) about the centre, then a height.
struct alignas(16) ZrRect3DXZ {
    float corner[4][2] = {};
    float height = 0;
    float unused[3] = {};

    constexpr ZrRect3DXZ() = default;
    ZrRect3DXZ(const ZrFloat2& center, const ZrFloat2& size, float height);
    /// Centre (x, z) computed back from the corners.
    ZrFloat2 getCenter() const;
    /// Size along x and z computed back from the corners.
    ZrFloat2 getSize() const;
};
static_assert(sizeof(ZrRect3DXZ) == 48);

/// "rect3d": normal, size along the first edge, centre, size along the second edge.
struct alignas(16) ZrRect3D {
    float nx = 0, ny = 0, nz = 0, sizeX = 0;
    float cx = 0, cy = 0, cz = 0, sizeY = 0;

    constexpr ZrRect3D() = default;
    constexpr ZrRect3D(const ZrVector3& normal, const ZrVector3& center, const ZrFloat2& size)
        : nx(normal.x), ny(normal.y), nz(normal.z), sizeX(size.x), cx(center.x), cy(center.y), cz(center.z),
          sizeY(size.y) {}
};
static_assert(sizeof(ZrRect3D) == 32);

/// "rect3d_collision": a rectangle in space ready for collision tests (160 bytes).
/// Corner 0 and corner 3 are opposite; edge1 = corner 2 - corner 0, edge2 = corner 1 - corner 0.
struct alignas(16) ZrRect3DCollision {
    ZrVector3 corner[4];
    ZrVector4 plane;  ///< normal x, y, z and -(centre . normal)
    ZrVector3 edge1, edge2;
    float length1 = 0, length2 = 0;
    float unused[2] = {};  ///< without meaning; not copied
    ZrVector3 unit1, unit2;

    constexpr ZrRect3DCollision() = default;
    /// The rectangle of size (sx, sy) about `center` in the plane of `normal` (unit length):
    /// the +Y plane turned onto the normal along the shortest arc, sx along the turned X axis
    /// and sy along the turned Z axis.
    ZrRect3DCollision(const ZrVector3& normal, const ZrVector3& center, const ZrFloat2& size);

    /// Member-by-member copy; the fourth words of points and edges become 0.
    static void copy(ZrRect3DCollision& dst, const ZrRect3DCollision& src);
    /// corner 0 + edge1 / 2 + edge2 / 2.
    static ZrVector3 getCenter(const ZrRect3DCollision& r);
    /// (length of edge1, length of edge2).
    static ZrFloat2 getSize(const ZrRect3DCollision& r);
};
static_assert(sizeof(ZrRect3DCollision) == 160);
