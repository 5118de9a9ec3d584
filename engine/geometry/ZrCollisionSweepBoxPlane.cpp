// Box sweeps against planes, through the sphere about the box's centre whose
// radius is the box's extent along the plane normal.

#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/ZrGeomMath.h"

#include <cmath>

namespace ZrCollision {

namespace {

/// The contact is read this far short of the touching moment, so the box is
/// still on its approach side and has a defined nearest corner.
constexpr float BACK_OFF = 0.001f;

}  // namespace

bool sweepAABBPlane(const ZrAABB& box, const ZrPlane& plane, const ZrVector3& move, float* t, Contact* contactBox,
                    Contact* contactPlane) {
    // The contact test writes its records either way; a box that does not
    // straddle the plane must leave the caller's records alone.
    Contact startBox, startPlane;
    if (hitAABBPlane(box, plane, &startBox, &startPlane)) {
        writeOut(t, 0.0f);
        if (contactBox) *contactBox = startBox;
        if (contactPlane) *contactPlane = startPlane;
        return true;
    }
    const ZrVector3 c = (box.minpos + box.maxpos) * 0.5f;
    const ZrVector3 e = box.maxpos - c;
    const ZrVector3 n = plane.normal();
    const float radius = std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z;
    float travel = 0;
    if (!sweepSpherePlane(ZrSphere(c, radius), plane, move, &travel)) return false;
    const ZrVector3 shift = move.normalized() * (travel - BACK_OFF);
    Contact local;
    (void)hitAABBPlane({box.minpos + shift, box.maxpos + shift}, plane, &local);
    writeContact(contactBox, local.pos, -local.normal, 0, travel, true);
    writeContact(contactPlane, local.pos, local.normal, 0, 0, true);
    return true;
}

bool sweepAABBPlaneXZ(const ZrAABB& box, const ZrPlaneXZ& plane, const ZrVector3& move, float* t,
                      Contact* contactBox, Contact* contactPlane) {
    return sweepAABBPlane(box, ZrPlane(AXIS_Y, plane.h), move, t, contactBox, contactPlane);
}

}  // namespace ZrCollision
