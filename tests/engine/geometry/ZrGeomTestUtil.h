#pragma once
// Shared helpers of the geometry tests: approximate vector comparison, a
// record filled with sentinel values, and seeded random shapes.

#include "engine/geometry/ZrCollision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

inline ::testing::AssertionResult vecNear(const ZrVector3& a, const ZrVector3& b, float tol = 1e-5f) {
    const float d = std::fmax(std::fabs(a.x - b.x), std::fmax(std::fabs(a.y - b.y), std::fabs(a.z - b.z)));
    if (d <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << "), off by " << d;
}
#define EXPECT_VEC_NEAR(a, b, ...) EXPECT_TRUE(vecNear((a), (b), ##__VA_ARGS__))

/// A record whose every field (fourth words included) holds a value no test writes.
inline ZrCollision::Contact sentinelContact() {
    ZrCollision::Contact c;
    c.pos = ZrVector3(-777, -777, -777, -777);
    c.normal = ZrVector3(-777, -777, -777, -777);
    c.dist = -777;
    c.travel = -777;
    c.hit = true;
    return c;
}

/// Field-by-field equality of two records (x, y, z by value, so -0 equals 0).
inline ::testing::AssertionResult sameContact(const ZrCollision::Contact& a, const ZrCollision::Contact& b) {
    auto sameFloat = [](float u, float v) { return u == v || (std::isnan(u) && std::isnan(v)); };
    if (a.pos == b.pos && a.normal == b.normal && sameFloat(a.dist, b.dist) && sameFloat(a.travel, b.travel) &&
        a.hit == b.hit)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pos (" << a.pos.x << "," << a.pos.y << "," << a.pos.z << ") vs ("
                                         << b.pos.x << "," << b.pos.y << "," << b.pos.z << "), normal ("
                                         << a.normal.x << "," << a.normal.y << "," << a.normal.z << ") vs ("
                                         << b.normal.x << "," << b.normal.y << "," << b.normal.z << "), dist "
                                         << a.dist << " vs " << b.dist << ", travel " << a.travel << " vs "
                                         << b.travel << ", hit " << a.hit << " vs " << b.hit;
}

/// The two records of one test: opposite normals, equal dist, travel and hit.
inline ::testing::AssertionResult mirroredContacts(const ZrCollision::Contact& a, const ZrCollision::Contact& b) {
    if (!(a.dist == b.dist) || a.travel != b.travel || a.hit != b.hit)
        return ::testing::AssertionFailure() << "dist " << a.dist << "/" << b.dist << " hit " << a.hit << "/"
                                             << b.hit;
    if (!vecNear(a.normal, -b.normal, 0)) return ::testing::AssertionFailure() << "normals not opposite";
    if (a.pos.w != 0 || a.normal.w != 0 || b.pos.w != 0 || b.normal.w != 0)
        return ::testing::AssertionFailure() << "fourth word written";
    return ::testing::AssertionSuccess();
}

inline ZrOBB makeOBB(const ZrMatrix44& coord, const ZrVector3& extent) {
    ZrOBB b;
    b.coord = coord;
    b.extent = extent;
    return b;
}
/// The oriented box without rotation or scale that covers an axis-aligned box.
inline ZrOBB makeOBB(const ZrAABB& box) {
    const ZrVector3 centre = (box.minpos + box.maxpos) * 0.5f;
    ZrMatrix44 coord;
    coord.setRow(3, ZrVector4(centre, 1));
    return makeOBB(coord, box.maxpos - centre);
}

/// The parallelogram cell with corners c0, c1, c2 (c3 opposite c0) and the normal n.
inline ZrCollision::Quad makeQuad(const ZrVector3& c0, const ZrVector3& c1, const ZrVector3& c2, const ZrVector3& n) {
    ZrCollision::Quad q;
    q.c0 = c0;
    q.c1 = c1;
    q.c2 = c2;
    q.c3 = c1 + c2 - c0;
    q.n = n;
    q.d = -n.dot(c0);
    q.e1 = c2 - c0;
    q.e2 = c1 - c0;
    q.len1 = q.e1.length();
    q.len2 = q.e2.length();
    q.u1 = q.e1 / q.len1;
    q.u2 = q.e2 / q.len2;
    return q;
}

/// Seeded random shapes in a cube around the origin.
class ZrRandomShapes {
public:
    explicit ZrRandomShapes(uint32_t seed) : mRng(seed) {}

    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(mRng); }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(mRng); }
    /// A non-negative value moved by -3 to +3 ulps at random, for cases at a comparison's edge.
    float nudgeUlps(float value) {
        const int nudge = pick(7) - 3;
        for (int n = 0; n < nudge; ++n) value = std::nextafter(value, INFINITY);
        for (int n = 0; n > nudge; --n) value = std::nextafter(value, 0.0f);
        return value;
    }
    ZrVector3 point(float extent = 4) { return {uniform(-extent, extent), uniform(-extent, extent), uniform(-extent, extent)}; }
    ZrVector3 unit() {
        for (;;) {
            const ZrVector3 v = point(1);
            const float l2 = v.lengthSq();
            if (l2 > 0.01f && l2 <= 1) return v / std::sqrt(l2);
        }
    }
    ZrSphere sphere() { return ZrSphere(point(), uniform(0, 2)); }
    ZrLineSegment segment() {
        const ZrVector3 p0 = point();
        return {p0, p0 + point(3)};
    }
    ZrCapsule capsule() {
        const ZrLineSegment s = segment();
        return {s.p0, s.p1, uniform(0, 1.5f)};
    }
    ZrLine line() { return {point(), unit()}; }
    ZrRay ray() { return {point(), unit()}; }
    ZrAABB aabb() {
        const ZrVector3 a = point();
        const ZrVector3 e(uniform(0.1f, 2), uniform(0.1f, 2), uniform(0.1f, 2));
        return {a - e, a + e};
    }

private:
    std::mt19937 mRng;
};
