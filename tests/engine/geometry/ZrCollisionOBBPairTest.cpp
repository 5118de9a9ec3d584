#include "engine/geometry/ZrCollisionSweep.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

using namespace ZrCollision;

namespace {
ZrOBB makeBox(const ZrVector3& centre, const ZrVector3& extent) {
    ZrMatrix44 m;
    m.setRow(3, ZrVector4(centre, 1));
    return makeOBB(m, extent);
}
/// A unit-extent box turned 45 degrees about x and then about z, one edge of
/// which points toward the box [-1, 1]^3 along (1, 1, 0).
ZrOBB makeTiltedBox(float offset) {
    const float h = std::sqrt(0.5f);
    ZrMatrix44 m;
    m.setRow(0, ZrVector4(h, 0.5f, 0.5f, 0));
    m.setRow(1, ZrVector4(-h, 0.5f, 0.5f, 0));
    m.setRow(2, ZrVector4(0, -h, h, 0));
    m.setRow(3, ZrVector4(offset * h, offset * h, 0, 1));
    return makeOBB(m, {1, 1, 1});
}
bool isFaceAxis(const ZrVector3& n, const ZrOBB& a, const ZrOBB& b) {
    for (const ZrOBB* box : {&a, &b})
        for (int k = 0; k < 3; ++k) {
            const ZrVector3 axis = box->coord.axis(k);
            if (vecNear(n, axis, 1e-5f) || vecNear(n, -axis, 1e-5f)) return true;
        }
    return false;
}
}  // namespace

TEST(ZrCollisionOBBPair, TouchingFacesOverlap) {
    const ZrOBB a = makeBox({0, 0, 0}, {1, 1, 1});
    const ZrOBB b = makeBox({2, 0.5f, 0}, {1, 1, 1});
    EXPECT_TRUE(isHitOBBOBB(a, b));
    Contact ca = sentinelContact(), cb = sentinelContact();
    ASSERT_TRUE(hitOBBOBB(a, b, &ca, &cb));
    EXPECT_EQ(ca.dist, 0);
    EXPECT_TRUE(ca.hit && cb.hit);
    EXPECT_EQ(ca.normal, ZrVector3(1, 0, 0));
    EXPECT_TRUE(mirroredContacts(ca, cb));
    // An axis-aligned box sharing only a face with an oriented box.
    EXPECT_TRUE(isHitAABBOBB({{-3, -1, -1}, {-1, 1, 1}}, a));
    EXPECT_TRUE(isHitOBBAABB(a, {{-1, 1, -1}, {1, 2, 1}}));
    EXPECT_FALSE(isHitOBBAABB(a, {{-1, 1.001f, -1}, {1, 2, 1}}));
}

TEST(ZrCollisionOBBPair, AlignedOverlapUsesTheDeepestIncidentCorner) {
    const ZrOBB a = makeBox({0, 0, 0}, {1, 1, 1});
    const ZrOBB b = makeBox({1.5f, 0, 0}, {1, 1, 1});
    Contact ca = sentinelContact(), cb = sentinelContact();
    ASSERT_TRUE(hitOBBOBB(a, b, &ca, &cb));
    // A's x face is the reference (it wins the tie against B's); B's face at
    // x = 0.5 is clipped to A's side planes. All four corners lie 0.5 deep;
    // the first left by the clipping walk (each pass starts at the last point) wins.
    EXPECT_TRUE(sameContact(ca, Contact({1, 1, -1}, {1, 0, 0}, -0.5f, 0, true)));
    EXPECT_TRUE(sameContact(cb, Contact({0.5f, 1, -1}, {-1, 0, 0}, -0.5f, 0, true)));
    // Equal separations on y and z: the later axis (z) is the face.
    ASSERT_TRUE(hitOBBOBB(a, makeBox({0, 1.5f, 1.5f}, {1, 1, 1}), &ca, &cb));
    EXPECT_EQ(ca.normal, ZrVector3(0, 0, 1));
    // The box and oriented box contact describes the axis-aligned box first.
    ASSERT_TRUE(hitAABBOBB({{-2.5f, -1, -1}, {-0.5f, 1, 1}}, a, &ca, &cb));
    EXPECT_EQ(ca.normal, ZrVector3(1, 0, 0));
    EXPECT_FLOAT_EQ(ca.dist, -0.5f);
}

TEST(ZrCollisionOBBPair, EdgeMustBeatTheFaceByFivePercent) {
    const ZrOBB a = makeBox({0, 0, 0}, {1, 1, 1});
    Contact ca, cb;
    // Here the best edge pair is about 4.6 % shallower than the best face: the face stays.
    const ZrOBB near = makeTiltedBox(1.55f);
    ASSERT_TRUE(hitOBBOBB(a, near, &ca, &cb));
    EXPECT_TRUE(isFaceAxis(ca.normal, a, near));
    // About 6.5 % shallower: the edge pair wins, its separation is the depth.
    const ZrOBB far = makeTiltedBox(1.62f);
    ASSERT_TRUE(hitOBBOBB(a, far, &ca, &cb));
    EXPECT_FALSE(isFaceAxis(ca.normal, a, far));
    EXPECT_NEAR(ca.dist, -1.19102f, 1e-4f);
    EXPECT_GT(ca.normal.dot(far.coord.translation()), 0);
    EXPECT_TRUE(mirroredContacts(ca, cb));
}

TEST(ZrCollisionOBBPair, ApartBoxes) {
    const ZrOBB a = makeBox({0, 0, 0}, {1, 1, 1});
    const ZrOBB b = makeBox({3, 0.5f, 0}, {1, 1, 1});
    EXPECT_FALSE(isHitOBBOBB(a, b));
    Contact ca = sentinelContact(), cb = sentinelContact();
    ASSERT_FALSE(hitOBBOBB(a, b, &ca, &cb));
    EXPECT_FALSE(ca.hit || cb.hit);
    EXPECT_FLOAT_EQ(ca.dist, 1);
    EXPECT_VEC_NEAR(ca.normal, ZrVector3(1, 0, 0));
    EXPECT_FLOAT_EQ(cb.pos.x, 2);
    EXPECT_FLOAT_EQ(ca.pos.x, 1);
    // The predicate mode writes nothing but the hit flags.
    Contact pa = sentinelContact(), pb = sentinelContact();
    EXPECT_FALSE(testOBBOBB(a, b, pa, pb, true, false));
    Contact expected = sentinelContact();
    expected.hit = false;
    EXPECT_TRUE(sameContact(pa, expected));
    EXPECT_TRUE(sameContact(pb, expected));
    pa = sentinelContact();
    EXPECT_TRUE(testOBBOBB(a, makeBox({1, 0, 0}, {1, 1, 1}), pa, pb, true, false));
    EXPECT_TRUE(sameContact(pa, expected));
}

TEST(ZrCollisionOBBPair, RandomPairsAgree) {
    ZrRandomShapes rnd(26);
    int overlaps = 0, apart = 0;
    for (int i = 0; i < 1500; ++i) {
        const ZrVector3 angles(rnd.uniform(-3, 3), rnd.uniform(-3, 3), rnd.uniform(-3, 3));
        const ZrOBB a = makeOBB(ZrMatrix44::makeRotationXYZ(angles, rnd.point(2)),
                                {rnd.uniform(0.2f, 1.5f), rnd.uniform(0.2f, 1.5f), rnd.uniform(0.2f, 1.5f)});
        const ZrVector3 angles2(rnd.uniform(-3, 3), rnd.uniform(-3, 3), rnd.uniform(-3, 3));
        const ZrOBB b = makeOBB(ZrMatrix44::makeRotationXYZ(angles2, rnd.point(2)),
                                {rnd.uniform(0.2f, 1.5f), rnd.uniform(0.2f, 1.5f), rnd.uniform(0.2f, 1.5f)});
        Contact ca, cb;
        const bool hit = hitOBBOBB(a, b, &ca, &cb);
        ASSERT_EQ(isHitOBBOBB(a, b), hit) << i;
        EXPECT_TRUE(mirroredContacts(ca, cb)) << i;
        ZrVector3 closest;
        if (hit) {
            ++overlaps;
            EXPECT_LE(ca.dist, 0) << i;
        } else {
            ++apart;
            // Apart: the points lie on their boxes, dist apart.
            EXPECT_GT(ca.dist, 0) << i;
            EXPECT_LT(getDistanceSqOBBPoint(a, ca.pos, closest), 1e-4f) << i;
            EXPECT_LT(getDistanceSqOBBPoint(b, cb.pos, closest), 1e-4f) << i;
            EXPECT_NEAR((cb.pos - ca.pos).length(), ca.dist, 1e-3f) << i;
        }
    }
    EXPECT_GT(overlaps, 100);
    EXPECT_GT(apart, 100);
}
