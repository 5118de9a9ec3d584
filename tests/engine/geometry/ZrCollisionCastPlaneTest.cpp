#include "engine/geometry/ZrGeomMath.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

using namespace ZrCollision;

namespace {
const ZrPlane kCastPlaneUp(ZrVector3(0, 1, 0), -1);  // y = 1
const ZrTriangle kCastPlaneTri{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
}  // namespace

TEST(ZrCollisionCastPlane, Planes) {
    Contact a = sentinelContact(), b = sentinelContact();
    float t = -1;
    // Starting exactly on the plane: distance 0; pointing away: a miss.
    EXPECT_TRUE(castRayPlane({{0, 1, 0}, {0, 1, 0}}, kCastPlaneUp, &t, &a, &b));
    EXPECT_EQ(t, 0);
    EXPECT_FALSE(castRayPlane({{0, 2, 0}, {0, 1, 0}}, kCastPlaneUp));
    // From below: the b-record faces the start side.
    EXPECT_TRUE(castRayPlane({{0, -1, 0}, {0, 1, 0}}, kCastPlaneUp, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 2);
    EXPECT_TRUE(sameContact(a, Contact({0, 1, 0}, {0, 1, 0}, 0, 2, true)));
    EXPECT_TRUE(sameContact(b, Contact({0, 1, 0}, {0, -1, 0}, 0, 2, true)));

    // A parallel line: false, but distance 0 and records at `from` with hit clear.
    a = sentinelContact();
    EXPECT_FALSE(castLinePlane({{3, 5, 0}, {1, 0, 0}}, kCastPlaneUp, &t, &a, &b));
    EXPECT_EQ(t, 0);
    EXPECT_TRUE(sameContact(a, Contact({3, 5, 0}, {0, -1, 0}, 0, 0, false)));
    EXPECT_TRUE(sameContact(b, Contact({3, 5, 0}, {0, 1, 0}, 0, 0, false)));
    // Within EPSILON of the plane: distance 0 and true.
    EXPECT_TRUE(castLinePlane({{3, 1 + 1e-8f, 0}, {1, 0, 0}}, kCastPlaneUp, &t, &a));
    EXPECT_EQ(t, 0);
    // Negative distances along a line; the normal is always the plane's own.
    EXPECT_TRUE(castLinePlane({{0, 3, 0}, {0, 1, 0}}, kCastPlaneUp, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, -2);
    EXPECT_EQ(b.normal, ZrVector3(0, 1, 0));

    // Horizontal planes (y = 1 for h = -1).
    EXPECT_TRUE(castRayPlaneXZ({{0, 3, 0}, ZrVector3(1, -1, 0).normalized()}, ZrPlaneXZ{-1}, &t, &a, &b));
    EXPECT_VEC_NEAR(a.pos, ZrVector3(2, 1, 0));
    EXPECT_EQ(b.normal, ZrVector3(0, 1, 0));
    EXPECT_FLOAT_EQ(b.travel, t);
    EXPECT_TRUE(castRayYPlaneXZ(ZrRayY({4, -2, 5}, 1), ZrPlaneXZ{-1}, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 3);
    EXPECT_TRUE(sameContact(b, Contact({4, 1, 5}, {0, -1, 0}, 0, 3, true)));
    EXPECT_FALSE(castRayYPlaneXZ(ZrRayY({4, -2, 5}, -1), ZrPlaneXZ{-1}));
    // Crossing exactly at p1: the full length.
    EXPECT_TRUE(castSegmentPlaneXZ({{0, 4, 0}, {0, 1, 0}}, ZrPlaneXZ{-1}, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 3);
    EXPECT_FALSE(castSegmentPlaneXZ({{0, 4, 0}, {0, 1.5f, 0}}, ZrPlaneXZ{-1}, &t));
}

TEST(ZrCollisionCastPlane, Triangles) {
    Contact a = sentinelContact(), b = sentinelContact();
    float t = -1;
    // The back face hits; the b-record faces the ray's start side.
    EXPECT_TRUE(castRayTriangle({{0.2f, 0.2f, -1}, {0, 0, 1}}, kCastPlaneTri, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 1);
    EXPECT_EQ(b.normal, ZrVector3(0, 0, -1));
    EXPECT_TRUE(mirroredContacts(a, b));
    // The line's b-record normal is the triangle's own; its travel and hit are not written.
    b = sentinelContact();
    EXPECT_TRUE(castLineTriangle({{0.2f, 0.2f, -1}, {0, 0, 1}}, kCastPlaneTri, &t, &a, &b));
    EXPECT_EQ(b.normal, ZrVector3(0, 0, 1));
    EXPECT_EQ(b.travel, -777);
    EXPECT_TRUE(b.hit);
    // 0.005 outside an edge of length 1 still counts as inside; 0.02 does not, the records stay written.
    EXPECT_TRUE(castRayTriangle({{0.5f, -0.005f, 1}, {0, 0, -1}}, kCastPlaneTri, &t));
    a = sentinelContact();
    EXPECT_FALSE(castRayTriangle({{0.5f, -0.02f, 1}, {0, 0, -1}}, kCastPlaneTri, &t, &a));
    EXPECT_VEC_NEAR(a.pos, ZrVector3(0.5f, -0.02f, 0));

    // Segments: through, in the plane across an edge, in the plane crossing nothing, parallel off the plane.
    EXPECT_TRUE(castSegmentTriangle({{0.2f, 0.2f, 1}, {0.2f, 0.2f, -1}}, kCastPlaneTri, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 1);
    EXPECT_TRUE(castSegmentTriangle({{-1, 0.2f, 0}, {0.3f, 0.2f, 0}}, kCastPlaneTri, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 1);
    EXPECT_VEC_NEAR(a.pos, ZrVector3(0, 0.2f, 0));
    EXPECT_EQ(a.normal, ZrVector3(1, 0, 0));
    EXPECT_EQ(b.normal, ZrVector3(-1, 0, 0));
    EXPECT_FALSE(castSegmentTriangle({{0.1f, 0.1f, 0}, {0.2f, 0.3f, 0}}, kCastPlaneTri, &t, &a, &b));
    EXPECT_EQ(t, NO_CROSSING);
    EXPECT_FALSE(a.hit);
    // Parallel to an edge inside the triangle: the lines never meet, no hit.
    EXPECT_FALSE(castSegmentTriangle({{0.1f, 0.1f, 0}, {0.5f, 0.1f, 0}}, kCastPlaneTri, &t));
    t = -1;
    a = sentinelContact();
    EXPECT_FALSE(castSegmentTriangle({{0.1f, 0.1f, 0.002f}, {0.5f, 0.1f, 0.002f}}, kCastPlaneTri, &t, &a));
    EXPECT_EQ(t, -1);
    EXPECT_EQ(a.dist, -777);
    // A triangle without area is never hit.
    const ZrTriangle flat{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    EXPECT_FALSE(castLineTriangle({{0.5f, 0, 0}, {0, 0, 1}}, flat));
    EXPECT_FALSE(castSegmentTriangle({{0.5f, -1, 0}, {0.5f, 1, 0}}, flat));
    EXPECT_FALSE(castRayTriangle({{0.5f, 0, -1}, {0, 0, 1}}, flat));
}

// The edge tolerance holds on every edge of either winding: a ray 0.005 beyond
// an edge's midpoint still hits, one 0.02 beyond misses.
TEST(ZrCollisionCastPlane, RayTriangleToleranceOnEachEdge) {
    const ZrTriangle wound[2] = {kCastPlaneTri, {kCastPlaneTri.p0, kCastPlaneTri.p2, kCastPlaneTri.p1}};
    const struct {
        float beyond;
        bool hit;
    } cases[] = {{0.005f, true}, {0.02f, false}, {-0.1f, true}};
    for (const ZrTriangle& tri : wound) {
        const ZrVector3 corners[3] = {tri.p0, tri.p1, tri.p2};
        const ZrVector3 centroid = (tri.p0 + tri.p1 + tri.p2) * (1.0f / 3);
        for (int e = 0; e < 3; ++e) {
            const ZrVector3 mid = (corners[e] + corners[(e + 1) % 3]) * 0.5f;
            ZrVector3 out = (corners[(e + 1) % 3] - corners[e]).cross({0, 0, 1}).normalized();
            if (out.dot(mid - centroid) < 0) out = -out;
            for (const auto& c : cases) {
                const ZrVector3 q = mid + out * c.beyond;
                EXPECT_EQ(castRayTriangle({q + ZrVector3(0, 0, 2), {0, 0, -1}}, tri), c.hit)
                    << "edge " << e << " beyond " << c.beyond;
                EXPECT_EQ(castRayTriangle({q - ZrVector3(0, 0, 2), {0, 0, 1}}, tri), c.hit)
                    << "edge " << e << " beyond " << c.beyond << " from below";
            }
        }
    }
}

// Over seeded random rays and segments the casts agree with the overlap predicates.
// The cast's edge test runs the three edges side by side; it must answer as
// the scalar edge test does, also for points a few ulps either side of the
// -0.01 tolerance on one edge, at large, small and unit scales and for either
// winding.
TEST(ZrCollisionCastPlane, EdgeTestInLanesAnswersAsTheScalarTest) {
    ZrRandomShapes rnd(29);
    int passed = 0, probed = 0;
    for (int i = 0; i < 20000; ++i) {
        const float scale = i % 3 == 0 ? 200.0f : (i % 3 == 1 ? 0.05f : 1.0f);
        const ZrTriangle tri{rnd.point(scale), rnd.point(scale), rnd.point(scale)};
        const TriangleNormal normal = getTriangleNormalSpan(tri);
        if (!normal.spans) continue;
        const ZrVector3 n = normal.n;
        ZrVector3 q;
        if (i % 4 == 0) {
            q = rnd.point(1.5f * scale);
        } else {
            // Beside edge e, so that its value (twice the signed area, times |n|)
            // sits near the tolerance: 0.01 / |edge| outside, nudged by a few ulps.
            const ZrVector3 corners[3] = {tri.p0, tri.p1, tri.p2};
            const int e = rnd.pick(3);
            const ZrVector3 a = corners[e], b = corners[(e + 1) % 3], along = b - a;
            const ZrVector3 out = along.cross(n).normalized();
            const float beside = rnd.nudgeUlps(0.01f / along.length());
            q = a + along * rnd.uniform(0.1f, 0.9f) + out * beside + n * rnd.uniform(-scale, scale);
            ++probed;
        }
        const bool scalar = passesTriangleEdgeTestSpanning(tri, n, q);
        ASSERT_EQ(passesTriangleEdgeTestWide(tri, n, q), scalar) << i;
        passed += scalar;
    }
    EXPECT_GT(probed, 10000);
    // Both answers occur.
    EXPECT_GT(passed, 2000);
    EXPECT_LT(passed, 18000);
}

TEST(ZrCollisionCastPlane, CastsAgreeWithPredicates) {
    ZrRandomShapes rnd(19);
    for (int i = 0; i < 2000; ++i) {
        const ZrTriangle tri{rnd.point(), rnd.point(), rnd.point()};
        const ZrRay ray{rnd.point(6), rnd.unit()};
        EXPECT_EQ(castRayTriangle(ray, tri), isHitTriangleRay(tri, ray)) << i;
        const ZrLineSegment seg = rnd.segment();
        EXPECT_EQ(castSegmentTriangle(seg, tri), isHitTriangleSegment(tri, seg)) << i;
        const ZrPlane plane(rnd.unit(), rnd.uniform(-2, 2));
        EXPECT_EQ(castRayPlane(ray, plane), isHitRayPlane(ray, plane)) << i;
    }
}
