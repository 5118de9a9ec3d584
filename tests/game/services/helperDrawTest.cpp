#include "engine/render/cDraw.h"
#include "engine/render/prim/cPrim.h"
#include "engine/render/sPrimitive.h"
#include "game/main/services/helperDraw.h"
#include "tests/engine/app/cToolQuadReader.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

/// A primitive system with one draw context whose tag is open.
struct DebugDraw : ::testing::Test {
    sPrimitive primitive;
    cDraw draw;
    cToolQuadReader reader;

    void SetUp() override {
        primitive.beginFrame();
        primitive.beginDraw(&draw, nullptr, 0);
    }
    size_t recorded() { return reader.read(primitive, draw).size(); }
};

} // namespace

TEST_F(DebugDraw, DepthSortKeyByRecorderType) {
    cPrim* prim = primitive.getCPrim2D(&draw, 1, 0);
    ASSERT_NE(prim, nullptr);
    ASSERT_EQ(prim->mPass, 17u);
    // A camera at the origin looking down -Z: view depth is -z.
    for (float& f : prim->mView) f = 0;
    prim->mView[0] = prim->mView[5] = prim->mView[10] = prim->mView[15] = 1;
    EXPECT_EQ(calcDepthSortKey(prim, ZrVector3(0, 0, 10, 0)), 0);      // behind the camera
    EXPECT_EQ(calcDepthSortKey(prim, ZrVector3(3, 7, -125.75f, 0)), 125);
    EXPECT_EQ(calcDepthSortKey(prim, ZrVector3(0, 0, -40000, 0)), 32767);
    EXPECT_EQ(calcDepthSortKey(prim, ZrVector3(0, 0, -INFINITY, 0)), 32767);

    // Other types: the depth plane, negative behind it, capped at 32765.
    prim = primitive.getCPrim2D(&draw, 2, 0);
    ASSERT_EQ(prim->mPass, 23u);
    const float plane[4] = {0, 0, -1, 0};
    std::copy(plane, plane + 4, prim->mDepthPlane);
    EXPECT_EQ(calcDepthSortKey(prim, ZrVector3(0, 0, 10, 0)), -10);
    EXPECT_EQ(calcDepthSortKey(prim, ZrVector3(0, 0, -50.5f, 0)), 50);
    EXPECT_EQ(calcDepthSortKey(prim, ZrVector3(0, 0, -40000, 0)), 32765);
}

TEST_F(DebugDraw, LinesNeedAlphaAndCarryTheirEnds) {
    drawLine3D(&draw, 0, ZrVector3(1, 2, 3, 0), ZrVector3(4, 5, 6, 0), 0x00FF00FF);
    EXPECT_EQ(recorded(), 0u);
    drawLine3D(&draw, 0, ZrVector3(1, 2, 3, 0), ZrVector3(4, 5, 6, 0), 0x80FF00FF);
    const auto& q = reader.read(primitive, draw);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].mVertexNum, 2u);
    EXPECT_EQ(q[0].mPass, 17u);
    EXPECT_EQ(q[0].mTexSet, 0u);
    EXPECT_FLOAT_EQ(q[0].mVertex[0].x, 1);
    EXPECT_FLOAT_EQ(q[0].mVertex[1].z, 6);
    EXPECT_EQ(q[0].mVertex[1].color[3], 0x80);
    EXPECT_EQ(q[0].mVertex[1].color[0], 0xFF); // red, from 0x..FF00FF's low byte
}

TEST_F(DebugDraw, ShapesRecordTheirLineCounts) {
    struct Case {
        const char* what;
        void (*draw)(cDraw*);
        size_t lines;
    } cases[] = {
        {"sphere n 8", [](cDraw* c) { drawSphereWire(c, 0, ZrVector3(0, 0, 0, 0), 2, 0xFFFFFFFF, 8); }, 27},
        {"sphere n 0", [](cDraw* c) { drawSphereWire(c, 0, ZrVector3(0, 0, 0, 0), 2, 0xFFFFFFFF, 0); }, 3},
        {"sphere record", [](cDraw* c) { drawSphere(c, 0, ZrSphere(ZrVector3(1, 2, 3), 4), 0xFF000000, 4); }, 15},
        {"box", [](cDraw* c) {
             ZrOBB box;
             box.extent = ZrVector3(1, 2, 3, 0);
             drawOBBWire(c, 0, box, 0xFF00FF00);
         }, 12},
        {"capsule ends equal", [](cDraw* c) {
             drawCapsuleWire(c, 0, ZrCapsule(ZrVector3(1, 1, 1), ZrVector3(1, 1, 1), 3), 0xFFFFFFFF, 8);
         }, 27},
        // Four side lines, then per end three rings and two half circles of 8.
        {"capsule n 8", [](cDraw* c) {
             drawCapsuleWire(c, 0, ZrCapsule(ZrVector3(0, 0, 0), ZrVector3(0, 10, 0), 3), 0xFFFFFFFF, 8);
         }, 4 + 2 * 5 * 8},
        {"capsule along z", [](cDraw* c) {
             drawCapsuleWire(c, 0, ZrCapsule(ZrVector3(0, 0, 0), ZrVector3(0, 0, 10), 3), 0xFFFFFFFF, 4);
         }, 4 + 2 * 5 * 4},
        {"capsule n 0", [](cDraw* c) {
             drawCapsuleWire(c, 0, ZrCapsule(ZrVector3(0, 0, 0), ZrVector3(0, 10, 0), 3), 0xFFFFFFFF, 0);
         }, 0},
        {"no alpha", [](cDraw* c) { drawSphereWire(c, 0, ZrVector3(0, 0, 0, 0), 2, 0x00FFFFFF, 8); }, 0},
        {"outlines", [](cDraw* c) {
             drawArcOutline(c, 0, ZrMatrix44(), 0, 1, 5, 0xFFFFFFFF);
             drawSectorOutline(c, 0, ZrMatrix44(), 0, 1, 0, 5, 0xFFFFFFFF);
         }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        primitive.beginFrame();
        primitive.beginDraw(&draw, nullptr, 0);
        c.draw(&draw);
        const auto& q = reader.read(primitive, draw);
        EXPECT_EQ(q.size(), c.lines);
        for (const cToolQuad& l : q) EXPECT_EQ(l.mVertexNum, 2u);
    }
}

TEST_F(DebugDraw, WireShapesLieOnTheirSurface) {
    drawSphereWire(&draw, 0, ZrVector3(10, 20, 30, 0), 5, 0xFFFFFFFF, 8);
    for (const cToolQuad& l : reader.read(primitive, draw))
        for (int k = 0; k < 2; ++k) {
            const auto& v = l.mVertex[k];
            EXPECT_NEAR(std::hypot(v.x - 10, v.y - 20, v.z - 30), 5, 1e-4);
        }
    primitive.beginFrame();
    primitive.beginDraw(&draw, nullptr, 0);
    ZrOBB box;
    box.coord.setRow(3, ZrVector4(100, 0, 0, 1));
    box.extent = ZrVector3(1, 2, 3, 0);
    drawOBBWire(&draw, 0, box, 0xFFFFFFFF);
    for (const cToolQuad& l : reader.read(primitive, draw)) {
        // Each edge runs along one axis with the full size of that axis.
        const float dx = std::fabs(l.mVertex[1].x - l.mVertex[0].x), dy = std::fabs(l.mVertex[1].y - l.mVertex[0].y),
                    dz = std::fabs(l.mVertex[1].z - l.mVertex[0].z);
        EXPECT_TRUE((dx == 2 && dy == 0 && dz == 0) || (dx == 0 && dy == 4 && dz == 0) ||
                    (dx == 0 && dy == 0 && dz == 6));
        EXPECT_EQ(std::fabs(l.mVertex[0].x - 100), 1);
    }
}

TEST_F(DebugDraw, RectanglesAndTheHitPointBar) {
    const int32_t a[2] = {10, 20}, b[2] = {30, 25};
    drawRect2D(&draw, 0, a, b, 0x00FFFFFF); // no alpha
    EXPECT_EQ(recorded(), 0u);
    drawRect2D(&draw, 0, a, b, 0xFF112233);
    const auto& r = reader.read(primitive, draw);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].mPass, 23u);
    EXPECT_EQ(r[0].mVertexNum, 4u);
    EXPECT_FLOAT_EQ(r[0].mVertex[0].x, 10);
    EXPECT_FLOAT_EQ(r[0].mVertex[1].x, 30);
    EXPECT_FLOAT_EQ(r[0].mVertex[2].y, 25);
    EXPECT_FLOAT_EQ(r[0].mVertex[3].x, 30);
    EXPECT_FLOAT_EQ(r[0].mVertex[3].y, 25);

    // The bar: frame, background and fill, all opaque.
    primitive.beginFrame();
    primitive.beginDraw(&draw, nullptr, 0);
    const ZrVector3 p(0, 0, 0, 0);
    ZrVector4 s;
    draw.worldToScreen(&s, 0, 0, 0);
    const int32_t x = int32_t(s.x), y = int32_t(s.y);
    drawHitPointBar(&draw, 0, p, 150, 2000, 500, 3);
    const auto& q = reader.read(primitive, draw);
    ASSERT_EQ(q.size(), 3u);
    for (const cToolQuad& rect : q) EXPECT_EQ(rect.mVertex[0].color[3], 0xFF);
    EXPECT_FLOAT_EQ(q[0].mVertex[0].x, float(x - 75 - 1));
    EXPECT_FLOAT_EQ(q[0].mVertex[3].x, float(x - 75 + 150 + 1));
    EXPECT_FLOAT_EQ(q[0].mVertex[3].y, float(y + 6));
    EXPECT_EQ(q[1].mVertex[0].color[0], 0xFF); // 0xFF: red
    EXPECT_EQ(q[1].mVertex[0].color[1], 0);
    EXPECT_FLOAT_EQ(q[2].mVertex[3].x, float(x - 75 + 37)); // 150 x 500 / 2000
    // A maximum of 0 is refused, not divided by.
    primitive.beginFrame();
    primitive.beginDraw(&draw, nullptr, 0);
    drawHitPointBar(&draw, 0, p, 150, 0, 5, 1);
    EXPECT_EQ(recorded(), 0u);
}
