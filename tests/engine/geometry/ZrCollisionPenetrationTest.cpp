#include "engine/geometry/ZrCollisionGjk.h"
#include "engine/geometry/ZrCollisionSweep.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

using namespace ZrCollision;

TEST(ZrCollisionPenetration, Circumcircle) {
    ZrVector3 c;
    getCircumcenterTriangle({{0, 0, 0}, {4, 0, 0}, {0, 0, 2}}, c);
    EXPECT_VEC_NEAR(c, ZrVector3(2, 0, 1));
    EXPECT_EQ(c.w, 0);
    ZrSphere s;
    getCircumsphereTriangle({{1, 1, 1}, {1, 3, 1}, {3, 1, 1}}, s);
    EXPECT_VEC_NEAR(s.pos(), ZrVector3(2, 2, 1));
    EXPECT_NEAR(s.r, std::sqrt(2.0f), 1e-5f);
    // A flat triangle still ends with finite numbers.
    getCircumcenterTriangle({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, c);
    EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z));
}

TEST(ZrCollisionPenetration, BoxAndTriangle) {
    ZrCollisionGjk gjk;
    const ZrTriangle tri{{-3, 0, -3}, {0, 0, 3}, {3, 0, -3}};
    Contact box = sentinelContact(), face = sentinelContact();
    // Far apart: the closest points, positive dist, hit clear.
    const ZrAABB above{{-0.5f, 2, -0.5f}, {0.5f, 3, 0.5f}};
    EXPECT_FALSE(gjk.getPenetrationAABBTriangle(above, tri));
    ASSERT_FALSE(gjk.getPenetrationAABBTriangle(above, tri, &box, &face));
    EXPECT_NEAR(box.dist, 2, 1e-3f);
    EXPECT_NEAR(box.pos.y, 2, 1e-3f);
    EXPECT_NEAR(face.pos.y, 0, 1e-3f);
    EXPECT_VEC_NEAR(box.normal, ZrVector3(0, -1, 0), 1e-3f);
    EXPECT_FALSE(box.hit || face.hit);
    // Cutting through the triangle by 0.3: the depth between the shapes
    // themselves (the margin cancels), the box's normal toward the triangle.
    const ZrAABB cutting{{-0.5f, -0.3f, -0.5f}, {0.5f, 0.7f, 0.5f}};
    EXPECT_TRUE(gjk.getPenetrationAABBTriangle(cutting, tri));
    ASSERT_TRUE(gjk.getPenetrationAABBTriangle(cutting, tri, &box, &face));
    EXPECT_TRUE(box.hit && face.hit);
    EXPECT_NEAR(box.dist, -0.3f, 2e-3f);
    EXPECT_EQ(box.dist, face.dist);
    // Within the polytope's stopping tolerance.
    EXPECT_VEC_NEAR(box.normal, ZrVector3(0, -1, 0), 2e-2f);
    EXPECT_VEC_NEAR(face.normal, -box.normal, 0);
    // Within the margin but apart: the grown shapes overlap.
    EXPECT_TRUE(gjk.getPenetrationAABBTriangle({{-0.5f, 0.05f, -0.5f}, {0.5f, 1, 0.5f}}, tri));
    // The box centre on the circumcentre (the middle of the long edge): the
    // start direction is zero and GJK stops at once with one vertex. The box
    // holds that edge's middle, so the shapes overlap; the polytope is grown
    // from the vertex, and the box leaves the flat triangle by its half height.
    const ZrTriangle flatAtCentre{{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}};
    ZrVector3 cc;
    getCircumcenterTriangle(flatAtCentre, cc);
    const ZrAABB centred{cc - ZrVector3(0.5f, 0.5f, 0.5f), cc + ZrVector3(0.5f, 0.5f, 0.5f)};
    box = sentinelContact();
    ASSERT_TRUE(gjk.getPenetrationAABBTriangle(centred, flatAtCentre, &box));
    EXPECT_EQ(gjk.mSimplex.mCount, 1);
    EXPECT_TRUE(box.hit);
    EXPECT_NEAR(box.dist, -0.5f, 2e-3f);
    EXPECT_VEC_NEAR(box.normal, ZrVector3(0, std::copysign(1.0f, box.normal.y), 0), 2e-2f);
}

TEST(ZrCollisionPenetration, RandomPairsEnd) {
    ZrCollisionGjk gjk;
    ZrRandomShapes rnd(34);
    int overlaps = 0;
    for (int i = 0; i < 400; ++i) {
        const ZrAABB box = rnd.aabb();
        const ZrTriangle tri{rnd.point(3), rnd.point(3), rnd.point(3)};
        Contact a, b;
        const bool answer = gjk.getPenetrationAABBTriangle(box, tri);
        if (gjk.getPenetrationAABBTriangle(box, tri, &a, &b)) {
            ++overlaps;
            EXPECT_TRUE(answer) << i;
            EXPECT_LE(a.dist, 0.2f) << i;
        } else if (!answer) {
            EXPECT_GT(a.dist, 0) << i;
            // Apart boxes and triangles do not overlap.
            EXPECT_FALSE(isHitTriangleAABB(tri, box)) << i;
        }
    }
    EXPECT_GT(overlaps, 20);
}
