#pragma once
// Reference measures of the cylinder tests.

#include "engine/core/ZrGeomTypes.h"

#include <cmath>

/// Signed distance of a point from the solid cylinder (negative inside),
/// computed directly from the projection on the axis.
inline float getSignedDistanceCylinder(const ZrCylinder& c, const ZrVector3& q) {
    const ZrVector3 a = c.p1 - c.p0;
    const float L = a.length();
    const ZrVector3 u = a / L;
    const float t = (q - c.p0).dot(u);
    const float radial = (q - c.p0 - u * t).length() - c.r;
    const float axial = std::fmax(-t, t - L);
    if (radial <= 0 && axial <= 0) return std::fmax(radial, axial);
    const float x = std::fmax(radial, 0.0f), y = std::fmax(axial, 0.0f);
    return std::sqrt(x * x + y * y);
}
