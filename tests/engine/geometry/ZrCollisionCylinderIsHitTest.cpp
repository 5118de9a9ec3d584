#include "engine/geometry/ZrCollision.h"
#include "engine/geometry/ZrCollisionSweep.h"
#include "tests/engine/geometry/ZrCylinderTestUtil.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ZrCollision;

namespace {

/// Upright cylinder of radius 1 from the origin to (0, 4, 0).
ZrCylinder cylinderIsHitUpright() { return ZrCylinder{{0, 0, 0}, {0, 4, 0}, 1}; }

ZrVector3 unit(float x, float y, float z) { return ZrVector3(x, y, z).normalized(); }

}  // namespace

TEST(ZrCollisionCylinderIsHit, Points) {
    struct Case {
        const char* name;
        ZrVector3 point;
        bool hit;
    } cases[] = {
        {"on the side", {1, 2, 0}, true},
        {"on the p1 cap", {0.5f, 4, 0}, true},
        {"on the p0 rim", {0, 0, -1}, true},
        {"inside", {0.3f, 1, 0.3f}, true},
        {"1e-4 beyond p1 on the axis", {0, 4.0001f, 0}, false},
        {"1e-4 before p0 on the axis", {0, -0.0001f, 0}, false},
        {"just outside the side", {1.001f, 2, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isHitCylinderPoint(cylinderIsHitUpright(), c.point), c.hit);
    }
}

TEST(ZrCollisionCylinderIsHit, LinesRaysAndSegments) {
    const ZrCylinder cyl = cylinderIsHitUpright();
    // Through the middle at 45 degrees, and along the side at exactly the radius.
    EXPECT_TRUE(isHitCylinderLine(cyl, {{0, 2, 0}, unit(1, 1, 0)}));
    EXPECT_TRUE(isHitCylinderLine(cyl, {{1, -3, 0}, {0, 1, 0}}));
    EXPECT_FALSE(isHitCylinderLine(cyl, {{1.01f, -3, 0}, {0, 1, 0}}));
    // Meeting the p1 cap's plane exactly on the rim and otherwise staying
    // outside: the disc test is strict. Moved slightly in, it crosses the cap.
    EXPECT_FALSE(isHitCylinderLine(cyl, {{1, 4, 0}, unit(1, -1, 0)}));
    EXPECT_TRUE(isHitCylinderLine(cyl, {{0.99f, 4, 0}, unit(1, -1, 0)}));
    // Down the axis through both caps.
    EXPECT_TRUE(isHitCylinderLine(cyl, {{0.5f, 9, 0}, {0, -1, 0}}));

    EXPECT_TRUE(isHitCylinderRay(cyl, {{3, 2, 0}, {-1, 0, 0}}));
    EXPECT_FALSE(isHitCylinderRay(cyl, {{3, 2, 0}, {1, 0, 0}}));
    EXPECT_TRUE(isHitCylinderRay(cyl, {{0.5f, 6, 0}, {0, -1, 0}}));
    EXPECT_FALSE(isHitCylinderRay(cyl, {{0.5f, 6, 0}, {0, 1, 0}}));
    EXPECT_TRUE(isHitCylinderRay(cyl, {{0.5f, -2, 0.5f}, unit(0, 1, 0.1f)}));
    EXPECT_FALSE(isHitCylinderRay(cyl, {{1, 5, 0}, unit(1, -1, 0)}));

    struct Case {
        const char* name;
        ZrLineSegment segment;
        bool hit;
    } cases[] = {
        {"through the side", {{-2, 2, 0}, {2, 2, 0}}, true},
        {"stopping short of the side", {{-2, 2, 0}, {-1.5f, 2, 0}}, false},
        {"wholly inside", {{0.2f, 1, 0}, {-0.2f, 3, 0.1f}}, true},
        {"through the p1 cap", {{0.5f, 5, 0}, {0.5f, 3, 0}}, true},
        {"over the p1 cap, not reaching it", {{0.5f, 4.5f, 0}, {0.6f, 4.9f, 0}}, false},
        {"below p0, across its rim", {{-2, -0.5f, 0}, {2, -0.5f, 0}}, false},
        {"into the p0 cap", {{0.3f, -1, 0.3f}, {0.3f, 0.5f, 0.3f}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isHitCylinderSegment(cyl, c.segment), c.hit);
    }
}

TEST(ZrCollisionCylinderIsHit, DiscCrossings) {
    const ZrPlane cap(ZrVector3(0, 1, 0), -4);
    const ZrVector3 centre(0, 4, 0);
    ZrVector3 point;
    float t = 0;
    EXPECT_TRUE(intersectLineDisc({{0.5f, 0, 0}, {0, 1, 0}}, cap, centre, 1, t, point));
    EXPECT_FLOAT_EQ(t, 4);
    EXPECT_VEC_NEAR(point, ZrVector3(0.5f, 4, 0));
    // In the plane: no crossing, the parameter NO_CROSSING.
    EXPECT_FALSE(intersectLineDisc({{0, 4, 0}, {1, 0, 0}}, cap, centre, 1, t, point));
    EXPECT_EQ(t, NO_CROSSING);
    // The ray's crossing behind its start does not count; its point is still written.
    EXPECT_FALSE(intersectRayDisc({{0.5f, 5, 0}, {0, 1, 0}}, cap, centre, 1, t, point));
    EXPECT_VEC_NEAR(point, ZrVector3(0.5f, 4, 0));
    // The segment form: the end tolerance widens the far end.
    EXPECT_FALSE(intersectSegmentDisc({{0.5f, 6, 0}, {0.5f, 4.05f, 0}}, cap, centre, 1, t, point, EPSILON));
    EXPECT_TRUE(intersectSegmentDisc({{0.5f, 6, 0}, {0.5f, 4.05f, 0}}, cap, centre, 1, t, point, 0.5f));
    EXPECT_FLOAT_EQ(t, 2);
    EXPECT_TRUE(isHitSegmentDisc({{0.5f, 6, 0}, {0.5f, 3, 0}}, cap, centre, 1));
    EXPECT_FALSE(isHitSegmentDisc({{1, 6, 0}, {1, 3, 0}}, cap, centre, 1));
    EXPECT_TRUE(isHitRayDisc({{0.5f, 6, 0}, {0, -1, 0}}, cap, centre, 1));
    EXPECT_FALSE(isHitLineDisc({{1, 6, 0}, {0, -1, 0}}, cap, centre, 1));
}

TEST(ZrCollisionCylinderIsHit, SpheresAndCapsules) {
    const ZrCylinder cyl = cylinderIsHitUpright();
    struct Case {
        const char* name;
        ZrSphere sphere;
        bool hit;
    } cases[] = {
        {"touching the side", {{2.5f, 2, 0}, 1.5f}, true},
        {"apart from the side", {{2.6f, 2, 0}, 1.5f}, false},
        // The rim point (1, 4, 0) is exactly 1.25 from (1.75, 5, 0).
        {"touching the p1 rim", {{1.75f, 5, 0}, 1.25f}, true},
        {"short of the p1 rim", {{1.75f, 5, 0}, 1.24f}, false},
        {"over the p0 cap", {{0.3f, -0.5f, 0}, 0.6f}, true},
        {"below the p0 rim, out of reach", {{1.5f, -1.5f, 0}, 1.1f}, false},
        {"inside", {{0, 2, 0}, 0.1f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isHitCylinderSphere(cyl, c.sphere), c.hit);
    }
    // A capsule across the axis in the middle, and one passing beside.
    EXPECT_TRUE(isHitCylinderCapsule(cyl, ZrCapsule{{-3, 2, 0}, {3, 2, 0}, 0.2f}));
    EXPECT_FALSE(isHitCylinderCapsule(cyl, ZrCapsule{{-3, 2, 3}, {3, 2, 3}, 0.5f}));
    EXPECT_TRUE(isHitCylinderCapsule(cyl, ZrCapsule{{-3, 2, 2}, {3, 2, 2}, 1.0f}));
}

TEST(ZrCollisionCylinderIsHit, Planes) {
    const ZrPlane ground(ZrVector3(0, 1, 0), 0);
    // Standing just above the ground; then tilted 60 degrees so its lower rim
    // dips below (0.5 - sin 60 < 0), and only 20 degrees (0.5 - sin 20 > 0).
    EXPECT_FALSE(isHitCylinderPlane(ZrCylinder{{0, 0.5f, 0}, {0, 4.5f, 0}, 1}, ground));
    const auto tilted = [](float degrees) {
        const float a = degrees * 3.14159265f / 180;
        return ZrCylinder{{0, 0.5f, 0}, {4 * std::sin(a), 0.5f + 4 * std::cos(a), 0}, 1};
    };
    EXPECT_TRUE(isHitCylinderPlane(tilted(60), ground));
    EXPECT_FALSE(isHitCylinderPlane(tilted(20), ground));
    // The axis crossing the plane, and a cylinder lying on its side above it.
    EXPECT_TRUE(isHitCylinderPlane(ZrCylinder{{0, -1, 0}, {0, 3, 0}, 1}, ground));
    EXPECT_TRUE(isHitCylinderPlane(ZrCylinder{{-2, 0.9f, 0}, {2, 0.9f, 0}, 1}, ground));
    EXPECT_FALSE(isHitCylinderPlane(ZrCylinder{{-2, 1.1f, 0}, {2, 1.1f, 0}, 1}, ground));
    // Hanging below the plane: the nearer cap is the top one.
    EXPECT_TRUE(isHitCylinderPlane(ZrCylinder{{0, -0.5f, 0}, {-4 * 0.8660254f, -2.5f, 0}, 1}, ground));
    EXPECT_FALSE(isHitCylinderPlane(ZrCylinder{{0, -5, 0}, {0, -0.5f, 0}, 1}, ground));
}

TEST(ZrCollisionCylinderIsHit, BoxesAndOrientedBoxes) {
    const ZrCylinder cyl = cylinderIsHitUpright();
    struct Case {
        const char* name;
        ZrAABB box;
        bool hit;
    } cases[] = {
        {"beside the side", {{1.5f, 1, -1}, {2.5f, 2, 1}}, false},
        {"into the side", {{0.9f, 1, -1}, {2, 2, 1}}, true},
        {"over the p1 cap", {{0.5f, 4.1f, -0.5f}, {1.5f, 5, 0.5f}}, false},
        {"into the p1 cap", {{0.5f, 3.9f, -0.5f}, {1.5f, 5, 0.5f}}, true},
        {"under the p0 rim, touching", {{0.8f, -1, -0.1f}, {1.2f, 0, 0.1f}}, true},
        {"under and beyond the p0 rim", {{1.1f, -1, -0.1f}, {1.5f, 0, 0.1f}}, false},
        {"diagonally off the p1 rim", {{0.8f, 4.05f, 0.8f}, {2, 5, 2}}, false},
        {"around the whole cylinder", {{-5, -5, -5}, {5, 5, 5}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isHitCylinderAABB(cyl, c.box), c.hit);
        EXPECT_EQ(isHitCylinderOBB(cyl, makeOBB(c.box)), c.hit);
    }
    // A box turned 45 degrees about y with its edge toward the cylinder.
    const ZrMatrix44 turned = ZrMatrix44::makeRotationXYZ({0, 0.78539816f, 0}, {2.3f, 2, 0});
    EXPECT_TRUE(isHitCylinderOBB(cyl, makeOBB(turned, {1, 1, 1})));
    const ZrMatrix44 away = ZrMatrix44::makeRotationXYZ({0, 0.78539816f, 0}, {2.5f, 2, 0});
    EXPECT_FALSE(isHitCylinderOBB(cyl, makeOBB(away, {1, 1, 1})));
}

TEST(ZrCollisionCylinderIsHit, Triangles) {
    const ZrCylinder up = cylinderIsHitUpright();
    const ZrCylinder down{{0, 4, 0}, {0, 0, 0}, 1};  // the same solid, axis pointing down
    const ZrCylinder tiltedAxis{{0, 0, 0}, {4, 4, 0}, 1};
    struct Case {
        const char* name;
        ZrTriangle triangle;
        bool hit;
    } cases[] = {
        {"across the axis", {{-2, 2, -2}, {2, 2, -2}, {0, 2, 2}}, true},
        {"with a corner inside", {{0.5f, 2, 0}, {5, 2, 0}, {5, 2, 5}}, true},
        {"with an edge through the side", {{-3, 2, 0.5f}, {3, 2, 0.5f}, {0, 2, 6}}, true},
        {"beside the cylinder", {{2, 0, 0}, {5, 0, 0}, {2, 5, 0}}, false},
        // A corner straight above (or below) the axis but far from the solid.
        {"far above, corner over the axis", {{0, 10, 0}, {5, 10, 0}, {0, 10, 5}}, false},
        {"below, corner under the axis", {{0.2f, -1, 0.2f}, {3, -1, 0}, {0, -1, 3}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isHitCylinderTriangle(up, c.triangle), c.hit);
        EXPECT_EQ(isHitCylinderTriangle(down, c.triangle), c.hit) << "axis pointing down";
    }
    EXPECT_TRUE(isHitCylinderTriangle(tiltedAxis, {{2, 2, -3}, {2, 2, 3}, {5, -1, 0}}));
    EXPECT_FALSE(isHitCylinderTriangle(tiltedAxis, {{4, 0, -3}, {4, 0, 3}, {6, -2, 0}}));
}

TEST(ZrCollisionCylinderIsHit, CylinderPairs) {
    const ZrCylinder cyl = cylinderIsHitUpright();
    EXPECT_TRUE(isHitCylinderCylinder(cyl, cyl));
    EXPECT_TRUE(isHitCylinderCylinder(cyl, ZrCylinder{{-3, 2, 0}, {3, 2, 0}, 0.5f}));
    EXPECT_FALSE(isHitCylinderCylinder(cyl, ZrCylinder{{-3, 2, 3}, {3, 2, 3}, 0.5f}));
    EXPECT_FALSE(isHitCylinderCylinder(cyl, ZrCylinder{{0, 5, 0}, {0, 9, 0}, 1}));
}

TEST(ZrCollisionCylinderIsHit, DegenerateCylindersEnd) {
    const ZrCylinder flat{{1, 1, 1}, {1, 1, 1}, 1};
    const ZrCylinder thin{{0, 0, 0}, {0, 4, 0}, 0};
    EXPECT_TRUE(isHitCylinderPoint(flat, {1, 1, 1}));
    EXPECT_TRUE(isHitCylinderPoint(thin, {0, 2, 0}));
    EXPECT_FALSE(isHitCylinderPoint(thin, {0.1f, 2, 0}));
    (void)isHitCylinderLine(flat, {{0, 0, 0}, {1, 0, 0}});
    (void)isHitCylinderRay(flat, {{0, 0, 0}, {1, 0, 0}});
    (void)isHitCylinderSegment(flat, {{0, 0, 0}, {2, 2, 2}});
    (void)isHitCylinderSegment(thin, {{0, 2, 0}, {0, 2, 0}});
    EXPECT_TRUE(isHitCylinderSphere(flat, ZrSphere({1, 2, 1}, 1)));
    (void)isHitCylinderCapsule(flat, ZrCapsule{{0, 0, 0}, {0, 0, 0}, 1});
    (void)isHitCylinderPlane(flat, ZrPlane(ZrVector3(0, 1, 0), 0));
    (void)isHitCylinderAABB(flat, ZrAABB{{0, 0, 0}, {2, 2, 2}});
    ZrOBB singular;
    singular.coord.setRow(0, ZrVector4(0, 0, 0, 0));
    singular.extent = ZrVector3(1, 1, 1);
    (void)isHitCylinderOBB(thin, singular);
    (void)isHitCylinderTriangle(flat, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    (void)isHitCylinderTriangle(thin, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
}

namespace {

ZrCylinder randomCylinder(ZrRandomShapes& rng) {
    const ZrVector3 p0 = rng.point(2);
    return ZrCylinder{p0, p0 + rng.unit() * rng.uniform(0.5f, 4), rng.uniform(0.3f, 1.5f)};
}

}  // namespace

// Against a dense sampling of the other shape: clear overlaps must hit and
// clear gaps must miss (the band between is left to the tests' tolerances).
TEST(ZrCollisionCylinderIsHit, AgreesWithSampledDistances) {
    ZrRandomShapes rng(21);
    for (int i = 0; i < 2000; ++i) {
        const ZrCylinder cyl = randomCylinder(rng);
        const ZrLineSegment seg = rng.segment();
        float nearest = NO_CROSSING;
        for (int k = 0; k <= 400; ++k) {
            const ZrVector3 q = seg.p0 + (seg.p1 - seg.p0) * (float(k) / 400);
            nearest = std::fmin(nearest, getSignedDistanceCylinder(cyl, q));
        }
        SCOPED_TRACE(testing::Message() << "segment case " << i << " nearest " << nearest);
        if (nearest < -0.02f) {
            EXPECT_TRUE(isHitCylinderSegment(cyl, seg));
        }
        if (nearest > 0.03f) {
            EXPECT_FALSE(isHitCylinderSegment(cyl, seg));
        }

        const ZrSphere sphere(rng.point(4), rng.uniform(0.1f, 1.5f));
        const float gap = getSignedDistanceCylinder(cyl, sphere.pos()) - sphere.r;
        SCOPED_TRACE(testing::Message() << "sphere gap " << gap);
        if (gap < -1e-3f) {
            EXPECT_TRUE(isHitCylinderSphere(cyl, sphere));
        }
        if (gap > 1e-3f) {
            EXPECT_FALSE(isHitCylinderSphere(cyl, sphere));
        }

        // The solid's extent along a plane normal: the axis ends and the rim.
        const ZrVector3 n = rng.unit();
        const ZrPlane plane(n, rng.uniform(-3, 3));
        const ZrVector3 u = (cyl.p1 - cyl.p0).normalized();
        const float across = cyl.r * std::sqrt(std::fmax(0.0f, 1 - n.dot(u) * n.dot(u)));
        const float h0 = n.dot(cyl.p0) + plane.d, h1 = n.dot(cyl.p1) + plane.d;
        const float lo = std::fmin(h0, h1) - across, hi = std::fmax(h0, h1) + across;
        SCOPED_TRACE(testing::Message() << "plane extent " << lo << " " << hi);
        if (lo < -1e-3f && hi > 1e-3f) {
            EXPECT_TRUE(isHitCylinderPlane(cyl, plane));
        }
        if (lo > 1e-3f || hi < -1e-3f) {
            EXPECT_FALSE(isHitCylinderPlane(cyl, plane));
        }
    }
}
