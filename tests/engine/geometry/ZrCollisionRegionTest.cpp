#include "engine/geometry/ZrGeomMath.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

#include <algorithm>

using namespace ZrCollision;

namespace {
const ZrAABB kRegionBox{{0, 0, 0}, {1, 2, 3}};
}  // namespace

TEST(ZrCollisionRegion, BoxRegionsEdgesAndCorners) {
    EXPECT_EQ(getRegionAABBPoint(kRegionBox, {0.5f, 1, 1}), 0);
    EXPECT_EQ(getRegionAABBPoint(kRegionBox, {1, 2, 3}), 0);  // the surface is inside
    EXPECT_EQ(getRegionAABBPoint(kRegionBox, {-1, 1, 1}), 1);
    EXPECT_EQ(getRegionAABBPoint(kRegionBox, {2, 3, 1}), 2 | 8);
    EXPECT_EQ(getRegionAABBPoint(kRegionBox, {-1, -1, 4}), 1 | 4 | 32);

    ZrLineSegment edges[16];
    // Face x minimum: four edges, all at x = 0, each along y or z.
    ASSERT_EQ(getEdgesAABB(edges, kRegionBox, 1), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(edges[i].p0.x, 0);
        EXPECT_EQ(edges[i].p1.x, 0);
        EXPECT_EQ((edges[i].p1 - edges[i].p0).x, 0);
    }
    // Edge x maximum, z minimum: along y.
    ASSERT_EQ(getEdgesAABB(edges, kRegionBox, 2 | 16), 1);
    EXPECT_EQ(edges[0].p0, ZrVector3(1, 0, 0));
    EXPECT_EQ(edges[0].p1, ZrVector3(1, 2, 0));
    ZrLineSegment edge;
    getEdgeAABB(edge, kRegionBox, 2 | 16);
    EXPECT_EQ(edge.p1, ZrVector3(1, 2, 0));
    // Corner (max, min, max): three edges ending there.
    ASSERT_EQ(getEdgesAABB(edges, kRegionBox, 2 | 4 | 32), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(edges[i].p0 == ZrVector3(1, 0, 3) || edges[i].p1 == ZrVector3(1, 0, 3));
    ZrVector3 corner;
    getCornerAABB(corner, kRegionBox, 2 | 4 | 32);
    EXPECT_EQ(corner, ZrVector3(1, 0, 3));
    // Inside, and codes naming both sides of an axis, have no edges.
    EXPECT_EQ(getEdgesAABB(edges, kRegionBox, 0), 0);
    EXPECT_EQ(getEdgesAABB(edges, kRegionBox, 3), 0);
}

TEST(ZrCollisionRegion, EdgeDistancesMatchEveryEdge) {
    ZrRandomShapes rnd(8);
    for (int i = 0; i < 200; ++i) {
        const ZrAABB box = rnd.aabb();
        const ZrRay ray{rnd.point(6), rnd.unit()};
        const ZrLine line{ray.from, ray.dir};
        float bruteLine = NO_CROSSING, bruteRay = NO_CROSSING;
        ZrLineSegment edges[16];
        for (int code : {1, 2, 4, 8}) {  // every edge bounds an x or a y face
            const int n = getEdgesAABB(edges, box, code);
            for (int k = 0; k < n; ++k) {
                bruteLine = std::min(bruteLine, getDistanceSqSegmentLine(edges[k], line, nullptr, nullptr, TOLERANCE));
                bruteRay = std::min(bruteRay, getDistanceSqRaySegment(ray, edges[k], nullptr, nullptr, TOLERANCE));
            }
        }
        float t = -1;
        EXPECT_EQ(getDistanceSqAABBEdgesLine(box, line, 0, &t), bruteLine);
        EXPECT_NEAR(getDistanceSqLinePoint(line, line.from + line.dir * t) , 0, 1e-6f);
        EXPECT_EQ(getDistanceSqAABBEdgesRay(box, ray, 0, &t), bruteRay);
        EXPECT_GE(t, 0);
        // Named faces examine a subset: never nearer than all twelve.
        EXPECT_GE(getDistanceSqAABBEdgesLine(box, line, 1 | 16), bruteLine);
    }
}

TEST(ZrCollisionRegion, TriangleRegions) {
    const ZrVector3 p0(0, 0, 0), p1(2, 0, 0), p2(0, 2, 0);
    // On the edge p1-p2: inside.
    EXPECT_EQ(classifyPointTriangle(p0, p1, p2, {1, 1, 0}), 0);
    EXPECT_EQ(getTriangleRegion(p0, p1, p2, {1, 1, 5}), 0);
    // Beyond p1 along p0 -> p1 (just off the line): the corner p1. Exactly on
    // the line t is 0, which is not negative: the edge p1-p2 region.
    EXPECT_EQ(classifyPointTriangle(p0, p1, p2, {3, -0.01f, 0}), 5);
    EXPECT_EQ(classifyPointTriangle(p0, p1, p2, {3, 0, 0}), 4);
    struct Case {
        ZrVector3 q;
        int code;
    };
    for (const Case& c : {Case{{1, -1, 0}, 1}, Case{{-1, 1, 0}, 2}, Case{{-1, -1, 0}, 3}, Case{{2, 2, 0}, 4},
                          Case{{4, -1, 0}, 5}, Case{{-1, 4, 0}, 6}, Case{{0.5f, 0.5f, 1}, 0}}) {
        EXPECT_EQ(classifyPointTriangle(p0, p1, p2, c.q), c.code);
        EXPECT_EQ(getTriangleRegion(p0, p1, p2, c.q), c.code);
    }
    float w0 = -1, w1 = -1, w2 = -1;
    EXPECT_EQ(getTriangleRegion(p0, p1, p2, {1, 0.5f, 3}, &w0, &w1, &w2), 0);
    EXPECT_FLOAT_EQ(w0, 0.25f);
    EXPECT_FLOAT_EQ(w1, 0.5f);
    EXPECT_FLOAT_EQ(w2, 0.25f);
    // Collinear corners: no weights, code 7, no division; the division-free classifier says 0.
    EXPECT_EQ(getTriangleRegion(p0, p1, {4, 0, 0}, {1, 1, 0}, &w0, &w1, &w2), 7);
    EXPECT_EQ(w0, 0);
    EXPECT_EQ(w1, 0);
    EXPECT_EQ(classifyPointTriangle(p0, p1, {4, 0, 0}, {1, 1, 0}), 0);
    int codes[2];
    classifyLineSegmentTriangle(codes, {p0, p1, p2}, {3, -0.01f, 0}, {0.5f, 0.5f, 0});
    EXPECT_EQ(codes[0], 5);
    EXPECT_EQ(codes[1], 0);
}

TEST(ZrCollisionRegion, Intervals) {
    struct Case {
        float lo1, hi1, lo2, hi2;
        int code;
        float sep;
        uint8_t side;
    };
    for (const Case& c : {Case{3, 4, 0, 1, 0, 2, 0}, Case{0, 1, 3, 4, 0, 2, 1}, Case{0, 1, 1, 2, 0, 0, 1},
                          Case{0, 2, 1, 4, 1, -1, 1}, Case{1, 4, 0, 2, 1, -1, 0}, Case{0, 4, 1, 2, 1, -2, 0}}) {
        float sep = 99;
        uint8_t side = 9;
        EXPECT_EQ(classifyIntervals(c.lo1, c.hi1, c.lo2, c.hi2, sep, side), c.code);
        EXPECT_EQ(sep, c.sep);
        EXPECT_EQ(side, c.side);
    }
    // Two single points, or identical intervals: 2 and nothing written.
    float sep = 99;
    uint8_t side = 9;
    EXPECT_EQ(classifyIntervals(1, 1, 3, 3, sep, side), 2);
    EXPECT_EQ(classifyIntervals(1, 3, 1, 3, sep, side), 2);
    EXPECT_EQ(sep, 99);
    EXPECT_EQ(side, 9);
}

TEST(ZrCollisionRegion, ClipPolygon) {
    const ZrVector3 square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    ZrVector3 out[5];
    float values[5];
    int count = -1;
    // Keep x >= 0.5: two kept corners and two crossing points.
    ASSERT_TRUE(clipPolygonByPlane(ZrPlane(AXIS_X, -0.5f), square, 4, out, values, &count));
    ASSERT_EQ(count, 4);
    // The walk starts with the edge from the last corner to the first.
    EXPECT_EQ(out[0], ZrVector3(0.5f, 0, 0));
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(out[1], ZrVector3(1, 0, 0));
    EXPECT_EQ(values[1], 0.5f);
    EXPECT_EQ(out[2], ZrVector3(1, 1, 0));
    EXPECT_EQ(out[3], ZrVector3(0.5f, 1, 0));
    EXPECT_EQ(values[3], 0);
    // Everything behind, or nothing given: no points.
    EXPECT_FALSE(clipPolygonByPlane(ZrPlane(AXIS_X, -2), square, 4, out, values, &count));
    EXPECT_EQ(count, 0);
    count = -1;
    EXPECT_FALSE(clipPolygonByPlane(ZrPlane(AXIS_X, 0), square, 0, out, values, &count));
    EXPECT_EQ(count, 0);
}

TEST(ZrCollisionRegion, RegionRoutinesAgreeOverRandomPoints) {
    ZrRandomShapes rnd(12);
    for (int i = 0; i < 1000; ++i) {
        const ZrVector3 a = rnd.point(), b = rnd.point(), c = rnd.point(), q = rnd.point(6);
        EXPECT_EQ(classifyPointTriangle(a, b, c, q), getTriangleRegion(a, b, c, q));
    }
}
