// Overlap predicates of cylinders, and the crossings of lines, rays and
// segments with discs (the caps and cross-sections of a cylinder).
//
// Most members measure the other shape against the axis first: when the
// closest axis point lies strictly inside the axis the side decides, at an
// end the cap disc does.

#include "engine/geometry/ZrCollisionGjk.h"
#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/ZrGeomMath.h"

#include <cmath>
#include <initializer_list>

namespace ZrCollision {

namespace {

/// The cap at p0 (normal -u) or at p1 (normal u) as a plane through its centre.
ZrPlane getCapPlane(const ZrCylinder& cylinder, const CylinderAxis& axis, bool atP1) {
    return atP1 ? getPlaneThrough(axis.u, cylinder.p1) : getPlaneThrough(-axis.u, cylinder.p0);
}

/// The point of a crossing, strictly within the disc.
bool isWithinDisc(const ZrVector3& point, const ZrVector3& centre, float radius) {
    return (point - centre).lengthSq() < radius * radius;
}

/// The decision of a line or ray at squared distance d2 from the axis line,
/// whose nearest axis point lies s from p0: the side when s is inside the
/// axis, else the cap at that end (`disc(plane, centre)`).
template <typename DiscTest>
bool isHitByAxisParameter(const ZrCylinder& cylinder, const CylinderAxis& axis, float d2, float s, DiscTest disc) {
    if (d2 > cylinder.r * cylinder.r) return false;
    if (s < 0) return disc(getCapPlane(cylinder, axis, false), cylinder.p0);
    if (s < axis.length - TOLERANCE) return true;
    return disc(getCapPlane(cylinder, axis, true), cylinder.p1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Disc crossings.

bool intersectLineDisc(const ZrLine& line, const ZrPlane& plane, const ZrVector3& centre, float radius, float& t,
                       ZrVector3& point) {
    // A line lying in the plane gets NO_CROSSING, which puts its point far outside the disc.
    const bool crossed = intersectLinePlane(line, plane, t);
    point = xyz(line.from + line.dir * t);
    return crossed && isWithinDisc(point, centre, radius);
}

bool intersectRayDisc(const ZrRay& ray, const ZrPlane& plane, const ZrVector3& centre, float radius, float& t,
                      ZrVector3& point) {
    const bool crossed = intersectRayPlane(ray, plane, t);
    point = xyz(ray.from + ray.dir * t);
    return crossed && isWithinDisc(point, centre, radius);
}

bool intersectSegmentDisc(const ZrLineSegment& segment, const ZrPlane& plane, const ZrVector3& centre, float radius,
                          float& t, ZrVector3& point, float endTolerance) {
    const bool crossed = intersectSegmentPlane(segment, plane, t, endTolerance);
    point = xyz(segment.p0 + getSegmentFrame(segment).u * t);
    return crossed && isWithinDisc(point, centre, radius);
}

bool intersectSegmentDisc(const ZrLineSegment& segment, const ZrPlane& plane, const ZrVector3& centre, float radius,
                          ZrVector3& point) {
    float t = 0;
    return intersectSegmentDisc(segment, plane, centre, radius, t, point, EPSILON);
}

bool isHitLineDisc(const ZrLine& line, const ZrPlane& plane, const ZrVector3& centre, float radius) {
    float t = 0;
    ZrVector3 point;
    return intersectLineDisc(line, plane, centre, radius, t, point);
}

bool isHitRayDisc(const ZrRay& ray, const ZrPlane& plane, const ZrVector3& centre, float radius) {
    float t = 0;
    ZrVector3 point;
    return intersectRayDisc(ray, plane, centre, radius, t, point);
}

bool isHitSegmentDisc(const ZrLineSegment& segment, const ZrPlane& plane, const ZrVector3& centre, float radius) {
    ZrVector3 point;
    return intersectSegmentDisc(segment, plane, centre, radius, point);
}

// ---------------------------------------------------------------------------
// Cylinder predicates.

bool isHitCylinderPoint(const ZrCylinder& cylinder, const ZrVector3& point) {
    const CylinderAxis axis = getCylinderAxis(cylinder);
    if (getDistanceSqLinePoint({cylinder.p0, axis.u}, point) > cylinder.r * cylinder.r) return false;
    const ZrVector3 a = cylinder.p1 - cylinder.p0;
    if ((cylinder.p0 - point).dot(a) > 0) return false;  // before p0
    if ((cylinder.p1 - point).dot(a) < 0) return false;  // beyond p1
    return true;
}

bool isHitCylinderLine(const ZrCylinder& cylinder, const ZrLine& line) {
    const CylinderAxis axis = getCylinderAxis(cylinder);
    float s = 0, t = 0;
    const float d2 = getDistanceSqLineLine({cylinder.p0, axis.u}, line, &s, &t, TOLERANCE);
    return isHitByAxisParameter(cylinder, axis, d2, s, [&](const ZrPlane& cap, const ZrVector3& centre) {
        return isHitLineDisc(line, cap, centre, cylinder.r);
    });
}

bool isHitCylinderRay(const ZrCylinder& cylinder, const ZrRay& ray) {
    const CylinderAxis axis = getCylinderAxis(cylinder);
    float s = 0, t = 0;
    const float d2 = getDistanceSqRayLine(ray, {cylinder.p0, axis.u}, &t, &s, TOLERANCE);
    return isHitByAxisParameter(cylinder, axis, d2, s, [&](const ZrPlane& cap, const ZrVector3& centre) {
        return isHitRayDisc(ray, cap, centre, cylinder.r);
    });
}

bool isHitCylinderSegment(const ZrCylinder& cylinder, const ZrLineSegment& segment) {
    const CylinderAxis axis = getCylinderAxis(cylinder);
    float sA = 0, sB = 0;
    const float r = cylinder.r;
    if (getDistanceSqSegmentSegment({cylinder.p0, cylinder.p1}, segment, &sA, &sB, TOLERANCE) > r * r) return false;
    // Where the closest point of the other segment lies plays no part.
    if (sA <= 0) return isHitSegmentDisc(segment, getCapPlane(cylinder, axis, false), cylinder.p0, r);
    if (sA >= axis.length - TOLERANCE)
        return isHitSegmentDisc(segment, getCapPlane(cylinder, axis, true), cylinder.p1, r);
    return true;
}

bool isHitCylinderSphere(const ZrCylinder& cylinder, const ZrSphere& sphere) {
    const CylinderAxis axis = getCylinderAxis(cylinder);
    const ZrVector3 c = sphere.pos();
    const float reach = cylinder.r + sphere.r;
    float s = 0;
    if (getDistanceSqSegmentPoint({cylinder.p0, cylinder.p1}, c, &s) > reach * reach) return false;
    ZrVector3 end;
    if (std::fabs(s - axis.length) <= TOLERANCE)
        end = cylinder.p1;
    else if (s > 0)
        return true;  // the side decides
    else
        end = cylinder.p0;
    // The cap's point nearest the centre lies on the radius toward the centre's side.
    const ZrVector3 toCentre = c - end;
    const ZrVector3 across = (toCentre - axis.u * toCentre.dot(axis.u)).normalized();
    return getDistanceSqSegmentPoint({end, end + across * cylinder.r}, c) <= sphere.r * sphere.r;
}

bool isHitCylinderCapsule(const ZrCylinder& cylinder, const ZrCapsule& capsule) {
    // The capsule stands in as the sphere at its axis point nearest the cylinder's axis.
    float sA = 0, u = 0;
    (void)getDistanceSqSegmentSegment({cylinder.p0, cylinder.p1}, capsule.axis(), &sA, &u, TOLERANCE);
    const ZrVector3 centre = capsule.p0 + getSegmentFrame(capsule.axis()).u * u;
    return isHitCylinderSphere(cylinder, ZrSphere(centre, capsule.r));
}

bool isHitCylinderPlane(const ZrCylinder& cylinder, const ZrPlane& plane) {
    const CylinderAxis axis = getCylinderAxis(cylinder);
    float d0 = 0, d1 = 0, s = 0;
    Contact rec;
    // The axis crossing, touching or lying in the plane.
    if (hitPlaneLineSegment(plane, {cylinder.p0, cylinder.p1}, d0, d1, &rec, &s, false)) return true;
    // Otherwise the cap at the end nearer the plane reaches it with its rim.
    const ZrVector3& end = s <= 0 ? cylinder.p0 : cylinder.p1;
    const ZrVector3 toPlane = -rec.normal * cylinder.r;
    const ZrVector3 rim = (toPlane - axis.u * toPlane.dot(axis.u)).normalized();
    float t = 0;
    // An axis along the normal leaves no rim direction: the cast finds no crossing.
    if (!castRayPlane({end, rim}, plane, &t)) return false;
    return cylinder.r > t;
}

bool isHitCylinderAABB(const ZrCylinder& cylinder, const ZrAABB& box) {
    const CylinderAxis axis = getCylinderAxis(cylinder);
    Contact rec;
    float o = 0;
    if (hitAABBSegment(box, {cylinder.p0, cylinder.p1}, &rec, &o)) return true;
    if (cylinder.r < rec.dist) return false;
    if (o > 0 && o < axis.length - TOLERANCE) return true;  // the side reaches the box
    // At an end: the cap's radius toward the box point nearest the axis.
    const bool atP1 = o > 0;
    const ZrVector3& end = atP1 ? cylinder.p1 : cylinder.p0;
    const ZrVector3 t = rec.pos - (cylinder.p0 + axis.u * o);
    const ZrVector3 w = t - axis.u * t.dot(axis.u);
    if (w.lengthSq() >= EPSILON) return intersectAABBSegment(box, {end, end + w.normalized() * cylinder.r});
    // The nearest box point lies straight ahead of the end: only the end itself could touch.
    return getAABBOutcode(box, end) == 0;
}

bool isHitCylinderOBB(const ZrCylinder& cylinder, const ZrOBB& box) {
    // The radius is taken unchanged into the box's frame.
    const ZrMatrix44 inverse = getInverseFrame(box.coord);
    ZrCylinder local = cylinder;
    local.p0 = inverse.transformPoint(cylinder.p0);
    local.p1 = inverse.transformPoint(cylinder.p1);
    return isHitCylinderAABB(local, getLocalBox(box));
}

bool isHitCylinderTriangle(const ZrCylinder& cylinder, const ZrTriangle& triangle) {
    const CylinderAxis axis = getCylinderAxis(cylinder);
    const ZrVector3& u = axis.u;
    // The rotation taking the axis onto +y: the shortest arc, or a half turn
    // when the axis points nearly straight down.
    ZrQuaternion q;
    const float c = u.dot(AXIS_Y);
    if (c < -AXIS_SWITCH_COSINE) {
        const ZrVector3 h = std::fabs(u.x) < 0.01f ? AXIS_X : AXIS_Z;
        const ZrVector3 k = u.cross(h).normalized();
        const float half = 1.5707963705062866f;
        const float s = std::sin(half);
        q = ZrQuaternion(k.x * s, k.y * s, k.z * s, std::cos(half));
    } else {
        const float m = std::sqrt(2 * (c + 1));
        const ZrVector3 v = u.cross(AXIS_Y) / m;
        q = ZrQuaternion(v.x, v.y, v.z, m / 2);
    }
    const ZrTriangle local{q.rotate(triangle.p0 - cylinder.p0), q.rotate(triangle.p1 - cylinder.p0),
                           q.rotate(triangle.p2 - cylinder.p0)};
    const ZrLineSegment localAxis{{0, 0, 0}, q.rotate(cylinder.p1 - cylinder.p0)};
    const float top = localAxis.p1.y;
    const float r2 = cylinder.r * cylinder.r;

    ZrVector3 point;
    float t = 0;
    if (intersectTriangleSegment(local, localAxis, point, t)) return true;
    // A corner inside the cylinder: within the radius of the axis and between the caps.
    for (const ZrVector3* v : {&local.p0, &local.p1, &local.p2})
        if (v->x * v->x + v->z * v->z < r2 && v->y >= 0 && v->y <= top) return true;
    // An edge within the radius of the axis counts unless its nearest point
    // lies at or above the top. Only the top bounds it: an edge passing just
    // under the p0 cap, near the axis, is taken as touching.
    const ZrLineSegment edges[3] = {{local.p0, local.p1}, {local.p1, local.p2}, {local.p2, local.p0}};
    for (const ZrLineSegment& edge : edges) {
        float s = 0, sAxis = 0;
        const float d2 = getDistanceSqSegmentSegment(edge, localAxis, &s, &sAxis, TOLERANCE);
        if (d2 < r2 && (edge.p0 + getSegmentFrame(edge).u * s).y < top) return true;
    }
    return false;
}

bool isHitCylinderCylinder(const ZrCylinder& a, const ZrCylinder& b) {
    ZrCollisionGjk solver(0.002f, 64, 0.001f, 0.001f);
    return solver.hitCylinderCylinder(a, b);
}

}  // namespace ZrCollision
