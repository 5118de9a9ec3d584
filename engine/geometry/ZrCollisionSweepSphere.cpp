// Sweeps of a sphere against a sphere, a capsule, a plane and a horizontal
// plane. The sphere and capsule sweeps grow the obstacle by the mover's
// radius and cast the mover's centre against it.

#include "engine/geometry/ZrGeomMath.h"

#include <cmath>

namespace ZrCollision {

namespace {

/// The plane sweeps' result and records from the facing normal N and the
/// fraction f of the move at which the surfaces meet.
bool writePlaneSweep(const ZrSphere& sphere, const ZrVector3& move, const ZrVector3& facing, float f, float* t,
                     Contact* contactSphere, Contact* contactPlane) {
    const ZrVector3 q = sphere.pos() + move * f - facing * sphere.r;
    const bool hit = 0 <= f && f <= 1;
    const float travel = move.length() * f;
    writeOut(t, travel);
    writeContact(contactSphere, q, -facing, 0, travel, hit);
    writeContact(contactPlane, q, facing, 0, 0, hit);
    return hit;
}

}  // namespace

bool sweepSphereSphere(const ZrSphere& sphere, const ZrSphere& obstacle, const ZrVector3& move, float* t,
                       Contact* contactSphere, Contact* contactObstacle) {
    const float moveSq = move.lengthSq();
    if (isHitSphereSphere(sphere, obstacle) || moveSq < EPSILON) {
        writeOut(t, 0.0f);
        return hitSphereSphere(sphere, obstacle, contactSphere, contactObstacle);
    }
    Contact rayRec, sphereRec;
    float tt = 0;
    const ZrSphere grown(obstacle.pos(), sphere.r + obstacle.r);
    if (!castRaySphere({sphere.pos(), move.normalized()}, grown, &tt, &rayRec, &sphereRec)) return false;
    const bool hit = tt * tt < moveSq;
    // From the mover's centre at impact toward the obstacle's centre by its own radius.
    const ZrVector3 h = rayRec.pos;
    const ZrVector3 q = h + (obstacle.pos() - h).normalized() * sphere.r;
    writeOut(t, tt);
    writeContact(contactSphere, q, rayRec.normal, 0, tt, hit);
    writeContact(contactObstacle, q, sphereRec.normal, 0, sphereRec.travel, hit);
    return hit;
}

bool sweepSphereCapsule(const ZrSphere& sphere, const ZrCapsule& capsule, const ZrVector3& move, float* t,
                        Contact* contactSphere, Contact* contactCapsule) {
    const float moveSq = move.lengthSq();
    if (moveSq < TOLERANCE) {
        writeOut(t, 0.0f);
        return hitCapsuleSphere(capsule, sphere, contactCapsule, contactSphere);
    }
    if (isDegenerateCapsule(capsule))
        return sweepSphereSphere(sphere, ZrSphere(capsule.p0, capsule.r), move, t, contactSphere, contactCapsule);
    if (isHitCapsuleSphere(capsule, sphere)) {
        (void)hitCapsuleSphere(capsule, sphere, contactCapsule, contactSphere);
        writeOut(t, 0.0f);
        if (contactSphere) contactSphere->hit = true;
        if (contactCapsule) contactCapsule->hit = true;
        return true;
    }
    const ZrCapsule grown{capsule.p0, capsule.p1, capsule.r + sphere.r};
    float tt = 0;
    if (!castSegmentCapsule({sphere.pos(), sphere.pos() + move}, grown, &tt, contactSphere, contactCapsule))
        return false;
    if (tt * tt > moveSq) return false;
    writeOut(t, tt);
    // From the centre at impact out to the surfaces' meeting point.
    if (contactSphere) {
        writeContact(contactSphere, contactSphere->pos + contactSphere->normal * sphere.r, contactSphere->normal, 0,
                     tt, true);
    }
    if (contactCapsule) {
        const ZrVector3 q = contactCapsule->pos - contactCapsule->normal * sphere.r;
        writeContact(contactCapsule, q, contactCapsule->normal, 0, getTravelSegmentPoint(capsule.axis(), q), true);
    }
    return true;
}

bool sweepSpherePlane(const ZrSphere& sphere, const ZrPlane& plane, const ZrVector3& move, float* t,
                      Contact* contactSphere, Contact* contactPlane) {
    if (hitSpherePlane(sphere, plane, contactSphere, contactPlane)) return true;
    const ZrVector3 n = plane.normal();
    const float k = move.dot(n);
    if (std::fabs(k) < 1e-4f) {
        if (contactSphere) *contactSphere = Contact({}, {}, 0, 0, false);
        if (contactPlane) *contactPlane = Contact({}, {}, 0, 0, false);
        return false;
    }
    const float s = getSignedDistance(plane, sphere.pos());
    const ZrVector3 facing = s >= 0 ? n : -n;
    const float f = (std::fabs(s) - sphere.r) / -move.dot(facing);
    return writePlaneSweep(sphere, move, facing, f, t, contactSphere, contactPlane);
}

bool sweepSpherePlaneXZ(const ZrSphere& sphere, const ZrPlaneXZ& plane, const ZrVector3& move, float* t,
                        Contact* contactSphere, Contact* contactPlane) {
    const float s = sphere.y + plane.h;
    if (sphere.r >= std::fabs(s)) {
        (void)hitSpherePlaneXZ(sphere, plane, contactSphere, contactPlane);
        return true;
    }
    if (std::fabs(move.y) < TOLERANCE) return false;
    const bool above = s >= 0;
    const float f = (above ? s - sphere.r : s + sphere.r) / -move.y;
    return writePlaneSweep(sphere, move, above ? AXIS_Y : -AXIS_Y, f, t, contactSphere, contactPlane);
}

}  // namespace ZrCollision
