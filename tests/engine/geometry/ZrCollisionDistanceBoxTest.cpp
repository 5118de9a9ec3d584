#include "engine/geometry/ZrGeomMath.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

#include <algorithm>
#include <functional>

using namespace ZrCollision;

namespace {

const ZrAABB kDistanceBoxBox{{0, 0, 0}, {2, 2, 2}};

/// Smallest value of f over n + 1 samples of [0, 1].
float sampleMin(int n, const std::function<float(float)>& f) {
    float best = NO_CROSSING;
    for (int i = 0; i <= n; ++i) best = std::min(best, f(i / float(n)));
    return best;
}

/// The routine's distance is no farther than the sampled minimum, and not
/// nearer than the sampling can explain.
::testing::AssertionResult matchesSampling(float d2, float sampled, float step) {
    if (d2 <= sampled + 1e-4f && std::sqrt(d2) >= std::sqrt(sampled) - step) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << d2 << " vs sampled " << sampled;
}

}  // namespace

TEST(ZrCollisionDistanceBox, Points) {
    ZrVector3 c;
    EXPECT_EQ(getDistanceSqAABBPoint(kDistanceBoxBox, {1, 0.5f, 2}, c), 0);
    EXPECT_EQ(c, ZrVector3(1, 0.5f, 2));
    EXPECT_FLOAT_EQ(getDistanceSqAABBPoint(kDistanceBoxBox, {3, -1, 4}, c), 1 + 1 + 4);
    EXPECT_EQ(c, ZrVector3(2, 0, 2));
    EXPECT_FLOAT_EQ(getDistanceSqAABBPoint(kDistanceBoxBox, {3, -1, 4}), 6);

    // The oriented box: measured in its frame, closest point back in the world.
    ZrOBB obb;
    obb.coord = ZrMatrix44({0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {5, 0, 0, 1});
    obb.extent = ZrVector3(2, 1, 1);
    EXPECT_FLOAT_EQ(getDistanceSqOBBPoint(obb, {5, 4, 0}, c), 4);
    EXPECT_VEC_NEAR(c, ZrVector3(5, 2, 0));
    // A singular frame: measured against the box around the world origin,
    // the closest point carried back by the (singular) frame itself.
    obb.coord.m[0][1] = 0;
    EXPECT_FLOAT_EQ(getDistanceSqOBBPoint(obb, {4, 0, 0}, c), 4);
    EXPECT_VEC_NEAR(c, ZrVector3(5, 0, 0));

    ZrVector3 v, closest;
    float t = -1;
    EXPECT_FLOAT_EQ(getDistanceSqSegmentPointEx({{0, 0, 0}, {2, 0, 0}}, {3, 1, 0}, v, closest, t), 2);
    EXPECT_EQ(v, ZrVector3(1, 1, 0));
    EXPECT_EQ(closest, ZrVector3(2, 0, 0));
    EXPECT_EQ(t, 2);
}

TEST(ZrCollisionDistanceBox, LinesRaysAndSegments) {
    float t = -1;
    // A line along x beside the box: the nearest x-parallel edge, found through its ends.
    EXPECT_FLOAT_EQ(getDistanceSqAABBLine(kDistanceBoxBox, {{-5, 3, 4}, {1, 0, 0}}, &t), 1 + 4);
    EXPECT_TRUE(t >= 5 && t <= 7);
    // Through the box: 0 with the entry parameter.
    EXPECT_EQ(getDistanceSqAABBLine(kDistanceBoxBox, {{-5, 1, 1}, {1, 0, 0}}, &t), 0);
    EXPECT_FLOAT_EQ(t, 5);
    // A ray beyond a face pointing away: the origin's face distance, parameter 0.
    EXPECT_FLOAT_EQ(getDistanceSqAABBRay(kDistanceBoxBox, {{5, 1, 1}, ZrVector3(1, 1, 0).normalized()}, &t), 9);
    EXPECT_EQ(t, 0);
    // Both ends beyond one face: the nearer end decides; on a tie the parameter is the length.
    EXPECT_FLOAT_EQ(getDistanceSqAABBSegment(kDistanceBoxBox, {{3, 1, 1}, {5, 1, 1.5f}}, &t), 1);
    EXPECT_EQ(t, 0);
    EXPECT_FLOAT_EQ(getDistanceSqAABBSegment(kDistanceBoxBox, {{3, 0.5f, 1}, {3, 1.5f, 1}}, &t), 1);
    EXPECT_EQ(t, 1);
    EXPECT_FLOAT_EQ(getDistanceSqAABBSegment(kDistanceBoxBox, {{3, 0.5f, 1}, {3, 1.5f, 1}}), 1);
}

TEST(ZrCollisionDistanceBox, Triangles) {
    const ZrTriangle tri{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    float t = -1;
    // Through the triangle: 0 with the crossing's distance along the segment.
    EXPECT_EQ(getDistanceSqTriangleSegment(tri, {{1, 1, -1}, {1, 1, 3}}, &t), 0);
    EXPECT_FLOAT_EQ(t, 1);
    // Parallel above the interior: the ends' plane distance.
    EXPECT_FLOAT_EQ(getDistanceSqTriangleSegment(tri, {{1, 1, 2}, {2, 1, 2}}, &t), 4);
    // Beyond the edge p1-p2.
    EXPECT_FLOAT_EQ(getDistanceSqTrianglePoint(tri, {3, 3, 0}), 2);
    EXPECT_FLOAT_EQ(getDistanceSqTrianglePoint(tri, {1, 1, -3}), 9);
    EXPECT_FLOAT_EQ(getDistanceSqTrianglePoint(tri, {-1, -1, 1}), 3);
    // Collinear corners: the distance to the nearest edge, not 0.
    const ZrTriangle flat{{0, 0, 0}, {2, 0, 0}, {4, 0, 0}};
    EXPECT_FLOAT_EQ(getDistanceSqTrianglePoint(flat, {1, 1, 0}), 1);
    EXPECT_FLOAT_EQ(getDistanceSqTriangleSegment(flat, {{1, 1, -1}, {1, 1, 1}}, &t), 1);
    EXPECT_FLOAT_EQ(t, 1);
    const ZrTriangle dot{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    EXPECT_FLOAT_EQ(getDistanceSqTrianglePoint(dot, {1, 1, 3}), 4);
    // A segment over the triangle entering across p2-p0 from the corner region of p0:
    // the nearest point lies on the edge p2-p0, which the corner names too.
    // (Along x < 0 the distance is x^2 + z^2 = (4t - 1)^2 + (2t + 1)^2 at fraction t: least 1.8 at t = 0.1.)
    EXPECT_NEAR(getDistanceSqTriangleSegment(tri, {{-1, -0.2f, 1}, {3, 3, 3}}, &t), 1.8f, 1e-5f);
    EXPECT_NEAR(t, 0.1f * std::sqrt(16 + 3.2f * 3.2f + 4), 1e-4f);
    // Beside an obtuse corner: nearer to the inside of an edge than to the corner.
    const ZrTriangle obtuse{{0, 0, 0}, {4, 1, 0}, {-4, 1, 0}};
    EXPECT_FLOAT_EQ(getDistanceSqTrianglePoint(obtuse, {2, -1, 0}), 36.0f / 17.0f);
}

// Over seeded random shapes the routines match dense sampling of the linear
// shape, and the reported parameter gives the reported distance.
TEST(ZrCollisionDistanceBox, RandomShapesAgreeWithSampling) {
    ZrRandomShapes rnd(41);
    constexpr int N = 1500;
    for (int i = 0; i < 150; ++i) {
        const ZrAABB box = rnd.aabb();
        const ZrLineSegment seg = rnd.segment();
        const SegmentFrame f = getSegmentFrame(seg);
        float t = -1;
        float d2 = getDistanceSqAABBSegment(box, seg, &t);
        EXPECT_TRUE(matchesSampling(
            d2, sampleMin(N, [&](float k) { return getDistanceSqAABBPoint(box, seg.p0 + (seg.p1 - seg.p0) * k); }),
            f.length / N))
            << i;
        if (d2 > 0) {
            EXPECT_NEAR(getDistanceSqAABBPoint(box, seg.p0 + f.u * t), d2, 1e-3f) << i;
        }

        const ZrRay ray = rnd.ray();
        d2 = getDistanceSqAABBRay(box, ray, &t);
        EXPECT_TRUE(matchesSampling(
            d2, sampleMin(N, [&](float k) { return getDistanceSqAABBPoint(box, ray.from + ray.dir * (k * 20)); }),
            20.0f / N))
            << i;
        if (d2 > 0) {
            EXPECT_NEAR(getDistanceSqAABBPoint(box, ray.from + ray.dir * t), d2, 1e-3f) << i;
        }

        const ZrLine line = rnd.line();
        d2 = getDistanceSqAABBLine(box, line, &t);
        EXPECT_TRUE(matchesSampling(
            d2,
            sampleMin(N, [&](float k) { return getDistanceSqAABBPoint(box, line.from + line.dir * (k * 40 - 20)); }),
            40.0f / N))
            << i;

        const ZrTriangle tri{rnd.point(), rnd.point(), rnd.point()};
        d2 = getDistanceSqTriangleSegment(tri, seg, &t);
        EXPECT_TRUE(matchesSampling(
            d2, sampleMin(N, [&](float k) { return getDistanceSqTrianglePoint(tri, seg.p0 + (seg.p1 - seg.p0) * k); }),
            f.length / N))
            << i;
        if (d2 > 0) {
            EXPECT_NEAR(getDistanceSqTrianglePoint(tri, seg.p0 + f.u * t), d2, 1e-3f) << i;
        }

        // The point routine against sampling of the triangle itself.
        const ZrVector3 q = rnd.point();
        float tb = NO_CROSSING;
        for (int a = 0; a <= 200; ++a)
            for (int b = 0; a + b <= 200; ++b) {
                const ZrVector3 p = tri.p0 + (tri.p1 - tri.p0) * (a / 200.0f) + (tri.p2 - tri.p0) * (b / 200.0f);
                tb = std::min(tb, (p - q).lengthSq());
            }
        EXPECT_TRUE(matchesSampling(getDistanceSqTrianglePoint(tri, q), tb, 0.05f)) << i;
    }
}

// The segment's distance to a box is never more than its distance to any of
// the twelve edges, measured the same way: the edge search may skip an edge
// only when that edge cannot come nearer. Quantised coordinates give many
// segments parallel to box edges and equal distances to several edges.
TEST(ZrCollisionDistanceBox, SegmentNoFartherThanAnyEdge) {
    ZrRandomShapes rnd(43);
    for (int i = 0; i < 4000; ++i) {
        const bool grid = i % 2 == 0;
        auto point = [&](float extent) {
            ZrVector3 p = rnd.point(extent);
            return grid ? ZrVector3(std::round(p.x * 2) / 2, std::round(p.y * 2) / 2, std::round(p.z * 2) / 2) : p;
        };
        const ZrVector3 c = point(3), h = point(1.5f);
        const ZrAABB box{c - ZrVector3(std::fabs(h.x), std::fabs(h.y), std::fabs(h.z)),
                         c + ZrVector3(std::fabs(h.x), std::fabs(h.y), std::fabs(h.z))};
        const ZrLineSegment seg{point(6), point(6)};
        const float d2 = getDistanceSqAABBSegment(box, seg);
        for (int code : {4 | 16, 4 | 32, 8 | 16, 8 | 32, 1 | 16, 1 | 32, 2 | 16, 2 | 32, 1 | 4, 1 | 8, 2 | 4, 2 | 8}) {
            ZrLineSegment edge;
            getAABBEdgeSegment(edge, box, code);
            // (A corner or an edge region is measured to that feature, which
            // its neighbours may equal up to rounding.)
            const float e2 = getDistanceSqSegmentSegment(seg, edge, nullptr, nullptr, TOLERANCE);
            EXPECT_LE(d2, e2 * (1 + 1e-5f) + 1e-6f) << i << " edge " << code;
        }
    }
}
