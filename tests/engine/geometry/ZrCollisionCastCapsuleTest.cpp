#include "engine/geometry/ZrGeomMath.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

using namespace ZrCollision;

namespace {
// Axis along x from 0 to 4, radius 1.
const ZrCapsule kCap{{0, 0, 0}, {4, 0, 0}, 1};
}  // namespace

TEST(ZrCollisionCastCapsule, Rays) {
    Contact a = sentinelContact(), b = sentinelContact();
    float t = -1;
    // Along the axis from outside the p0 end: the p0 end sphere at |f - p0| - r.
    EXPECT_TRUE(castRayCapsule({{-5, 0, 0}, {1, 0, 0}}, kCap, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 4);
    EXPECT_TRUE(sameContact(a, Contact({-1, 0, 0}, {1, 0, 0}, 0, 4, true)));
    EXPECT_TRUE(sameContact(b, Contact({-1, 0, 0}, {-1, 0, 0}, 0, 0, true)));
    // From inside along the axis: out through the p1 end sphere, the ray's normal back inside.
    EXPECT_TRUE(castRayCapsule({{1, 0, 0}, {1, 0, 0}}, kCap, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 4);
    EXPECT_EQ(a.normal, ZrVector3(-1, 0, 0));
    // Parallel at exactly r: grazes, the entry end sphere with a zero half chord.
    EXPECT_TRUE(castRayCapsule({{-5, 1, 0}, {1, 0, 0}}, kCap, &t, &a));
    EXPECT_FLOAT_EQ(t, 5);
    EXPECT_VEC_NEAR(a.pos, ZrVector3(0, 1, 0));
    // Starting inside the body: the far root, a positive distance.
    EXPECT_TRUE(castRayCapsule({{2, 0, 0}, {0, 1, 0}}, kCap, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 1);
    EXPECT_EQ(b.normal, ZrVector3(0, 1, 0));
    EXPECT_FLOAT_EQ(b.travel, 2);
    // Across the body from outside, and a tangent ray.
    EXPECT_TRUE(castRayCapsule({{2, 5, 0}, {0, -1, 0}}, kCap, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 4);
    EXPECT_TRUE(castRayCapsule({{2, 1, -5}, {0, 0, 1}}, kCap, &t, &a));
    EXPECT_NEAR(t, 5, 1e-3f);
    // Slanted into the end: the near root beyond p1, the end sphere's crossing.
    const ZrVector3 dir = ZrVector3(-1, -1, 0).normalized();
    EXPECT_TRUE(castRayCapsule({ZrVector3(5, 1, 0) - dir * 3, dir}, kCap, &t, &a, &b));
    EXPECT_NEAR((a.pos - ZrVector3(4, 0, 0)).length(), 1, 1e-5f);
    EXPECT_GT(b.travel, 3.99f);
    // Pointing away, and missing the side.
    EXPECT_FALSE(castRayCapsule({{-5, 0, 0}, {-1, 0, 0}}, kCap, &t));
    EXPECT_FALSE(castRayCapsule({{2, 3, 0}, {1, 0, 0}}, kCap, &t));

    // The vertical ray: down onto the body, and through the end sphere.
    EXPECT_TRUE(castRayYCapsule(ZrRayY({2, 5, 0}, -1), kCap, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 4);
    EXPECT_VEC_NEAR(b.normal, ZrVector3(0, 1, 0));
    EXPECT_TRUE(castRayYCapsule(ZrRayY({4.5f, 5, 0}, -1), kCap, &t, &a, &b));
    EXPECT_NEAR(t, 5 - std::sqrt(0.75f), 1e-5f);
    const ZrCapsule upright{{0, 0, 0}, {0, 4, 0}, 1};
    EXPECT_TRUE(castRayYCapsule(ZrRayY({0.5f, 10, 0}, -1), upright, &t, &a));
    EXPECT_NEAR(t, 6 - std::sqrt(0.75f), 1e-5f);
    EXPECT_FLOAT_EQ(getDistanceSqRayYLine(ZrRayY({3, 0, 4}, 1), {{0, 0, 0}, {0, 1, 0}}), 25);
    EXPECT_FLOAT_EQ(getDistanceSqRayYLine(ZrRayY({0, 7, 2}, -1), {{0, 0, 0}, {1, 0, 0}}), 4);
}

TEST(ZrCollisionCastCapsule, Lines) {
    Contact a, b;
    float t = 0;
    // `from` past the capsule: a negative distance to the entry point.
    EXPECT_TRUE(castLineCapsule({{2, 5, 0}, {0, 1, 0}}, kCap, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, -6);
    EXPECT_VEC_NEAR(a.pos, ZrVector3(2, -1, 0));
    EXPECT_VEC_NEAR(b.normal, ZrVector3(0, -1, 0));
    // Parallel to the axis: the probe 3r + L = 7 before `from` lies before the
    // capsule, so the line enters through the p0 end sphere.
    EXPECT_TRUE(castLineCapsule({{5, 0.5f, 0}, {1, 0, 0}}, kCap, &t, &a, &b));
    EXPECT_NEAR(t, -5 - std::sqrt(0.75f), 1e-4f);
    EXPECT_TRUE(b.hit);
    // The probe alongside the body still enters through that end sphere, on the surface.
    EXPECT_TRUE(castLineCapsule({{10, 0.5f, 0}, {1, 0, 0}}, kCap, &t, &a, &b));
    EXPECT_NEAR(t, -10 - std::sqrt(0.75f), 1e-4f);
    EXPECT_NEAR(std::sqrt(getDistanceSqSegmentPoint(kCap.axis(), a.pos)), 1, 1e-5f);
    // So far beyond that the probe lies beyond the capsule too: the near crossing of the end sphere on that side.
    EXPECT_TRUE(castLineCapsule({{30, 0.5f, 0}, {1, 0, 0}}, kCap, &t, &a));
    EXPECT_NEAR(t, -26 - std::sqrt(0.75f), 1e-4f);
    EXPECT_NEAR(a.pos.x, 4 - std::sqrt(0.75f), 1e-4f);
    EXPECT_FALSE(castLineCapsule({{2, 3, 0}, {1, 0, 0}}, kCap, &t));
}

TEST(ZrCollisionCastCapsule, Segments) {
    Contact a = sentinelContact(), b = sentinelContact();
    float t = -1;
    // Touching the body exactly at q1 hits; an end sphere exactly at q1 misses.
    EXPECT_TRUE(castSegmentCapsule({{2, 5, 0}, {2, 1, 0}}, kCap, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 4);
    EXPECT_FALSE(castSegmentCapsule({{-5, 0, 0}, {-1, 0, 0}}, kCap, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 4);
    EXPECT_FALSE(a.hit);
    EXPECT_TRUE(castSegmentCapsule({{-5, 0, 0}, {-0.5f, 0, 0}}, kCap, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 4);
    EXPECT_EQ(b.travel, 0);
    // Starting inside: the contact test's records, travel 0 on the segment side.
    a = sentinelContact();
    b = sentinelContact();
    EXPECT_TRUE(castSegmentCapsule({{2, 0.5f, 0}, {2, 3, 0}}, kCap, &t, &a, &b));
    Contact expected;
    (void)hitCapsuleLineSegment(kCap, {{2, 0.5f, 0}, {2, 3, 0}}, &expected);
    EXPECT_TRUE(sameContact(b, expected));
    EXPECT_EQ(a.travel, 0);
    EXPECT_EQ(a.normal, -expected.normal);
    // Short of the body.
    EXPECT_FALSE(castSegmentCapsule({{2, 5, 0}, {2, 1.5f, 0}}, kCap, &t));
    // A degenerate capsule is the sphere cast.
    EXPECT_TRUE(castSegmentCapsule({{-5, 0, 0}, {5, 0, 0}}, {{0, 0, 0}, {0, 0, 0}, 1}, &t));
    EXPECT_FLOAT_EQ(t, 4);
}

// Over seeded random shapes: the casts agree with the overlap predicates, and
// a hit lies on the capsule's surface at the reported distance.
TEST(ZrCollisionCastCapsule, CastsAgreeWithPredicates) {
    ZrRandomShapes rnd(37);
    for (int i = 0; i < 2000; ++i) {
        const ZrCapsule c = rnd.capsule();
        const ZrRay ray = rnd.ray();
        Contact a, b;
        float t = 0;
        const bool hit = castRayCapsule(ray, c, &t, &a, &b);
        EXPECT_EQ(hit, isHitCapsuleRay(c, ray)) << i;
        if (hit) {
            EXPECT_NEAR(std::sqrt(getDistanceSqSegmentPoint(c.axis(), a.pos)), c.r, 2e-3f) << i;
            EXPECT_VEC_NEAR(a.pos, ray.from + ray.dir * t, 2e-3f);
            EXPECT_EQ(a.normal, -b.normal);
        }
        const ZrLine line{ray.from, ray.dir};
        const bool lineHit = castLineCapsule(line, c, &t, &a);
        EXPECT_EQ(lineHit, isHitCapsuleLine(c, line)) << i;
        if (lineHit) {
            EXPECT_VEC_NEAR(a.pos, line.from + line.dir * t, 2e-3f) << i;
        }
    }
}
