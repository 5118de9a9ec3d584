#include "engine/geometry/ZrGeomMath.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

#include <algorithm>

using namespace ZrCollision;

namespace {
const ZrAABB kTriangleBoxBox{{-1, -1, -1}, {1, 1, 1}};
}  // namespace

TEST(ZrCollisionTriangleBox, ApartTouchingAndOverlapping) {
    Contact ct = sentinelContact(), cb = sentinelContact();
    // Above the top face, the face under the triangle: apart by 1.
    const ZrTriangle above{{-0.5f, -0.5f, 2}, {0.5f, -0.5f, 2}, {0, 0.5f, 2}};
    EXPECT_FALSE(hitTriangleAABB(above, kTriangleBoxBox, &ct, &cb));
    EXPECT_FLOAT_EQ(ct.dist, 1);
    EXPECT_TRUE(mirroredContacts(ct, cb));
    EXPECT_EQ(cb.normal, ZrVector3(0, 0, 1));
    // Lying in the top face plane: touching, a hit only through the outside contact's zero distance.
    const ZrTriangle onFace{{-0.5f, -0.5f, 1}, {0.5f, -0.5f, 1}, {0, 0.5f, 1}};
    EXPECT_TRUE(hitTriangleAABB(onFace, kTriangleBoxBox, &ct, &cb));
    EXPECT_EQ(ct.dist, 0);
    EXPECT_TRUE(ct.hit);
    // Beside an edge of the box, separated along an edge axis.
    const ZrTriangle diagonal{{1.5f, 1.5f, -3}, {1.5f, 1.5f, 3}, {3, 0, 0}};
    EXPECT_FALSE(hitTriangleAABB(diagonal, kTriangleBoxBox, &ct, &cb));
    EXPECT_NEAR(ct.dist, std::sqrt(0.5f), 1e-5f);
    EXPECT_TRUE(mirroredContacts(ct, cb));
    // Cutting through the box 0.25 below its top: a hit with both records at -|Pb - Pt|.
    const ZrTriangle cut{{-5, -5, 0.75f}, {5, -5, 0.75f}, {0, 5, 0.75f}};
    EXPECT_TRUE(hitTriangleAABB(cut, kTriangleBoxBox, &ct, &cb));
    EXPECT_LT(ct.dist, 0);
    EXPECT_TRUE(mirroredContacts(ct, cb));
    EXPECT_NEAR(ct.dist, -(cb.pos - ct.pos).length(), 1e-5f);
    // A triangle without area is its nearest edge.
    EXPECT_FALSE(hitTriangleAABB({{2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, kTriangleBoxBox, &ct, &cb));
    EXPECT_FLOAT_EQ(ct.dist, 1);
    EXPECT_TRUE(hitTriangleAABB({{0, 0, 0}, {3, 0, 0}, {4, 0, 0}}, kTriangleBoxBox, &ct, &cb));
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
    EXPECT_EQ(hitTriangleOBB(near, flat, &ct), hitTriangleAABB(near, kTriangleBoxBox, &ref));
    EXPECT_EQ(ct.dist, ref.dist);
}

// The outside contact is the nearest pair of points, also where the box's
// point nearest the triangle's plane lies beyond one edge while the box comes
// closer to another edge or a box corner lies over the face, and where the box
// reaches through the plane beside the triangle.
TEST(ZrCollisionTriangleBox, OutsideContactIsTheNearestPair) {
    struct Case {
        ZrTriangle tri;
        float dist;
    };
    const Case cases[] = {
        // The edge p1-p2 passes the box edge at x = -1, y = 1, nearer than the feature under the foot.
        {{{-4, 0, 1}, {-2, 1, 0}, {2, 3, 3}}, 1 / std::sqrt(5.0f)},
        // In the plane y = 0, which cuts the box: the edge p1-p2 passes the box edge at (1, y, -1).
        {{{0, 0, -3}, {3, 0, 0}, {0, 0, -2}}, 1 / std::sqrt(13.0f)},
        // The edge p1-p2 passes the box edge at x = -1, z = -1.
        {{{-4, -4, 4}, {-3, -2, 2}, {-2, 1, -2}}, 5 / std::sqrt(17.0f)},
        // The box corner (1, -1, 1) lies over the face, its foot inside.
        {{{-1, -3, -2}, {1, -1, 2}, {3, 0, 4}}, 1 / std::sqrt(5.0f)},
    };
    for (const Case& c : cases) {
        Contact ct = sentinelContact(), cb = sentinelContact();
        EXPECT_FALSE(getOutsideContactTriangleAABB(c.tri, kTriangleBoxBox, &ct, &cb));
        EXPECT_NEAR(ct.dist, c.dist, 1e-4f) << c.tri.p0.x;
        EXPECT_TRUE(mirroredContacts(ct, cb));
        EXPECT_NEAR((cb.pos - ct.pos).length(), ct.dist, 1e-5f);
        EXPECT_EQ(getDistanceSqAABBPoint(kTriangleBoxBox, cb.pos), 0.0f);
        EXPECT_NEAR(getDistanceSqTrianglePoint(c.tri, ct.pos), 0.0f, 1e-6f);
        EXPECT_VEC_NEAR(ct.normal, (cb.pos - ct.pos).normalized(), 1e-5f);
        // The same through the contact test, which finds the pair apart.
        Contact ht;
        EXPECT_FALSE(hitTriangleAABB(c.tri, kTriangleBoxBox, &ht));
        EXPECT_TRUE(sameContact(ht, ct));
    }
}

// Over seeded random triangles: the result agrees with dense sampling of the
// triangle, and the records mirror each other. Apart, the distance lies
// between the true one (at most the sampled one) and the sampled one less the
// sampling step.
TEST(ZrCollisionTriangleBox, RandomTrianglesAgreeWithSampling) {
    ZrRandomShapes rnd(101);
    constexpr int N = 60;
    for (int i = 0; i < 400; ++i) {
        const ZrAABB box = rnd.aabb();
        const ZrTriangle tri{rnd.point(), rnd.point(), rnd.point()};
        float nearest = NO_CROSSING;
        for (int a = 0; a <= N; ++a)
            for (int b = 0; a + b <= N; ++b)
                nearest = std::min(nearest, getDistanceSqAABBPoint(box, tri.p0 + (tri.p1 - tri.p0) * (a / float(N)) +
                                                                            (tri.p2 - tri.p0) * (b / float(N))));
        nearest = std::sqrt(nearest);
        const float step = std::max({(tri.p1 - tri.p0).length(), (tri.p2 - tri.p1).length(),
                                     (tri.p0 - tri.p2).length()}) / N;
        Contact ct, cb;
        const bool hit = hitTriangleAABB(tri, box, &ct, &cb);
        EXPECT_TRUE(mirroredContacts(ct, cb)) << i;
        if (nearest == 0) {
            EXPECT_TRUE(hit) << i;
        }
        if (nearest > 0.05f) {
            EXPECT_FALSE(hit) << i;
        }
        if (!hit) {
            EXPECT_LE(ct.dist, nearest + 1e-4f) << i;
            EXPECT_GE(ct.dist, nearest - step) << i;
            EXPECT_NEAR((cb.pos - ct.pos).length(), ct.dist, 1e-4f) << i;
        }
    }
}
