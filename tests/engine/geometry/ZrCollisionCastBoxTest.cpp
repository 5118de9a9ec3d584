#include "engine/geometry/ZrCollisionSweep.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

using namespace ZrCollision;

namespace {
// The box from (0, 0, 0) to (2, 4, 6): centre (1, 2, 3), half sizes (1, 2, 3).
const ZrAABB kCastBoxBox{{0, 0, 0}, {2, 4, 6}};
}  // namespace

TEST(ZrCollisionCastBox, RayEntersExitsAndMisses) {
    struct Case {
        const char* what;
        ZrRay ray;
        bool hit;
        float t;
        ZrVector3 pos, rayNormal;
    };
    const Case cases[] = {
        {"from -x onto the x face", {{-3, 1, 1}, {1, 0, 0}}, true, 3, {0, 1, 1}, {1, 0, 0}},
        {"from +y down onto the top", {{1, 9, 2}, {0, -1, 0}}, true, 5, {1, 4, 2}, {0, -1, 0}},
        // Leaving the box: the ray's normal points back into it, the box's out of the exit face.
        {"from inside out through +z", {{1, 2, 3}, {0, 0, 1}}, true, 3, {1, 2, 6}, {0, 0, -1}},
        {"on the x face pointing in: the far face", {{0, 1, 1}, {1, 0, 0}}, true, 2, {2, 1, 1}, {-1, 0, 0}},
        {"on the x face pointing out: that face at 0", {{0, 1, 1}, {-1, 0, 0}}, true, 0, {0, 1, 1}, {1, 0, 0}},
        {"pointing away", {{-3, 1, 1}, {-1, 0, 0}}, false, 0, {}, {}},
        {"passing beside", {{-3, 5, 1}, {1, 0, 0}}, false, 0, {}, {}},
        // Sliding in the plane y = 4 of the top face: the y axis is skipped, x still enters.
        {"sliding along the top face", {{-3, 4, 1}, {1, 0, 0}}, true, 3, {0, 4, 1}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Contact a = sentinelContact(), b = sentinelContact();
        float t = -1;
        ASSERT_EQ(castRayAABB(c.ray, kCastBoxBox, &t, &a, &b), c.hit);
        if (!c.hit) {
            EXPECT_EQ(t, -1);
            EXPECT_TRUE(sameContact(a, sentinelContact()));
            continue;
        }
        EXPECT_FLOAT_EQ(t, c.t);
        EXPECT_TRUE(sameContact(a, Contact(c.pos, c.rayNormal, 0, c.t, true)));
        EXPECT_TRUE(sameContact(b, Contact(c.pos, -c.rayNormal, 0, 0, true)));
    }
}

TEST(ZrCollisionCastBox, EdgeCrossingBelongsToTheEarlierAxis) {
    // Diagonally through the edge x = 0, y = 0: both faces accept it; x wins.
    const ZrVector3 dir = ZrVector3(1, 1, 0).normalized();
    Contact a;
    ASSERT_TRUE(castRayAABB({ZrVector3(0, 0, 1) - dir * 2, dir}, kCastBoxBox, nullptr, &a));
    EXPECT_EQ(a.normal, ZrVector3(1, 0, 0));
    EXPECT_VEC_NEAR(a.pos, ZrVector3(0, 0, 1));
    // Through the corner (2, 4, 6) from outside along -1,-1,-1: x again.
    const ZrVector3 back = ZrVector3(-1, -1, -1).normalized();
    ASSERT_TRUE(castRayAABB({ZrVector3(2, 4, 6) - back * 3, back}, kCastBoxBox, nullptr, &a));
    EXPECT_EQ(a.normal, ZrVector3(-1, 0, 0));
}

TEST(ZrCollisionCastBox, VerticalRay) {
    Contact a = sentinelContact(), b = sentinelContact();
    float t = -1;
    EXPECT_TRUE(castRayYAABB(ZrRayY({1, 10, 1}, -1), kCastBoxBox, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 6);
    EXPECT_TRUE(sameContact(a, Contact({1, 4, 1}, {0, -1, 0}, 0, 6, true)));
    EXPECT_TRUE(sameContact(b, Contact({1, 4, 1}, {0, 1, 0}, 0, 0, true)));
    // From inside upwards: out through the top, the ray's normal pointing back in.
    EXPECT_TRUE(castRayYAABB(ZrRayY({1, 1, 1}, 1), kCastBoxBox, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 3);
    EXPECT_EQ(a.normal, ZrVector3(0, -1, 0));
    EXPECT_EQ(b.normal, ZrVector3(0, 1, 0));
    // On the border of the face rectangle, beside it, and pointing away.
    EXPECT_TRUE(castRayYAABB(ZrRayY({2, -3, 6}, 1), kCastBoxBox, &t));
    EXPECT_FLOAT_EQ(t, 3);
    t = -1;
    EXPECT_FALSE(castRayYAABB(ZrRayY({2.01f, -3, 1}, 1), kCastBoxBox, &t));
    EXPECT_FALSE(castRayYAABB(ZrRayY({1, -3, 1}, -1), kCastBoxBox, &t));
    EXPECT_EQ(t, -1);
}

TEST(ZrCollisionCastBox, Segment) {
    Contact a = sentinelContact(), b = sentinelContact();
    float t = -1;
    // Ending exactly on the x face: t = the length counts.
    EXPECT_TRUE(castSegmentAABB({{-3, 1, 1}, {0, 1, 1}}, kCastBoxBox, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 3);
    EXPECT_TRUE(sameContact(a, Contact({0, 1, 1}, {1, 0, 0}, 0, 3, true)));
    EXPECT_TRUE(sameContact(b, Contact({0, 1, 1}, {-1, 0, 0}, 0, 0, true)));
    // Stopping short of it.
    t = -1;
    EXPECT_FALSE(castSegmentAABB({{-3, 1, 1}, {-0.5f, 1, 1}}, kCastBoxBox, &t, &a));
    EXPECT_EQ(t, -1);
    // Starting inside: the exit point, measured back from p1; the segment's
    // normal is the exit face's outward normal.
    a = sentinelContact();
    b = sentinelContact();
    EXPECT_TRUE(castSegmentAABB({{1, 1, 1}, {5, 1, 1}}, kCastBoxBox, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 3);
    EXPECT_TRUE(sameContact(a, Contact({2, 1, 1}, {1, 0, 0}, 0, 3, true)));
    EXPECT_TRUE(sameContact(b, Contact({2, 1, 1}, {-1, 0, 0}, 0, 0, true)));
}

TEST(ZrCollisionCastBox, SegmentWhollyInsideKeepsHitFlags) {
    Contact a = sentinelContact(), b = sentinelContact();
    a.hit = false;
    float t = -1;
    const ZrLineSegment s{{0.5f, 1, 1}, {0.5f, 1, 5}};
    EXPECT_TRUE(castSegmentAABB(s, kCastBoxBox, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 4);
    Contact boxSide;
    hitAABBSegment(kCastBoxBox, s, &boxSide);
    EXPECT_LT(boxSide.dist, 0);
    EXPECT_TRUE(sameContact(a, Contact({0.5f, 1, 5}, {0, 0, 1}, boxSide.dist, 4, false)));
    EXPECT_TRUE(sameContact(b, Contact({0.5f, 1, 5}, {0, 0, -1}, boxSide.dist, 4, true)));
    // A point segment inside: the direction stays the zero vector.
    EXPECT_TRUE(castSegmentAABB({{1, 1, 1}, {1, 1, 1}}, kCastBoxBox, &t, &a));
    EXPECT_EQ(t, 0);
    EXPECT_EQ(a.normal, ZrVector3());
}

TEST(ZrCollisionCastBox, Line) {
    Contact a = sentinelContact(), b = sentinelContact();
    float t = -1;
    // The box lies wholly before `from`: the first crossing along dir, a negative distance.
    EXPECT_TRUE(castLineAABB({{5, 1, 1}, {1, 0, 0}}, kCastBoxBox, &t, &a, &b));
    EXPECT_EQ(t, -1);
    EXPECT_TRUE(sameContact(a, Contact({0, 1, 1}, {1, 0, 0}, 0, -5, true)));
    EXPECT_TRUE(sameContact(b, Contact({0, 1, 1}, {-1, 0, 0}, 0, 0, true)));
    // From inside: still the entry face, behind the start.
    EXPECT_TRUE(castLineAABB({{1, 1, 1}, {0, 1, 0}}, kCastBoxBox, nullptr, &a));
    EXPECT_VEC_NEAR(a.pos, ZrVector3(1, 0, 1));
    EXPECT_FLOAT_EQ(a.travel, -1);
    // Ahead of the start, and beside the box.
    EXPECT_TRUE(castLineAABB({{1, 1, -4}, {0, 0, 1}}, kCastBoxBox, nullptr, &a));
    EXPECT_FLOAT_EQ(a.travel, 4);
    EXPECT_FALSE(castLineAABB({{3, 1, 1}, {0, 1, 0}}, kCastBoxBox));
    // A box more than three half diagonals behind the start is missed.
    const float diag3 = 3 * std::sqrt(14.0f);
    EXPECT_FALSE(castLineAABB({{2 + diag3 + 1, 1, 1}, {1, 0, 0}}, kCastBoxBox));
}

TEST(ZrCollisionCastBox, RandomRaysAgreeWithTheSlabTest) {
    ZrRandomShapes rnd(21);
    for (int i = 0; i < 2000; ++i) {
        const ZrAABB box = rnd.aabb();
        const ZrRay ray = rnd.ray();
        float t = -1;
        Contact a;
        const bool hit = castRayAABB(ray, box, &t, &a);
        const bool inside = getAABBOutcode(box, ray.from) == 0;
        float enter = 0;
        const bool slab = intersectAABBRay(box, ray, &enter);
        if (inside) {
            // Leaving the box is always found, and the point lies on its surface.
            EXPECT_TRUE(hit);
        } else {
            EXPECT_EQ(hit, slab) << i;
            if (hit && slab) {
                EXPECT_NEAR(t, enter, 1e-3f) << i;
            }
        }
        if (hit) {
            ZrVector3 closest;
            EXPECT_LT(getDistanceSqAABBPoint(box, a.pos, closest), 1e-6f);
            EXPECT_VEC_NEAR(a.pos, ray.from + ray.dir * t, 1e-3f);
        }
    }
}
