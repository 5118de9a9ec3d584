#include "engine/geometry/ZrCollisionSweep.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

using namespace ZrCollision;

namespace {
const ZrAABB kTriangleOverlapBox{{-1, -1, -1}, {1, 1, 1}};
}  // namespace

TEST(ZrCollisionTriangleOverlap, TriangleAgainstBox) {
    struct Case {
        const char* what;
        ZrTriangle tri;
        bool hit;
    };
    const ZrVector3 n = ZrVector3(1, 1, 1).normalized();
    // A large triangle in a plane perpendicular to the diagonal, centred at `at`.
    auto diagonal = [&](const ZrVector3& at) {
        const ZrVector3 u = ZrVector3(1, -1, 0).normalized(), v = n.cross(u);
        return ZrTriangle{at + u * 3, at - u * 1.5f + v * 3, at - u * 1.5f - v * 3};
    };
    const Case cases[] = {
        {"one vertex on a face", {{1, 0, 0}, {3, 0, 1}, {3, 0, -1}}, true},
        {"vertex just off the face", {{1.001f, 0, 0}, {3, 0, 1}, {3, 0, -1}}, false},
        {"lying on the top face", {{-0.5f, 1, -0.5f}, {0.5f, 1, -0.5f}, {0, 1, 0.5f}}, true},
        {"crossing the box, vertices outside", {{-3, 0, -3}, {3, 0, -3}, {0, 0, 5}}, true},
        {"plane through the corner", diagonal({1, 1, 1}), true},
        {"plane 1e-4 beside the corner", diagonal(ZrVector3(1, 1, 1) + n * 1e-4f), false},
        {"edge-on beside an edge", {{2, 2, -5}, {0.9f, 1.2f, 5}, {3, 3, 0}}, false},
        {"wholly inside", {{0, 0, 0}, {0.1f, 0, 0}, {0, 0.1f, 0}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isHitTriangleAABB(c.tri, kTriangleOverlapBox), c.hit);
        EXPECT_EQ(isHitTriangleOBB(c.tri, makeOBB(kTriangleOverlapBox)), c.hit);
    }
}

TEST(ZrCollisionTriangleOverlap, OrientedBoxFrames) {
    // Turned 45 degrees about z: the corner of the turned box reaches x = sqrt(2).
    const float h = std::sqrt(0.5f);
    ZrMatrix44 m;
    m.setRow(0, ZrVector4(h, h, 0, 0));
    m.setRow(1, ZrVector4(-h, h, 0, 0));
    const ZrOBB turned = makeOBB(m, {1, 1, 1});
    const ZrTriangle nearCorner{{1.4f, 0, 0}, {3, 0, 1}, {3, 0, -1}};
    EXPECT_TRUE(isHitTriangleOBB(nearCorner, turned));
    EXPECT_FALSE(isHitTriangleAABB(nearCorner, kTriangleOverlapBox));
    // A singular frame is the box about the world origin.
    ZrMatrix44 flat;
    flat.setRow(0, ZrVector4(0, 0, 0, 0));
    flat.setRow(3, ZrVector4(10, 10, 10, 1));
    EXPECT_TRUE(isHitTriangleOBB({{0.5f, 0, 0}, {3, 0, 1}, {3, 0, -1}}, makeOBB(flat, {1, 1, 1})));
}

TEST(ZrCollisionTriangleOverlap, RandomTrianglesNeverMissAPointInside) {
    ZrRandomShapes rnd(27);
    int hits = 0;
    for (int i = 0; i < 2000; ++i) {
        const ZrAABB box = rnd.aabb();
        const ZrTriangle tri{rnd.point(), rnd.point(), rnd.point()};
        const bool hit = isHitTriangleAABB(tri, box);
        hits += hit;
        for (int k = 0; k < 40; ++k) {
            float s = rnd.uniform(0, 1), t = rnd.uniform(0, 1);
            if (s + t > 1) {
                s = 1 - s;
                t = 1 - t;
            }
            const ZrVector3 p = tri.p0 + (tri.p1 - tri.p0) * s + (tri.p2 - tri.p0) * t;
            if (getAABBOutcode(box, p) == 0) {
                EXPECT_TRUE(hit) << i;
                break;
            }
        }
    }
    EXPECT_GT(hits, 100);
}

TEST(ZrCollisionTriangleOverlap, TriangleAgainstTriangle) {
    const ZrTriangle big{{-4, 0, -4}, {0, 0, 4}, {4, 0, -4}};
    const ZrTriangle small{{-1, 0, -1}, {0, 0, 1}, {1, 0, -1}};
    // Coplanar, same winding: B inside A overlaps; A inside B does not (only B's edges are tested).
    EXPECT_TRUE(isHitTriangleTriangle(big, small));
    EXPECT_FALSE(isHitTriangleTriangle(small, big));
    // Linked like a chain: each pierces the other inside it.
    const ZrTriangle a{{-2, 0, -1}, {2, 0, -1}, {0, 0, 2}};
    const ZrTriangle b{{0, -1, -2}, {0, 2, 1}, {0, -1, 0}};
    EXPECT_TRUE(isHitTriangleTriangle(a, b));
    EXPECT_TRUE(isHitTriangleTriangle(b, a));
    // Parallel planes 0.01 apart with opposite windings.
    const ZrTriangle flipped{{-1, 0.01f, -1}, {1, 0.01f, -1}, {0, 0.01f, 1}};
    EXPECT_FALSE(isHitTriangleTriangle(big, flipped));
    // Crossing A's plane beside it, and within the band along one of its edges.
    EXPECT_FALSE(isHitTriangleTriangle(a, {{5, -1, 0}, {5, 1, 0}, {6, 0, 1}}));
    EXPECT_TRUE(isHitTriangleTriangle(a, {{-1, -1, -1.005f}, {-1, 1, -1.005f}, {1, 0, -3}}));
    // B touching A's plane at one vertex only (a single crossing): inside A, and beside it.
    EXPECT_TRUE(isHitTriangleTriangle(a, {{0, 0, 0}, {0, 2, 1}, {1, 2, 0}}));
    EXPECT_FALSE(isHitTriangleTriangle(a, {{0, 0, 3}, {0, 2, 4}, {1, 2, 3}}));
}

TEST(ZrCollisionTriangleOverlap, SameOrientationAtTheCosineLimit) {
    // B hovers 0.0005 over A with one edge parallel to A's plane and is tilted
    // by `rise` about that edge. Facing A's way (a cosine of 0.99999988 or
    // more) its edges are tested as segments and the parallel edge lies in A's
    // plane within the tolerance: a hit. Tilted a little more, it is tested
    // across A's plane, which it does not reach.
    const ZrTriangle big{{-4, 0, -4}, {0, 0, 4}, {4, 0, -4}};
    auto tilted = [](float rise) { return ZrTriangle{{1, 0.0005f, 0}, {-1, 0.0005f, 0}, {0, 0.0005f + rise, 1}}; };
    EXPECT_TRUE(isHitTriangleTriangle(big, tilted(0)));
    EXPECT_TRUE(isHitTriangleTriangle(big, tilted(3e-4f)));   // cosine about 1 - 4.5e-8
    EXPECT_FALSE(isHitTriangleTriangle(big, tilted(8e-4f)));  // cosine about 1 - 3.2e-7
    EXPECT_FALSE(isHitTriangleTriangle(big, tilted(0.02f)));
}
