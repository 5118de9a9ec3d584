#include "engine/geometry/ZrGeomMath.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

#include <algorithm>

using namespace ZrCollision;

namespace {
const ZrAABB kBox{{-1, -1, -1}, {1, 1, 1}};
}  // namespace

TEST(ZrCollisionTriangleBox, ApartTouchingAndOverlapping) {
    Contact ct = sentinelContact(), cb = sentinelContact();
    // Above the top face, the face under the triangle: apart by 1.
    const ZrTriangle above{{-0.5f, -0.5f, 2}, {0.5f, -0.5f, 2}, {0, 0.5f, 2}};
    EXPECT_FALSE(hitTriangleAABB(above, kBox, &ct, &cb));
    EXPECT_FLOAT_EQ(ct.dist, 1);
    EXPECT_TRUE(mirroredContacts(ct, cb));
    EXPECT_EQ(cb.normal, ZrVector3(0, 0, 1));
    // Lying in the top face plane: touching, a hit only through the outside contact's zero distance.
    const ZrTriangle onFace{{-0.5f, -0.5f, 1}, {0.5f, -0.5f, 1}, {0, 0.5f, 1}};
    EXPECT_TRUE(hitTriangleAABB(onFace, kBox, &ct, &cb));
    EXPECT_EQ(ct.dist, 0);
    EXPECT_TRUE(ct.hit);
    // Beside an edge of the box, separated along an edge axis.
    const ZrTriangle diagonal{{1.5f, 1.5f, -3}, {1.5f, 1.5f, 3}, {3, 0, 0}};
    EXPECT_FALSE(hitTriangleAABB(diagonal, kBox, &ct, &cb));
    EXPECT_NEAR(ct.dist, std::sqrt(0.5f), 1e-5f);
    EXPECT_TRUE(mirroredContacts(ct, cb));
    // Cutting through the box 0.25 below its top: a hit with both records at -|Pb - Pt|.
    const ZrTriangle cut{{-5, -5, 0.75f}, {5, -5, 0.75f}, {0, 5, 0.75f}};
    EXPECT_TRUE(hitTriangleAABB(cut, kBox, &ct, &cb));
    EXPECT_LT(ct.dist, 0);
    EXPECT_TRUE(mirroredContacts(ct, cb));
    EXPECT_NEAR(ct.dist, -(cb.pos - ct.pos).length(), 1e-5f);
    // A triangle without area is its nearest edge.
    EXPECT_FALSE(hitTriangleAABB({{2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, kBox, &ct, &cb));
    EXPECT_FLOAT_EQ(ct.dist, 1);
    EXPECT_TRUE(hitTriangleAABB({{0, 0, 0}, {3, 0, 0}, {4, 0, 0}}, kBox, &ct, &cb));
}

TEST(ZrCollisionTriangleBox, OrientedBoxes) {
    // Moved to (10, 0, 0) and turned about z; the same triangle moved along gives the same distance.
    const ZrOBB turned = makeOBB(ZrMatrix44({0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}), {1, 1, 1});
    const ZrTriangle above{{9.5f, -0.5f, 2}, {10.5f, -0.5f, 2}, {10, 0.5f, 2}};
    Contact ct, cb;
    EXPECT_FALSE(hitTriangleOBB(above, turned, &ct, &cb));
    EXPECT_FLOAT_EQ(ct.dist, 1);
    EXPECT_VEC_NEAR(cb.normal, ZrVector3(0, 0, 1));
    // A singular frame is the identity.
    const ZrOBB flat = makeOBB(ZrMatrix44({0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}), {1, 1, 1});
    const ZrTriangle near{{-0.5f, -0.5f, 2}, {0.5f, -0.5f, 2}, {0, 0.5f, 2}};
    Contact ref;
    EXPECT_EQ(hitTriangleOBB(near, flat, &ct), hitTriangleAABB(near, kBox, &ref));
    EXPECT_EQ(ct.dist, ref.dist);
}

// Over seeded random triangles: the result agrees with dense sampling of the
// triangle away from the touching band, and the records mirror each other.
// (The outside contact picks its feature from the box corner nearest the
// plane, so its distance can exceed the true one: only its sign is checked.)
TEST(ZrCollisionTriangleBox, RandomTrianglesAgreeWithSampling) {
    ZrRandomShapes rnd(101);
    for (int i = 0; i < 400; ++i) {
        const ZrAABB box = rnd.aabb();
        const ZrTriangle tri{rnd.point(), rnd.point(), rnd.point()};
        float nearest = NO_CROSSING;
        for (int a = 0; a <= 60; ++a)
            for (int b = 0; a + b <= 60; ++b)
                nearest = std::min(nearest, getDistanceSqAABBPoint(box, tri.p0 + (tri.p1 - tri.p0) * (a / 60.0f) +
                                                                            (tri.p2 - tri.p0) * (b / 60.0f)));
        Contact ct, cb;
        const bool hit = hitTriangleAABB(tri, box, &ct, &cb);
        EXPECT_TRUE(mirroredContacts(ct, cb)) << i;
        if (nearest == 0) {
            EXPECT_TRUE(hit) << i;
        }
        if (nearest > 0.05f) {
            EXPECT_FALSE(hit) << i;
            EXPECT_GT(ct.dist, 0) << i;
        }
    }
}
