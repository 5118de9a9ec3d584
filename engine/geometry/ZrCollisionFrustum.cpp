#include "engine/geometry/ZrCollisionFrustum.h"

#include "engine/geometry/ZrGeomMath.h"

#include <cmath>

namespace ZrCollision {

namespace {

/// A plane as the row (n, d) mapped through the columns of `m`, renormalised
/// by the length of the new normal (left as it is when that is too short).
ZrPlane mapPlane(const ZrPlane& plane, const ZrMatrix44& m) {
    const ZrVector4 row(plane.x, plane.y, plane.z, plane.d);
    ZrVector4 out;
    for (int j = 0; j < 4; ++j) out[j] = row.dot(m.row(j));
    const float len = out.xyz().length();
    if (len >= EPSILON) out = out * (1 / len);
    return ZrPlane(out.xyz(), out.w);
}

}  // namespace

void Frustum::build(float angle, float aspect, float nearZ, float farZ) {
    const float t = std::tan(angle * 0.5f);
    planes[TOP] = ZrPlane(ZrVector3(0, 1, -t).normalized(), 0);
    planes[BOTTOM] = ZrPlane(ZrVector3(0, -1, -t).normalized(), 0);
    planes[RIGHT] = ZrPlane(ZrVector3(1, 0, -t * aspect).normalized(), 0);
    planes[LEFT] = ZrPlane(ZrVector3(-1, 0, -t * aspect).normalized(), 0);
    planes[NEAR] = ZrPlane(ZrVector3(0, 0, -1), -nearZ);
    planes[FAR] = ZrPlane(ZrVector3(0, 0, 1), farZ);
}

void Frustum::setPerspective(float angle, float aspect, float nearZ, float farZ) {
    kind = KIND_FULL;
    build(angle, aspect, nearZ, farZ);
}

void Frustum::setPerspectiveNoFar(float angle, float aspect, float nearZ) {
    kind = KIND_NO_FAR;
    build(angle, aspect, nearZ, nearZ);
}

void Frustum::copy(const Frustum& other) {
    for (int i = 0; i < PLANE_COUNT; ++i) planes[i] = other.planes[i];
    kind = KIND_FULL;
}

void Frustum::transform(const ZrMatrix44& m) {
    // Planes map by the inverse transpose: each plane row against the inverse's rows.
    const ZrMatrix44 inv = getInverseFrame(m);
    const int used = kind == KIND_NO_FAR ? FAR : PLANE_COUNT;
    for (int i = 0; i < used; ++i) planes[i] = mapPlane(planes[i], inv);
}

bool Frustum::isHitSphere(const ZrSphere& sphere) const {
    for (const ZrPlane& p : planes)
        if (getSignedDistance(p, sphere.pos()) <= -sphere.r) return false;
    return true;
}

bool Frustum::isHitOBB(const ZrOBB& box) const {
    // Into the box's frame: a box point x lies at x coord, so each plane row
    // is taken against the frame's rows.
    const int used = kind == KIND_NO_FAR ? FAR : PLANE_COUNT;
    for (int i = 0; i < used; ++i) {
        const ZrPlane p = mapPlane(planes[i], box.coord);
        const float reach = std::fabs(p.x) * box.extent.x + std::fabs(p.y) * box.extent.y + std::fabs(p.z) * box.extent.z;
        if (p.d + reach < 0) return false;
    }
    return true;
}

}  // namespace ZrCollision
