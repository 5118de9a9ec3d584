#include "engine/geometry/ZrGeomMath.h"
#include "engine/geometry/convex/ZrCollisionBoxRegion.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

#include <algorithm>

using namespace ZrCollision;

namespace {
const ZrAABB kRegionBox{{0, 0, 0}, {1, 2, 3}};
}  // namespace

TEST(ZrCollisionRegion, BoxRegionsEdgesAndCorners) {
    EXPECT_EQ(getAABBOutcode(kRegionBox, {0.5f, 1, 1}), 0);
    EXPECT_EQ(getAABBOutcode(kRegionBox, {1, 2, 3}), 0);  // the surface is inside
    EXPECT_EQ(getAABBOutcode(kRegionBox, {-1, 1, 1}), 1);
    EXPECT_EQ(getAABBOutcode(kRegionBox, {2, 3, 1}), 2 | 8);
    EXPECT_EQ(getAABBOutcode(kRegionBox, {-1, -1, 4}), 1 | 4 | 32);

    // Edge x maximum, z minimum: along y from minpos to maxpos.
    ZrLineSegment edge;
    ASSERT_TRUE(getAABBEdgeSegment(edge, kRegionBox, 2 | 16));
    EXPECT_EQ(edge.p0, ZrVector3(1, 0, 0));
    EXPECT_EQ(edge.p1, ZrVector3(1, 2, 0));
    ZrVector3 corner;
    ASSERT_TRUE(getAABBCorner(corner, kRegionBox, 2 | 4 | 32));
    EXPECT_EQ(corner, ZrVector3(1, 0, 3));
    // Each asks for its own number of bits; nothing is written otherwise.
    const ZrLineSegment unset{{9, 9, 9}, {9, 9, 9}};
    for (int code : {0, 1, 2 | 4 | 32, 3 | 4, 64 | 1 | 4}) {
        edge = unset;
        EXPECT_FALSE(getAABBEdgeSegment(edge, kRegionBox, code)) << code;
        EXPECT_EQ(edge.p0, unset.p0);
    }
    for (int code : {0, 16, 2 | 16, 3 | 4 | 16}) {
        corner = unset.p0;
        EXPECT_FALSE(getAABBCorner(corner, kRegionBox, code)) << code;
        EXPECT_EQ(corner, unset.p0);
    }
}

TEST(ZrCollisionRegion, FeatureSegmentsOfFacesEdgesAndCorners) {
    ZrLineSegment segments[16];
    // A face: its four sides around the corners of the face table, in order.
    for (int code : {1, 2, 4, 8, 16, 32}) {
        ZrVector3 p[4];
        ASSERT_TRUE(getAABBFace(p[0], p[1], p[2], p[3], kRegionBox, code));
        ASSERT_EQ(getAABBFeatureSegments(segments, kRegionBox, code), 4) << code;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(segments[i].p0, p[i]) << code << " side " << i;
            EXPECT_EQ(segments[i].p1, p[(i + 1) % 4]) << code << " side " << i;
        }
    }
    // The face x minimum runs (0 0 0) (0 0 3) (0 2 3) (0 2 0).
    ASSERT_EQ(getAABBFeatureSegments(segments, kRegionBox, 1), 4);
    EXPECT_EQ(segments[1].p0, ZrVector3(0, 0, 3));
    EXPECT_EQ(segments[3].p1, ZrVector3(0, 0, 0));
    // An edge: itself.
    ASSERT_EQ(getAABBFeatureSegments(segments, kRegionBox, 1 | 32), 1);
    EXPECT_EQ(segments[0].p0, ZrVector3(0, 0, 3));
    EXPECT_EQ(segments[0].p1, ZrVector3(0, 2, 3));
    // A corner: three edges leaving it along x, y and z, whichever sides it is on.
    struct Corner {
        int code;
        ZrVector3 at, x, y, z;
    };
    for (const Corner& c : {Corner{2 | 4 | 32, {1, 0, 3}, {0, 0, 3}, {1, 2, 3}, {1, 0, 0}},
                            Corner{1 | 4 | 16, {0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}},
                            Corner{2 | 8 | 32, {1, 2, 3}, {0, 2, 3}, {1, 0, 3}, {1, 2, 0}}}) {
        ASSERT_EQ(getAABBFeatureSegments(segments, kRegionBox, c.code), 3) << c.code;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(segments[i].p0, c.at) << c.code;
        EXPECT_EQ(segments[0].p1, c.x) << c.code;
        EXPECT_EQ(segments[1].p1, c.y) << c.code;
        EXPECT_EQ(segments[2].p1, c.z) << c.code;
    }
    // Inside, and codes naming both sides of an axis, have no features.
    EXPECT_EQ(getAABBFeatureSegments(segments, kRegionBox, 0), 0);
    EXPECT_EQ(getAABBFeatureSegments(segments, kRegionBox, 3), 0);
    EXPECT_EQ(getAABBFeatureSegments(segments, kRegionBox, 1 | 12), 0);
}

TEST(ZrCollisionRegion, EdgeDistancesMatchEveryEdge) {
    ZrRandomShapes rnd(8);
    for (int i = 0; i < 200; ++i) {
        const ZrAABB box = rnd.aabb();
        const ZrRay ray{rnd.point(6), rnd.unit()};
        const ZrLine line{ray.from, ray.dir};
        // Every numbered edge, and those of the faces y maximum and z minimum.
        float bruteLine = NO_CROSSING, bruteRay = NO_CROSSING, namedLine = NO_CROSSING;
        uint8_t all[AABB_EDGE_NUM];
        getAABBEdgeMask(0, all);
        for (int k = 0; k < AABB_EDGE_NUM; ++k) {
            ZrLineSegment e;
            ASSERT_TRUE(getAABBEdge(box, e, all, k));
            const float d2 = getDistanceSqSegmentLine(e, line, nullptr, nullptr, TOLERANCE);
            bruteLine = std::min(bruteLine, d2);
            bruteRay = std::min(bruteRay, getDistanceSqRaySegment(ray, e, nullptr, nullptr, TOLERANCE));
            // Edges 0, 4, 8, 9 bound y maximum, 4 to 7 z minimum.
            if (k == 0 || (k >= 4 && k <= 9)) namedLine = std::min(namedLine, d2);
        }
        float t = -1;
        EXPECT_EQ(getDistanceSqAABBEdgesLine(box, line, 0, &t), bruteLine);
        EXPECT_NEAR(getDistanceSqLinePoint(line, line.from + line.dir * t) , 0, 1e-6f);
        EXPECT_EQ(getDistanceSqAABBEdgesRay(box, ray, 0, &t), bruteRay);
        EXPECT_GE(t, 0);
        EXPECT_EQ(getDistanceSqAABBEdgesLine(box, line, 8 | 16), namedLine);
    }
}

TEST(ZrCollisionRegion, TriangleRegions) {
    const ZrVector3 p0(0, 0, 0), p1(2, 0, 0), p2(0, 2, 0);
    // On the edge p1-p2: inside.
    EXPECT_EQ(classifyPointTriangle(p0, p1, p2, {1, 1, 0}), 0);
    EXPECT_EQ(getBarycentric(p0, p1, p2, {1, 1, 5}), 0);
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
        EXPECT_EQ(getBarycentric(p0, p1, p2, c.q), c.code);
    }
    float w0 = -1, w1 = -1, w2 = -1;
    EXPECT_EQ(getBarycentric(p0, p1, p2, {1, 0.5f, 3}, &w0, &w1, &w2), 0);
    EXPECT_FLOAT_EQ(w0, 0.25f);
    EXPECT_FLOAT_EQ(w1, 0.5f);
    EXPECT_FLOAT_EQ(w2, 0.25f);
    // Collinear corners: no weights, code 7, no division; the division-free classifier says 0.
    EXPECT_EQ(getBarycentric(p0, p1, {4, 0, 0}, {1, 1, 0}, &w0, &w1, &w2), 7);
    EXPECT_EQ(w0, 0);
    EXPECT_EQ(w1, 0);
    EXPECT_EQ(classifyPointTriangle(p0, p1, {4, 0, 0}, {1, 1, 0}), 0);
    int codes[2];
    classifyPointsTriangle(codes, {p0, p1, p2}, {3, -0.01f, 0}, {0.5f, 0.5f, 0});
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
        EXPECT_EQ(overlapIntervals(c.lo1, c.hi1, c.lo2, c.hi2, sep, side), c.code);
        EXPECT_EQ(sep, c.sep);
        EXPECT_EQ(side, c.side);
    }
    // Two single points, or identical intervals: 2 and nothing written.
    float sep = 99;
    uint8_t side = 9;
    EXPECT_EQ(overlapIntervals(1, 1, 3, 3, sep, side), 2);
    EXPECT_EQ(overlapIntervals(1, 3, 1, 3, sep, side), 2);
    EXPECT_EQ(sep, 99);
    EXPECT_EQ(side, 9);
}

TEST(ZrCollisionRegion, ClipPolygon) {
    const ZrVector3 square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    ZrVector3 out[5];
    float values[5];
    int count = -1;
    // Keep x >= 0.5: two kept corners and two crossing points.
    ASSERT_TRUE(clipPolygonPlane(ZrPlane(AXIS_X, -0.5f), square, 4, out, values, &count));
    ASSERT_EQ(count, 4);
    // The walk starts with the edge from the last corner to the first.
    EXPECT_EQ(out[0], ZrVector3(0.5f, 0, 0));
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(out[1], ZrVector3(1, 0, 0));
    EXPECT_EQ(values[1], 0.5f);
    EXPECT_EQ(out[2], ZrVector3(1, 1, 0));
    EXPECT_EQ(out[3], ZrVector3(0.5f, 1, 0));
    EXPECT_EQ(values[3], 0);
    // A square wholly on the kept side comes back whole, starting with its last corner.
    ASSERT_TRUE(clipPolygonPlane(ZrPlane(AXIS_X, 1), square, 4, out, values, &count));
    ASSERT_EQ(count, 4);
    EXPECT_EQ(out[0], square[3]);
    EXPECT_EQ(out[1], square[0]);
    EXPECT_EQ(out[3], square[2]);
    EXPECT_EQ(values[2], 2);
    // Everything behind, or nothing given: no points.
    EXPECT_FALSE(clipPolygonPlane(ZrPlane(AXIS_X, -2), square, 4, out, values, &count));
    EXPECT_EQ(count, 0);
    count = -1;
    EXPECT_FALSE(clipPolygonPlane(ZrPlane(AXIS_X, 0), square, 0, out, values, &count));
    EXPECT_EQ(count, 0);
}

TEST(ZrCollisionRegion, RegionRoutinesAgreeOverRandomPoints) {
    ZrRandomShapes rnd(12);
    for (int i = 0; i < 1000; ++i) {
        const ZrVector3 a = rnd.point(), b = rnd.point(), c = rnd.point(), q = rnd.point(6);
        EXPECT_EQ(classifyPointTriangle(a, b, c, q), getBarycentric(a, b, c, q));
    }
}
