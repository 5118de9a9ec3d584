#include "engine/geometry/ZrCollisionSweep.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

using namespace ZrCollision;

namespace {
const ZrAABB kSweepBoxBox{{-1, -1, -1}, {1, 1, 1}};
}  // namespace

TEST(ZrCollisionSweepBox, TouchingAtTheStart) {
    Contact a = sentinelContact(), b = sentinelContact();
    float t = -1;
    // Resting on the top face, moving sideways.
    EXPECT_TRUE(sweepSphereAABB(ZrSphere({0, 1.5f, 0}, 0.5f), kSweepBoxBox, {3, 0, 0}, &t, &a, &b));
    EXPECT_EQ(t, 0);
    EXPECT_TRUE(a.hit);
    EXPECT_TRUE(b.hit);
    EXPECT_EQ(a.travel, 0);
    EXPECT_EQ(b.travel, 0);
    EXPECT_FLOAT_EQ(a.dist, 0);
    EXPECT_VEC_NEAR(a.normal, ZrVector3(0, -1, 0));
    // No move: the contact test decides, a miss included.
    t = -1;
    EXPECT_FALSE(sweepSphereAABB(ZrSphere({0, 3, 0}, 0.5f), kSweepBoxBox, {0, -0.02f, 0}, &t, &a, &b));
    EXPECT_EQ(t, 0);
    EXPECT_FALSE(a.hit);
}

TEST(ZrCollisionSweepBox, FaceEdgeAndCorner) {
    Contact a = sentinelContact(), b = sentinelContact();
    float t = -1;
    // Straight at the +x face: the gap minus the radius.
    ASSERT_TRUE(sweepSphereAABB(ZrSphere({5, 0.3f, 0.2f}, 0.5f), kSweepBoxBox, {-6, 0, 0}, &t, &a, &b));
    EXPECT_NEAR(t, 3.5f, 1e-5f);
    EXPECT_TRUE(sameContact(a, Contact({1, 0.3f, 0.2f}, {-1, 0, 0}, 0, t, true)));
    EXPECT_TRUE(sameContact(b, Contact({1, 0.3f, 0.2f}, {1, 0, 0}, 0, 0, true)));
    // Across the edge x = 1, y = 1 (along z), missing the faces' planes by 0.3 each:
    // the rounded edge, the point on the edge, the normal from the centre at impact to it.
    const ZrVector3 c0(4, 1.3f, 0.5f);
    ASSERT_TRUE(sweepSphereAABB(ZrSphere(c0, 0.5f), kSweepBoxBox, {-8, 0, 0}, &t, &a, &b));
    const float expected = 3 - std::sqrt(0.25f - 0.09f);
    EXPECT_NEAR(t, expected, 1e-4f);
    EXPECT_VEC_NEAR(a.pos, ZrVector3(1, 1, 0.5f), 1e-4f);
    const ZrVector3 centre = c0 + ZrVector3(-1, 0, 0) * t;
    EXPECT_VEC_NEAR(a.normal, (a.pos - centre).normalized(), 1e-4f);
    EXPECT_VEC_NEAR(b.normal, -a.normal, 0);
    // At a corner from outside all three slabs: the corner point itself.
    const ZrVector3 dir = ZrVector3(-1, -1, -1).normalized();
    const ZrVector3 start = ZrVector3(1.1f, 1.05f, 1) - dir * 5;
    ASSERT_TRUE(sweepSphereAABB(ZrSphere(start, 0.3f), kSweepBoxBox, dir * 6, &t, &a, &b));
    EXPECT_VEC_NEAR(a.pos, ZrVector3(1, 1, 1), 1e-5f);
    EXPECT_NEAR((start + dir * t - a.pos).length(), 0.3f, 1e-4f);
    // The same path ending before the rounded corner is reached.
    EXPECT_FALSE(sweepSphereAABB(ZrSphere(start, 0.3f), kSweepBoxBox, dir * 4.6f, &t));
}

TEST(ZrCollisionSweepBox, CornerZoneEntryMeetingAnEdgeFirst) {
    // The grown box is entered beyond all three slabs, but the centre crosses
    // the y slab before it meets the corner sphere: the edge along y at
    // x = 1, z = 1 is touched first, with the centre at (1.8, 0.8, 1.6).
    Contact a, b;
    float t = -1;
    const ZrVector3 move(-0.7f * 3, -0.8f * 3, 0);
    ASSERT_TRUE(sweepSphereAABB(ZrSphere({2.5f, 1.6f, 1.6f}, 1), kSweepBoxBox, move, &t, &a, &b));
    EXPECT_NEAR(t, std::sqrt(0.7f * 0.7f + 0.8f * 0.8f), 1e-4f);
    EXPECT_VEC_NEAR(a.pos, ZrVector3(1, 0.8f, 1), 1e-4f);
    EXPECT_VEC_NEAR(a.normal, ZrVector3(-0.8f, 0, -0.6f), 1e-4f);
}

TEST(ZrCollisionSweepBox, MissesAndMovingAway) {
    float t = -1;
    Contact a = sentinelContact();
    // Passing above the box.
    EXPECT_FALSE(sweepSphereAABB(ZrSphere({5, 1.6f, 0}, 0.5f), kSweepBoxBox, {-10, 0, 0}, &t, &a));
    // Stopping short.
    EXPECT_FALSE(sweepSphereAABB(ZrSphere({5, 0, 0}, 0.5f), kSweepBoxBox, {-3.4f, 0, 0}, &t, &a));
    // In the corner zone of the grown box, moving away: backed up by 2r it is still inside.
    EXPECT_FALSE(sweepSphereAABB(ZrSphere({1.4f, 1.4f, 0}, 0.5f), kSweepBoxBox, {1, 1, 0}, &t, &a));
    EXPECT_EQ(t, -1);
    EXPECT_TRUE(sameContact(a, sentinelContact()));
}

TEST(ZrCollisionSweepBox, OrientedBox) {
    const ZrAABB box{{2, 3, 4}, {4, 5, 6}};
    ZrRandomShapes rnd(23);
    for (int i = 0; i < 200; ++i) {
        const ZrSphere s(rnd.point(8), rnd.uniform(0.1f, 1));
        const ZrVector3 move = rnd.point(8);
        float t0 = -1, t1 = -1;
        Contact a0, a1;
        const bool h0 = sweepSphereAABB(s, box, move, &t0, &a0);
        ASSERT_EQ(sweepSphereOBB(s, makeOBB(box), move, &t1, &a1), h0) << i;
        if (h0) {
            EXPECT_NEAR(t0, t1, 1e-4f);
            EXPECT_VEC_NEAR(a0.pos, a1.pos, 1e-4f);
            EXPECT_VEC_NEAR(a0.normal, a1.normal, 1e-4f);
        }
    }
    // Turned 90 degrees about Y: a long box along world z.
    ZrMatrix44 m;
    m.setRow(0, ZrVector4(0, 0, -1, 0));
    m.setRow(2, ZrVector4(1, 0, 0, 0));
    const ZrOBB turned = makeOBB(m, {3, 1, 1});
    Contact a = sentinelContact(), b = sentinelContact();
    float t = -1;
    ASSERT_TRUE(sweepSphereOBB(ZrSphere({0, 0, 10}, 1), turned, {0, 0, -10}, &t, &a, &b));
    EXPECT_NEAR(t, 6, 1e-5f);
    EXPECT_VEC_NEAR(a.pos, ZrVector3(0, 0, 3), 1e-5f);
    EXPECT_VEC_NEAR(a.normal, ZrVector3(0, 0, -1), 1e-6f);
    EXPECT_VEC_NEAR(b.normal, ZrVector3(0, 0, 1), 1e-6f);
    // A miss leaves the records alone.
    a = sentinelContact();
    EXPECT_FALSE(sweepSphereOBB(ZrSphere({5, 0, 10}, 1), turned, {0, 0, -10}, &t, &a));
    EXPECT_TRUE(sameContact(a, sentinelContact()));
    // A singular frame is the identity frame.
    ZrMatrix44 flat;
    flat.setRow(1, ZrVector4(0, 0, 0, 0));
    ASSERT_TRUE(sweepSphereOBB(ZrSphere({5, 0, 0}, 1), makeOBB(flat, {1, 1, 1}), {-5, 0, 0}, &t));
    EXPECT_NEAR(t, 3, 1e-5f);
    // No move: the oriented box's contact test.
    t = -1;
    EXPECT_TRUE(sweepSphereOBB(ZrSphere({0, 0, 3.5f}, 1), turned, {0, 0, 0.01f}, &t, &a, &b));
    EXPECT_EQ(t, 0);
}

TEST(ZrCollisionSweepBox, RandomSweepsStopTouching) {
    ZrRandomShapes rnd(2310);
    int hits = 0;
    for (int i = 0; i < 3000; ++i) {
        const ZrAABB box = rnd.aabb();
        const ZrSphere s(rnd.point(6), rnd.uniform(0.05f, 1.5f));
        const ZrVector3 move = rnd.point(8);
        float t = -1;
        Contact a, b;
        if (!sweepSphereAABB(s, box, move, &t, &a, &b) || t == 0) continue;
        ++hits;
        const float length = move.length();
        ASSERT_LE(t, length * (1 + 1e-5f)) << i;
        const ZrVector3 u = move / length;
        // At the time of contact the sphere touches the box, at the reported point.
        const float d = std::sqrt(getDistanceSqAABBPoint(box, s.pos() + u * t));
        EXPECT_NEAR(d, s.r, 2e-3f) << i;
        EXPECT_LT(getDistanceSqAABBPoint(box, a.pos), 1e-6f) << i;
        EXPECT_NEAR((s.pos() + u * t - a.pos).length(), s.r, 2e-3f) << i;
        // And not before it.
        for (int k = 0; k < 4; ++k) {
            const float tk = t * k / 4;
            EXPECT_GT(std::sqrt(getDistanceSqAABBPoint(box, s.pos() + u * tk)), s.r - 2e-3f) << i;
        }
    }
    EXPECT_GT(hits, 100);
}
