#include "engine/geometry/ZrCubicCurve.h"

namespace {

/// Per key, its weights for the coefficients (c0, c1, c2, c3) of the Lagrange cubic.
alignas(16) constexpr float LAGRANGE[4][4] = {
    {1.0f, -11.0f / 6.0f, 1.0f, -1.0f / 6.0f},
    {0.0f, 3.0f, -5.0f / 2.0f, 1.0f / 2.0f},
    {0.0f, -3.0f / 2.0f, 2.0f, -1.0f / 2.0f},
    {0.0f, 1.0f / 3.0f, -1.0f / 2.0f, 1.0f / 6.0f},
};
/// Per key, its weights for the rows (t^3, t^2, t, 1) of the Bezier cubic.
alignas(16) constexpr float BEZIER[4][4] = {
    {-1.0f, 3.0f, -3.0f, 1.0f},
    {3.0f, -6.0f, 3.0f, 0.0f},
    {-3.0f, 3.0f, 0.0f, 0.0f},
    {1.0f, 0.0f, 0.0f, 0.0f},
};

/// The four coefficients of one lane: sum over the keys of key times its weights.
ZrVector4 combine(const float (&weights)[4][4], float k0, float k1, float k2, float k3) {
    const float k[4] = {k0, k1, k2, k3};
    ZrVector4 out;
    for (int key = 0; key < 4; ++key)
        for (int row = 0; row < 4; ++row) out[row] += k[key] * weights[key][row];
    return out;
}

/// Writes lane `lane` of the four rows from the coefficients.
void setLane(ZrVector4 (&rows)[4], int lane, const ZrVector4& coefficients) {
    for (int row = 0; row < 4; ++row) rows[row][lane] = coefficients[row];
}

void setRows(ZrVector4 (&rows)[4], const float (&weights)[4][4], const float keys[4][4], int lanes) {
    for (int lane = 0; lane < 4; ++lane)
        setLane(rows, lane,
                lane < lanes ? combine(weights, keys[0][lane], keys[1][lane], keys[2][lane], keys[3][lane])
                             : ZrVector4());
}

}  // namespace

void ZrCubicCurve::setFromPoints(const ZrVector3& p0, const ZrVector3& p1, const ZrVector3& p2, const ZrVector3& p3) {
    const float keys[4][4] = {{p0.x, p0.y, p0.z, 0}, {p1.x, p1.y, p1.z, 0}, {p2.x, p2.y, p2.z, 0},
                              {p3.x, p3.y, p3.z, 0}};
    setRows(mRow, LAGRANGE, keys, 3);
}

void ZrCubicCurve4::setFromPoints(const ZrVector4& p0, const ZrVector4& p1, const ZrVector4& p2,
                                  const ZrVector4& p3) {
    const float keys[4][4] = {{p0.x, p0.y, p0.z, p0.w}, {p1.x, p1.y, p1.z, p1.w}, {p2.x, p2.y, p2.z, p2.w},
                              {p3.x, p3.y, p3.z, p3.w}};
    setRows(mRow, LAGRANGE, keys, 4);
}

void ZrCubicCurve4::setBezierPoints(const ZrVector4& p0, const ZrVector4& p1, const ZrVector4& p2,
                                    const ZrVector4& p3) {
    const float keys[4][4] = {{p0.x, p0.y, p0.z, p0.w}, {p1.x, p1.y, p1.z, p1.w}, {p2.x, p2.y, p2.z, p2.w},
                              {p3.x, p3.y, p3.z, p3.w}};
    setRows(mRow, BEZIER, keys, 4);
}

void ZrCubicCurve2::setFromPointArray(const float points[8]) {
    const float keys[4][4] = {{points[0], points[1], 0, 0}, {points[2], points[3], 0, 0},
                              {points[4], points[5], 0, 0}, {points[6], points[7], 0, 0}};
    setRows(mRow, LAGRANGE, keys, 2);
}

void ZrCubicCurve2::setFromPoints(const ZrFloat2& p0, const ZrFloat2& p1, const ZrFloat2& p2, const ZrFloat2& p3) {
    const float points[8] = {p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y};
    setFromPointArray(points);
}

ZrCubicCurve1::ZrCubicCurve1(float k0, float k1, float k2, float k3) : mRow(combine(LAGRANGE, k0, k1, k2, k3)) {}
