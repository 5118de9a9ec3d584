#include "engine/geometry/ZrGeomMath.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

using namespace ZrCollision;

namespace {
const ZrAABB kBoxSegmentBox{{-1, -1, -1}, {1, 1, 1}};
}  // namespace

TEST(ZrCollisionBoxSegment, Segments) {
    Contact c = sentinelContact();
    float t = -1;
    // Shorter than 3.45e-4: the point test of p0, parameter 0.
    EXPECT_TRUE(hitAABBSegment(kBoxSegmentBox, {{0.5f, 0, 0}, {0.5f, 1e-4f, 0}}, &c, &t));
    EXPECT_EQ(t, 0);
    EXPECT_EQ(c.normal, ZrVector3(1, 0, 0));
    EXPECT_FLOAT_EQ(c.dist, -0.5f);
    // Missing: the outside contact of the closest segment point; without a record the parameter still.
    // (all of it from y = -1 to 1 lies 2 away: the first edge found gives y = -1).
    EXPECT_FALSE(hitAABBSegment(kBoxSegmentBox, {{3, -2, 0}, {3, 2, 0}}, &c, &t));
    EXPECT_FLOAT_EQ(t, 1);
    EXPECT_TRUE(sameContact(c, Contact({1, -1, 0}, {1, 0, 0}, 2, 0, false)));
    t = -1;
    EXPECT_FALSE(hitAABBSegment(kBoxSegmentBox, {{3, -2, 0}, {3, 2, 0}}, nullptr, &t));
    EXPECT_FLOAT_EQ(t, 1);
    // Along a box axis just inside a face: the face axes decide (least penetration 0.2 across x).
    EXPECT_TRUE(hitAABBSegment(kBoxSegmentBox, {{0.8f, 0, -3}, {0.8f, 0, 3}}, &c, &t));
    EXPECT_NEAR(c.dist, -0.2f, 1e-6f);
    EXPECT_EQ(c.normal, ZrVector3(1, 0, 0));
    EXPECT_VEC_NEAR(c.pos, ZrVector3(1, 0, -1));
    EXPECT_TRUE(c.hit);
    // Diagonally through a corner: an edge axis is shallower than every face axis.
    const ZrLineSegment corner{{0.3f, 1.5f, 0}, {1.5f, 0.3f, 0}};
    EXPECT_TRUE(hitAABBSegment(kBoxSegmentBox, corner, &c, &t));
    EXPECT_NEAR(c.dist, -0.2f / std::sqrt(2.0f), 1e-5f);
    EXPECT_VEC_NEAR(c.normal, ZrVector3(1, 1, 0).normalized(), 1e-5f);
    EXPECT_VEC_NEAR(c.pos, ZrVector3(1, 1, 0), 1e-5f);
    // Through the middle: the least penetration, the face axis winning the tie with the edge axes.
    EXPECT_TRUE(hitAABBSegment(kBoxSegmentBox, {{-3, 0.5f, 0.2f}, {3, 0.5f, 0.2f}}, &c, &t));
    EXPECT_FLOAT_EQ(c.dist, -0.5f);
    EXPECT_EQ(c.normal, ZrVector3(0, 1, 0));
}

TEST(ZrCollisionBoxSegment, Capsules) {
    Contact cb = sentinelContact(), cc = sentinelContact();
    // Beside the box: apart by 0.5.
    EXPECT_FALSE(hitAABBCapsule(kBoxSegmentBox, {{2, -2, 0}, {2, 2, 0}, 0.5f}, &cb, &cc));
    EXPECT_FLOAT_EQ(cb.dist, 0.5f);
    EXPECT_TRUE(mirroredContacts(cb, cc));
    EXPECT_VEC_NEAR(cc.pos, ZrVector3(1.5f, -1, 0));
    // Touching exactly is no hit for a long capsule, but counts for a short one (a sphere at p0).
    EXPECT_FALSE(hitAABBCapsule(kBoxSegmentBox, {{2, -2, 0}, {2, 2, 0}, 1}, &cb, &cc));
    EXPECT_EQ(cb.dist, 0);
    EXPECT_TRUE(hitAABBCapsule(kBoxSegmentBox, {{2, 0, 0}, {2, 0.03f, 0}, 1}, &cb, &cc));
    EXPECT_TRUE(mirroredContacts(cb, cc));
    // Overlapping.
    EXPECT_TRUE(hitAABBCapsule(kBoxSegmentBox, {{1.5f, -2, 0}, {1.5f, 2, 0}, 1}, &cb, &cc));
    EXPECT_FLOAT_EQ(cb.dist, -0.5f);
    EXPECT_EQ(cb.normal, ZrVector3(1, 0, 0));
}

TEST(ZrCollisionBoxSegment, OrientedBoxes) {
    // Turned 90 degrees about z and moved to (10, 0, 0): local x is world y.
    const ZrOBB turned = makeOBB(ZrMatrix44({0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}), {2, 1, 1});
    Contact cb, cs;
    EXPECT_TRUE(hitOBBSphere(turned, ZrSphere({10, 2.5f, 0}, 1), &cb, &cs));
    EXPECT_FLOAT_EQ(cb.dist, -0.5f);
    EXPECT_VEC_NEAR(cb.normal, ZrVector3(0, 1, 0));
    EXPECT_VEC_NEAR(cb.pos, ZrVector3(10, 2, 0));
    EXPECT_TRUE(mirroredContacts(cb, cs));
    float t = -1;
    EXPECT_FALSE(hitOBBSegment(turned, {{12, -3, 0}, {12, 3, 0}}, &cb, &t));
    EXPECT_FLOAT_EQ(cb.dist, 1);
    EXPECT_FLOAT_EQ(t, 1);
    EXPECT_VEC_NEAR(cb.normal, ZrVector3(1, 0, 0));
    EXPECT_TRUE(hitOBBCapsule(turned, {{12, -3, 0}, {12, 3, 0}, 1.5f}, &cb, &cs));
    EXPECT_FLOAT_EQ(cb.dist, -0.5f);
    // A singular frame: the axis-aligned box at the origin with the extents.
    const ZrOBB flat = makeOBB(ZrMatrix44({0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}), {1, 1, 1});
    Contact ref;
    EXPECT_EQ(hitOBBSegment(flat, {{3, -2, 0}, {3, 2, 0}}, &cb), hitAABBSegment(kBoxSegmentBox, {{3, -2, 0}, {3, 2, 0}}, &ref));
    EXPECT_EQ(cb.dist, ref.dist);
}

// Over seeded random shapes: the contact tests agree with the overlap
// predicates, and the records mirror each other.
TEST(ZrCollisionBoxSegment, ContactTestsAgreeWithPredicates) {
    ZrRandomShapes rnd(83);
    for (int i = 0; i < 1000; ++i) {
        const ZrAABB box = rnd.aabb();
        const ZrOBB obb = makeOBB(box);
        const ZrLineSegment seg = rnd.segment();
        EXPECT_EQ(hitAABBSegment(box, seg), isHitAABBSegment(box, seg)) << i;
        Contact c;
        float t = 0;
        if (hitAABBSegment(box, seg, &c, &t)) {
            EXPECT_LE(c.dist, 0);
        } else {
            EXPECT_NEAR(c.dist * c.dist, getDistanceSqAABBSegment(box, seg), 1e-3f) << i;
        }
        const ZrCapsule cap = rnd.capsule();
        Contact cb, cc;
        const bool hit = hitAABBCapsule(box, cap, &cb, &cc);
        EXPECT_TRUE(mirroredContacts(cb, cc));
        if (std::fabs(cb.dist) > 1e-3f) {
            EXPECT_EQ(hit, isHitCapsuleAABB(cap, box)) << i;
            EXPECT_EQ(hitOBBCapsule(obb, cap), isHitOBBCapsule(obb, cap)) << i;
        }
        const ZrSphere s = rnd.sphere();
        EXPECT_EQ(hitOBBSphere(obb, s, &cb, &cc), isHitOBBSphere(obb, s)) << i;
        EXPECT_TRUE(mirroredContacts(cb, cc));
    }
}
