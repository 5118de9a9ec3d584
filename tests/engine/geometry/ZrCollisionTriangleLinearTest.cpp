#include "engine/geometry/ZrGeomMath.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

using namespace ZrCollision;

namespace {
// Normal +z; the edge p0-p1 along y = 0, p2-p0 along x = 0.
const ZrTriangle kTriangleLinearTri{{0, 0, 0}, {8, 0, 0}, {0, 8, 0}};
}  // namespace

TEST(ZrCollisionTriangleLinear, Lines) {
    Contact c = sentinelContact();
    float t = -1;
    // Parallel to the plane: parameter 0 and the point test of `from`, whatever its distance.
    EXPECT_FALSE(hitTriangleLine(kTriangleLinearTri, {{1, 1, 5}, {1, 0, 0}}, &c, &t));
    EXPECT_EQ(t, 0);
    Contact expected;
    (void)hitTrianglePoint(kTriangleLinearTri, {1, 1, 5}, &expected);
    EXPECT_TRUE(sameContact(c, expected));
    // Through the triangle: minus the depth to the nearest edge, the normal toward it.
    EXPECT_TRUE(hitTriangleLine(kTriangleLinearTri, {{1, 3, 2}, {0, 0, -1}}, &c, &t));
    EXPECT_FLOAT_EQ(t, 2);
    EXPECT_FLOAT_EQ(c.dist, -1);
    EXPECT_VEC_NEAR(c.normal, ZrVector3(-1, 0, 0));
    EXPECT_VEC_NEAR(c.pos, ZrVector3(0, 3, 0));
    EXPECT_TRUE(c.hit);
    // Exactly on an edge: a hit with dist 0 and a zero normal.
    EXPECT_TRUE(hitTriangleLine(kTriangleLinearTri, {{3, 0, 2}, {0, 0, -1}}, &c, &t));
    EXPECT_EQ(c.dist, 0);
    EXPECT_EQ(c.normal, ZrVector3(0, 0, 0));
    // Beyond an edge: the line's point nearest that edge.
    EXPECT_FALSE(hitTriangleLine(kTriangleLinearTri, {{3, -2, 2}, {0, 0, -1}}, &c, &t));
    EXPECT_FLOAT_EQ(c.dist, 2);
    EXPECT_VEC_NEAR(c.pos, ZrVector3(3, -2, 0));
    EXPECT_VEC_NEAR(c.normal, ZrVector3(0, 1, 0));
    // Beyond a corner: toward the corner.
    EXPECT_FALSE(hitTriangleLine(kTriangleLinearTri, {{-3, -4, 2}, {0, 0, -1}}, &c, &t));
    EXPECT_FLOAT_EQ(c.dist, 5);
    // Without a record the parameter is still written.
    t = -1;
    EXPECT_TRUE(hitTriangleLine(kTriangleLinearTri, {{1, 3, 2}, {0, 0, -1}}, nullptr, &t));
    EXPECT_FLOAT_EQ(t, 2);
    // A collinear triangle: every line counts as parallel.
    EXPECT_FALSE(hitTriangleLine({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{1, 3, 2}, {0, 0, -1}}, &c, &t));
    EXPECT_EQ(t, 0);
}

TEST(ZrCollisionTriangleLinear, Rays) {
    Contact c;
    float t = -1;
    // Just above the middle: the start itself, dist minus the travel, the normal the direction.
    EXPECT_TRUE(hitTriangleRay(kTriangleLinearTri, {{2, 2, 0.1f}, {0, 0, -1}}, &c, &t));
    EXPECT_FLOAT_EQ(t, 0.1f);
    EXPECT_TRUE(sameContact(c, Contact({2, 2, 0}, {0, 0, -1}, -0.1f, 0, true)));
    // Near an edge: the edge contact.
    EXPECT_TRUE(hitTriangleRay(kTriangleLinearTri, {{2, 0.5f, 3}, {0, 0, -1}}, &c, &t));
    EXPECT_FLOAT_EQ(c.dist, -0.5f);
    EXPECT_VEC_NEAR(c.normal, ZrVector3(0, -1, 0));
    // Pointing away from the plane: the point test of its start.
    EXPECT_FALSE(hitTriangleRay(kTriangleLinearTri, {{2, 2, 3}, {0, 0, 1}}, &c, &t));
    EXPECT_EQ(t, 0);
    EXPECT_FLOAT_EQ(c.dist, 3);
}

TEST(ZrCollisionTriangleLinear, Segments) {
    Contact c = sentinelContact();
    float s = -1;
    // Lying in the plane far outside: the coplanar routine.
    EXPECT_FALSE(hitTriangleSegment(kTriangleLinearTri, {{20, 20, 0.0005f}, {30, 20, 0.0005f}}, &c, &s));
    EXPECT_FALSE(c.hit);
    EXPECT_VEC_NEAR(c.pos, ZrVector3(4, 4, 0));
    // Over the triangle on one side: the plane contact under the nearer end.
    EXPECT_FALSE(hitTriangleSegment(kTriangleLinearTri, {{2, 2, 3}, {3, 2, 1}}, &c, &s));
    EXPECT_VEC_NEAR(c.pos, ZrVector3(3, 2, 0));
    EXPECT_EQ(c.normal, ZrVector3(0, 0, 1));
    EXPECT_FLOAT_EQ(c.dist, 1);
    EXPECT_FLOAT_EQ(s, std::sqrt(5.0f));
    // Parallel above: under p0, parameter 0.
    EXPECT_FALSE(hitTriangleSegment(kTriangleLinearTri, {{2, 2, 3}, {3, 2, 3}}, &c, &s));
    EXPECT_VEC_NEAR(c.pos, ZrVector3(2, 2, 0));
    EXPECT_EQ(s, 0);
    // Beyond an edge: the parameter of the segment point nearest it.
    EXPECT_FALSE(hitTriangleSegment(kTriangleLinearTri, {{3, -3, 4}, {3, -1, 2}}, &c, &s));
    EXPECT_FLOAT_EQ(c.dist, std::sqrt(5.0f));
    EXPECT_FLOAT_EQ(s, std::sqrt(8.0f));
    // Passing a corner at equal distance from both edges: the second edge of the pair (p2-p0 for p0).
    EXPECT_FALSE(hitTriangleSegment(kTriangleLinearTri, {{-1, -1, 3}, {-1, -1, 1}}, &c, &s));
    EXPECT_NEAR(c.dist, std::sqrt(3.0f), 1e-5f);
    EXPECT_VEC_NEAR(c.pos, ZrVector3(0, 0, 0));
    EXPECT_FLOAT_EQ(s, 2);
    // Crossing.
    EXPECT_TRUE(hitTriangleSegment(kTriangleLinearTri, {{1, 3, 2}, {1, 3, -0.5f}}, &c, &s));
    EXPECT_LT(c.dist, 0);
}

TEST(ZrCollisionTriangleLinear, Capsules) {
    Contact ct = sentinelContact(), cc = sentinelContact();
    // A short capsule is the sphere at p0.
    Contact st, sc;
    EXPECT_EQ(hitTriangleCapsule(kTriangleLinearTri, {{2, 2, 0.5f}, {2, 2, 0.52f}, 1}, &ct, &cc),
              hitTriangleSphere(kTriangleLinearTri, ZrSphere({2, 2, 0.5f}, 1), &st, &sc));
    EXPECT_TRUE(sameContact(ct, st));
    // The axis at exactly its radius from the triangle is no hit.
    EXPECT_FALSE(hitTriangleCapsule(kTriangleLinearTri, {{2, 2, 1}, {3, 2, 1}, 1}, &ct, &cc));
    EXPECT_EQ(ct.dist, 0);
    EXPECT_TRUE(mirroredContacts(ct, cc));
    EXPECT_TRUE(hitTriangleCapsule(kTriangleLinearTri, {{2, 2, 0.5f}, {3, 2, 0.5f}, 1}, &ct, &cc));
    EXPECT_FLOAT_EQ(ct.dist, -0.5f);
    EXPECT_VEC_NEAR(cc.pos, ZrVector3(2, 2, -0.5f));
    EXPECT_TRUE(mirroredContacts(ct, cc));
}

// Over seeded random capsules the records mirror each other, and the
// capsule test agrees with the predicate away from the touching band.
TEST(ZrCollisionTriangleLinear, RandomCapsules) {
    ZrRandomShapes rnd(97);
    for (int i = 0; i < 1000; ++i) {
        const ZrTriangle tri{rnd.point(), rnd.point(), rnd.point()};
        const ZrCapsule cap = rnd.capsule();
        Contact ct, cc;
        const bool hit = hitTriangleCapsule(tri, cap, &ct, &cc);
        EXPECT_TRUE(mirroredContacts(ct, cc)) << i;
        const float d = std::sqrt(getDistanceSqTriangleSegment(tri, cap.axis()));
        if (!hit && d > cap.r + 0.01f) {
            EXPECT_NEAR(ct.dist, d - cap.r, 2e-3f) << i;
        }
        if (d > cap.r + 0.05f || d < cap.r - 0.05f) {
            EXPECT_EQ(hit, isHitTriangleCapsule(tri, cap)) << i;
        }
    }
}
