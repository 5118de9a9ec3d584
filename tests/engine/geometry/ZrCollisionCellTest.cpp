#include "engine/geometry/ZrGeomMath.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

using namespace ZrCollision;

namespace {

// The unit cell [0, 2] x [0, 2] at height 1, as a rectangle and as a quad.
const RectXZ kRect{0, 0, 0, 2, 2, 0, 2, 2, 1};
const Quad kQuad = makeQuad({0, 1, 0}, {0, 1, 2}, {2, 1, 0}, {0, 1, 0});

}  // namespace

TEST(ZrCollisionCell, CoplanarSegmentContacts) {
    const ZrTriangle tri{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    const ZrVector3 n(0, 0, 1);
    // p1 inside, p0 outside: pos p1, parameter 0, true.
    Contact c = sentinelContact();
    float s = -1;
    EXPECT_TRUE(getCoplanarContactTriangleSegment(tri, {{-2, 1, 0}, {1, 1, 0}}, n, 0, 0, &c, &s, 0));
    EXPECT_TRUE(sameContact(c, Contact({1, 1, 0}, n, 0, 0, true)));
    EXPECT_EQ(s, 0);
    // Crossing an edge with both ends outside: false, but the record says hit with the normal against the segment.
    EXPECT_FALSE(getCoplanarContactTriangleSegment(tri, {{-1, 1, 0}, {5, 1, 0}}, n, 0, 0, &c, &s, 0));
    EXPECT_TRUE(c.hit);
    EXPECT_EQ(c.dist, 0);
    EXPECT_VEC_NEAR(c.normal, ZrVector3(-1, 0, 0));
    // Apart: the nearest edge point and the unit vector toward the segment.
    EXPECT_FALSE(getCoplanarContactTriangleSegment(tri, {{-2, 1, 0}, {-1, 2, 0}}, n, 0, 0, &c, &s, 0));
    EXPECT_FALSE(c.hit);
    EXPECT_FLOAT_EQ(c.dist, 1);
    EXPECT_VEC_NEAR(c.pos, ZrVector3(0, 2, 0));
    EXPECT_VEC_NEAR(c.normal, ZrVector3(-1, 0, 0));
    EXPECT_NEAR(s, std::sqrt(2.0f), 1e-6f);
}

TEST(ZrCollisionCell, SegmentAgainstRectangle) {
    // Crossing the plane inside the rectangle: the plane contact of the shallower end p1.
    Contact c = sentinelContact();
    float s = -1;
    EXPECT_TRUE(hitLineSegmentRectXZ({{1, 3, 1}, {1, 0, 1}}, kRect, s, c));
    EXPECT_TRUE(c.hit);
    EXPECT_EQ(c.normal, ZrVector3(0, 1, 0));
    EXPECT_VEC_NEAR(c.pos, ZrVector3(1, 1, 1));
    EXPECT_FLOAT_EQ(c.dist, -1);
    EXPECT_FLOAT_EQ(s, 2);
    // Crossing just beyond the corner c3 without touching an edge: the nearer edge, false.
    EXPECT_FALSE(hitLineSegmentRectXZ({{2.3f, 3, 2.1f}, {2.3f, 0, 2.1f}}, kRect, s, c));
    EXPECT_FALSE(c.hit);
    EXPECT_VEC_NEAR(c.pos, ZrVector3(2, 1, 2));
    EXPECT_NEAR(c.dist, std::sqrt(0.09f + 0.01f), 1e-5f);
    // A segment touching the edge c2-c3 from outside: true.
    EXPECT_TRUE(hitLineSegmentRectXZ({{3, 1, 1}, {2, 1, 1}}, kRect, s, c));
    EXPECT_FLOAT_EQ(s, 1);
    EXPECT_TRUE(c.hit);
    // Lying in the plane over the rectangle: the face contact, not a distant edge.
    EXPECT_TRUE(hitLineSegmentRectXZ({{0.5f, 1, 0.5f}, {1.5f, 1, 0.5f}}, kRect, s, c));
    EXPECT_EQ(s, 0);
    EXPECT_TRUE(sameContact(c, Contact({0.5f, 1, 0.5f}, {0, 1, 0}, 0, 0, true)));
}

TEST(ZrCollisionCell, SegmentAgainstQuad) {
    // The quad reports the crossing point (crossing flag set).
    Contact c;
    float s = -1;
    EXPECT_TRUE(hitLineSegmentQuad({{1, 3, 1}, {1, 0, 1}}, kQuad, s, c));
    EXPECT_FLOAT_EQ(s, 2);
    EXPECT_VEC_NEAR(c.pos, ZrVector3(1, 1, 1));
    EXPECT_FALSE(hitLineSegmentQuad({{1, 3, 3}, {1, 0, 3}}, kQuad, s, c));
    EXPECT_VEC_NEAR(c.pos, ZrVector3(1, 1, 2));
    EXPECT_FLOAT_EQ(c.dist, 1);
}

TEST(ZrCollisionCell, SphereAgainstQuad) {
    // Above the face: true, normal -n.
    Contact c = sentinelContact();
    int region = -1;
    EXPECT_TRUE(hitSphereQuad(ZrSphere({1, 1.5f, 1}, 1), kQuad, &c, &region));
    EXPECT_EQ(region, 0);
    EXPECT_EQ(c.normal, ZrVector3(0, -1, 0));
    EXPECT_FLOAT_EQ(c.dist, -0.5f);
    // Touching only at the corner c0: region 5 and the sphere-point record.
    EXPECT_TRUE(hitSphereQuad(ZrSphere({-0.5f, 1.2f, -0.5f}, 1), kQuad, &c, &region));
    EXPECT_EQ(region, 5);
    Contact expected;
    EXPECT_TRUE(hitSpherePoint(ZrSphere({0, 1, 0}, 1), {-0.5f, 1.2f, -0.5f}, &expected));
    EXPECT_TRUE(sameContact(c, expected));
    // Beyond the edge c2-c3 (region 2), too far from it: the capsule-point record, false.
    EXPECT_FALSE(hitSphereQuad(ZrSphere({3.5f, 1.2f, 1}, 1), kQuad, &c, &region));
    EXPECT_EQ(region, 2);
    EXPECT_VEC_NEAR(c.normal, ZrVector3(1.5f, 0.2f, 0).normalized());
    // Without a record the answer is the same.
    EXPECT_TRUE(hitSphereQuad(ZrSphere({-0.5f, 1.2f, -0.5f}, 1), kQuad));
    EXPECT_FALSE(hitSphereQuad(ZrSphere({3.5f, 1.2f, 1}, 1), kQuad));
    // Out of reach of the plane.
    region = -1;
    EXPECT_FALSE(hitSphereQuad(ZrSphere({1, 3, 1}, 1), kQuad, &c, &region));
    EXPECT_EQ(region, -1);
}
