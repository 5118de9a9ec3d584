#include "engine/geometry/ZrGeomMath.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

using namespace ZrCollision;

TEST(ZrCollisionIsHit, ThinShapesCompareStrictlyWithTheTolerance) {
    const ZrLine line{{0, 0, 0}, {1, 0, 0}};
    // A point at exactly the tolerance's square root (0.5 for 0.25) is not a hit.
    EXPECT_FALSE(isHitLinePoint(line, {3, 0.5f, 0}, 0.25f));
    EXPECT_TRUE(isHitLinePoint(line, {3, 0.49f, 0}, 0.25f));
    // With the class tolerance only a point practically on the line hits.
    EXPECT_TRUE(isHitLinePoint(line, {3, 1e-4f, 0}, EPSILON));
    EXPECT_FALSE(isHitLinePoint(line, {3, 1e-3f, 0}, EPSILON));

    // A ray measures a point behind its origin from the origin.
    const ZrRay ray{{0, 0, 0}, {1, 0, 0}};
    EXPECT_FALSE(isHitRayPoint(ray, {-1, 0, 0}, 0.5f));
    EXPECT_TRUE(isHitRayPoint(ray, {-0.5f, 0, 0}, 0.5f));

    // isHitSegmentRay ignores the caller's tolerance; isHitRaySegment honours it.
    const ZrLineSegment seg{{2, 0.1f, -1}, {2, 0.1f, 1}};
    EXPECT_TRUE(isHitRaySegment(ray, seg, 0.02f));
    EXPECT_FALSE(isHitSegmentRay(seg, ray, 0.02f));
    EXPECT_TRUE(isHitSegmentRay({{2, 0, -1}, {2, 0, 1}}, ray, 0));

    // Mirrored pairs measure the same distance.
    const ZrLineSegment cross{{1, -1, 0.01f}, {1, 1, 0.01f}};
    EXPECT_EQ(isHitLineSegment(line, cross, 2e-4f), isHitSegmentLine(cross, line, 2e-4f));
    EXPECT_TRUE(isHitLineSegment(line, cross, 2e-4f));
    EXPECT_FALSE(isHitLineSegment(line, cross, 1e-4f));
    EXPECT_TRUE(isHitLineRay(line, {{1, 1, 0}, {0, -1, 0}}, EPSILON));
    EXPECT_FALSE(isHitRayLine({{1, 1, 0}, {0, 1, 0}}, line, EPSILON));
    EXPECT_TRUE(isHitLineLine(line, {{1, 1, 0}, {0, 1, 0}}, EPSILON));
    EXPECT_TRUE(isHitRayRay(ray, {{1, 1, 0}, {0, -1, 0}}, EPSILON));
    EXPECT_TRUE(isHitSegmentSegment({{0, 0, 0}, {2, 0, 0}}, cross, 2e-4f));
    EXPECT_TRUE(isHitSegmentPoint({{0, 0, 0}, {2, 0, 0}}, {2, 0, 0}, EPSILON));
}

TEST(ZrCollisionIsHit, RadiusMembersCountTouching) {
    EXPECT_TRUE(isHitSphereSphere(ZrSphere({0, 0, 0}, 1), ZrSphere({3, 0, 0}, 2)));
    EXPECT_FALSE(isHitSphereSphere(ZrSphere({0, 0, 0}, 1), ZrSphere({3.001f, 0, 0}, 2)));
    // A sphere of radius 0 hits only a point exactly at its centre.
    EXPECT_TRUE(isHitSpherePoint(ZrSphere({1, 1, 1}, 0), {1, 1, 1}));
    EXPECT_FALSE(isHitSpherePoint(ZrSphere({1, 1, 1}, 0), {1, 1, 1.0001f}));
    EXPECT_TRUE(isHitCapsuleSphere({{0, 0, 0}, {0, 4, 0}, 1}, ZrSphere({3, 2, 0}, 2)));
    EXPECT_TRUE(isHitSphereRay(ZrSphere({0, 0, 0}, 1), {{-1, -1, 0}, {0, 1, 0}}));
    EXPECT_FALSE(isHitSphereRay(ZrSphere({0, 0, 0}, 1), {{-1, 2, 0}, {0, 1, 0}}));
    EXPECT_TRUE(isHitSphereSegment(ZrSphere({0, 0, 0}, 1), {{1, -1, 0}, {1, 1, 0}}));
    EXPECT_TRUE(isHitSphereLine(ZrSphere({0, 0, 0}, 1), {{1, 5, 0}, {0, 1, 0}}));
}

TEST(ZrCollisionIsHit, ShortCapsulesAreSpheresAtP0) {
    // Ends 3e-4 apart (squared 9e-8 < epsilon): a sphere at p0, whatever p1 is.
    const ZrCapsule tiny{{0, 0, 0}, {3e-4f, 0, 0}, 1};
    EXPECT_FALSE(isHitCapsulePoint(tiny, {1.0002f, 0, 0}));
    EXPECT_TRUE(isHitCapsulePoint({{0, 0, 0}, {4e-4f, 0, 0}, 1}, {1.0002f, 0, 0}));
    // Two zero-length capsules farther apart than the radius sum do not hit.
    EXPECT_FALSE(isHitCapsuleCapsule({{0, 0, 0}, {0, 0, 0}, 1}, {{2.5f, 0, 0}, {2.5f, 0, 0}, 1}));
    // A zero-length capsule is measured against the other capsule's whole axis.
    EXPECT_TRUE(isHitCapsuleCapsule({{2, 3, 0}, {2, 3, 0}, 1}, {{0, 0, 0}, {4, 0, 0}, 2}));
    EXPECT_TRUE(isHitCapsuleCapsule({{0, 0, 0}, {4, 0, 0}, 2}, {{2, 3, 0}, {2, 3, 0}, 1}));
}

// Over seeded random shapes, every predicate agrees with the contact test of the same pair.
TEST(ZrCollisionIsHit, PredicatesAgreeWithContactTests) {
    ZrRandomShapes rnd(2024);
    for (int i = 0; i < 2000; ++i) {
        const ZrSphere s = rnd.sphere(), s2 = rnd.sphere();
        ZrCapsule c = rnd.capsule(), c2 = rnd.capsule();
        if (i % 7 == 0) c.p1 = c.p0;
        if (i % 11 == 0) c2.p1 = c2.p0;
        const ZrVector3 p = rnd.point();
        const ZrLine l = rnd.line();
        const ZrRay r = rnd.ray();
        const ZrLineSegment g = rnd.segment();
        EXPECT_EQ(isHitSpherePoint(s, p), hitSpherePoint(s, p));
        EXPECT_EQ(isHitSphereLine(s, l), hitSphereLine(s, l));
        EXPECT_EQ(isHitSphereRay(s, r), hitSphereRay(s, r));
        EXPECT_EQ(isHitSphereSegment(s, g), hitSphereLineSegment(s, g));
        EXPECT_EQ(isHitSphereSphere(s, s2), hitSphereSphere(s, s2));
        EXPECT_EQ(isHitCapsulePoint(c, p), hitCapsulePoint(c, p));
        EXPECT_EQ(isHitCapsuleLine(c, l), hitCapsuleLine(c, l));
        EXPECT_EQ(isHitCapsuleRay(c, r), hitCapsuleRay(c, r));
        EXPECT_EQ(isHitCapsuleSegment(c, g), hitCapsuleLineSegment(c, g));
        EXPECT_EQ(isHitCapsuleSphere(c, s), hitCapsuleSphere(c, s));
        EXPECT_EQ(isHitCapsuleCapsule(c, c2), hitCapsuleCapsule(c, c2)) << i;
    }
}

// Pairs lying apart along one axis only, where the gap of their bounds equals
// the measured distance, with radii within a few ulps of touching: the quick
// "apart" answer from the bounds must never contradict the measured squared
// distance compared with the squared radius (touching counts).
TEST(ZrCollisionIsHit, BoundsShortcutKeepsPairsAtTheTouchingDistance) {
    ZrRandomShapes rnd(77);
    int touching = 0;
    for (int i = 0; i < 3000; ++i) {
        // Coordinates (across, a, b) placed on the axis i % 3.
        const int k = i % 3;
        auto at = [k](float across, float a, float b) {
            float c[3];
            c[k] = across;
            c[(k + 1) % 3] = a;
            c[(k + 2) % 3] = b;
            return ZrVector3(c[0], c[1], c[2]);
        };
        const float base = rnd.uniform(-3, 3), gap = rnd.uniform(0.05f, 2);
        const ZrCapsule c0{at(base, rnd.uniform(-1, 0), rnd.uniform(-1, 1)), at(base, rnd.uniform(0.2f, 1), rnd.uniform(-1, 1)), 0};
        const ZrCapsule c1{at(base + gap, rnd.uniform(-1, 1), rnd.uniform(-1, 0)),
                           at(base + gap, rnd.uniform(-1, 1), rnd.uniform(0.2f, 1)), 0};
        const ZrVector3 centre = at(base + gap, rnd.uniform(-1, 1), rnd.uniform(-1, 1));
        const ZrAABB box{at(base + gap, -0.5f, -0.5f), at(base + gap + 1, 0.5f, 0.5f)};
        const float d2Capsules = getDistanceSqSegmentSegment(c0.axis(), c1.axis(), nullptr, nullptr, TOLERANCE);
        const float d2Sphere = getDistanceSqSegmentPoint(c0.axis(), centre);
        const float d2Box = getDistanceSqAABBSegment(box, c0.axis());
        const int nudge = rnd.pick(5) - 2;  // -2 to +2 ulps around the touching radius
        auto radiusNear = [nudge](float d2) {
            float r = std::sqrt(d2);
            for (int n = 0; n < nudge; ++n) r = std::nextafter(r, 10.0f);
            for (int n = 0; n > nudge; --n) r = std::nextafter(r, 0.0f);
            return r;
        };
        // Capsule pair: the radius sum split unevenly, as the predicate adds it.
        ZrCapsule a = c0, b = c1;
        a.r = radiusNear(d2Capsules) * 0.25f;
        b.r = radiusNear(d2Capsules) - a.r;
        const float sum = a.r + b.r;
        EXPECT_EQ(isHitCapsuleCapsule(a, b), sum * sum >= d2Capsules) << i;
        touching += sum * sum >= d2Capsules;

        a.r = radiusNear(d2Sphere);
        const ZrSphere s(centre, 0);
        EXPECT_EQ(isHitCapsuleSphere(a, s), a.r * a.r >= d2Sphere) << i;

        a.r = radiusNear(d2Box);
        EXPECT_EQ(isHitCapsuleAABB(a, box), a.r * a.r >= d2Box) << i;
    }
    // Both answers occur, so the boundary was really probed.
    EXPECT_GT(touching, 500);
    EXPECT_LT(touching, 2500);
}

// Spheres placed around an axis end, at large, small and unit scales and on
// short (also degenerate) axes, with radii within a few ulps of the measured
// distance: the quick "touching" answer from an end within reach must never
// contradict the measured squared distance compared with the squared radius.
TEST(ZrCollisionIsHit, EndShortcutKeepsCapsuleSpherePairsAtTheTouchingDistance) {
    ZrRandomShapes rnd(91);
    int touching = 0;
    const int kPairs = 6000;
    for (int i = 0; i < kPairs; ++i) {
        const float scale = i % 3 == 0 ? 500.0f : (i % 3 == 1 ? 0.02f : 1.0f);
        const ZrVector3 centre = rnd.point(3 * scale);
        // Every fifth axis is short; some of those are degenerate (measured from p0).
        const ZrVector3 half = rnd.point(scale) * (i % 5 == 0 ? 1e-4f : 1.0f);
        ZrCapsule capsule{centre - half, centre + half, 0};
        const ZrVector3 q = (i % 2 ? capsule.p0 : capsule.p1) + rnd.point(scale);
        const float d2 = isDegenerateCapsule(capsule) ? (q - capsule.p0).lengthSq()
                                                      : getDistanceSqSegmentPoint(capsule.axis(), q);
        const float r = rnd.nudgeUlps(std::sqrt(d2));  // around the touching radius
        // The radius sum split as the predicate adds it back.
        capsule.r = r * 0.5f;
        const ZrSphere sphere(q, r - capsule.r);
        const float sum = capsule.r + sphere.r;
        EXPECT_EQ(isHitCapsuleSphere(capsule, sphere), sum * sum >= d2) << i;
        touching += sum * sum >= d2;
    }
    EXPECT_GT(touching, kPairs / 4);
    EXPECT_LT(touching, kPairs * 3 / 4);
}
