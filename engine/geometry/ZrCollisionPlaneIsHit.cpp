// Overlap predicates and crossings of lines, rays, the vertical ray,
// segments, boxes and capsules against planes.

#include "engine/geometry/ZrGeomMath.h"

#include <cmath>

namespace ZrCollision {

namespace {

bool isPlaneHitParallel(float k) { return -PARALLEL_TOLERANCE < k && k < PARALLEL_TOLERANCE; }

}  // namespace

bool isHitLinePlane(const ZrLine& line, const ZrPlane& plane) {
    float t = 0;
    return intersectLinePlane(line, plane, t);
}

bool intersectLinePlane(const ZrLine& line, const ZrPlane& plane, float& t) {
    const float k = plane.normal().dot(line.dir);
    const float s0 = getSignedDistance(plane, line.from);
    if (isPlaneHitParallel(k)) {
        t = NO_CROSSING;
        return std::fabs(s0) <= EPSILON;
    }
    t = -s0 / k;
    return true;
}

bool isHitRayPlane(const ZrRay& ray, const ZrPlane& plane) {
    const float k = plane.normal().dot(ray.dir);
    if (isPlaneHitParallel(k)) return false;
    const float t = getSignedDistance(plane, ray.from) * (-1.0f / k);
    return t >= 0;
}

bool intersectRayPlane(const ZrRay& ray, const ZrPlane& plane, float& t) {
    const float k = plane.normal().dot(ray.dir);
    if (isPlaneHitParallel(k)) {
        t = NO_CROSSING;
        return false;
    }
    t = -getSignedDistance(plane, ray.from) / k;
    return t >= 0;
}

bool isHitRayYPlane(const ZrRayY& ray, const ZrPlane& plane) {
    const float k = ray.dy * plane.y;
    if (std::fabs(k) < PARALLEL_TOLERANCE) return false;
    const float t = (-1.0f / k) * getSignedDistance(plane, ray.from());
    return t >= 0;
}

bool castRayYPlane(const ZrRayY& ray, const ZrPlane& plane, float* t, Contact* contactRay, Contact* contactPlane) {
    const float k = ray.dy * plane.y;
    if (std::fabs(k) < PARALLEL_TOLERANCE) return false;
    const float s0 = getSignedDistance(plane, ray.from());
    const float tt = -(s0 / k);
    if (!(tt >= 0)) return false;
    // The normal of the side the ray starts on (a start on the plane uses n).
    const ZrVector3 facing = s0 >= 0 ? plane.normal() : -plane.normal();
    const ZrVector3 pos(ray.x, ray.y + ray.dy * tt, ray.z);
    writeOut(t, tt);
    writeContact(contactRay, pos, -facing, 0, tt, true);
    writeContact(contactPlane, pos, facing, 0, tt, true);
    return true;
}

bool intersectSegmentPlane(const ZrLineSegment& segment, const ZrPlane& plane, float& t, float tolerance) {
    const ZrVector3 a = segment.p1 - segment.p0;
    const float lengthSq = a.lengthSq();
    // A segment of zero length has no direction and falls into the parallel branch.
    const float k = plane.normal().dot(getSegmentFrame(segment).u);
    if (isPlaneHitParallel(k)) {
        t = NO_CROSSING;
        return false;
    }
    t = -getSignedDistance(plane, segment.p0) / k;
    // The tolerance widens the far end in squared-length units.
    return t >= 0 && t * t <= lengthSq + tolerance;
}

bool isHitSegmentPlane(const ZrLineSegment& segment, const ZrPlane& plane) {
    float t = 0;
    return intersectSegmentPlane(segment, plane, t, EPSILON);
}

bool isHitAABBPlane(const ZrAABB& box, const ZrPlane& plane) {
    const ZrVector3 c = (box.minpos + box.maxpos) * 0.5f;
    const ZrVector3 e = box.maxpos - c;
    const float radius = std::fabs(plane.x) * e.x + std::fabs(plane.y) * e.y + std::fabs(plane.z) * e.z;
    return radius >= std::fabs(getSignedDistance(plane, c));
}

bool isHitOBBPlane(const ZrOBB& box, const ZrPlane& plane) {
    const ZrVector3 n = plane.normal();
    const float radius = std::fabs(n.dot(box.coord.axis(0))) * box.extent.x +
                         std::fabs(n.dot(box.coord.axis(1))) * box.extent.y +
                         std::fabs(n.dot(box.coord.axis(2))) * box.extent.z;
    return radius >= std::fabs(getSignedDistance(plane, box.coord.translation()));
}

bool isHitCapsulePlane(const ZrCapsule& capsule, const ZrPlane& plane) {
    const ZrVector3 a = capsule.p1 - capsule.p0;
    const float s0 = getSignedDistance(plane, capsule.p0);
    // A degenerate capsule is tested against the thin (two-sided) plane.
    if (a.lengthSq() < EPSILON) return capsule.r >= std::fabs(s0);
    // Otherwise the smallest signed distance along the axis is compared with
    // r, so a capsule wholly behind the plane counts as a hit; callers treat
    // the back of the plane as solid.
    const ZrVector3 u = getSegmentFrame(capsule.axis()).u;
    const float k = plane.normal().dot(u);
    if (std::fabs(k) < TOLERANCE) return capsule.r >= s0;
    const float t = -(1.0f / k) * s0;
    if (t < 0) return capsule.r >= s0;
    if (t <= a.dot(u)) return true;
    return capsule.r >= getSignedDistance(plane, capsule.p1);
}

}  // namespace ZrCollision
