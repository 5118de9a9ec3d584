#include "engine/collision/rCollision.h"
#include "game/main/services/sMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {



void expectRow(const ZrMatrix44& m, int r, float x, float y, float z, float w) {
    EXPECT_NEAR(m.m[r][0], x, 1e-6f) << "row " << r;
    EXPECT_NEAR(m.m[r][1], y, 1e-6f) << "row " << r;
    EXPECT_NEAR(m.m[r][2], z, 1e-6f) << "row " << r;
    EXPECT_EQ(m.m[r][3], w) << "row " << r;
}

TEST(sMathTest, AnglesWrapIntoMinusPiToPiKeepingBothEnds) {
    struct Case {
        float in, out;
    };
    for (const Case& c : {Case{3 * sMath::PI, sMath::PI}, Case{-3 * sMath::PI, -sMath::PI}, Case{sMath::PI, sMath::PI}, Case{-sMath::PI, -sMath::PI},
                          Case{0.5f, 0.5f}, Case{7 * sMath::PI + 0.25f, sMath::PI + 0.25f - 2 * sMath::PI}})
        EXPECT_NEAR(sMath::wrapAngle(c.in), c.out, 2e-6f) << c.in;
    EXPECT_EQ(sMath::invSquare(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(sMath::invSquare(2.0f), 0.25f);
    EXPECT_FLOAT_EQ(sMath::acosSafe(2.0f), 0.0f);
    EXPECT_FLOAT_EQ(sMath::asinSafe(-5.0f), -sMath::PI / 2);
    EXPECT_FLOAT_EQ(sMath::angle16ToRadian(-32768), -sMath::PI);
    EXPECT_EQ(sMath::atanToAngle16(1.0f), 8192);
    EXPECT_EQ(sMath::atan2ToAngle16(0.0f, 1.0f), 16384);
}

TEST(sMathTest, BasisBuildersReplaceZeroInputsAndNudgeParallelOnes) {
    // Both inputs zero: replaced in place; Z along (1, 0, 0) with Y up.
    ZrMatrix44 m;
    m.m[3][0] = 7;
    m.m[3][3] = 5;
    ZrVector3 a(0, 0, 0), b(0, 0, 0);
    sMath::makeMatrixAxisZ(m, a, b);
    EXPECT_EQ(a.x, 1.0f);
    EXPECT_EQ(b.y, 1.0f);
    expectRow(m, 0, 0, 0, -1, 0);
    expectRow(m, 1, 0, 1, 0, 0);
    expectRow(m, 2, 1, 0, 0, 0);
    EXPECT_EQ(m.m[3][0], 7.0f); // the translation stays
    EXPECT_EQ(m.m[3][3], 1.0f);

    // Parallel a and b: b' = b + (0.1, 0.1, 0) gives c = (0, 0, 0.1).
    ZrVector3 x(1, 0, 0), hint(2, 0, 0);
    sMath::makeMatrixAxisX(m, x, hint);
    expectRow(m, 0, 1, 0, 0, 0);
    expectRow(m, 1, 0, 1, 0, 0);
    expectRow(m, 2, 0, 0, 1, 0);
    EXPECT_EQ(hint.x, 2.0f); // the nudge is local

    // Every builder gives a right-handed orthonormal basis with its primary axis in place.
    using Builder = ZrMatrix44& (*)(ZrMatrix44&, ZrVector3&, ZrVector3&);
    struct Case {
        Builder f;
        int primary;
    };
    for (const Case& c : {Case{sMath::makeMatrixAxisX, 0}, Case{sMath::makeMatrixAxisXZ, 0},
                          Case{sMath::makeMatrixAxisYX, 1}, Case{sMath::makeMatrixAxisY, 1},
                          Case{sMath::makeMatrixAxisZX, 2}, Case{sMath::makeMatrixAxisZ, 2}}) {
        ZrVector3 p(0.3f, -2.0f, 1.0f), h(1.0f, 0.5f, 0.2f);
        c.f(m, p, h);
        const ZrVector3 rx = m.axis(0), ry = m.axis(1), rz = m.axis(2);
        ZrVector3 xy;
        sMath::cross(xy, rx, ry);
        EXPECT_NEAR(sMath::dot(xy, rz), 1.0f, 1e-5f) << c.primary;
        const ZrVector3 axis = m.axis(c.primary);
        EXPECT_NEAR(sMath::dot(axis, p) / sMath::length(p), 1.0f, 1e-5f) << c.primary;
    }
}

TEST(sMathTest, SegmentsAreClassifiedAgainstAPlane) {
    const ZrVector3 p0(0, 0, 0), n(0, 1, 0);
    ZrVector3 out(9, 9, 9);
    EXPECT_EQ(sMath::intersectSegmentPlane(out, p0, n, ZrVector3(0, 0.0005f, 0), ZrVector3(1, -0.0005f, 0)), 0u);
    EXPECT_EQ(out.x, 9.0f);
    EXPECT_EQ(sMath::intersectSegmentPlane(out, p0, n, ZrVector3(0, 1, 0), ZrVector3(4, -3, 0)), 0x21u);
    EXPECT_FLOAT_EQ(out.x, 1.0f); // a quarter of the way from a to b
    EXPECT_FLOAT_EQ(out.y, 0.0f);
    EXPECT_EQ(sMath::intersectSegmentPlane(out, p0, n, ZrVector3(2, 5, 0), ZrVector3(3, 0, 0)), 1u);
    EXPECT_EQ(out.x, 3.0f);
    EXPECT_EQ(sMath::intersectSegmentPlane(out, p0, n, ZrVector3(6, 0, 0), ZrVector3(3, -2, 0)), 0x20u);
    EXPECT_EQ(out.x, 6.0f);
    EXPECT_EQ(sMath::intersectSegmentPlane(out, p0, n, ZrVector3(1, 1, 0), ZrVector3(3, 2, 0)), 0x11u);
    EXPECT_EQ(out.x, 6.0f);
    ZrVector3 normal;
    EXPECT_FALSE(sMath::getTriangleNormal(ZrVector3(0, 0, 0), ZrVector3(1, 0, 0), ZrVector3(2, 0, 0), normal));
    EXPECT_TRUE(sMath::getTriangleNormal(ZrVector3(0, 0, 0), ZrVector3(0, 0, 1), ZrVector3(1, 0, 1), normal));
    EXPECT_GT(normal.y, 0.0f);

    // The normal of a hit triangle, from the mesh's corners; zero without a hit.
    sCollision::TriangleInfo hit;
    sMath::getHitPolygonNormal(normal, hit);
    EXPECT_EQ(sMath::lengthSq(normal), 0.0f);
    const ZrVector4 corners[4] = {{9, 9, 9, 0}, {0, 0, 0, 0}, {0, 0, 4, 0}, {4, 0, 0, 0}};
    rCollision::Triangle tri{};
    tri.mCorner[0] = 1;
    tri.mCorner[1] = 2;
    tri.mCorner[2] = 3;
    hit.mpPartData = &tri;
    hit.mpTriangleData = &tri;
    hit.mpVertexData = corners;
    normal.w = 5;
    sMath::getHitPolygonNormal(normal, hit);
    EXPECT_FLOAT_EQ(normal.y, 1.0f);
    EXPECT_EQ(normal.w, 0.0f);
    hit.mpPartData = hit.mpTriangleData = hit.mpVertexData = nullptr; // the record's reset reads them
}

TEST(sMathTest, BlendAndLimitedTurnKeepTheirFrames) {
    // wa 1, wb 0: m1's translation and row lengths, rows from m1's Z and Y.
    ZrMatrix44 m1, m2, out;
    m1.setRow(0, ZrVector4(2, 0, 0, 0));
    m1.setRow(1, ZrVector4(0, 3, 0, 0));
    m1.setRow(2, ZrVector4(0, 0, 4, 0));
    m1.setRow(3, ZrVector4(5, 6, 7, 1));
    m2.setRow(3, ZrVector4(-1, -1, -1, 1));
    sMath::blendMatrix(out, m1, m2, 1.0f, 0.0f);
    expectRow(out, 0, 2, 0, 0, 0);
    expectRow(out, 1, 0, 3, 0, 0);
    expectRow(out, 2, 0, 0, 4, 0);
    expectRow(out, 3, 5, 6, 7, 1);

    // A turn of 90 degrees about Y limited to 30 degrees.
    ZrMatrix44 from, to, limited;
    to.setRow(0, ZrVector4(0, 0, -1, 0));
    to.setRow(2, ZrVector4(1, 0, 0, 0));
    const float lim = sMath::PI / 6;
    sMath::makeMatrixTurnLimited(limited, from, to, ZrVector3(-lim, -lim, -lim), ZrVector3(lim, lim, lim));
    EXPECT_NEAR(std::fabs(limited.toEulerAngle().y), lim, 1e-5f);
    sMath::makeMatrixTurnLimited(limited, from, to, ZrVector3(-sMath::PI, -sMath::PI, -sMath::PI), ZrVector3(sMath::PI, sMath::PI, sMath::PI));
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(limited.m[r][k], to.m[r][k], 1e-5f);
}

TEST(sMathTest, PolynomialRootsAndTheFrustumCorners) {
    float roots[3];
    const float cube[4] = {1, 0, 0, 0};
    ASSERT_EQ(sMath::solveCubic(roots, cube), 1);
    EXPECT_EQ(roots[0], 0.0f);
    const float three[4] = {1, -6, 11, -6}; // (x - 1)(x - 2)(x - 3)
    ASSERT_EQ(sMath::solveCubic(roots, three), 3);
    float sum = roots[0] + roots[1] + roots[2], prod = roots[0] * roots[1] * roots[2];
    EXPECT_NEAR(sum, 6.0f, 1e-3f);
    EXPECT_NEAR(prod, 6.0f, 1e-3f);
    const float one[4] = {1, 0, 1, -2}; // x^3 + x - 2: the real root 1
    ASSERT_EQ(sMath::solveCubic(roots, one), 1);
    EXPECT_NEAR(roots[0], 1.0f, 1e-4f);

    // (x - 1)(x + 1)(x - 2)(x + 2)(x - 3) = x^5 - 3x^4 - 5x^3 + 15x^2 + 4x - 12.
    float q[5][2];
    const float quintic[6] = {1, -3, -5, 15, 4, -12};
    sMath::solveQuintic(q, quintic);
    float real[5];
    for (int i = 0; i < 5; ++i) {
        EXPECT_LT(std::fabs(q[i][1]), 1e-3f);
        real[i] = q[i][0];
    }
    std::sort(real, real + 5);
    const float want[5] = {-2, -1, 1, 2, 3};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(real[i], want[i], 1e-3f);
    float z[2];
    const float p[2] = {3, 4}, zero[2] = {0, 0};
    sMath::divideComplex(z, p, zero);
    EXPECT_EQ(z[0], 3.0f);

    cFrustum f;
    f.set(1, 10, 45, 45, 1, 2, 3);
    EXPECT_NEAR(f.mCorner[0].x, 1.0f, 1e-6f);
    EXPECT_NEAR(f.mCorner[3].y, -1.0f, 1e-6f);
    EXPECT_NEAR(f.mCorner[5].x, -10.0f, 1e-5f);
    EXPECT_EQ(f.mCorner[6].z, 10.0f);
    EXPECT_EQ(f.mOffset.z, 3.0f);
    f.mCorner[2].w = 5;
    const cFrustum copy(f);
    EXPECT_EQ(copy.mCorner[2].w, 0.0f); // a copy forces every w to 0
    EXPECT_EQ(copy.mCorner[2].x, f.mCorner[2].x);
}

} // namespace
