#include "engine/geometry/ZrCubicCurve.h"

#include <gtest/gtest.h>

namespace {
float lagrange(const ZrVector4 (&rows)[4], int lane, float t) {
    return rows[0][lane] + rows[1][lane] * t + rows[2][lane] * t * t + rows[3][lane] * t * t * t;
}
float bezier(const ZrVector4 (&rows)[4], int lane, float t) {
    return rows[0][lane] * t * t * t + rows[1][lane] * t * t + rows[2][lane] * t + rows[3][lane];
}
}  // namespace

TEST(ZrCubicCurve, LagrangePassesThroughTheKeys) {
    const ZrVector4 keys[4] = {{1, -2, 3, 0.5f}, {4, 0, -1, 0.25f}, {-3, 5, 2, 1}, {0, 1, 7, 0}};
    const ZrCubicCurve4 c(keys[0], keys[1], keys[2], keys[3]);
    for (int i = 0; i < 4; ++i)
        for (int lane = 0; lane < 4; ++lane) EXPECT_NEAR(lagrange(c.mRow, lane, float(i)), keys[i][lane], 1e-5f);
    const ZrCubicCurve c3(keys[0].xyz(), keys[1].xyz(), keys[2].xyz(), keys[3].xyz());
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(lagrange(c3.mRow, 2, float(i)), keys[i].z, 1e-5f);
    for (const ZrVector4& row : c3.mRow) EXPECT_EQ(row.w, 0);
    const ZrCubicCurve1 s(2, 3, 5, 7);
    const ZrVector4 one[4] = {ZrVector4(s.mRow.x, 0, 0, 0), ZrVector4(s.mRow.y, 0, 0, 0),
                              ZrVector4(s.mRow.z, 0, 0, 0), ZrVector4(s.mRow.w, 0, 0, 0)};
    EXPECT_NEAR(lagrange(one, 0, 2), 5, 1e-5f);
    // Keys on a line at equal steps: (a, b, 0, 0).
    const ZrCubicCurve1 line(1, 3, 5, 7);
    EXPECT_NEAR(line.mRow.x, 1, 1e-6f);
    EXPECT_NEAR(line.mRow.y, 2, 1e-6f);
    EXPECT_NEAR(line.mRow.z, 0, 1e-6f);
    EXPECT_NEAR(line.mRow.w, 0, 1e-6f);
}

TEST(ZrCubicCurve, BezierAndConstantCurves) {
    ZrCubicCurve4 c;
    const ZrVector4 k0(1, 2, 3, 4), k3(-1, 0, 9, 2);
    c.setBezierPoints(k0, {5, 5, 5, 5}, {0, 0, 0, 0}, k3);
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_NEAR(bezier(c.mRow, lane, 0), k0[lane], 1e-6f);
        EXPECT_NEAR(bezier(c.mRow, lane, 1), k3[lane], 1e-5f);
    }
    const ZrVector4 k(3, 3, 3, 3);
    c.setBezierPoints(k, k, k, k);
    EXPECT_EQ(c.mRow[3], k);
    EXPECT_EQ(c.mRow[0], ZrVector4());
    c.setFromPoints(k, k, k, k);
    EXPECT_NEAR(c.mRow[0].x, 3, 1e-6f);
    EXPECT_NEAR(c.mRow[1].x, 0, 1e-6f);
    EXPECT_NEAR(c.mRow[3].w, 0, 1e-6f);
}

TEST(ZrCubicCurve, TwoComponentsLeaveTheOtherLanesZero) {
    ZrCubicCurve2 c;
    c.mRow[2] = ZrVector4(9, 9, 9, 9);
    c.setFromPoints({0, 1}, {1, 3}, {2, 2}, {3, 0});
    for (const ZrVector4& row : c.mRow) {
        EXPECT_EQ(row.z, 0);
        EXPECT_EQ(row.w, 0);
    }
    EXPECT_NEAR(lagrange(c.mRow, 1, 1), 3, 1e-5f);
    const float array[8] = {0, 1, 1, 3, 2, 2, 3, 0};
    ZrCubicCurve2 d;
    d.setFromPointArray(array);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(d.mRow[r], c.mRow[r]);
}
