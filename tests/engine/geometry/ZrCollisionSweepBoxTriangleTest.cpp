#include "engine/geometry/ZrCollisionGjk.h"
#include "engine/geometry/ZrCollisionSweep.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

using namespace ZrCollision;

namespace {
const ZrTriangle kSweepBoxTriangleTri{{-3, 0, -3}, {0, 0, 3}, {3, 0, -3}};
}  // namespace

TEST(ZrCollisionSweepBoxTriangle, DroppingOntoATriangle) {
    const ZrAABB box{{-0.5f, 2, -0.5f}, {0.5f, 3, 0.5f}};
    Contact a = sentinelContact(), b = sentinelContact();
    float t = -1;
    // The tolerances of the box class's slot and of scene collision.
    const float tolerances[2][2] = {{1e-4f, 0.001f}, {1e-5f, 1e-5f}};
    for (const auto& tol : tolerances) {
        ASSERT_TRUE(sweepAABBTriangle(box, kSweepBoxTriangleTri, {0, -5, 0}, &t, &a, &b, tol[0], tol[1]));
        // The gap less about the margin.
        EXPECT_NEAR(t, 2 - GJK_MARGIN, 0.01f);
        EXPECT_EQ(a.travel, t);
        EXPECT_EQ(b.travel, 0);
        EXPECT_VEC_NEAR(a.normal, ZrVector3(0, -1, 0), 0.02f);
        EXPECT_VEC_NEAR(b.normal, -a.normal, 0);
        EXPECT_TRUE(a.hit && b.hit);
        // The closest points about the margin apart.
        EXPECT_NEAR((a.pos - b.pos).length(), GJK_MARGIN, 0.01f);
        EXPECT_NEAR(b.pos.y, 0, 1e-3f);
    }
    // Moving away, or stopping short.
    EXPECT_FALSE(sweepAABBTriangle(box, kSweepBoxTriangleTri, {0, 5, 0}, &t, &a, &b, 1e-4f, 0.001f));
    EXPECT_FALSE(sweepAABBTriangle(box, kSweepBoxTriangleTri, {0, -1, 0}, &t, &a, &b, 1e-4f, 0.001f));
}

TEST(ZrCollisionSweepBoxTriangle, Starts) {
    Contact a = sentinelContact(), b = sentinelContact();
    float t = -1;
    // Overlapping: the contact test's records and distance 0.
    const ZrAABB cutting{{-0.5f, -0.2f, -0.5f}, {0.5f, 0.8f, 0.5f}};
    ASSERT_TRUE(sweepAABBTriangle(cutting, kSweepBoxTriangleTri, {1, 0, 0}, &t, &a, &b, 1e-4f, 0.001f));
    EXPECT_EQ(t, 0);
    Contact ta, tb;
    hitTriangleAABB(kSweepBoxTriangleTri, cutting, &tb, &ta);
    EXPECT_TRUE(sameContact(a, ta));
    // Within the margin but apart: distance 0 and the contact test's closest points.
    const ZrAABB close{{-0.5f, 0.05f, -0.5f}, {0.5f, 1, 0.5f}};
    t = -1;
    ASSERT_TRUE(sweepAABBTriangle(close, kSweepBoxTriangleTri, {0, -1, 0}, &t, &a, &b, 1e-4f, 0.001f));
    EXPECT_EQ(t, 0);
    EXPECT_EQ(a.travel, 0);
    EXPECT_TRUE(a.hit);
    EXPECT_NEAR(a.pos.y, 0.05f, 1e-4f);
    // No move and apart.
    EXPECT_FALSE(sweepAABBTriangle({{-0.5f, 2, -0.5f}, {0.5f, 3, 0.5f}}, kSweepBoxTriangleTri, {}, &t, &a, &b, 1e-4f, 0.001f));
}

TEST(ZrCollisionSweepBoxTriangle, ImpactRecords) {
    ZrCollisionGjk gjk(1e-4f, 64, 0.001f, 0.001f);
    Contact a = sentinelContact(), b = sentinelContact();
    // A miss marks both records as missed at the end of the move.
    EXPECT_FALSE(gjk.getImpactAABBTriangle({{-0.5f, 2, -0.5f}, {0.5f, 3, 0.5f}}, kSweepBoxTriangleTri, {0, 5, 0}, &a, &b, false));
    EXPECT_TRUE(sameContact(a, Contact({}, {}, 0, 1, false)));
    EXPECT_TRUE(sameContact(b, Contact({}, {}, 0, 1, false)));
    // Within the margin at the start: with the flag, the penetration contact.
    const ZrAABB cutting{{-0.5f, -0.2f, -0.5f}, {0.5f, 0.8f, 0.5f}};
    ASSERT_TRUE(gjk.getImpactAABBTriangle(cutting, kSweepBoxTriangleTri, {0, -1, 0}, &a, &b, true));
    EXPECT_NEAR(a.dist, -0.2f, 2e-3f);
    ASSERT_TRUE(gjk.getImpactAABBTriangle(cutting, kSweepBoxTriangleTri, {0, -1, 0}, &a, &b, false));
    EXPECT_TRUE(sameContact(a, Contact({}, {}, 0, 0, true)));
}
