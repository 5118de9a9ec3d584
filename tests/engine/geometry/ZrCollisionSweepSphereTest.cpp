#include "engine/geometry/ZrGeomMath.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

using namespace ZrCollision;

TEST(ZrCollisionSweepSphere, Spheres) {
    Contact a = sentinelContact(), b = sentinelContact();
    float t = -1;
    // Along x into a sphere: centres meet at distance 2 (radii 1 and 1) after 8.
    EXPECT_TRUE(sweepSphereSphere(ZrSphere({0, 0, 0}, 1), ZrSphere({10, 0, 0}, 1), {20, 0, 0}, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 8);
    EXPECT_TRUE(sameContact(a, Contact({9, 0, 0}, {1, 0, 0}, 0, 8, true)));
    EXPECT_TRUE(sameContact(b, Contact({9, 0, 0}, {-1, 0, 0}, 0, 0, true)));
    // Touching at the start: the contact test, distance 0.
    EXPECT_TRUE(sweepSphereSphere(ZrSphere({0, 0, 0}, 1), ZrSphere({2, 0, 0}, 1), {-5, 0, 0}, &t, &a, &b));
    EXPECT_EQ(t, 0);
    EXPECT_EQ(a.dist, 0);
    // Exactly at the end of the move: false, but distance and records written with hit clear.
    a = sentinelContact();
    EXPECT_FALSE(sweepSphereSphere(ZrSphere({0, 0, 0}, 1), ZrSphere({10, 0, 0}, 1), {8, 0, 0}, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 8);
    EXPECT_FALSE(a.hit);
    EXPECT_EQ(a.pos, ZrVector3(9, 0, 0));
    // Missing the grown sphere writes nothing; a move of squared length below epsilon is no move.
    t = -1;
    EXPECT_FALSE(sweepSphereSphere(ZrSphere({0, 0, 0}, 1), ZrSphere({10, 3, 0}, 1), {20, 0, 0}, &t));
    EXPECT_EQ(t, -1);
    EXPECT_FALSE(sweepSphereSphere(ZrSphere({0, 0, 0}, 1), ZrSphere({2.5f, 0, 0}, 1), {1e-4f, 0, 0}, &t));
    EXPECT_EQ(t, 0);
    // Zero radii through each other's centres: no division by zero.
    EXPECT_TRUE(sweepSphereSphere(ZrSphere({0, 0, 0}, 0), ZrSphere({5, 0, 0}, 0), {10, 0, 0}, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 5);
}

TEST(ZrCollisionSweepSphere, Capsules) {
    const ZrCapsule cap{{10, -2, 0}, {10, 2, 0}, 1};
    Contact a = sentinelContact(), b = sentinelContact();
    float t = -1;
    EXPECT_TRUE(sweepSphereCapsule(ZrSphere({0, 1, 0}, 1), cap, {20, 0, 0}, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 8);
    EXPECT_TRUE(sameContact(a, Contact({9, 1, 0}, {1, 0, 0}, 0, 8, true)));
    EXPECT_TRUE(sameContact(b, Contact({9, 1, 0}, {-1, 0, 0}, 0, 3, true)));
    // Exactly at the end of the move counts.
    EXPECT_TRUE(sweepSphereCapsule(ZrSphere({0, 1, 0}, 1), cap, {8, 0, 0}, &t, &a, &b));
    // On the p0 cap the capsule's travel is 0.
    EXPECT_TRUE(sweepSphereCapsule(ZrSphere({10, -10, 0}, 1), cap, {0, 20, 0}, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 6);
    EXPECT_EQ(b.travel, 0);
    EXPECT_VEC_NEAR(b.pos, ZrVector3(10, -3, 0));
    // A move of squared length 0.0005 is no move: the contact test, distance 0.
    EXPECT_FALSE(sweepSphereCapsule(ZrSphere({0, 1, 0}, 1), cap, {0.02f, 0.01f, 0}, &t, &a, &b));
    EXPECT_EQ(t, 0);
    EXPECT_FLOAT_EQ(a.dist, 8);
    // Overlapping at the start: true with hit set, distance 0.
    EXPECT_TRUE(sweepSphereCapsule(ZrSphere({9.5f, 0, 0}, 1), cap, {5, 0, 0}, &t, &a, &b));
    EXPECT_EQ(t, 0);
    EXPECT_TRUE(a.hit);
    // Coincident ends: exactly the sphere sweep.
    const ZrCapsule dot{{10, 0, 0}, {10, 0, 0}, 1};
    Contact c = sentinelContact(), d = sentinelContact();
    float u = -1;
    EXPECT_EQ(sweepSphereCapsule(ZrSphere({0, 0.5f, 0}, 1), dot, {20, 0, 0}, &t, &a, &b),
              sweepSphereSphere(ZrSphere({0, 0.5f, 0}, 1), ZrSphere({10, 0, 0}, 1), {20, 0, 0}, &u, &c, &d));
    EXPECT_EQ(t, u);
    EXPECT_TRUE(sameContact(a, c));
    EXPECT_TRUE(sameContact(b, d));
}

TEST(ZrCollisionSweepSphere, Planes) {
    const ZrPlane ground(ZrVector3(0, 1, 0), 0);
    Contact a = sentinelContact(), b = sentinelContact();
    float t = -1;
    EXPECT_TRUE(sweepSpherePlane(ZrSphere({0, 5, 0}, 1), ground, {0, -8, 0}, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 4);
    EXPECT_TRUE(sameContact(a, Contact({0, 0, 0}, {0, -1, 0}, 0, 4, true)));
    EXPECT_TRUE(sameContact(b, Contact({0, 0, 0}, {0, 1, 0}, 0, 0, true)));
    // Just touching at the start is not contact for the general plane: a hit at distance 0, moving away too.
    EXPECT_TRUE(sweepSpherePlane(ZrSphere({0, 1, 0}, 1), ground, {0, 3, 0}, &t, &a, &b));
    EXPECT_EQ(t, 0);
    // Moving away: a negative distance, false, records written.
    EXPECT_FALSE(sweepSpherePlane(ZrSphere({0, 5, 0}, 1), ground, {0, 2, 0}, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, -4);
    EXPECT_FALSE(a.hit);
    // Parallel: both records cleared.
    a = sentinelContact();
    EXPECT_FALSE(sweepSpherePlane(ZrSphere({0, 5, 0}, 1), ground, {3, 0, 0}, &t, &a, &b));
    EXPECT_TRUE(sameContact(a, Contact({0, 0, 0}, {0, 0, 0}, 0, 0, false)));
    // Below the plane moving up.
    EXPECT_TRUE(sweepSpherePlane(ZrSphere({0, -5, 0}, 1), ground, {0, 8, 0}, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 4);
    EXPECT_EQ(b.normal, ZrVector3(0, -1, 0));

    // The horizontal plane y = 0: touching at the start counts as contact.
    EXPECT_TRUE(sweepSpherePlaneXZ(ZrSphere({0, 1, 0}, 1), ZrPlaneXZ{0}, {0, 3, 0}, &t, &a, &b));
    EXPECT_TRUE(sweepSpherePlaneXZ(ZrSphere({0, 5, 0}, 1), ZrPlaneXZ{0}, {0, -8, 0}, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 4);
    EXPECT_EQ(a.pos, ZrVector3(0, 0, 0));
    EXPECT_TRUE(sweepSpherePlaneXZ(ZrSphere({0, -5, 0}, 1), ZrPlaneXZ{0}, {0, 8, 0}, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 4);
    // Parallel: nothing written.
    a = sentinelContact();
    t = -1;
    EXPECT_FALSE(sweepSpherePlaneXZ(ZrSphere({0, 5, 0}, 1), ZrPlaneXZ{0}, {3, 0, 0}, &t, &a));
    EXPECT_EQ(t, -1);
    EXPECT_EQ(a.dist, -777);
}

// Over seeded random moves: where a sweep hits, the mover placed at the
// reported distance touches the obstacle; and where the end position
// overlaps the obstacle, the sweep reports a hit.
TEST(ZrCollisionSweepSphere, RandomSweepsTouchAtTheReportedDistance) {
    ZrRandomShapes rnd(53);
    for (int i = 0; i < 1000; ++i) {
        const ZrSphere s(rnd.point(), rnd.uniform(0.1f, 1));
        const ZrVector3 move = rnd.point(6);
        const ZrVector3 dir = move.normalized();
        const ZrSphere o = rnd.sphere();
        const ZrCapsule c = rnd.capsule();
        float t = 0;
        Contact a, b;
        if (!isHitSphereSphere(s, o) && sweepSphereSphere(s, o, move, &t, &a, &b)) {
            EXPECT_NEAR((s.pos() + dir * t - o.pos()).length(), s.r + o.r, 1e-3f) << i;
            EXPECT_EQ(a.normal, -b.normal);
            EXPECT_VEC_NEAR(a.pos, b.pos, 1e-4f);
            EXPECT_EQ(a.travel, t);
        }
        // Ending clearly inside the obstacle: the sweep hits.
        const ZrSphere end(s.pos() + move, s.r);
        if ((end.pos() - o.pos()).length() < s.r + o.r - 1e-3f) {
            EXPECT_TRUE(sweepSphereSphere(s, o, move)) << i;
        }
        if (!isHitCapsuleSphere(c, s) && sweepSphereCapsule(s, c, move, &t, &a, &b)) {
            EXPECT_NEAR(std::sqrt(getDistanceSqSegmentPoint(c.axis(), s.pos() + dir * t)), s.r + c.r, 2e-3f) << i;
            EXPECT_VEC_NEAR(a.pos, b.pos, 1e-4f);
        }
        if (isHitCapsuleSphere(c, end)) {
            EXPECT_TRUE(sweepSphereCapsule(s, c, move)) << i;
        }
    }
}
