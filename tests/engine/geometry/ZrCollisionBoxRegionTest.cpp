#include "engine/geometry/convex/ZrCollisionBoxRegion.h"

#include "engine/geometry/ZrGeomMath.h"
#include "tests/engine/geometry/ZrGeomTestUtil.h"

#include <cmath>
#include <vector>

using namespace ZrCollision;

namespace {

const ZrAABB kBoxRegionBox{{0, 0, 0}, {1, 2, 3}};

std::vector<int> markedEdges(int code) {
    uint8_t flags[AABB_EDGE_NUM];
    getAABBEdgeMask(code, flags);
    std::vector<int> out;
    for (int i = 0; i < AABB_EDGE_NUM; ++i)
        if (flags[i]) out.push_back(i);
    return out;
}

/// Whether the point lies on the face of the box named by a one-bit region code.
bool onFace(const ZrVector3& p, int bit) {
    for (int k = 0; k < 3; ++k) {
        if (bit == 1 << (2 * k)) return p[k] == kBoxRegionBox.minpos[k];
        if (bit == 2 << (2 * k)) return p[k] == kBoxRegionBox.maxpos[k];
    }
    return false;
}

}  // namespace

TEST(ZrCollisionBoxRegion, EdgeMaskByRegionCode) {
    EXPECT_EQ(markedEdges(0).size(), 12u);  // inside: every edge may hold the nearest point
    EXPECT_EQ(markedEdges(16), (std::vector<int>{4, 5, 6, 7}));
    EXPECT_EQ(markedEdges(32), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(markedEdges(8), (std::vector<int>{0, 4, 8, 9}));
    // An edge region marks both faces' edges; a corner three faces'.
    EXPECT_EQ(markedEdges(1 | 4), (std::vector<int>{2, 3, 6, 7, 8, 10, 11}));
    EXPECT_EQ(markedEdges(2 | 8 | 32).size(), 9u);
}

TEST(ZrCollisionBoxRegion, NumberedEdgesLieOnTheirFaces) {
    const int faceBits[6] = {1, 2, 4, 8, 16, 32};
    for (int bit : faceBits) {
        uint8_t flags[AABB_EDGE_NUM];
        getAABBEdgeMask(bit, flags);
        ZrVector3 c[4];
        ASSERT_TRUE(getAABBFace(c[0], c[1], c[2], c[3], kBoxRegionBox, bit));
        for (int i = 0; i < AABB_EDGE_NUM; ++i) {
            ZrLineSegment e;
            if (!getAABBEdge(kBoxRegionBox, e, flags, i)) continue;
            EXPECT_TRUE(onFace(e.p0, bit) && onFace(e.p1, bit)) << "edge " << i << " face " << bit;
            // One axis changes along an edge.
            const ZrVector3 d = e.p1 - e.p0;
            EXPECT_EQ((d.x != 0) + (d.y != 0) + (d.z != 0), 1) << "edge " << i;
        }
        // The face corners go round the face: consecutive corners share an edge.
        for (int k = 0; k < 4; ++k) {
            EXPECT_TRUE(onFace(c[k], bit));
            const ZrVector3 d = c[(k + 1) % 4] - c[k];
            EXPECT_EQ((d.x != 0) + (d.y != 0) + (d.z != 0), 1) << "face " << bit << " corner " << k;
        }
    }
    // The table's own end points and order.
    uint8_t all[AABB_EDGE_NUM];
    getAABBEdgeMask(0, all);
    ZrLineSegment e;
    ASSERT_TRUE(getAABBEdge(kBoxRegionBox, e, all, 1));
    EXPECT_EQ(e.p0, ZrVector3(1, 2, 3));
    EXPECT_EQ(e.p1, ZrVector3(1, 0, 3));
    ASSERT_TRUE(getAABBEdge(kBoxRegionBox, e, all, 6));
    EXPECT_EQ(e.p0, ZrVector3(1, 0, 0));
    EXPECT_EQ(e.p1, ZrVector3(0, 0, 0));
    ZrVector3 p0, p1, p2, p3;
    ASSERT_TRUE(getAABBFace(p0, p1, p2, p3, kBoxRegionBox, 32));
    EXPECT_EQ(p0, ZrVector3(0, 2, 3));
    EXPECT_EQ(p1, ZrVector3(1, 2, 3));
    EXPECT_EQ(p2, ZrVector3(1, 0, 3));
    EXPECT_EQ(p3, ZrVector3(0, 0, 3));
}

TEST(ZrCollisionBoxRegion, UnmarkedEdgesAndOtherCodesAreRefused) {
    uint8_t flags[AABB_EDGE_NUM];
    getAABBEdgeMask(16, flags);
    ZrLineSegment e{{9, 9, 9}, {9, 9, 9}};
    EXPECT_FALSE(getAABBEdge(kBoxRegionBox, e, flags, 0));
    EXPECT_FALSE(getAABBEdge(kBoxRegionBox, e, flags, -1));
    EXPECT_FALSE(getAABBEdge(kBoxRegionBox, e, flags, 12));
    EXPECT_EQ(e.p0, ZrVector3(9, 9, 9));
    ZrVector3 p;
    for (int code : {0, 3, 5, 21, 64})
        EXPECT_FALSE(getAABBFace(p, p, p, p, kBoxRegionBox, code)) << code;
}

TEST(ZrCollisionBoxRegion, OrientedBoxCrossSection) {
    ZrLineSegment segments[12];
    // The unit cube cut through its middle: the four side faces each give one
    // side of the square outline, the top and bottom faces none.
    const ZrOBB cube = makeOBB(ZrAABB{{-1, -1, -1}, {1, 1, 1}});
    const ZrPlane horizontal({0, 1, 0}, -0.5f);
    ASSERT_EQ(getOBBPlaneSection(cube, horizontal, segments), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(segments[i].p0.y, 0.5f);
        EXPECT_FLOAT_EQ(segments[i].p1.y, 0.5f);
        EXPECT_FLOAT_EQ((segments[i].p1 - segments[i].p0).length(), 2);
        // Each side lies on the cube's outline: one of x, z is at +-1 on both ends.
        const bool onX = std::fabs(segments[i].p0.x) == 1 && segments[i].p0.x == segments[i].p1.x;
        const bool onZ = std::fabs(segments[i].p0.z) == 1 && segments[i].p0.z == segments[i].p1.z;
        EXPECT_TRUE(onX || onZ) << i;
    }
    // Turned by 45 degrees about y, the outline is a diamond of the same sides.
    const float c = std::sqrt(0.5f);
    ZrMatrix44 turned;
    turned.setRow(0, ZrVector4(c, 0, -c, 0));
    turned.setRow(1, ZrVector4(0, 1, 0, 0));
    turned.setRow(2, ZrVector4(c, 0, c, 0));
    turned.setRow(3, ZrVector4(5, 0, 0, 1));
    const ZrOBB diamond = makeOBB(turned, {1, 1, 1});
    ASSERT_EQ(getOBBPlaneSection(diamond, ZrPlane({0, 1, 0}, 0), segments), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR((segments[i].p1 - segments[i].p0).length(), 2, 1e-5f);
        // The corners of the diamond lie sqrt(2) from its centre along x and z.
        for (const ZrVector3& p : {segments[i].p0, segments[i].p1})
            EXPECT_NEAR(std::fabs(p.x - 5) + std::fabs(p.z), std::sqrt(2.0f), 1e-5f);
    }
    // A plane that misses the box gives nothing.
    EXPECT_EQ(getOBBPlaneSection(cube, ZrPlane({0, 1, 0}, -3), segments), 0);
    // A tilted cut through a corner region still gives one segment per crossed face.
    const ZrPlane tilted(ZrVector3(1, 1, 1).normalized(), -1.5f);
    const int n = getOBBPlaneSection(cube, tilted, segments);
    EXPECT_EQ(n, 3);
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(getSignedDistance(tilted, segments[i].p0), 0, 1e-5f);
        EXPECT_NEAR(getSignedDistance(tilted, segments[i].p1), 0, 1e-5f);
    }
}

TEST(ZrCollisionBoxRegion, PlanePlaneLine) {
    ZrLine line;
    // x = 1 and y = 2 meet along z.
    ASSERT_TRUE(intersectPlanePlane(ZrPlane({1, 0, 0}, -1), ZrPlane({0, 1, 0}, -2), line));
    EXPECT_VEC_NEAR(line.from, ZrVector3(1, 2, 0));
    EXPECT_VEC_NEAR(line.dir, ZrVector3(0, 0, 1));
    // Planes at 45 degrees: the point still lies on both planes.
    const ZrPlane a({0, 1, 0}, -1);
    const ZrPlane b(ZrVector3(1, 1, 0).normalized(), -3);
    ASSERT_TRUE(intersectPlanePlane(a, b, line));
    for (float t : {0.0f, 2.0f, -5.0f}) {
        const ZrVector3 p = line.from + line.dir * t;
        EXPECT_NEAR(getSignedDistance(a, p), 0, 1e-5f);
        EXPECT_NEAR(getSignedDistance(b, p), 0, 1e-5f);
    }
    EXPECT_NEAR(line.dir.length(), 1, 1e-6f);
    // Parallel planes have no line, whichever way they face.
    line.from = ZrVector3(7, 7, 7);
    EXPECT_FALSE(intersectPlanePlane(ZrPlane({0, 1, 0}, 0), ZrPlane({0, 1, 0}, -4), line));
    EXPECT_FALSE(intersectPlanePlane(ZrPlane({0, 1, 0}, 0), ZrPlane({0, -1, 0}, 4), line));
    EXPECT_EQ(line.from, ZrVector3(7, 7, 7));
}
