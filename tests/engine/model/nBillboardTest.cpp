// Billboard and particle maths: locked-axis and eye-facing frames stay
// orthonormal (also in their degenerate cases), the look-at keeps row scales,
// texture coordinates wrap, and the integer, colour and fade steps.

#include "engine/model/nBillboard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace nBillboard;

float dot(const ZrVector3& a, const ZrVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void expectOrthonormal(const ZrMatrix44& m) {
    for (int r = 0; r < 3; ++r) {
        EXPECT_NEAR(dot(m.axis(r), m.axis(r)), 1.0f, 1e-5f) << r;
        EXPECT_EQ(m.m[r][3], 0.0f);
        for (int s = r + 1; s < 3; ++s) EXPECT_NEAR(dot(m.axis(r), m.axis(s)), 0.0f, 1e-5f) << r << s;
    }
}

ZrMatrix44 tilted() { return ZrMatrix44::makeRotationXYZ(ZrVector3(0.3f, 0.7f, -0.4f), ZrVector3(1, 2, 3)); }

TEST(nBillboardTest, LockedAxisModesKeepTheWorldAxisAndAnOrthonormalFrame) {
    struct Case {
        uint32_t mode;
        int row;
        ZrVector3 axis;
    };
    for (const Case& c : {Case{2, 0, {1, 0, 0}}, Case{3, 1, {0, 1, 0}}, Case{4, 2, {0, 0, 1}}, Case{6, 0, {1, 0, 0}},
                          Case{7, 1, {0, 1, 0}}, Case{8, 2, {0, 0, 1}}}) {
        SCOPED_TRACE(c.mode);
        ZrMatrix44 m = tilted();
        setBillboardAxisMatrix(m, c.mode);
        EXPECT_EQ(m.axis(c.row), c.axis);
        expectOrthonormal(m);
        EXPECT_EQ(m.translation(), ZrVector3(1, 2, 3));
    }
    // Mode 2 with R1 along X: the old Z row decides, the frame stays orthonormal.
    ZrMatrix44 m;
    m.setRow(1, ZrVector4(1, 0, 0, 0));
    m.setRow(2, ZrVector4(0, 0.6f, 0.8f, 0));
    setBillboardAxisMatrix(m, 2);
    EXPECT_EQ(m.axis(0), ZrVector3(1, 0, 0));
    expectOrthonormal(m);
    // Other modes change nothing.
    ZrMatrix44 same = tilted();
    setBillboardAxisMatrix(same, 5);
    EXPECT_EQ(same, tilted());
}

TEST(nBillboardTest, EyeFacingModesAndTheirDegenerateCases) {
    const ZrVector3 up(0, 1, 0);
    // Mode 9: row 2 points from the eye to the particle.
    ZrMatrix44 m = tilted();
    setBillboardDirMatrix(m, ZrVector3(1, 2, 13), up, 9);
    EXPECT_NEAR(m.m[2][2], -1.0f, 1e-6f);
    expectOrthonormal(m);
    // At the eye the old Z row stays the facing direction.
    ZrMatrix44 atEye = tilted();
    const ZrVector3 oldZ = atEye.axis(2);
    setBillboardDirMatrix(atEye, ZrVector3(1, 2, 3), up, 9);
    EXPECT_NEAR(dot(atEye.axis(2), oldZ), 1.0f, 1e-5f);
    expectOrthonormal(atEye);
    // Mode 10 with the eye straight along X: the old Y row decides; X stays locked.
    ZrMatrix44 alongX = tilted();
    setBillboardDirMatrix(alongX, ZrVector3(-5, 2, 3), up, 10);
    EXPECT_EQ(alongX.axis(0), ZrVector3(1, 0, 0));
    expectOrthonormal(alongX);
    ZrMatrix44 yLocked = tilted();
    setBillboardDirMatrix(yLocked, ZrVector3(4, -1, 7), up, 11);
    EXPECT_EQ(yLocked.axis(1), ZrVector3(0, 1, 0));
    expectOrthonormal(yLocked);
    // Mode 12 locks Z; its X row comes from up x d as it stands (it may lean out of the XY
    // plane), Y is made perpendicular to both.
    ZrMatrix44 zLocked = tilted();
    setBillboardDirMatrix(zLocked, ZrVector3(4, -1, 7), up, 12);
    EXPECT_EQ(zLocked.axis(2), ZrVector3(0, 0, 1));
    EXPECT_NEAR(dot(zLocked.axis(0), up), 0.0f, 1e-6f);
    EXPECT_NEAR(dot(zLocked.axis(1), zLocked.axis(0)), 0.0f, 1e-6f);
    EXPECT_NEAR(dot(zLocked.axis(1), zLocked.axis(2)), 0.0f, 1e-6f);
}

TEST(nBillboardTest, LookAtAimsTheZRowAndKeepsTheRowScales) {
    ZrMatrix44 m;
    m.setRow(0, ZrVector4(2, 0, 0, 0));
    m.setRow(1, ZrVector4(0, 3, 0, 0));
    m.setRow(2, ZrVector4(0, 0, 4, 0));
    m.setRow(3, ZrVector4(1, 1, 1, 1));
    setLookAtMatrix(m, ZrVector3(1, 1, -9), ZrVector3(0, 1, 0));
    EXPECT_NEAR(m.m[2][2], -4.0f, 1e-5f);
    EXPECT_NEAR(std::sqrt(dot(m.axis(0), m.axis(0))), 2.0f, 1e-5f);
    EXPECT_NEAR(std::sqrt(dot(m.axis(1), m.axis(1))), 3.0f, 1e-5f);
    EXPECT_NEAR(dot(m.axis(0), m.axis(2)), 0.0f, 1e-5f);
}

TEST(nBillboardTest, TextureCoordinatesWrapBeyondOne) {
    const float table[2][2] = {{1.5f, -1.5f}, {0, 0}};
    const float zero[2] = {0, 0};
    float out[2];
    lerpTexCoord(table, out, 0, 1.0f, zero); // pair 0 at t = 1
    EXPECT_FLOAT_EQ(out[0], -0.5f);
    EXPECT_FLOAT_EQ(out[1], 0.5f);
    const float edge[2][2] = {{1.0f, -1.0f}, {0, 0}};
    lerpTexCoord(edge, out, 0, 1.0f, zero);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], -1.0f);
    // Pair 1 weighted from pair 0, with an offset.
    const float offset[2] = {0.25f, 0};
    lerpTexCoord(table, out, 1, 0.0f, offset);
    EXPECT_FLOAT_EQ(out[0], -0.25f); // 0.25 + 1.5 = 1.75 wraps to -0.25
}

TEST(nBillboardTest, RangesFadesAndTheSortWord) {
    const int32_t v[2] = {100, 200};
    EXPECT_EQ(lerpIntRange(v, 0, 128), 100) << "both ends 0";
    EXPECT_EQ(lerpIntRange(v, 1u << 24, 128), 150);
    EXPECT_EQ(lerpIntRange(v, 1u << 25, 64), 175);
    const int32_t far[2] = {INT32_MIN, INT32_MAX};
    EXPECT_EQ(lerpIntRange(far, 1u << 24, 256), INT32_MAX) << "no overflow at the far ends";

    EXPECT_EQ(lerpColorRange(nullptr, 0, 0.5f), ZrVector4(0, 0, 1, 0));
    const ZrVector4 range[2] = {ZrVector4(1, 1, 1, 1), ZrVector4(0, 0, 0, 0)};
    EXPECT_EQ(lerpColorRange(range, 0, 0.25f), ZrVector4(0.25f, 0.25f, 0.25f, 0.25f));
    EXPECT_EQ(lerpColorRange(range, 0x100, 0.25f), ZrVector4(0.75f, 0.75f, 0.75f, 0.75f));

    struct Case {
        uint32_t mode;
        uint32_t color;
    };
    for (const Case& c : {Case{1, 0x7F806040u}, Case{7, 0x7F806040u}, Case{2, 0xFF403020u}, Case{8, 0xFF403020u},
                          Case{0, 0xFF806040u}, Case{9, 0xFF806040u}, Case{15, 0xFF806040u}})
        EXPECT_EQ(fadeColor(c.mode << 12, 0xFF806040u, 0.5f), c.color) << c.mode;

    uint32_t word[2] = {0xFFFFFFFFu, 0};
    setDrawSortWord(word, 0xFFF, 0x1300, 77);
    EXPECT_EQ(word[0], 0x7FFu << 5 | 7u << 26);
    EXPECT_EQ(word[1], 77u);
}

} // namespace
