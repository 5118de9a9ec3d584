#include "engine/geometry/ZrGeomMath.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

#include <cfloat>

using namespace ZrCollision;

namespace {
// The plane y = 1 with its normal up.
const ZrPlane kPlaneUp(ZrVector3(0, 1, 0), -1);
}  // namespace

TEST(ZrCollisionPlane, PointsAndSpheres) {
    Contact c = sentinelContact();
    EXPECT_FALSE(hitPlanePoint(kPlaneUp, {2, 3, 4}, &c));
    EXPECT_TRUE(sameContact(c, Contact({2, 1, 4}, {0, 1, 0}, 2, 0, false)));
    EXPECT_TRUE(hitPlaneXZPoint(ZrPlaneXZ{-1}, {2, 1.0005f, 4}, &c));
    EXPECT_FLOAT_EQ(c.pos.y, 1);
    EXPECT_TRUE(c.hit);

    // Resting exactly on the plane: no hit, dist 0.
    Contact cs = sentinelContact(), cp = sentinelContact();
    EXPECT_FALSE(hitSpherePlane(ZrSphere({0, 3, 0}, 2), kPlaneUp, &cs, &cp));
    EXPECT_EQ(cs.dist, 0);
    EXPECT_TRUE(mirroredContacts(cs, cp));
    // Half a radius behind: a hit, the sphere's normal n and the plane's -n.
    EXPECT_TRUE(hitSpherePlane(ZrSphere({0, 0, 0}, 2), kPlaneUp, &cs, &cp));
    EXPECT_EQ(cs.normal, ZrVector3(0, 1, 0));
    EXPECT_EQ(cp.normal, ZrVector3(0, -1, 0));
    EXPECT_FLOAT_EQ(cs.dist, -1);
    EXPECT_VEC_NEAR(cs.pos, ZrVector3(0, 2, 0));
    EXPECT_VEC_NEAR(cp.pos, ZrVector3(0, 1, 0));
    EXPECT_TRUE(mirroredContacts(cs, cp));
    // The horizontal form agrees with the general one.
    Contact hs, hp;
    EXPECT_TRUE(hitSpherePlaneXZ(ZrSphere({0, 0, 0}, 2), ZrPlaneXZ{-1}, &hs, &hp));
    EXPECT_TRUE(sameContact(cs, hs));
    EXPECT_TRUE(sameContact(cp, hp));
    // Far behind the thin plane: no hit.
    EXPECT_FALSE(hitSpherePlane(ZrSphere({0, -10, 0}, 2), kPlaneUp));
}

TEST(ZrCollisionPlane, LinesAndRays) {
    // Parallel, 10 behind: the line hits at its origin, the ray misses with dist 10.
    Contact c = sentinelContact();
    float t = -1;
    EXPECT_TRUE(hitLinePlane({{5, -9, 0}, {1, 0, 0}}, kPlaneUp, &t, &c));
    EXPECT_TRUE(sameContact(c, Contact({5, -9, 0}, {0, 1, 0}, 0, 0, false)));
    EXPECT_EQ(t, 0);
    EXPECT_FALSE(hitRayPlane({{5, -9, 0}, {1, 0, 0}}, kPlaneUp, &t, &c));
    EXPECT_TRUE(sameContact(c, Contact({5, 1, 0}, {0, 1, 0}, 10, 0, false)));
    // Parallel in front: the line misses.
    EXPECT_FALSE(hitLinePlane({{5, 4, 0}, {1, 0, 0}}, kPlaneUp, &t, &c));
    EXPECT_FLOAT_EQ(c.dist, 3);

    // A crossing: record's hit stays false, travel carries the parameter (either sign for a line).
    EXPECT_TRUE(hitLinePlane({{0, 3, 0}, {0, 1, 0}}, kPlaneUp, &t, &c));
    EXPECT_FLOAT_EQ(t, -2);
    EXPECT_FALSE(c.hit);
    EXPECT_FLOAT_EQ(c.travel, -2);
    EXPECT_VEC_NEAR(c.pos, ZrVector3(0, 1, 0));
    // A ray pointing away: miss, the foot of its origin, parameter 0.
    t = -1;
    EXPECT_FALSE(hitRayPlane({{0, 3, 0}, {0, 1, 0}}, kPlaneUp, &t, &c));
    EXPECT_EQ(t, 0);
    EXPECT_VEC_NEAR(c.pos, ZrVector3(0, 1, 0));
    EXPECT_FLOAT_EQ(c.dist, 2);
    EXPECT_TRUE(hitRayPlane({{0, 3, 0}, {0, -1, 0}}, kPlaneUp, &t, &c));
    EXPECT_FLOAT_EQ(t, 2);
    EXPECT_FLOAT_EQ(c.travel, 2);
}

TEST(ZrCollisionPlane, SegmentCrossings) {
    // castLineSegmentPlane: p1 exactly on the plane hits with the whole length.
    Contact cs = sentinelContact(), cp = sentinelContact();
    float travel = -1;
    EXPECT_TRUE(castLineSegmentPlane({{0, 5, 0}, {0, 1, 0}}, kPlaneUp, &travel, &cs, &cp));
    EXPECT_FLOAT_EQ(travel, 4);
    EXPECT_EQ(cs.normal, ZrVector3(0, -1, 0));
    EXPECT_TRUE(mirroredContacts(cs, cp));
    // Parallel: NO_CROSSING, records untouched; short of the plane: nothing written.
    cs = sentinelContact();
    EXPECT_FALSE(castLineSegmentPlane({{0, 5, 0}, {3, 5, 0}}, kPlaneUp, &travel, &cs));
    EXPECT_EQ(travel, FLT_MAX);
    EXPECT_TRUE(sameContact(cs, sentinelContact()));
    travel = -1;
    EXPECT_FALSE(castLineSegmentPlane({{0, 5, 0}, {0, 2, 0}}, kPlaneUp, &travel, &cs));
    EXPECT_EQ(travel, -1);

    // From 3 behind to 1 in front: the shallower end, or the crossing point.
    const ZrLineSegment seg{{0, -2, 0}, {0, 2, 0}};
    Contact c = sentinelContact();
    float d0 = 0, d1 = 0;
    EXPECT_TRUE(hitPlaneLineSegment(kPlaneUp, seg, d0, d1, &c, &travel, false));
    EXPECT_EQ(d0, -3);
    EXPECT_EQ(d1, 1);
    EXPECT_TRUE(sameContact(c, Contact({0, 1, 0}, {0, -1, 0}, -1, 0, true)));
    EXPECT_FLOAT_EQ(travel, 4);
    EXPECT_TRUE(hitPlaneLineSegment(kPlaneUp, seg, d0, d1, &c, &travel, true));
    EXPECT_TRUE(sameContact(c, Contact({0, 1, 0}, {0, 1, 0}, -3, 0, true)));
    EXPECT_FLOAT_EQ(travel, 3);
    // A tie is reported by p0 (the end behind).
    EXPECT_TRUE(hitPlaneLineSegment(kPlaneUp, {{0, 0, 0}, {0, 2, 0}}, d0, d1, &c, &travel, false));
    EXPECT_EQ(travel, 0);
    EXPECT_EQ(c.normal, ZrVector3(0, 1, 0));
    EXPECT_FLOAT_EQ(c.dist, -1);
    // Wholly in front: the nearer end's foot.
    EXPECT_FALSE(hitPlaneLineSegment(kPlaneUp, {{0, 4, 0}, {0, 2, 1}}, d0, d1, &c, &travel, true));
    EXPECT_FLOAT_EQ(travel, std::sqrt(5.0f));
    EXPECT_TRUE(sameContact(c, Contact({0, 1, 1}, {0, 1, 0}, 1, 0, false)));
    // The horizontal form, parallel on the raw height difference.
    EXPECT_TRUE(hitLineSegmentPlaneXZ({{0, 1.0005f, 0}, {3, 1, 0}}, ZrPlaneXZ{-1}, &travel, &c));
    EXPECT_EQ(travel, 0);
    EXPECT_TRUE(hitLineSegmentPlaneXZ(seg, ZrPlaneXZ{-1}, &travel, &c));
    EXPECT_FLOAT_EQ(c.dist, -1);
}

TEST(ZrCollisionPlane, Capsules) {
    // Axis crossing the plane, reported by the shallower end p1 (1 above).
    Contact cc = sentinelContact(), cp = sentinelContact();
    EXPECT_TRUE(hitCapsulePlane({{0, -2, 0}, {0, 2, 0}, 0.5f}, kPlaneUp, &cc, &cp));
    EXPECT_FLOAT_EQ(cc.dist, -1.5f);
    EXPECT_EQ(cc.normal, ZrVector3(0, 1, 0));
    EXPECT_VEC_NEAR(cc.pos, ZrVector3(0, 2.5f, 0));
    EXPECT_TRUE(mirroredContacts(cc, cp));
    // Above the plane, within the radius.
    EXPECT_TRUE(hitCapsulePlane({{0, 1.2f, 0}, {3, 1.4f, 0}, 0.5f}, kPlaneUp, &cc, &cp));
    EXPECT_EQ(cc.normal, ZrVector3(0, -1, 0));
    EXPECT_NEAR(cc.dist, -0.3f, 1e-6f);
    EXPECT_FALSE(hitCapsulePlane({{0, 2, 0}, {3, 2, 0}, 0.5f}, kPlaneUp, &cc, &cp));
    EXPECT_FLOAT_EQ(cc.dist, 0.5f);
    // A degenerate capsule is the sphere test.
    Contact sc, sp;
    EXPECT_EQ(hitCapsulePlane({{0, 1.2f, 0}, {0, 1.2f, 0}, 0.5f}, kPlaneUp, &cc, &cp),
              hitSpherePlane(ZrSphere({0, 1.2f, 0}, 0.5f), kPlaneUp, &sc, &sp));
    EXPECT_TRUE(sameContact(cc, sc));
    EXPECT_TRUE(sameContact(cp, sp));
}

TEST(ZrCollisionPlane, Boxes) {
    const ZrAABB box{{0, 1, 0}, {2, 3, 2}};
    // Lowest corner touching from above: false with dist 0.
    Contact cb = sentinelContact(), cp = sentinelContact();
    EXPECT_FALSE(hitAABBPlane(box, kPlaneUp, &cb, &cp));
    EXPECT_EQ(cb.dist, 0);
    EXPECT_EQ(cb.normal, ZrVector3(0, -1, 0));
    EXPECT_TRUE(mirroredContacts(cb, cp));
    // Straddling with more behind: the box normal along n, dist minus the highest corner's height.
    const ZrAABB deep{{0, -3, 0}, {2, 1.5f, 2}};
    EXPECT_TRUE(hitAABBPlane(deep, kPlaneUp, &cb, &cp));
    EXPECT_EQ(cb.normal, ZrVector3(0, 1, 0));
    EXPECT_FLOAT_EQ(cb.dist, -0.5f);
    EXPECT_VEC_NEAR(cb.pos, ZrVector3(0, 1.5f, 0));
    EXPECT_VEC_NEAR(cp.pos, ZrVector3(0, 1, 0));
    EXPECT_TRUE(mirroredContacts(cb, cp));
    Contact xb, xp;
    EXPECT_TRUE(hitAABBPlaneXZ(deep, ZrPlaneXZ{-1}, &xb, &xp));
    EXPECT_TRUE(sameContact(cb, xb));

    // An oriented box turned 90 degrees about Y is the box with x and z extents swapped.
    const ZrPlane tilted(ZrVector3(1, 2, 0.5f).normalized(), -0.7f);
    ZrOBB obb;
    obb.coord = ZrMatrix44({0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {1, 0.5f, 2, 1});
    obb.extent = ZrVector3(0.5f, 1, 2);
    const ZrAABB swapped{{1 - 2, 0.5f - 1, 2 - 0.5f}, {1 + 2, 0.5f + 1, 2 + 0.5f}};
    Contact ob, op, ab, ap;
    EXPECT_EQ(hitOBBPlane(obb, tilted, &ob, &op), hitAABBPlane(swapped, tilted, &ab, &ap));
    EXPECT_TRUE(sameContact(ob, ab));
    EXPECT_TRUE(sameContact(op, ap));
    EXPECT_TRUE(mirroredContacts(ob, op));
    // Horizontal: zero normal components pick other (equally deep) corners, so compare the depth.
    EXPECT_EQ(hitOBBPlaneXZ(obb, ZrPlaneXZ{-1}, &ob, &op), hitAABBPlaneXZ(swapped, ZrPlaneXZ{-1}, &ab, &ap));
    EXPECT_EQ(ob.dist, ab.dist);
    EXPECT_EQ(ob.normal, ab.normal);
    EXPECT_EQ(ob.pos.y, ab.pos.y);
}

// Over seeded random shapes, the two records of each plane test mirror each other.
TEST(ZrCollisionPlane, RandomRecordsMirror) {
    ZrRandomShapes rnd(31);
    for (int i = 0; i < 500; ++i) {
        const ZrPlane plane(rnd.unit(), rnd.uniform(-2, 2));
        Contact a, b;
        (void)hitSpherePlane(rnd.sphere(), plane, &a, &b);
        EXPECT_TRUE(mirroredContacts(a, b));
        (void)hitCapsulePlane(rnd.capsule(), plane, &a, &b);
        EXPECT_TRUE(mirroredContacts(a, b));
        (void)hitAABBPlane(rnd.aabb(), plane, &a, &b);
        EXPECT_TRUE(mirroredContacts(a, b));
        if (castLineSegmentPlane(rnd.segment(), plane, nullptr, &a, &b)) {
            EXPECT_TRUE(mirroredContacts(a, b));
        }
    }
}
