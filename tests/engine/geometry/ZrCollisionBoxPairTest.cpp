#include "engine/geometry/ZrGeomMath.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

using namespace ZrCollision;

namespace {

const ZrAABB kUnit{{0, 0, 0}, {1, 1, 1}};

bool inBox(const ZrAABB& b, const ZrVector3& p, float tol = 1e-5f) {
    for (int k = 0; k < 3; ++k)
        if (p[k] < b.minpos[k] - tol || p[k] > b.maxpos[k] + tol) return false;
    return true;
}

}  // namespace

TEST(ZrCollisionBoxPair, SphereAgainstBox) {
    Contact cs = sentinelContact(), cb = sentinelContact();
    // Surface just touching a face: a hit with dist 0.
    EXPECT_TRUE(hitSphereAABB(ZrSphere({3, 0.5f, 0.5f}, 2), kUnit, &cs, &cb));
    EXPECT_EQ(cs.dist, 0);
    EXPECT_TRUE(cs.hit);
    EXPECT_TRUE(mirroredContacts(cs, cb));
    EXPECT_TRUE(sameContact(cb, Contact({1, 0.5f, 0.5f}, {1, 0, 0}, 0, 0, true)));
    EXPECT_VEC_NEAR(cs.pos, ZrVector3(1, 0.5f, 0.5f));
    // Centred inside: the nearest face, dist -(depth + radius).
    EXPECT_TRUE(hitSphereAABB(ZrSphere({0.5f, 0.9f, 0.5f}, 0.25f), kUnit, &cs, &cb));
    EXPECT_EQ(cb.normal, ZrVector3(0, 1, 0));
    EXPECT_VEC_NEAR(cb.pos, ZrVector3(0.5f, 1, 0.5f));
    EXPECT_NEAR(cb.dist, -0.35f, 1e-6f);
    EXPECT_VEC_NEAR(cs.pos, ZrVector3(0.5f, 0.65f, 0.5f));
    EXPECT_TRUE(mirroredContacts(cs, cb));
    // Apart: records written, false.
    EXPECT_FALSE(hitSphereAABB(ZrSphere({4, 4, 0.5f}, 1), kUnit, &cs, &cb));
    EXPECT_NEAR(cs.dist, std::sqrt(18.0f) - 1, 1e-5f);
    EXPECT_VEC_NEAR(cb.pos, ZrVector3(1, 1, 0.5f));
}

TEST(ZrCollisionBoxPair, MeetingBoxes) {
    // B overlaps A by 0.1 along x and 0.5 along y and z.
    const ZrAABB b{{0.9f, 0.5f, 0.5f}, {1.9f, 1.5f, 1.5f}};
    Contact ca = sentinelContact(), cb = sentinelContact();
    EXPECT_TRUE(hitAABBAABB(kUnit, b, &ca, &cb, true, true));
    EXPECT_EQ(ca.normal, ZrVector3(1, 0, 0));
    EXPECT_FLOAT_EQ(ca.dist, -0.1f);
    EXPECT_TRUE(mirroredContacts(ca, cb));
    EXPECT_EQ(cb.pos, ZrVector3(0.9f, 0.5f, 0.5f));
    EXPECT_VEC_NEAR(ca.pos, ZrVector3(1.0f, 0.5f, 0.5f));
    // Without points both pos are zero; normal and dist stay.
    EXPECT_TRUE(hitAABBAABB(kUnit, b, &ca, &cb, false, true));
    EXPECT_EQ(ca.pos, ZrVector3(0, 0, 0));
    EXPECT_EQ(cb.pos, ZrVector3(0, 0, 0));
    EXPECT_FLOAT_EQ(ca.dist, -0.1f);
    // Sharing a face: dist 0, hit, normal along that axis.
    EXPECT_TRUE(hitAABBAABB(kUnit, {{0, 1, 0}, {1, 2, 1}}, &ca, &cb));
    EXPECT_EQ(ca.dist, 0);
    EXPECT_EQ(ca.normal, ZrVector3(0, 1, 0));
    EXPECT_TRUE(ca.hit);
    // Identical cubes: the tie rules pick the minus side of z.
    EXPECT_TRUE(hitAABBAABB(kUnit, kUnit, &ca, &cb));
    EXPECT_EQ(ca.normal, ZrVector3(0, 0, -1));
    EXPECT_EQ(ca.dist, -1);
    // Two bars crossing with no corner of either face in the other box: a point
    // in both boxes' ranges on A's face, and pB = pA + n d.
    const ZrAABB barA{{0, 1, 0}, {4, 2, 1}}, barB{{1.5f, 0, 0.8f}, {2.5f, 3, 2}};
    EXPECT_TRUE(hitAABBAABB(barA, barB, &ca, &cb));
    EXPECT_EQ(ca.normal, ZrVector3(0, 0, 1));
    EXPECT_FLOAT_EQ(ca.dist, -0.2f);
    EXPECT_VEC_NEAR(ca.pos, ZrVector3(2, 1.5f, 1));
    EXPECT_VEC_NEAR(cb.pos, ZrVector3(2, 1.5f, 0.8f));
}

TEST(ZrCollisionBoxPair, SeparatedBoxes) {
    Contact ca = sentinelContact(), cb = sentinelContact();
    // Apart along x only, by 2.
    EXPECT_FALSE(hitAABBAABB(kUnit, {{3, 0.5f, 0.5f}, {4, 2, 2}}, &ca, &cb));
    EXPECT_EQ(ca.dist, 2);
    EXPECT_EQ(ca.normal, ZrVector3(1, 0, 0));
    EXPECT_FALSE(ca.hit);
    EXPECT_TRUE(mirroredContacts(ca, cb));
    EXPECT_VEC_NEAR(cb.pos - ca.pos, ZrVector3(2, 0, 0));
    EXPECT_FALSE(hitAABBAABB({{3, 0.5f, 0.5f}, {4, 2, 2}}, kUnit, &ca, &cb));
    EXPECT_EQ(ca.normal, ZrVector3(-1, 0, 0));
    // Face rectangles crossing: the first edge pair at the gap, A's z-maximum
    // edge (0, 2, 1)-(4, 2, 1) with B's z-minimum edge (1.5, 0, 2)-(1.5, 3, 2).
    const ZrAABB barA{{0, 1, 0}, {4, 2, 1}}, barB{{1.5f, 0, 2}, {2.5f, 3, 3}};
    EXPECT_FALSE(hitAABBAABB(barA, barB, &ca, &cb));
    EXPECT_EQ(ca.dist, 1);
    EXPECT_VEC_NEAR(ca.pos, ZrVector3(1.5f, 2, 1));
    EXPECT_VEC_NEAR(cb.pos, ZrVector3(1.5f, 2, 2));
    // Apart along two axes: the facing edges.
    EXPECT_FALSE(hitAABBAABB(kUnit, {{2, 3, 0.5f}, {3, 4, 2}}, &ca, &cb));
    EXPECT_FLOAT_EQ(ca.dist, std::sqrt(5.0f));
    EXPECT_EQ(ca.pos.x, 1);
    EXPECT_EQ(ca.pos.y, 1);
    EXPECT_EQ(cb.pos.x, 2);
    EXPECT_EQ(cb.pos.y, 3);
    EXPECT_EQ(ca.pos.z, cb.pos.z);
    // Apart diagonally in all three: the nearest corners.
    EXPECT_FALSE(hitAABBAABB(kUnit, {{-3, -2, 2}, {-1, -1, 4}}, &ca, &cb));
    EXPECT_EQ(ca.pos, ZrVector3(0, 0, 1));
    EXPECT_EQ(cb.pos, ZrVector3(-1, -1, 2));
    EXPECT_FLOAT_EQ(ca.dist, std::sqrt(3.0f));
    // Without separation wanted the records stay untouched.
    ca = sentinelContact();
    EXPECT_FALSE(hitAABBAABB(kUnit, {{3, 0, 0}, {4, 1, 1}}, &ca, nullptr, true, false));
    EXPECT_TRUE(sameContact(ca, sentinelContact()));
}

// Over seeded random boxes and spheres: the records mirror each other, each
// pos lies on its own shape, and the pos pair is as far apart as dist says.
TEST(ZrCollisionBoxPair, RandomPairsGiveConsistentRecords) {
    ZrRandomShapes rnd(23);
    for (int i = 0; i < 1000; ++i) {
        const ZrAABB a = rnd.aabb(), b = rnd.aabb();
        Contact ca, cb;
        const bool hit = hitAABBAABB(a, b, &ca, &cb);
        EXPECT_TRUE(mirroredContacts(ca, cb)) << i;
        EXPECT_EQ(hit, ca.hit);
        EXPECT_TRUE(inBox(a, ca.pos)) << i;
        EXPECT_TRUE(inBox(b, cb.pos)) << i;
        EXPECT_NEAR((cb.pos - ca.pos).length(), std::fabs(ca.dist), 1e-4f) << i;
        EXPECT_NEAR(ca.normal.length(), 1, 1e-5f);
        // The other order gives the same distance.
        Contact ra, rb;
        EXPECT_EQ(hitAABBAABB(b, a, &rb, &ra), hit);
        EXPECT_FLOAT_EQ(rb.dist, ca.dist) << i;

        const ZrSphere s = rnd.sphere();
        EXPECT_EQ(hitSphereAABB(s, a, &ca, &cb), ca.hit);
        EXPECT_TRUE(mirroredContacts(ca, cb));
        EXPECT_NEAR((ca.pos - s.pos()).length(), s.r, 1e-4f);
        EXPECT_TRUE(inBox(a, cb.pos, 4e-4f)) << i;
        // The box's record is the box-point contact of the centre with the
        // radius taken off, to the bit, whether the centre is in or out.
        Contact point;
        (void)hitAABBPoint(a, s.pos(), &point);
        EXPECT_TRUE(sameContact(cb, Contact(point.pos, point.normal, point.dist - s.r, 0, ca.hit))) << i;
    }
}
