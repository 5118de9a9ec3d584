#include "engine/geometry/ZrGeomMath.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

using namespace ZrCollision;

namespace {

// Corners (0, 0, 0), (1, 0, 0), (0, 1, 0): normal +z, the edge p0-p1 of length 1 along y = 0.
const ZrTriangle kTriangleTri{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
// A larger one for the crossing contacts.
const ZrTriangle kBig{{0, 0, 0}, {8, 0, 0}, {0, 8, 0}};

}  // namespace

TEST(ZrCollisionTriangleIsHit, PointsLinesRaysAndSegments) {
    // The edge margin is an area: 0.005 outside an edge of length 1 hits, 0.02 does not.
    EXPECT_TRUE(isHitTrianglePoint(kTriangleTri, {0.5f, -0.005f, 0}, false, 0));
    EXPECT_FALSE(isHitTrianglePoint(kTriangleTri, {0.5f, -0.02f, 0}, false, 0));
    // The class's settings: 0.002 above the plane misses, 0.0005 hits; without the plane check a prism test.
    EXPECT_FALSE(isHitTrianglePoint(kTriangleTri, {0.2f, 0.2f, 0.002f}, true, TOLERANCE));
    EXPECT_TRUE(isHitTrianglePoint(kTriangleTri, {0.2f, 0.2f, 0.0005f}, true, TOLERANCE));
    EXPECT_TRUE(isHitTrianglePoint(kTriangleTri, {0.2f, 0.2f, 50}, false, 0));
    // Either winding.
    EXPECT_TRUE(isHitTrianglePoint({kTriangleTri.p0, kTriangleTri.p2, kTriangleTri.p1}, {0.2f, 0.2f, 0}, true, TOLERANCE));
    // A collinear triangle has no inside.
    EXPECT_FALSE(isHitTrianglePoint({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {1, 0, 0}, true, TOLERANCE));

    // A line crossing the plane exactly at a vertex hits.
    ZrVector3 p(9, 9, 9);
    float t = -1;
    EXPECT_TRUE(intersectTriangleLine(kTriangleTri, {{1, 0, 5}, {0, 0, -1}}, p, t));
    EXPECT_FLOAT_EQ(t, 5);
    EXPECT_EQ(p, ZrVector3(1, 0, 0));
    // A line lying in the plane: across the first edge it meets in the order p0-p1, p1-p2, p2-p0.
    EXPECT_TRUE(intersectTriangleLine(kTriangleTri, {{-1, 0.2f, 0}, {1, 0, 0}}, p, t));
    EXPECT_VEC_NEAR(p, ZrVector3(0.8f, 0.2f, 0));
    EXPECT_FLOAT_EQ(t, 1.8f);
    EXPECT_FALSE(isHitTriangleLine(kTriangleTri, {{-1, 3, 0}, {1, 0, 0}}));
    // Rays: behind, and lying in the plane, miss.
    EXPECT_FALSE(intersectTriangleRay(kTriangleTri, {{0.2f, 0.2f, 1}, {0, 0, 1}}, p, t));
    EXPECT_FLOAT_EQ(t, -1);
    EXPECT_FALSE(intersectTriangleRay(kTriangleTri, {{-1, 0.2f, 0}, {1, 0, 0}}, p, t));
    EXPECT_EQ(t, NO_CROSSING);
    EXPECT_TRUE(isHitTriangleRay(kTriangleTri, {{0.2f, 0.2f, 1}, {0, 0, -1}}));

    // Segments in the plane: across an edge reports that crossing, wholly inside its own p0.
    EXPECT_TRUE(intersectTriangleSegment(kTriangleTri, {{-1, 0.2f, 0}, {0.3f, 0.2f, 0}}, p, t));
    EXPECT_VEC_NEAR(p, ZrVector3(0, 0.2f, 0));
    EXPECT_TRUE(intersectTriangleSegment(kTriangleTri, {{0.1f, 0.1f, 0}, {0.2f, 0.3f, 0}}, p, t));
    EXPECT_EQ(p, ZrVector3(0.1f, 0.1f, 0));
    // Length 1 ending 1e-4 short of the plane: a miss.
    EXPECT_FALSE(isHitTriangleSegment(kTriangleTri, {{0.2f, 0.2f, 1.0001f}, {0.2f, 0.2f, 0.0001f}}));
    EXPECT_TRUE(intersectTriangleSegment(kTriangleTri, {{0.2f, 0.2f, 1}, {0.2f, 0.2f, -1}}, p, t));
    EXPECT_FLOAT_EQ(t, 1);
}

TEST(ZrCollisionTriangleIsHit, SpheresCapsulesAndTheVerticalRay) {
    // A sphere whose surface clears the triangle by a tiny gap still hits.
    EXPECT_TRUE(isHitTriangleSphere(kTriangleTri, ZrSphere({0.2f, 0.2f, 1.0004f}, 1)));
    EXPECT_FALSE(isHitTriangleSphere(kTriangleTri, ZrSphere({0.2f, 0.2f, 1.01f}, 1)));
    EXPECT_TRUE(isHitTriangleCapsule(kTriangleTri, {{2, 0.5f, 1}, {-1, 0.5f, 0.5f}, 0.8f}));
    EXPECT_FALSE(isHitTriangleCapsule(kTriangleTri, {{2, 0.5f, 1}, {-1, 0.5f, 1}, 0.9f}));
    // Shorter than sqrt(0.001): a sphere at p0.
    EXPECT_TRUE(isHitTriangleCapsule(kTriangleTri, {{0.2f, 0.2f, 0.5f}, {0.2f, 0.2f, 0.52f}, 0.5f}));
    EXPECT_FALSE(isHitTriangleCapsule(kTriangleTri, {{0.2f, 0.2f, 0.52f}, {0.2f, 0.2f, 0.5f}, 0.5f}));

    // Through the middle of an upward-facing triangle (p0, p2, p1 in x-z order).
    const ZrTriangle up{{0, 1, 0}, {0, 1, 1}, {1, 1, 0}};
    ASSERT_GT(getTriangleNormal(up).y, 0);
    Contact cr = sentinelContact(), ct = sentinelContact();
    float t = -1;
    EXPECT_TRUE(castRayYTriangle(ZrRayY({0.25f, 5, 0.25f}, -10), up, &t, &cr, &ct));
    EXPECT_FLOAT_EQ(t, 0.4f);
    EXPECT_TRUE(sameContact(cr, Contact({0.25f, 1, 0.25f}, {0, -1, 0}, 0, 0.4f, true)));
    EXPECT_TRUE(mirroredContacts(cr, ct));
    // The same triangle with two corners swapped faces down: missed, the parameter written all the same.
    t = -1;
    EXPECT_FALSE(castRayYTriangle(ZrRayY({0.25f, 5, 0.25f}, -10), {up.p0, up.p2, up.p1}, &t));
    EXPECT_FLOAT_EQ(t, 0.4f);
    EXPECT_TRUE(isHitRayYTriangle(ZrRayY({0.25f, 5, 0.25f}, -10), up));
}

TEST(ZrCollisionTriangle, PointContacts) {
    Contact c = sentinelContact();
    // 0.0005 above the inside: the point itself, dist 0, the record's hit stays false.
    EXPECT_TRUE(hitTrianglePoint(kTriangleTri, {0.2f, 0.2f, 0.0005f}, &c));
    EXPECT_TRUE(sameContact(c, Contact({0.2f, 0.2f, 0.0005f}, {0, 0, 1}, 0, 0, false)));
    // Below: -n and a positive dist.
    EXPECT_FALSE(hitTrianglePoint(kTriangleTri, {0.2f, 0.2f, -2}, &c));
    EXPECT_TRUE(sameContact(c, Contact({0.2f, 0.2f, 0}, {0, 0, -1}, 2, 0, false)));
    // 0.02 beyond an edge in the plane: squared 0.0004, a hit with the triangle's normal.
    EXPECT_TRUE(hitTrianglePoint(kTriangleTri, {0.5f, -0.02f, 0}, &c));
    EXPECT_EQ(c.normal, ZrVector3(0, 0, 1));
    EXPECT_EQ(c.dist, 0);
    // 0.05 beyond: a miss with the in-plane normal away from the edge.
    EXPECT_FALSE(hitTrianglePoint(kTriangleTri, {0.5f, -0.05f, 0}, &c));
    EXPECT_VEC_NEAR(c.normal, ZrVector3(0, -1, 0));
    EXPECT_FLOAT_EQ(c.dist, 0.05f);
    // Beyond a corner.
    EXPECT_FALSE(hitTrianglePoint(kTriangleTri, {2, -1, 0}, &c));
    EXPECT_EQ(c.pos, ZrVector3(1, 0, 0));
    // Beside an obtuse corner: nearer to the inside of an edge than to the corner.
    EXPECT_FALSE(hitTrianglePoint({{0, 0, 0}, {4, 1, 0}, {-4, 1, 0}}, {2, -1, 0}, &c));
    EXPECT_NEAR(c.dist, std::sqrt(36.0f / 17.0f), 1e-5f);
    // A collinear triangle: zero normal, the nearest edge decides.
    const ZrTriangle flat{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    EXPECT_FALSE(hitTrianglePoint(flat, {1.5f, 1, 0}, &c));
    EXPECT_FLOAT_EQ(c.dist, 1);
    EXPECT_TRUE(hitTrianglePoint(flat, {1.5f, 0.01f, 0}, &c));
    EXPECT_EQ(c.normal, ZrVector3(0, 0, 0));
}

TEST(ZrCollisionTriangle, Spheres) {
    // Radius 1, centre 1.0005 from the triangle: sep 0.0005, a hit.
    Contact ct = sentinelContact(), cs = sentinelContact();
    EXPECT_TRUE(hitTriangleSphere(kTriangleTri, ZrSphere({0.2f, 0.2f, 1.0005f}, 1), &ct, &cs));
    EXPECT_NEAR(ct.dist, 0.0005f, 1e-6f);
    EXPECT_TRUE(ct.hit);
    EXPECT_TRUE(mirroredContacts(ct, cs));
    EXPECT_VEC_NEAR(cs.pos, ZrVector3(0.2f, 0.2f, 0.0005f));
    EXPECT_FALSE(hitTriangleSphere(kTriangleTri, ZrSphere({0.2f, 0.2f, 1.01f}, 1), &ct, &cs));
    EXPECT_FALSE(ct.hit);
}

TEST(ZrCollisionTriangle, CrossingSegments) {
    const ZrPlane plane(ZrVector3(0, 0, 1), 0);
    Contact c = sentinelContact();
    float s = -1;
    // Crossing the middle, its end 0.5 below the plane, the nearest edge 2 from the crossing: the plane contact.
    EXPECT_TRUE(getCrossingContactTriangleSegment(kBig, {{2, 2, 3}, {2, 2, -0.5f}}, plane, 3, -0.5f, &c, &s, 0));
    EXPECT_FLOAT_EQ(c.dist, -0.5f);
    EXPECT_EQ(c.normal, ZrVector3(0, 0, 1));  // from that end up to the plane
    EXPECT_FLOAT_EQ(s, 3.5f);
    // Both ends 3 from the plane: the push across the nearest edge (x = 0, 1 away).
    EXPECT_TRUE(getCrossingContactTriangleSegment(kBig, {{1, 3, 3}, {1, 3, -3}}, plane, 3, -3, &c, &s, 0));
    EXPECT_FLOAT_EQ(c.dist, -1);
    EXPECT_VEC_NEAR(c.normal, ZrVector3(-1, 0, 0));
    EXPECT_VEC_NEAR(c.pos, ZrVector3(0, 3, 0));
    EXPECT_FLOAT_EQ(s, 3);
    // Capsule mode, crossing on an edge: out across that edge.
    EXPECT_TRUE(getCrossingContactTriangleSegment(kBig, {{4, 0, 1}, {4, 0, -1}}, plane, 1, -1, &c, &s, 1));
    EXPECT_TRUE(sameContact(c, Contact({4, 0, 0}, {0, -1, 0}, 0, 0, true)));
    // Beyond an edge: touching within sqrt(0.001), else the gap.
    EXPECT_TRUE(getCrossingContactTriangleSegment(kBig, {{4, -0.01f, 1}, {4, -0.01f, -1}}, plane, 1, -1, &c, &s, 0));
    EXPECT_EQ(c.normal, ZrVector3(0, 0, 1));
    EXPECT_FALSE(getCrossingContactTriangleSegment(kBig, {{4, -1, 1}, {4, -1, -1}}, plane, 1, -1, &c, &s, 0));
    EXPECT_FLOAT_EQ(c.dist, 1);
    EXPECT_VEC_NEAR(c.normal, ZrVector3(0, -1, 0));
    EXPECT_FALSE(c.hit);
}

TEST(ZrCollisionTriangle, TrianglePairs) {
    Contact ca = sentinelContact(), cb = sentinelContact();
    // Sharing an edge: touching, dist 0.
    EXPECT_TRUE(hitTriangleTriangle(kTriangleTri, {{1, 0, 0}, {0, 1, 0}, {1, 1, 1}}, &ca, &cb));
    EXPECT_EQ(ca.dist, 0);
    EXPECT_TRUE(ca.hit);
    // A small triangle parallel above the middle of a large one: a corner and its foot.
    const ZrTriangle small{{2, 2, 2}, {2.5f, 2, 2}, {2, 2.5f, 2}};
    EXPECT_FALSE(hitTriangleTriangle(kBig, small, &ca, &cb));
    EXPECT_FLOAT_EQ(ca.dist, 2);
    EXPECT_EQ(ca.normal, ZrVector3(0, 0, 1));
    EXPECT_EQ(ca.pos.z, 0);
    EXPECT_EQ(cb.pos.z, 2);
    EXPECT_TRUE(mirroredContacts(ca, cb));
    // Far apart with the edge pairs farther than 1: a corner-face pair nearer
    // than the edges must not lose to a squared edge distance.
    const ZrTriangle above{{1, 1, 3}, {7, 1, 3}, {1, 7, 9}};
    EXPECT_FALSE(hitTriangleTriangle(kBig, above, &ca, &cb));
    EXPECT_FLOAT_EQ(ca.dist, 3);
    // Piercing without an edge meeting an edge: the faces pass through each other,
    // so they touch at the crossing with distance 0.
    const ZrTriangle pierce{{2, 2, -1}, {2, 2, 1}, {20, 20, 0}};
    EXPECT_TRUE(hitTriangleTriangle(kBig, pierce, &ca, &cb));
    EXPECT_EQ(ca.dist, 0);
    EXPECT_TRUE(ca.hit);
    // The triangles meet along (2,2,0)-(4,4,0); the point is one end of it.
    EXPECT_EQ(ca.pos, cb.pos);
    EXPECT_NEAR(ca.pos.z, 0, 1e-6);
    EXPECT_NEAR(ca.pos.x, ca.pos.y, 1e-5);
    EXPECT_TRUE(ca.pos.x >= 2 - 1e-5 && ca.pos.x <= 4 + 1e-5) << ca.pos.x;
    // A corner 0.02 above the plane and 0.02 beyond an edge is within the
    // point test's squared 0.001 of that edge, so its face record (0) beats
    // an edge pair 0.01 apart, though the corner stands higher than that: the
    // points are the corner and its foot on the edge.
    const ZrTriangle beside{{2, -0.02f, 0.02f}, {3, -0.5f, 0.01f}, {3, 0.5f, 0.01f}};
    EXPECT_FALSE(hitTriangleTriangle({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, beside, &ca, &cb));
    EXPECT_EQ(cb.pos, beside.p0);
    EXPECT_NEAR(ca.pos.x, 2, 1e-6f);
    EXPECT_NEAR(ca.dist, std::sqrt(0.0008f), 1e-6f);
    // The same triangle lifted clear of the plane: apart again, nothing crosses.
    const ZrTriangle lifted{{2, 2, 0.5f}, {2, 2, 2}, {20, 20, 1}};
    EXPECT_FALSE(hitTriangleTriangle(kBig, lifted, &ca, &cb));
    EXPECT_GT(ca.dist, 0);
}

// A corner 1 above a face is measured against it only when the face is fit
// for it: edges shorter than 500000, corners not nearly in line. Otherwise
// the pair's distance is that of the edges, a little more than 1 here. The
// fit faces lie beyond the range where squares alone show a face fit (an
// edge longer than 316228, a cosine between p1 - p0 and p2 - p1 above 0.9996).
TEST(ZrCollisionTriangle, TrianglePairsCornerOverFaceAtTheFaceLimits) {
    struct Case {
        const char* what;
        ZrTriangle face;
        ZrVector3 corner;
        bool usable;
    };
    // A sliver from (-100, 0, 0) through (0, 0, 0) to (100, rise, 0), and a
    // corner over the middle of its left half.
    auto sliver = [](float rise) { return ZrTriangle{{-100, 0, 0}, {0, 0, 0}, {100, rise, 0}}; };
    auto overSliver = [](float rise) { return ZrVector3(-20, 0.2f * rise, 1); };
    // An equilateral face of side s and a corner over its middle.
    auto wide = [](float s) { return ZrTriangle{{0, 0, 0}, {s, 0, 0}, {0.5f * s, 0.8660254f * s, 0}}; };
    auto overWide = [](float s) { return ZrVector3(0.5f * s, 0.25f * s, 1); };
    const Case cases[] = {
        {"cosine 0.9998", sliver(2), overSliver(2), true},
        {"corners in line up to a cosine of 1 - 2e-8", sliver(0.02f), overSliver(0.02f), false},
        {"edges of 400000", wide(400000), overWide(400000), true},
        {"edges of 600000", wide(600000), overWide(600000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A triangle with the corner lowest, its other corners above it.
        const ZrTriangle corners{c.corner, c.corner + ZrVector3(0, 0, 2), c.corner + ZrVector3(1, 0, 1)};
        Contact ca, cb;
        EXPECT_FALSE(hitTriangleTriangle(c.face, corners, &ca, &cb));
        if (c.usable) {
            EXPECT_NEAR(ca.dist, 1, 1e-5f);
            EXPECT_EQ(cb.pos, c.corner);
        } else {
            EXPECT_GT(ca.dist, 1.000001f);
        }
    }
}

// Over seeded random shapes: the sphere predicate agrees with the contact test
// (outside the band where their tolerances differ), and the records mirror.
TEST(ZrCollisionTriangle, RandomSpheresAgree) {
    ZrRandomShapes rnd(71);
    for (int i = 0; i < 1000; ++i) {
        const ZrTriangle tri{rnd.point(), rnd.point(), rnd.point()};
        const ZrSphere s = rnd.sphere();
        const float d = std::sqrt(getDistanceSqTrianglePoint(tri, s.pos()));
        Contact ct, cs;
        const bool hit = hitTriangleSphere(tri, s, &ct, &cs);
        EXPECT_TRUE(mirroredContacts(ct, cs));
        if (std::fabs(d - s.r) > 0.01f) {
            EXPECT_EQ(isHitTriangleSphere(tri, s), hit) << i;
        }
        // A centre within sqrt(TOLERANCE) of an edge or TOLERANCE of the face counts as on the triangle.
        if (d > 0.04f) {
            EXPECT_NEAR(ct.dist, d - s.r, 1e-3f) << i;
        }
        Contact ta, tb;
        const ZrTriangle other{rnd.point(), rnd.point(), rnd.point()};
        (void)hitTriangleTriangle(tri, other, &ta, &tb);
        EXPECT_TRUE(mirroredContacts(ta, tb));
    }
}

// The distance of two triangles is never more than that of any pair of their
// edges (the search skips a pair only when it cannot come nearer), both for
// pairs lying close together, where few pairs can be skipped, and far apart,
// where most can.
TEST(ZrCollision, TrianglePairsNoFartherThanAnyEdgePair) {
    ZrRandomShapes rnd(73);
    for (int i = 0; i < 2000; ++i) {
        const ZrTriangle a{rnd.point(), rnd.point(), rnd.point()};
        const ZrVector3 shift = rnd.point(i % 2 ? 1 : 8);
        const ZrTriangle b{rnd.point(2) + shift, rnd.point(2) + shift, rnd.point(2) + shift};
        Contact ca, cb;
        (void)hitTriangleTriangle(a, b, &ca, &cb);
        // A corner within the point test's tolerances of a face counts as on
        // it, leaving its points up to about 0.03 apart: checked beyond that.
        if (ca.dist <= 0.04f) continue;
        const ZrLineSegment ea[3] = {{a.p0, a.p1}, {a.p1, a.p2}, {a.p2, a.p0}};
        const ZrLineSegment eb[3] = {{b.p0, b.p1}, {b.p1, b.p2}, {b.p2, b.p0}};
        for (const ZrLineSegment& x : ea)
            for (const ZrLineSegment& y : eb) {
                const float d = std::sqrt(getDistanceSqSegmentSegment(x, y, nullptr, nullptr, TOLERANCE));
                EXPECT_LE(ca.dist, d * (1 + 1e-5f) + 1e-6f) << i;
            }
        // Nor more than any corner from the other's face (well-shaped faces
        // only: the pair tests corners against faces fit for it).
        auto cornersAgainst = [&](const ZrTriangle& corners, const ZrTriangle& face) {
            const ZrVector3 e1 = face.p1 - face.p0, e2 = face.p2 - face.p0, e3 = face.p2 - face.p1;
            if (e1.cross(e2).lengthSq() < 0.1f * e1.lengthSq() * e2.lengthSq() || e3.lengthSq() < 0.01f) return;
            for (const ZrVector3& c : {corners.p0, corners.p1, corners.p2}) {
                Contact r;
                (void)hitTrianglePoint(face, c, &r);
                EXPECT_LE(ca.dist, r.dist * (1 + 1e-5f) + 1e-6f) << i;
            }
        };
        cornersAgainst(a, b);
        cornersAgainst(b, a);
    }
}

// A collinear triangle whose corners rounding leaves a hair off one line has
// no face to speak of: a sphere far from its corners does not touch it, even
// where the region code, solving for weights in that sliver's plane, calls the
// centre over the face (where the plane's direction is rounding noise).
TEST(ZrCollisionTriangleIsHit, CollinearTriangleFarFromASphere) {
    const ZrTriangle line{{-1.81732821f, -1.22868133f, -1.99090707f},
                          {-1.68114471f, -0.861029923f, -0.648985267f},
                          {-1.75905967f, -1.07137501f, -1.41674161f}};
    const ZrSphere sphere({-0.78359139f, 0.901088715f, -1.74729538f}, 0.937010467f);
    const ZrLineSegment span{line.p0, line.p1};
    ASSERT_GT(getDistanceSqSegmentPoint(span, sphere.pos()), 4.0f);
    EXPECT_FALSE(isHitTriangleSphere(line, sphere));
}
