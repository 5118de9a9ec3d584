#include "engine/geometry/ZrCollisionSweep.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

using namespace ZrCollision;

TEST(ZrCollisionSweepBoxPlane, FallingOntoTheGround) {
    // The box [0, 1] x [2, 3] x [0, 1] falls onto y = -1 (height word 1).
    const ZrAABB box{{0, 2, 0}, {1, 3, 1}};
    Contact a = sentinelContact(), b = sentinelContact();
    float t = -1;
    ASSERT_TRUE(sweepAABBPlaneXZ(box, ZrPlaneXZ{1}, {0, -10, 0}, &t, &a, &b));
    // The distance stands in the box's travel; the output is not written.
    EXPECT_EQ(t, -1);
    EXPECT_FLOAT_EQ(a.travel, 3);
    EXPECT_EQ(a.normal, ZrVector3(0, 1, 0));
    EXPECT_EQ(b.normal, ZrVector3(0, -1, 0));
    EXPECT_EQ(a.dist, 0);
    EXPECT_EQ(b.travel, 0);
    EXPECT_TRUE(a.hit && b.hit);
    // A bottom corner, 0.001 above the contact along the move.
    EXPECT_EQ(a.pos, b.pos);
    EXPECT_NEAR(a.pos.y, -1 + 0.001f, 1e-5f);
    EXPECT_TRUE(a.pos.x == 0 || a.pos.x == 1);
    EXPECT_TRUE(a.pos.z == 0 || a.pos.z == 1);
    // Stopping short of the ground.
    EXPECT_FALSE(sweepAABBPlaneXZ(box, ZrPlaneXZ{1}, {0, -2.5f, 0}));
}

TEST(ZrCollisionSweepBoxPlane, SlantedPlaneMatchesTheNearestCorner) {
    const ZrVector3 n = ZrVector3(1, 1, 0).normalized();
    const ZrPlane plane(n, 0);
    const ZrAABB box{{2, 2, -1}, {3, 3, 1}};
    Contact a, b;
    ASSERT_TRUE(sweepAABBPlane(box, plane, {-5, 0, 0}, nullptr, &a, &b));
    // The corner (2, 2, .) reaches the plane after x moves by 4.
    EXPECT_NEAR(a.travel, 4, 1e-5f);
    EXPECT_NEAR(a.pos.x + a.pos.y, 0.001f, 1e-4f);
    EXPECT_VEC_NEAR(a.normal, n, 1e-6f);
    EXPECT_VEC_NEAR(b.normal, -n, 1e-6f);
}

TEST(ZrCollisionSweepBoxPlane, StartsAndMisses) {
    const ZrPlane ground(ZrVector3(0, 1, 0), 0);
    Contact a = sentinelContact(), b = sentinelContact();
    float t = -1;
    // Straddling: the contact test, distance 0.
    ASSERT_TRUE(sweepAABBPlane({{0, -0.2f, 0}, {1, 0.8f, 1}}, ground, {0, -1, 0}, &t, &a, &b));
    EXPECT_EQ(t, 0);
    EXPECT_NEAR(a.dist, -0.2f, 1e-6f);
    // Resting exactly on the plane: not in contact, but a hit at distance 0,
    // also when moving away.
    t = -1;
    ASSERT_TRUE(sweepAABBPlane({{0, 0, 0}, {1, 1, 1}}, ground, {0, 1, 0}, &t, &a));
    EXPECT_EQ(t, -1);
    EXPECT_EQ(a.travel, 0);
    // Moving parallel, or away: false with every output untouched.
    a = sentinelContact();
    b = sentinelContact();
    EXPECT_FALSE(sweepAABBPlane({{0, 1, 0}, {1, 2, 1}}, ground, {5, 0, 0}, &t, &a, &b));
    EXPECT_FALSE(sweepAABBPlane({{0, 1, 0}, {1, 2, 1}}, ground, {0, 5, 0}, &t, &a, &b));
    EXPECT_EQ(t, -1);
    EXPECT_TRUE(sameContact(a, sentinelContact()));
    EXPECT_TRUE(sameContact(b, sentinelContact()));
}

TEST(ZrCollisionSweepBoxPlane, RandomSweepsStopTouching) {
    ZrRandomShapes rnd(25);
    int hits = 0;
    for (int i = 0; i < 2000; ++i) {
        const ZrAABB box = rnd.aabb();
        const ZrPlane plane(rnd.unit(), rnd.uniform(-3, 3));
        const ZrVector3 move = rnd.point(8);
        Contact a;
        float t = -1;
        if (!sweepAABBPlane(box, plane, move, &t, &a) || t == 0) continue;
        ++hits;
        // Moved by the distance, the box's nearest corner lies on the plane.
        const ZrVector3 shift = move.normalized() * a.travel;
        const ZrVector3 c = (box.minpos + box.maxpos) * 0.5f + shift;
        const ZrVector3 e = box.maxpos - (box.minpos + box.maxpos) * 0.5f;
        const ZrVector3 n = plane.normal();
        const float reach = std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z;
        EXPECT_NEAR(std::fabs(n.dot(c) + plane.d), reach, 2e-3f) << i;
        EXPECT_LE(a.travel, move.length() * (1 + 1e-5f)) << i;
    }
    EXPECT_GT(hits, 100);
}
