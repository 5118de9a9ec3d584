#include "engine/geometry/ZrCollisionSweep.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

using namespace ZrCollision;

namespace {
// Lying along x at height 3.
const ZrCapsule kLying{{-1, 3, 0}, {1, 3, 0}, 0.5f};
}  // namespace

TEST(ZrCollisionSweepCapsule, FallingOntoShapes) {
    const ZrVector3 down(0, -10, 0);
    Contact a = sentinelContact(), b = sentinelContact();
    float t = -1;
    // A box under one end: the end sphere meets its top.
    const ZrAABB box{{0.5f, -1, -1}, {3, 1, 1}};
    ASSERT_TRUE(sweepCapsuleAABB(kLying, box, down, &t, &a, &b));
    EXPECT_NEAR(t, 1.5f, 1e-4f);
    EXPECT_NEAR(a.pos.y, 1, 1e-4f);
    EXPECT_GE(a.pos.x, 0.5f - 1e-4f);
    EXPECT_VEC_NEAR(a.normal, ZrVector3(0, -1, 0), 1e-4f);
    EXPECT_VEC_NEAR(b.normal, ZrVector3(0, 1, 0), 1e-4f);
    ASSERT_TRUE(sweepCapsuleOBB(kLying, makeOBB(box), down, &t, &a, &b));
    EXPECT_NEAR(t, 1.5f, 1e-4f);
    // A sphere under the middle, a lying capsule across, a triangle below.
    ASSERT_TRUE(sweepCapsuleSphere(kLying, ZrSphere({0.2f, 0, 0}, 1), down, &t, &a, &b));
    EXPECT_NEAR(t, 1.5f, 1e-4f);
    EXPECT_VEC_NEAR(a.pos, ZrVector3(0.2f, 1, 0), 1e-4f);
    ASSERT_TRUE(sweepCapsuleCapsule(kLying, {{0, 0, -2}, {0, 0, 2}, 0.5f}, down, &t, &a, &b));
    EXPECT_NEAR(t, 2, 1e-4f);
    ASSERT_TRUE(sweepCapsuleTriangle(kLying, {{-3, 0, -3}, {0, 0, 3}, {3, 0, -3}}, down, &t, &a, &b));
    EXPECT_NEAR(t, 2.5f, 1e-4f);
    // Passing beside, stopping short.
    EXPECT_FALSE(sweepCapsuleSphere(kLying, ZrSphere({4, 0, 0}, 1), down, &t));
    EXPECT_FALSE(sweepCapsuleAABB(kLying, box, {0, -1, 0}, &t));
}

TEST(ZrCollisionSweepCapsule, StartsAndDegenerateMovers) {
    Contact a = sentinelContact(), b = sentinelContact();
    float t = -1;
    // Overlapping at the start: the contact test, distance 0.
    ASSERT_TRUE(sweepCapsuleSphere(kLying, ZrSphere({0, 2.2f, 0}, 0.5f), {5, 0, 0}, &t, &a, &b));
    EXPECT_EQ(t, 0);
    EXPECT_LT(a.dist, 0);
    // A move of squared length 0.0005 with the shapes apart.
    t = -1;
    EXPECT_FALSE(sweepCapsuleSphereGjk(kLying, ZrSphere({0, 0, 0}, 1), {0, -0.02236f, 0}, &t));
    EXPECT_EQ(t, -1);
    // Coincident end points: exactly the sphere at p0.
    const ZrCapsule dot{{0, 3, 0}, {0, 3, 0}, 0.5f};
    const ZrAABB box{{-1, -1, -1}, {1, 1, 1}};
    Contact sa, sb;
    float ts = -1;
    EXPECT_EQ(sweepCapsuleAABB(dot, box, {0.3f, -5, 0}, &t, &a, &b),
              sweepSphereAABB(ZrSphere({0, 3, 0}, 0.5f), box, {0.3f, -5, 0}, &ts, &sa, &sb));
    EXPECT_EQ(t, ts);
    EXPECT_TRUE(sameContact(a, sa));
    // Both capsules short: two spheres; only the obstacle short: the mover against its end sphere.
    EXPECT_TRUE(sweepCapsuleCapsule(dot, {{0, 0, 0}, {0, 0, 0}, 0.5f}, {0, -5, 0}, &t));
    EXPECT_NEAR(t, 2, 1e-5f);
    EXPECT_TRUE(sweepCapsuleCapsule(kLying, {{0.5f, 0, 0}, {0.5f, 0, 0}, 0.5f}, {0, -5, 0}, &t));
    EXPECT_NEAR(t, 2, 1e-4f);
}

TEST(ZrCollisionSweepCapsule, BoxEdgesAndCornersFirst) {
    // Against the box -1..1, moves whose first contact is an edge or a corner
    // (the axis crossing several face slabs, or only its end reaching), and
    // the same scenes turned and shifted against the box as an oriented one.
    const ZrAABB box{{-1, -1, -1}, {1, 1, 1}};
    const float root2 = std::sqrt(2.0f), root3 = std::sqrt(3.0f);
    struct Case {
        const char* what;
        ZrCapsule capsule;
        ZrVector3 move;
        float t;
    };
    const Case cases[] = {
        // Axis along the top edge x = y = 1, closing on it across z -3..3.
        {"along edge", {{3, 3, -3}, {3, 3, 3}, 0.5f}, ZrVector3(-6, -6, 0), 2 * root2 - 0.5f},
        // Over the top face, reaching past both x faces.
        {"over top face", {{-3, 3, 0.5f}, {5, 3, 0.5f}, 0.5f}, ZrVector3(0, -6, 0), 1.5f},
        // The axis points away from the corner (1, 1, 1): only its end meets it.
        {"end at corner", {{2, 2, 2}, {3, 4, 5}, 0.25f}, ZrVector3(-4, -4, -4), root3 - 0.25f},
        // Skew past the corner (1, 1, -1): x = 1 + (z + 3) / 3 at y = 3. Its
        // point nearest the box at every height is the one at z = -1.2, 0.6
        // beside and 0.2 behind the corner, inside the span between two face
        // crossings.
        {"skew past corner", {{1, 3, -3}, {3, 3, 3}, 0.75f}, ZrVector3(0, -6, 0), 2 - std::sqrt(0.5625f - 0.4f)},
    };
    const ZrMatrix44 coord = ZrMatrix44::makeRotationXYZ({0.4f, -1.1f, 2.3f}, {3, -2, 5});
    const ZrOBB obb = makeOBB(coord, {1, 1, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float t = -1;
        Contact a;
        ASSERT_TRUE(sweepCapsuleAABB(c.capsule, box, c.move, &t, &a));
        EXPECT_NEAR(t, c.t, 1e-4f);
        const ZrCapsule turned{coord.transformPoint(c.capsule.p0), coord.transformPoint(c.capsule.p1), c.capsule.r};
        const ZrVector3 move = coord.transformDir(c.move);
        t = -1;
        ASSERT_TRUE(sweepCapsuleOBB(turned, obb, move, &t));
        EXPECT_NEAR(t, c.t, 1e-4f);
        // Moved the other way, the capsule never meets the box.
        EXPECT_FALSE(sweepCapsuleAABB(c.capsule, box, -c.move, &t));
        EXPECT_FALSE(sweepCapsuleOBB(turned, obb, -move, &t));
    }
}

TEST(ZrCollisionSweepCapsule, TiltedAxisMeetsAnEdgeWithItsOwnPoint) {
    // The axis runs from (5, -1, 0) up to (7, 1, 0) and moves along -x onto
    // features that lie along z through (4, 0): a triangle's edge, a thin
    // sphere or capsule, a cell's edge. Within a reach R the first point to
    // touch is the one at height -R / sqrt(2), after 2 - R sqrt(2). Earlier
    // on the way, the axis point nearest the feature lies lower; a sphere
    // swept from the point picked there passes under the feature.
    const ZrCapsule tilted{{5, -1, 0}, {7, 1, 0}, 0.5f};
    const ZrVector3 move(-4, 0, 0);
    const float root2 = std::sqrt(2.0f);
    float t = -1;
    Contact a;
    EXPECT_TRUE(sweepCapsuleTriangle(tilted, {{4, 0, -3}, {4, 0, 3}, {-4, 0, 0}}, move, &t, &a));
    EXPECT_NEAR(t, 2 - 0.5f * root2, 1e-4f);
    EXPECT_VEC_NEAR(a.pos, ZrVector3(4, 0, 0), 1e-3f);
    t = -1;
    EXPECT_TRUE(sweepCapsuleSphere(tilted, ZrSphere({4, 0, 0}, 0.25f), move, &t));
    EXPECT_NEAR(t, 2 - 0.75f * root2, 1e-4f);
    t = -1;
    EXPECT_TRUE(sweepCapsuleCapsule(tilted, {{4, 0, -3}, {4, 0, 3}, 0.25f}, move, &t));
    EXPECT_NEAR(t, 2 - 0.75f * root2, 1e-4f);
    // The cells: the rectangle's and the parallelogram's edge at x = 4.
    const RectXZ rect{-4, -4, -4, 4, 4, -4, 4, 4, 0};
    const Quad quad = makeQuad({-4, 0, -4}, {-4, 0, 4}, {4, 0, -4}, {0, 1, 0});
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "rect" : "quad");
        Contact c;
        int region = -1;
        EXPECT_TRUE(kind == 0 ? sweepCapsuleRectXZ(tilted, rect, move, c, &region, true)
                              : sweepCapsuleQuad(tilted, quad, move, c, &region, true));
        EXPECT_NEAR(c.travel, 2 - 0.5f * root2, 1e-4f);
        EXPECT_NE(region, 0);
    }
}

TEST(ZrCollisionSweepCapsule, RandomSweepsStopTouching) {
    ZrRandomShapes rnd(31);
    int hits = 0;
    for (int i = 0; i < 1500; ++i) {
        const ZrCapsule cap = rnd.capsule();
        if (cap.r < 0.1f) continue;
        const ZrAABB box = rnd.aabb();
        const ZrVector3 move = rnd.point(8);
        float t = -1;
        Contact a;
        if (!sweepCapsuleAABB(cap, box, move, &t, &a) || t == 0) continue;
        ++hits;
        const ZrVector3 shift = move.normalized() * t;
        const ZrLineSegment moved{cap.p0 + shift, cap.p1 + shift};
        const float gap = std::sqrt(getDistanceSqAABBSegment(box, moved)) - cap.r;
        // The sphere sweep is exact for the axis point the cast picked 0.08
        // short of the touch; another point can have touched a little earlier.
        EXPECT_NEAR(gap, 0, 0.05f) << i;
    }
    EXPECT_GT(hits, 50);
}

TEST(ZrCollisionSweepCapsule, Cells) {
    const RectXZ rect{-4, -4, -4, 4, 4, -4, 4, 4, 0};
    const Quad quad = makeQuad({-4, 0, -4}, {-4, 0, 4}, {4, 0, -4}, {0, 1, 0});
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "rect" : "quad");
        auto sweep = [&](const ZrCapsule& c, const ZrVector3& move, Contact& rec, int* region, bool oneSided) {
            return kind == 0 ? sweepCapsuleRectXZ(c, rect, move, rec, region, oneSided)
                             : sweepCapsuleQuad(c, quad, move, rec, region, oneSided);
        };
        Contact c;
        int region = -1;
        ASSERT_TRUE(sweep(kLying, {0, -10, 0}, c, &region, true));
        EXPECT_EQ(region, 0);
        EXPECT_NEAR(c.travel, 2.5f, 1e-4f);
        EXPECT_NEAR(c.pos.y, 0, 1e-4f);
        // One-sided: moving up is ignored, a horizontal move is tested.
        const ZrCapsule below{{-1, -3, 0}, {1, -3, 0}, 0.5f};
        EXPECT_FALSE(sweep(below, {0, 10, 0}, c, &region, true));
        EXPECT_TRUE(sweep(below, {0, 10, 0}, c, &region, false));
        EXPECT_FALSE(sweep(kLying, {3, 0, 0}, c, &region, true));
        // Within the radius at the start: the normal toward the cell, dist the distance less the radius.
        const ZrCapsule resting{{-1, 0.3f, 0}, {1, 0.3f, 0}, 0.5f};
        ASSERT_TRUE(sweep(resting, {0, -1, 0}, c, &region, true));
        EXPECT_VEC_NEAR(c.normal, ZrVector3(0, -1, 0), 1e-5f);
        EXPECT_NEAR(c.dist, -0.2f, 1e-5f);
    }
}
