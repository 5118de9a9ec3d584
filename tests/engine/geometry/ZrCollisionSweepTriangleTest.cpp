#include "engine/geometry/ZrCollisionSweep.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

#include <algorithm>
#include <cmath>

using namespace ZrCollision;

namespace {
// In the plane y = 0: the edge p2-p0 lies at z = -3, p0-p1 and p1-p2 slant to the corner p1.
const ZrTriangle kSweepTriangleTri{{-3, 0, -3}, {0, 0, 3}, {3, 0, -3}};
const ZrVector3 kDown(0, -10, 0);
}  // namespace

TEST(ZrCollisionSweepTriangle, FaceContact) {
    Contact a = sentinelContact(), b = sentinelContact();
    float t = -1;
    ASSERT_TRUE(sweepSphereTriangle(ZrSphere({0, 5, 0}, 1), kSweepTriangleTri, kDown, &t, &a, &b));
    EXPECT_FLOAT_EQ(t, 4);
    EXPECT_TRUE(sameContact(a, Contact({0, 0, 0}, {0, -1, 0}, 0, 4, true)));
    EXPECT_TRUE(sameContact(b, Contact({0, 0, 0}, {0, 1, 0}, 0, 0, true)));
    // From below, the other face.
    ASSERT_TRUE(sweepSphereTriangle(ZrSphere({0, -5, 0}, 1), kSweepTriangleTri, -kDown, &t, &a));
    EXPECT_FLOAT_EQ(t, 4);
    EXPECT_EQ(a.normal, ZrVector3(0, 1, 0));
    // Touching the plane at the start: the contact test's record.
    ASSERT_TRUE(sweepSphereTriangle(ZrSphere({0, 0.5f, 0}, 1), kSweepTriangleTri, kDown, &t, &a, &b));
    EXPECT_FLOAT_EQ(a.dist, -0.5f);
    EXPECT_EQ(a.travel, 0);
    EXPECT_TRUE(a.hit);
    EXPECT_EQ(b.normal, ZrVector3(0, 1, 0));
    // Stopping short, moving away, and sliding parallel.
    EXPECT_FALSE(sweepSphereTriangle(ZrSphere({0, 5, 0}, 1), kSweepTriangleTri, {0, -3, 0}, &t));
    EXPECT_FALSE(sweepSphereTriangle(ZrSphere({0, 5, 0}, 1), kSweepTriangleTri, {0, 3, 0}, &t));
    EXPECT_FALSE(sweepSphereTriangle(ZrSphere({0, 5, 0}, 1), kSweepTriangleTri, {3, 0, 0}, &t));
}

TEST(ZrCollisionSweepTriangle, EdgeAndVertexRegions) {
    Contact a = sentinelContact(), b = sentinelContact();
    float t = -1;
    // Falling past the edge p2-p0 (z = -3), 0.5 outside: the edge capsule.
    ASSERT_TRUE(sweepSphereTriangle(ZrSphere({0, 5, -3.5f}, 1), kSweepTriangleTri, kDown, &t, &a, &b));
    EXPECT_NEAR(t, 5 - std::sqrt(0.75f), 1e-5f);
    EXPECT_VEC_NEAR(a.pos, ZrVector3(0, 0, -3), 1e-5f);
    EXPECT_VEC_NEAR(a.normal, ZrVector3(0, -std::sqrt(0.75f), 0.5f), 1e-5f);
    EXPECT_TRUE(mirroredContacts(a, b));
    // Beyond the corner p1 (region 5): tested against the edge p1-p2, which holds p1.
    ASSERT_TRUE(sweepSphereTriangle(ZrSphere({0, 5, 3.5f}, 1), kSweepTriangleTri, kDown, &t, &a));
    EXPECT_VEC_NEAR(a.pos, ZrVector3(0, 0, 3), 1e-5f);
    // Missing the edge: false, the records still written with hit clear.
    a = sentinelContact();
    EXPECT_FALSE(sweepSphereTriangle(ZrSphere({0, 5, -4.5f}, 1), kSweepTriangleTri, kDown, &t, &a, &b));
    EXPECT_FALSE(a.hit);
    EXPECT_FALSE(b.hit);
    // Degenerate triangles are never hit, even by a sphere lying on them.
    const ZrTriangle line{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    EXPECT_FALSE(sweepSphereTriangle(ZrSphere({1, 0, 0}, 1), line, kDown, &t));
    EXPECT_FALSE(sweepSphereTriangle(ZrSphere({1, 5, 0}, 1), line, kDown, &t));
}

namespace {

/// A seeded random sweep: a triangle of some area and a sphere apart from it.
struct RandomSweep {
    ZrTriangle tri;
    ZrSphere s;
    ZrVector3 move;
};

bool makeRandomSweep(ZrRandomShapes& rnd, RandomSweep& c) {
    c.tri = {rnd.point(), rnd.point(), rnd.point()};
    if ((c.tri.p1 - c.tri.p0).cross(c.tri.p2 - c.tri.p0).length() < 0.5f) return false;
    c.s = ZrSphere(rnd.point(6), rnd.uniform(0.1f, 1.5f));
    c.move = rnd.point(8);
    return getDistanceSqTrianglePoint(c.tri, c.s.pos()) > c.s.r * c.s.r;
}

}  // namespace

TEST(ZrCollisionSweepTriangle, RandomSweepsStopTouching) {
    ZrRandomShapes rnd(24);
    int hits = 0;
    for (int i = 0; i < 3000; ++i) {
        RandomSweep c;
        if (!makeRandomSweep(rnd, c)) continue;
        const ZrTriangle& tri = c.tri;
        const ZrSphere& s = c.s;
        const ZrVector3& move = c.move;
        float t = -1;
        Contact a;
        if (!sweepSphereTriangle(s, tri, move, &t, &a)) continue;
        ++hits;
        const ZrVector3 at = s.pos() + move.normalized() * t;
        EXPECT_NEAR(std::sqrt(getDistanceSqTrianglePoint(tri, at)), s.r, 2e-3f) << i;
        EXPECT_LT(getDistanceSqTrianglePoint(tri, a.pos), 1e-5f) << i;
        EXPECT_LE(t, move.length() * (1 + 1e-5f)) << i;
    }
    EXPECT_GT(hits, 50);
}

TEST(ZrCollisionSweepTriangle, RandomSweepsFindTheFirstContact) {
    // Against a march of the exact distance: every contact is found, at its
    // moment, including those past a corner on the edge the region does not
    // name.
    ZrRandomShapes rnd(91);
    int hits = 0;
    for (int i = 0; i < 3000; ++i) {
        RandomSweep sweep;
        if (!makeRandomSweep(rnd, sweep)) continue;
        const ZrVector3& move = sweep.move;
        auto gap = [&](double f) {
            const ZrVector3 at = sweep.s.pos() + move * float(f);
            return std::sqrt(double(getDistanceSqTrianglePoint(sweep.tri, at))) - sweep.s.r;
        };
        if (gap(0) <= 1e-3) continue;
        constexpr int STEPS = 400;
        double ref = -1, nearest = gap(0);
        for (int k = 1; k <= STEPS && ref < 0; ++k) {
            const double g = gap(double(k) / STEPS);
            nearest = std::min(nearest, g);
            if (g > 0) continue;
            double lo = double(k - 1) / STEPS, hi = double(k) / STEPS;
            for (int it = 0; it < 30; ++it) (gap((lo + hi) / 2) <= 0 ? hi : lo) = (lo + hi) / 2;
            ref = hi;
        }
        // Grazing moves and contacts at the very end may go either way.
        if (std::fabs(nearest) < 1e-3 || (ref > 0 && (1 - ref) * move.length() < 1e-3)) continue;
        float t = -1;
        const bool hit = sweepSphereTriangle(sweep.s, sweep.tri, move, &t);
        ASSERT_EQ(hit, ref > 0) << i << " ref " << ref;
        if (!hit) continue;
        ++hits;
        EXPECT_NEAR(t, ref * move.length(), 1e-3) << i;
    }
    EXPECT_GT(hits, 100);
}

TEST(ZrCollisionSweepTriangle, MeshTriangleSharedAndOutlineEdges) {
    const ZrVector3 up(0, 1, 0);
    Contact c;
    // Inside: the plane sweep's record.
    ASSERT_TRUE(sweepSphereMeshTriangle(ZrSphere({0, 5, 0}, 1), kSweepTriangleTri, up, kDown, c, false, false, false));
    EXPECT_FLOAT_EQ(c.travel, 4);
    // Just outside a shared edge (squared distance 0.0004): still ours.
    EXPECT_TRUE(sweepSphereMeshTriangle(ZrSphere({0, 5, -3.02f}, 1), kSweepTriangleTri, up, kDown, c, false, false, false));
    EXPECT_VEC_NEAR(c.pos, ZrVector3(0, 0, -3.02f), 1e-5f);
    // Farther out: the neighbour's.
    EXPECT_FALSE(sweepSphereMeshTriangle(ZrSphere({0, 5, -3.5f}, 1), kSweepTriangleTri, up, kDown, c, true, true, false));
    // The same edge as an outline edge: the edge capsule, pos on the edge.
    ASSERT_TRUE(sweepSphereMeshTriangle(ZrSphere({0, 5, -3.5f}, 1), kSweepTriangleTri, up, kDown, c, false, false, true));
    EXPECT_VEC_NEAR(c.pos, ZrVector3(0, 0, -3), 1e-5f);
    EXPECT_NEAR(c.travel, 5 - std::sqrt(0.75f), 1e-5f);
    // Already overlapping at the start: the contact test's record.
    ASSERT_TRUE(sweepSphereMeshTriangle(ZrSphere({0, 0.5f, -3.5f}, 1), kSweepTriangleTri, up, kDown, c, false, false, false));
    EXPECT_EQ(c.travel, 0);
    EXPECT_NEAR(c.dist, std::sqrt(0.5f) - 1, 1e-5f);
}

TEST(ZrCollisionSweepTriangle, Cells) {
    // The cell [0, 4] x [0, 4] at height 0, as a rectangle and as a parallelogram.
    const RectXZ rect{0, 0, 0, 4, 4, 0, 4, 4, 0};
    const Quad quad = makeQuad({0, 0, 0}, {0, 0, 4}, {4, 0, 0}, {0, 1, 0});
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "rect" : "quad");
        auto sweep = [&](const ZrSphere& s, const ZrVector3& move, Contact& c, int* region, bool oneSided) {
            return kind == 0 ? sweepSphereRectXZ(s, rect, move, c, region, oneSided)
                             : sweepSphereQuad(s, quad, move, c, region, oneSided);
        };
        Contact c;
        int region = -1;
        ASSERT_TRUE(sweep(ZrSphere({2, 5, 2}, 1), kDown, c, &region, true));
        EXPECT_EQ(region, 0);
        EXPECT_FLOAT_EQ(c.travel, 4);
        // One-sided: a sphere moving up through the cell is ignored; two-sided it is not.
        EXPECT_FALSE(sweep(ZrSphere({2, -5, 2}, 1), -kDown, c, &region, true));
        EXPECT_TRUE(sweep(ZrSphere({2, -5, 2}, 1), -kDown, c, &region, false));
        // Down onto the corner c3 region: the corner itself, region 10.
        ASSERT_TRUE(sweep(ZrSphere({4.3f, 5, 4.3f}, 1), kDown, c, &region, true));
        EXPECT_EQ(region, 10);
        EXPECT_VEC_NEAR(c.pos, ZrVector3(4, 0, 4), 1e-5f);
        EXPECT_NEAR(c.travel, 5 - std::sqrt(0.82f), 1e-5f);
        // Down past the edge c0-c1 (x = 0), 0.5 outside: the edge, region 1.
        ASSERT_TRUE(sweep(ZrSphere({-0.5f, 5, 2}, 1), kDown, c, &region, true));
        EXPECT_EQ(region, 1);
        EXPECT_VEC_NEAR(c.pos, ZrVector3(0, 0, 2), 1e-5f);
        EXPECT_FALSE(sweep(ZrSphere({-1.5f, 5, 2}, 1), kDown, c, &region, true));
        // The centre already within the radius of the edge: pos on the centre,
        // the normal toward the edge, dist the gap less the radius.
        ASSERT_TRUE(sweep(ZrSphere({-0.5f, 0.2f, 2}, 1), kDown, c, &region, true));
        EXPECT_EQ(region, 1);
        EXPECT_VEC_NEAR(c.pos, ZrVector3(-0.5f, 0.2f, 2), 1e-5f);
        EXPECT_VEC_NEAR(c.normal, ZrVector3(0.5f, -0.2f, 0).normalized(), 1e-5f);
        EXPECT_NEAR(c.dist, std::sqrt(0.29f) - 1, 1e-5f);
    }
}
