#include "engine/geometry/ZrCollisionGjkPolytope.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

#include <algorithm>
#include <cmath>

using namespace ZrCollision;

TEST(ZrCollisionGjkPolytope, WorkArea) {
    using Polytope = ZrCollisionGjk::Polytope;
    EXPECT_TRUE(Polytope::containsOrigin({-1, -1, -1}, {3, -1, -1}, {-1, 3, -1}, {-1, -1, 3}));
    EXPECT_FALSE(Polytope::containsOrigin({1, 1, 1}, {3, 1, 1}, {1, 3, 1}, {1, 1, 3}));
    // The origin on a face is not strictly inside.
    EXPECT_FALSE(Polytope::containsOrigin({0, -1, -1}, {0, 3, -1}, {0, -1, 3}, {2, 0, 0}));

    Polytope poly;
    ASSERT_TRUE(poly.allocate());
    poly.addVertex({0, 0, 2}, {}, {});
    poly.addVertex({1, 0, 2}, {}, {});
    poly.addVertex({0, 1, 2}, {}, {});
    poly.addVertex({2, 0, 2}, {}, {});
    poly.addVertex({0, 0, 1}, {}, {});
    EXPECT_EQ(poly.createFace(0, 1, 3), nullptr);  // collinear
    Polytope::Face* far = poly.createFace(0, 1, 2);
    ASSERT_NE(far, nullptr);
    EXPECT_VEC_NEAR(far->normal, ZrVector3(0, 0, 1));
    EXPECT_FLOAT_EQ(far->d, -2);
    EXPECT_TRUE(far->originBehind);
    EXPECT_FLOAT_EQ(far->distanceSq, 4);
    EXPECT_VEC_NEAR(far->nearest, ZrVector3(0, 0, 2));
    Polytope::Face* near = poly.createFace(4, 1, 2);
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(poly.findNearestFace(), 1);
    // A removed face leaves the heap and is reused first once the slots run out.
    near->removed = true;
    EXPECT_EQ(poly.findNearestFace(), 0);
    EXPECT_EQ(poly.mHeapCount, 1);
    EXPECT_EQ(poly.mRemovedCount, 1);
    poly.mFaceSlotsUsed = Polytope::MAX_FACES;
    EXPECT_EQ(poly.createFace(0, 1, 2), near);
    EXPECT_EQ(poly.createFace(0, 1, 2), nullptr);
    poly.release();
    EXPECT_EQ(poly.mpW, nullptr);
}

TEST(ZrCollisionGjkPolytope, CylinderSupport) {
    const ZrCylinder c{{0, 0, 0}, {0, 2, 0}, 0.5f};
    EXPECT_VEC_NEAR(getSupportPoint(c, {0, 1, 0}), ZrVector3(0, 2, 0));
    EXPECT_VEC_NEAR(getSupportPoint(c, {0, -1, 0}), ZrVector3(0, 0, 0));
    EXPECT_VEC_NEAR(getSupportPoint(c, {1, 1, 0}), ZrVector3(0.5f, 2, 0));
    // A tie between the ends takes p1.
    EXPECT_VEC_NEAR(getSupportPoint(c, {0, 0, -3}), ZrVector3(0, 2, -0.5f));
}

TEST(ZrCollisionGjkPolytope, CylinderPairs) {
    ZrCollisionGjk gjk;
    const ZrCylinder a{{0, 0, 0}, {0, 2, 0}, 0.5f};
    // Apart: false; the records hold the closest points of the cylinders themselves.
    Contact ca = sentinelContact(), cb = sentinelContact();
    EXPECT_FALSE(gjk.hitCylinderCylinder(a, {{2, 0, 0}, {2, 2, 0}, 0.5f}));
    ASSERT_FALSE(gjk.hitCylinderCylinder(a, {{2, 0, 0}, {2, 2, 0}, 0.5f}, &ca, &cb));
    EXPECT_NEAR(ca.dist, 1, 1e-3f);
    EXPECT_NEAR(ca.pos.x, 0.5f, 1e-3f);
    EXPECT_NEAR(cb.pos.x, 1.5f, 1e-3f);
    EXPECT_VEC_NEAR(ca.normal, ZrVector3(1, 0, 0), 1e-3f);
    EXPECT_FALSE(ca.hit || cb.hit);
    // Overlapping side by side: the expansion gives a penetration along x.
    const ZrCylinder b{{0.8f, 0, 0}, {0.8f, 2, 0}, 0.5f};
    EXPECT_TRUE(gjk.hitCylinderCylinder(a, b));
    ASSERT_TRUE(gjk.hitCylinderCylinder(a, b, &ca, &cb));
    EXPECT_TRUE(ca.hit && cb.hit);
    EXPECT_LT(ca.dist, 0);
    EXPECT_GT(ca.dist, -0.5f);
    EXPECT_EQ(ca.dist, cb.dist);
    EXPECT_GT(ca.normal.x, 0.9f);  // from A toward B
    EXPECT_VEC_NEAR(cb.normal, -ca.normal, 1e-6f);
    // Coaxial with one centre: the start direction is zero, whose supports
    // give one vertex at the origin, where GJK stops. The cylinders overlap
    // through and through: the polytope is grown from that vertex, and the
    // depth is the smaller way out, across the axis (twice the radius).
    EXPECT_TRUE(gjk.hitCylinderCylinder(a, a));
    ASSERT_TRUE(gjk.hitCylinderCylinder(a, a, &ca, &cb));
    EXPECT_EQ(gjk.mSimplex.mCount, 1);
    EXPECT_TRUE(ca.hit && cb.hit);
    EXPECT_NEAR(ca.dist, -1, 0.01f);
    EXPECT_NEAR(ca.normal.y, 0, 0.05f);
}

TEST(ZrCollisionGjkPolytope, RandomCylinderPairsEnd) {
    ZrCollisionGjk gjk;
    ZrRandomShapes rnd(32);
    int overlaps = 0;
    for (int i = 0; i < 300; ++i) {
        const ZrLineSegment s0 = rnd.segment(), s1 = rnd.segment();
        const ZrCylinder a{s0.p0, s0.p1, rnd.uniform(0.2f, 1.5f)};
        const ZrCylinder b{s1.p0, s1.p1, rnd.uniform(0.2f, 1.5f)};
        Contact ca, cb;
        const bool answer = gjk.hitCylinderCylinder(a, b);
        const bool hit = gjk.hitCylinderCylinder(a, b, &ca, &cb);
        // A contact needs the overlap and a converged expansion.
        if (hit) {
            EXPECT_TRUE(answer) << i;
            EXPECT_LE(ca.dist, 0.2f) << i;
            ++overlaps;
        } else if (!answer) {
            EXPECT_GT(ca.dist, 0) << i;
        }
    }
    EXPECT_GT(overlaps, 20);
}

TEST(ZrCollisionGjkPolytope, BoxPairDepthsAreExact) {
    // Two boxes overlapping: the depth is the smallest overlap of the three
    // axes. Their difference is a box, which the expansion reaches face for
    // face; grown by the margin, its corners are round and the face it stops
    // on leans, off by up to half a percent of the depth. Within the margin
    // but apart, the gap comes back positive.
    ZrRandomShapes rnd(5);
    ZrCollisionGjk gjk;
    int checked = 0;
    for (int i = 0; i < 300; ++i) {
        const ZrVector3 c = rnd.point(4);
        const ZrVector3 ea(rnd.uniform(0.3f, 1), rnd.uniform(0.3f, 1), rnd.uniform(0.3f, 1));
        const ZrVector3 eb(rnd.uniform(0.3f, 1), rnd.uniform(0.3f, 1), rnd.uniform(0.3f, 1));
        const ZrVector3 off(rnd.uniform(-1, 1) * (ea.x + eb.x), rnd.uniform(-1, 1) * (ea.y + eb.y),
                            rnd.uniform(-1, 1) * (ea.z + eb.z));
        const float depth = std::min({ea.x + eb.x - std::fabs(off.x), ea.y + eb.y - std::fabs(off.y),
                                      ea.z + eb.z - std::fabs(off.z)});
        if (depth < 0.02f) continue;
        const ZrAABB a{c - ea, c + ea}, b{c + off - eb, c + off + eb};
        ZrCollisionGjk::SupportPair pair(&a, &b);
        Contact ca, cb;
        ASSERT_TRUE(gjk.getPenetration(pair, -off, &ca, &cb)) << i;
        EXPECT_NEAR(-ca.dist, depth, 1e-4f * depth + 1e-6f) << i;
        EXPECT_EQ(ca.dist, cb.dist) << i;
        ++checked;
    }
    EXPECT_GT(checked, 100);
    const ZrAABB a{{0, 0, 0}, {1, 1, 1}}, b{{1.05f, 0, 0}, {2, 1, 1}};
    ZrCollisionGjk::SupportPair pair(&a, &b);
    Contact ca;
    ASSERT_TRUE(gjk.getPenetration(pair, {-1, 0, 0}, &ca));
    EXPECT_NEAR(ca.dist, 0.05f, 1e-3f);
    EXPECT_VEC_NEAR(ca.normal, ZrVector3(1, 0, 0), 1e-3f);
}
