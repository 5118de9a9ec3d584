// Support points of the shapes the convex queries take apart.

#include "engine/geometry/ZrCollisionGjk.h"

namespace ZrCollision {

namespace {

/// The direction that stands in for a zero query direction.
constexpr ZrVector3 ZERO_DIRECTION_STAND_IN{1, 1, 1};

}  // namespace

ZrVector3 getSupportPoint(const ZrAABB& box, const ZrVector3& g) {
    return {g.x > 0 ? box.maxpos.x : box.minpos.x, g.y > 0 ? box.maxpos.y : box.minpos.y,
            g.z > 0 ? box.maxpos.z : box.minpos.z};
}

ZrVector3 getSupportPoint(const ZrCapsule& capsule, const ZrVector3& g) {
    const ZrVector3& end = g.dot(capsule.p0) > g.dot(capsule.p1) ? capsule.p0 : capsule.p1;
    return end + g * capsule.r;
}

ZrVector3 getSupportPoint(const ZrTriangle& triangle, const ZrVector3& g) {
    const ZrVector3 d = g.lengthSq() == 0 ? ZERO_DIRECTION_STAND_IN : g;
    const ZrVector3* best = d.dot(triangle.p0) > d.dot(triangle.p1) ? &triangle.p0 : &triangle.p1;
    if (d.dot(triangle.p2) > d.dot(*best)) best = &triangle.p2;
    return *best;
}

ZrVector3 getSupportPoint(const ZrOBB& box, const ZrVector3& g) {
    const ZrVector3 d = g.lengthSq() == 0 ? ZERO_DIRECTION_STAND_IN : g;
    const ZrVector3 local = getInverseFrame(box.coord).transformDir(d);
    const ZrVector3 corner(local.x > 0 ? box.extent.x : -box.extent.x, local.y > 0 ? box.extent.y : -box.extent.y,
                           local.z > 0 ? box.extent.z : -box.extent.z);
    return box.coord.transformPoint(corner);
}

ZrVector3 getSupportPoint(const ZrSphere& sphere, const ZrVector3& g) { return sphere.pos() + g * sphere.r; }

ZrVector3 getSupportPoint(const RectXZ& rect, const ZrVector3& g) {
    return {g.x > 0 ? rect.x2 : rect.x0, rect.y, g.z > 0 ? rect.z3 : rect.z0};
}

ZrVector3 getSupportPoint(const Quad& quad, const ZrVector3& g) {
    ZrVector3 p = quad.c0;
    if (quad.u1.dot(g) > 0) p += quad.e1;
    if (quad.u2.dot(g) > 0) p += quad.e2;
    return p;
}

}  // namespace ZrCollision

namespace ZrCollision {

ZrVector3 getSupportPoint(const ZrCylinder& cylinder, const ZrVector3& g) {
    const ZrVector3& end = g.dot(cylinder.p0) > g.dot(cylinder.p1) ? cylinder.p0 : cylinder.p1;
    const ZrVector3 a = (cylinder.p1 - cylinder.p0).normalized();
    const ZrVector3 across = (g - a * g.dot(a)).normalized();
    return end + across * cylinder.r;
}

}  // namespace ZrCollision
