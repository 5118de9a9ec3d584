#include "engine/geometry/ZrGeomMath.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

using namespace ZrCollision;

namespace {

const ZrAABB kOBBIsHitBox{{0, 0, 0}, {2, 2, 2}};

// Turned 90 degrees about y, centred at (5, 0, 0), half sizes (2, 1, 0.5):
// local x runs along world -z, local z along world x.
const ZrOBB kTurned = makeOBB(ZrMatrix44({0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {5, 0, 0, 1}), {2, 1, 0.5f});

}  // namespace

TEST(ZrCollisionOBBIsHit, BoxesAgainstSpheresAndCapsules) {
    // A sphere touching a face hits.
    EXPECT_TRUE(isHitAABBSphere(kOBBIsHitBox, ZrSphere({3, 1, 1}, 1)));
    EXPECT_FALSE(isHitAABBSphere(kOBBIsHitBox, ZrSphere({3.01f, 1, 1}, 1)));
    EXPECT_TRUE(isHitAABBSphere(kOBBIsHitBox, ZrSphere({1, 1, 1}, 0)));
    // A capsule passing beside a corner, and one shorter than 3.45e-4 tested as a sphere at p0.
    EXPECT_TRUE(isHitCapsuleAABB({{3, 3, 1}, {-1, -1, 1}, 0.1f}, kOBBIsHitBox));
    EXPECT_FALSE(isHitCapsuleAABB({{3, 4, 1}, {4, 3, 1}, 0.5f}, kOBBIsHitBox));
    EXPECT_FALSE(isHitCapsuleAABB({{3, 1, 1}, {3 - 3e-4f, 1, 1}, 0.9999f}, kOBBIsHitBox));
    EXPECT_TRUE(isHitCapsuleAABB({{3, 1, 1}, {3 - 3e-4f, 1, 1}, 1}, kOBBIsHitBox));
}

TEST(ZrCollisionOBBIsHit, OrientedBoxes) {
    // A point exactly on a face hits (bounds inclusive): local z = 0.5 is world x = 5.5.
    EXPECT_TRUE(isHitOBBPoint(kTurned, {5.5f, 0, 0}));
    EXPECT_FALSE(isHitOBBPoint(kTurned, {5.6f, 0, 0}));
    EXPECT_TRUE(isHitOBBPoint(kTurned, {5, 0, -2}));
    // A line parallel to a box axis hits when its other two coordinates lie within the extent.
    EXPECT_TRUE(isHitOBBLine(kTurned, {{5.4f, 0.9f, 100}, {0, 0, -1}}));
    EXPECT_FALSE(isHitOBBLine(kTurned, {{5.6f, 0.9f, 100}, {0, 0, -1}}));
    EXPECT_TRUE(isHitOBBRay(kTurned, {{5, 0, 10}, {0, 0, -1}}));
    EXPECT_FALSE(isHitOBBRay(kTurned, {{5, 0, 10}, {0, 0, 1}}));
    EXPECT_TRUE(isHitOBBSegment(kTurned, {{5, 0, 10}, {5, 0, 1.9f}}));
    EXPECT_FALSE(isHitOBBSegment(kTurned, {{5, 0, 10}, {5, 0, 2.1f}}));
    EXPECT_TRUE(isHitOBBSphere(kTurned, ZrSphere({6, 0, 0}, 0.5f)));
    EXPECT_FALSE(isHitSphereOBB(ZrSphere({6, 0, 0}, 0.49f), kTurned));

    // A singular frame: the shape is tested against -extent..+extent around the world origin.
    const ZrOBB flat = makeOBB(ZrMatrix44({1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}, {5, 0, 0, 1}), {2, 1, 0.5f});
    EXPECT_TRUE(isHitOBBPoint(flat, {1.5f, 0, 0}));
    EXPECT_FALSE(isHitOBBPoint(flat, {5, 0, 0}));

    // Axes scaled by 2: half the radius in the box's frame against the unscaled extent.
    const ZrOBB scaled = makeOBB(ZrMatrix44({2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}), {1, 1, 1});
    EXPECT_TRUE(isHitSphereOBB(ZrSphere({4, 0, 0}, 2), scaled));
    EXPECT_FALSE(isHitSphereOBB(ZrSphere({4.1f, 0, 0}, 2), scaled));
    EXPECT_TRUE(isHitOBBPoint(scaled, {2, 2, 2}));

    // Zero-length capsules answer alike through both orders when the frame has no scale.
    ZrRandomShapes rnd(9);
    for (int i = 0; i < 200; ++i) {
        const ZrVector3 p = rnd.point(8);
        const ZrCapsule dot{p, p, rnd.uniform(0, 2)};
        EXPECT_EQ(isHitCapsuleOBB(dot, kTurned), isHitOBBCapsule(kTurned, dot));
        EXPECT_EQ(isHitCapsuleOBB(dot, kTurned), isHitSphereOBB(ZrSphere(p, dot.r), kTurned));
    }
    // The degeneracy is judged in the world by one order, in the box's frame by the other:
    // a capsule of world length 5e-4 is short only after the frame halves it.
    const ZrCapsule shortCap{{3, 0, 0}, {3, 5e-4f, 0}, 2};
    EXPECT_TRUE(isHitCapsuleOBB(shortCap, scaled));
    EXPECT_TRUE(isHitOBBCapsule(scaled, shortCap));
}

// Over seeded random shapes: the predicates agree with the contact tests, an
// oriented box without rotation agrees with the axis-aligned box, and a
// turned one with the same box built in its frame.
TEST(ZrCollisionOBBIsHit, PredicatesAgreeWithContactTests) {
    ZrRandomShapes rnd(61);
    for (int i = 0; i < 1000; ++i) {
        const ZrAABB box = rnd.aabb();
        const ZrOBB obb = makeOBB(box);
        const ZrSphere s = rnd.sphere();
        EXPECT_EQ(isHitAABBSphere(box, s), hitSphereAABB(s, box)) << i;
        EXPECT_EQ(isHitOBBSphere(obb, s), isHitAABBSphere(box, s)) << i;
        const ZrVector3 p = rnd.point();
        EXPECT_EQ(isHitOBBPoint(obb, p), hitOBBPoint(obb, p)) << i;
        const ZrRay ray = rnd.ray();
        EXPECT_EQ(isHitAABBRay(box, ray), hitAABBRay(box, ray)) << i;
        EXPECT_EQ(isHitOBBRay(obb, ray), isHitAABBRay(box, ray)) << i;
        // The line's contact test also counts a line passing within sqrt(EPSILON) of the box.
        const ZrLine line{ray.from, ray.dir};
        const float lineD2 = getDistanceSqAABBLine(box, line);
        if (!(lineD2 > 0 && lineD2 < EPSILON)) {
            EXPECT_EQ(isHitAABBLine(box, line), hitAABBLine(box, line)) << i;
            EXPECT_EQ(isHitOBBLine(obb, line), hitOBBLine(obb, line)) << i;
        } else {
            EXPECT_TRUE(hitAABBLine(box, line));
            EXPECT_FALSE(isHitAABBLine(box, line));
        }
        const ZrCapsule cap = rnd.capsule();
        EXPECT_EQ(isHitOBBCapsule(obb, cap), isHitCapsuleAABB(cap, box)) << i;
        EXPECT_EQ(isHitCapsuleOBB(cap, obb), isHitCapsuleAABB(cap, box)) << i;
        const ZrLineSegment seg = rnd.segment();
        EXPECT_EQ(isHitOBBSegment(obb, seg), isHitAABBSegment(box, seg)) << i;

        // The turned box against shapes carried into its frame by hand (local z = world x - 5, local x = -world z).
        const ZrVector3 q = rnd.point(8);
        const ZrVector3 local(-q.z, q.y, q.x - 5);
        const ZrAABB localBox{-kTurned.extent, xyz(kTurned.extent)};
        EXPECT_EQ(isHitOBBPoint(kTurned, q), isHitAABBSphere(localBox, ZrSphere(local, 0))) << i;
        EXPECT_EQ(isHitOBBSphere(kTurned, ZrSphere(q, s.r)), isHitAABBSphere(localBox, ZrSphere(local, s.r))) << i;
    }
}
