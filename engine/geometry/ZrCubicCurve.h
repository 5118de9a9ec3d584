#pragma once
// Power-form coefficients of cubics through four keys: the Lagrange cubic
// that passes key i at t = i (t from 0 to 3; value = row0 + row1 t + row2 t^2
// + row3 t^3) and the cubic Bezier curve with the keys as control points (t
// from 0 to 1; value = row0 t^3 + row1 t^2 + row2 t + row3). Each row holds one
// coefficient per component lane (x, y, z, w). The set operations write the
// rows and nothing else.

#include "engine/core/ZrVector.h"

/// Three-component cubic; lane w of every row is 0.
class ZrCubicCurve {
public:
    ZrCubicCurve() = default;
    ZrCubicCurve(const ZrVector3& p0, const ZrVector3& p1, const ZrVector3& p2, const ZrVector3& p3) {
        setFromPoints(p0, p1, p2, p3);
    }
    virtual ~ZrCubicCurve() = default;

    /// Lagrange rows for x, y and z.
    void setFromPoints(const ZrVector3& p0, const ZrVector3& p1, const ZrVector3& p2, const ZrVector3& p3);

    ZrVector4 mRow[4];
};

/// Four-component cubic.
class ZrCubicCurve4 {
public:
    ZrCubicCurve4() = default;
    ZrCubicCurve4(const ZrVector4& p0, const ZrVector4& p1, const ZrVector4& p2, const ZrVector4& p3) {
        setFromPoints(p0, p1, p2, p3);
    }
    virtual ~ZrCubicCurve4() = default;

    void setFromPoints(const ZrVector4& p0, const ZrVector4& p1, const ZrVector4& p2, const ZrVector4& p3);
    void setBezierPoints(const ZrVector4& p0, const ZrVector4& p1, const ZrVector4& p2, const ZrVector4& p3);

    ZrVector4 mRow[4];
};

/// Two-component cubic; lanes z and w of every row are 0.
class ZrCubicCurve2 {
public:
    ZrCubicCurve2() = default;
    virtual ~ZrCubicCurve2() = default;

    /// Four 2-D points stored one after the other: x0, y0, x1, y1, ...
    void setFromPointArray(const float points[8]);
    void setFromPoints(const ZrFloat2& p0, const ZrFloat2& p1, const ZrFloat2& p2, const ZrFloat2& p3);

    ZrVector4 mRow[4];
};

/// Scalar cubic: the one row holds c0, c1, c2, c3 (Lagrange).
class ZrCubicCurve1 {
public:
    ZrCubicCurve1(float k0, float k1, float k2, float k3);
    virtual ~ZrCubicCurve1() = default;

    ZrVector4 mRow;
};
