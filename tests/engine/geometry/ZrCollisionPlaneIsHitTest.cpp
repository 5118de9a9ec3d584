#include "engine/geometry/ZrGeomMath.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

#include <cfloat>

using namespace ZrCollision;

namespace {
const ZrPlane kPlaneIsHitGround(ZrVector3(0, 1, 0), 0);
}  // namespace

TEST(ZrCollisionPlaneIsHit, LinesAndRays) {
    // A parallel line at 1e-7 lies in the plane; at 1e-6 it does not.
    EXPECT_TRUE(isHitLinePlane({{0, 1e-7f, 0}, {1, 0, 0}}, kPlaneIsHitGround));
    EXPECT_FALSE(isHitLinePlane({{0, 1e-6f, 0}, {1, 0, 0}}, kPlaneIsHitGround));
    float t = 0;
    EXPECT_TRUE(intersectLinePlane({{0, 1e-7f, 0}, {1, 0, 0}}, kPlaneIsHitGround, t));
    EXPECT_EQ(t, FLT_MAX);
    EXPECT_TRUE(intersectLinePlane({{0, 2, 0}, {0, 1, 0}}, kPlaneIsHitGround, t));
    EXPECT_FLOAT_EQ(t, -2);
    // A ray in the plane does not hit; a ray starting on the plane pointing away does (t = 0).
    EXPECT_FALSE(isHitRayPlane({{0, 0, 0}, {1, 0, 0}}, kPlaneIsHitGround));
    EXPECT_FALSE(intersectRayPlane({{0, 0, 0}, {1, 0, 0}}, kPlaneIsHitGround, t));
    EXPECT_EQ(t, FLT_MAX);
    EXPECT_TRUE(isHitRayPlane({{0, 0, 0}, {0, 1, 0}}, kPlaneIsHitGround));
    EXPECT_TRUE(intersectRayPlane({{0, 0, 0}, {0, 1, 0}}, kPlaneIsHitGround, t));
    EXPECT_EQ(t, 0);
    // A crossing behind the origin is written but not reported.
    EXPECT_FALSE(intersectRayPlane({{0, 2, 0}, {0, 1, 0}}, kPlaneIsHitGround, t));
    EXPECT_FLOAT_EQ(t, -2);
}

TEST(ZrCollisionPlaneIsHit, VerticalRay) {
    // Against a vertical plane it never hits.
    EXPECT_FALSE(isHitRayYPlane(ZrRayY({0, 5, 0}, -10), ZrPlane(ZrVector3(1, 0, 0), 0)));
    // Down onto a plane below: the hit point's y lies on the plane.
    const ZrPlane below(ZrVector3(0, 1, 0), 1);  // y = -1
    EXPECT_TRUE(isHitRayYPlane(ZrRayY({2, 3, 4}, -8), below));
    Contact cr = sentinelContact(), cp = sentinelContact();
    float t = -1;
    EXPECT_TRUE(castRayYPlane(ZrRayY({2, 3, 4}, -8), below, &t, &cr, &cp));
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_TRUE(sameContact(cr, Contact({2, -1, 4}, {0, -1, 0}, 0, 0.5f, true)));
    EXPECT_TRUE(mirroredContacts(cr, cp));
    // From below a plane whose normal points up: the ray's normal +n, the plane's -n.
    EXPECT_TRUE(castRayYPlane(ZrRayY({0, -3, 0}, 4), below, &t, &cr, &cp));
    EXPECT_EQ(cr.normal, ZrVector3(0, 1, 0));
    EXPECT_EQ(cp.normal, ZrVector3(0, -1, 0));
    // Pointing away: false, nothing written.
    cr = sentinelContact();
    t = -1;
    EXPECT_FALSE(castRayYPlane(ZrRayY({0, 3, 0}, 4), below, &t, &cr, &cp));
    EXPECT_EQ(t, -1);
    EXPECT_TRUE(sameContact(cr, sentinelContact()));
}

TEST(ZrCollisionPlaneIsHit, Segments) {
    float t = 0;
    // Ending exactly on the plane hits; ending short by less than the tolerance (t^2 - L^2) also hits.
    EXPECT_TRUE(isHitSegmentPlane({{0, 3, 0}, {0, 0, 0}}, kPlaneIsHitGround));
    EXPECT_TRUE(intersectSegmentPlane({{0, 3, 0}, {0, 0.01f, 0}}, kPlaneIsHitGround, t, 0.1f));
    EXPECT_FLOAT_EQ(t, 3);
    EXPECT_FALSE(intersectSegmentPlane({{0, 3, 0}, {0, 0.1f, 0}}, kPlaneIsHitGround, t, 0.1f));
    EXPECT_FALSE(isHitSegmentPlane({{0, 3, 0}, {0, 0.01f, 0}}, kPlaneIsHitGround));
    // A zero-length segment has no direction: parallel, no crossing.
    EXPECT_FALSE(intersectSegmentPlane({{0, 0, 0}, {0, 0, 0}}, kPlaneIsHitGround, t, 1));
    EXPECT_EQ(t, FLT_MAX);
}

TEST(ZrCollisionPlaneIsHit, BoxesAndCapsules) {
    // A box touching the plane with a face hits.
    EXPECT_TRUE(isHitAABBPlane({{0, 0, 0}, {1, 1, 1}}, kPlaneIsHitGround));
    EXPECT_FALSE(isHitAABBPlane({{0, 0.01f, 0}, {1, 1, 1}}, kPlaneIsHitGround));
    // The oriented box's axes as stored: a frame scaled by 2 doubles the projected radius.
    ZrOBB obb;
    obb.extent = ZrVector3(1, 1, 1);
    obb.coord.setRow(3, {0, 1.5f, 0, 1});
    EXPECT_FALSE(isHitOBBPlane(obb, kPlaneIsHitGround));
    obb.coord.m[1][1] = 2;
    EXPECT_TRUE(isHitOBBPlane(obb, kPlaneIsHitGround));

    // Radius 1, axis 5 below the plane (its back): a hit; 5 above: none; a near-zero capsule below: none.
    EXPECT_TRUE(isHitCapsulePlane({{0, -5, 0}, {3, -5, 0}, 1}, kPlaneIsHitGround));
    EXPECT_TRUE(isHitCapsulePlane({{0, -5, 0}, {0, -6, 0}, 1}, kPlaneIsHitGround));
    EXPECT_FALSE(isHitCapsulePlane({{0, 5, 0}, {3, 5, 0}, 1}, kPlaneIsHitGround));
    EXPECT_FALSE(isHitCapsulePlane({{0, -5, 0}, {1e-4f, -5, 0}, 1}, kPlaneIsHitGround));
    EXPECT_TRUE(isHitCapsulePlane({{0, 0.5f, 0}, {0, 0.5f, 0}, 1}, kPlaneIsHitGround));
    // Crossing, and reaching the plane from above with either end.
    EXPECT_TRUE(isHitCapsulePlane({{0, 5, 0}, {0, -5, 0}, 0.1f}, kPlaneIsHitGround));
    EXPECT_TRUE(isHitCapsulePlane({{0, 5, 0}, {0, 1, 0}, 1}, kPlaneIsHitGround));
    EXPECT_TRUE(isHitCapsulePlane({{0, 1, 0}, {0, 5, 0}, 1}, kPlaneIsHitGround));
    EXPECT_FALSE(isHitCapsulePlane({{0, 5, 0}, {0, 1.01f, 0}, 1}, kPlaneIsHitGround));
}

// Over seeded random shapes the predicates agree with the contact tests,
// except for the quirks kept on purpose: the predicate of a capsule treats the
// back of the plane as solid, and the contact tests of near-parallel lines
// use their own tolerance.
TEST(ZrCollisionPlaneIsHit, PredicatesAgreeWithContactTests) {
    ZrRandomShapes rnd(5);
    for (int i = 0; i < 2000; ++i) {
        const ZrPlane plane(rnd.unit(), rnd.uniform(-2, 2));
        const ZrAABB box = rnd.aabb();
        EXPECT_EQ(isHitAABBPlane(box, plane), hitAABBPlane(box, plane));
        const ZrOBB obb = makeOBB(box);
        EXPECT_EQ(isHitOBBPlane(obb, plane), hitOBBPlane(obb, plane));

        const ZrCapsule cap = rnd.capsule();
        const float s0 = getSignedDistance(plane, cap.p0), s1 = getSignedDistance(plane, cap.p1);
        if (!(s0 < -cap.r && s1 < -cap.r)) {
            EXPECT_EQ(isHitCapsulePlane(cap, plane), hitCapsulePlane(cap, plane)) << i;
        } else {
            EXPECT_TRUE(isHitCapsulePlane(cap, plane));
            EXPECT_FALSE(hitCapsulePlane(cap, plane));
        }

        const ZrRay ray = rnd.ray();
        if (std::fabs(ray.dir.dot(plane.normal())) >= TOLERANCE) {
            EXPECT_EQ(isHitRayPlane(ray, plane), hitRayPlane(ray, plane));
            EXPECT_EQ(isHitLinePlane({ray.from, ray.dir}, plane), hitLinePlane({ray.from, ray.dir}, plane));
        }
        const ZrLineSegment seg = rnd.segment();
        float d0, d1;
        if (std::fabs(getSegmentFrame(seg).u.dot(plane.normal())) >= TOLERANCE) {
            EXPECT_EQ(isHitSegmentPlane(seg, plane), hitPlaneLineSegment(plane, seg, d0, d1, nullptr, nullptr, true));
        }
    }
}
