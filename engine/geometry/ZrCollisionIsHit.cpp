// Overlap predicates of points, lines, rays, segments, spheres and capsules:
// one squared distance from the distance routines, compared with a tolerance
// (strictly) or a squared radius (touching counts).

#include "engine/geometry/ZrGeomMath.h"

namespace ZrCollision {

namespace {

/// Squared radius (sum) against a squared distance; a NaN distance gives false.
bool withinRadius(float radius, float d2) { return radius * radius >= d2; }

}  // namespace

bool isHitLinePoint(const ZrLine& line, const ZrVector3& point, float tolerance) {
    return getDistanceSqLinePoint(line, point) < tolerance;
}
bool isHitLineLine(const ZrLine& line0, const ZrLine& line1, float tolerance) {
    return getDistanceSqLineLine(line0, line1, nullptr, nullptr, TOLERANCE) < tolerance;
}
bool isHitLineRay(const ZrLine& line, const ZrRay& ray, float tolerance) {
    return getDistanceSqRayLine(ray, line, nullptr, nullptr, TOLERANCE) < tolerance;
}
bool isHitLineSegment(const ZrLine& line, const ZrLineSegment& segment, float tolerance) {
    return getDistanceSqSegmentLine(segment, line, nullptr, nullptr, TOLERANCE) < tolerance;
}
bool isHitRayPoint(const ZrRay& ray, const ZrVector3& point, float tolerance) {
    return getDistanceSqRayPoint(ray, point) < tolerance;
}
bool isHitRayLine(const ZrRay& ray, const ZrLine& line, float tolerance) {
    return getDistanceSqRayLine(ray, line, nullptr, nullptr, TOLERANCE) < tolerance;
}
bool isHitRayRay(const ZrRay& ray0, const ZrRay& ray1, float tolerance) {
    return getDistanceSqRayRay(ray0, ray1, nullptr, nullptr, TOLERANCE) < tolerance;
}
bool isHitRaySegment(const ZrRay& ray, const ZrLineSegment& segment, float tolerance) {
    return getDistanceSqRaySegment(ray, segment, nullptr, nullptr, TOLERANCE) < tolerance;
}
bool isHitSegmentPoint(const ZrLineSegment& segment, const ZrVector3& point, float tolerance) {
    return getDistanceSqSegmentPoint(segment, point) < tolerance;
}
bool isHitSegmentLine(const ZrLineSegment& segment, const ZrLine& line, float tolerance) {
    return getDistanceSqSegmentLine(segment, line, nullptr, nullptr, TOLERANCE) < tolerance;
}
bool isHitSegmentRay(const ZrLineSegment& segment, const ZrRay& ray, float /*tolerance*/) {
    // This member has always compared with the fixed epsilon, whatever the caller passes.
    return getDistanceSqRaySegment(ray, segment, nullptr, nullptr, TOLERANCE) < EPSILON;
}
bool isHitSegmentSegment(const ZrLineSegment& segment0, const ZrLineSegment& segment1, float tolerance) {
    return getDistanceSqSegmentSegment(segment0, segment1, nullptr, nullptr, TOLERANCE) < tolerance;
}

bool isHitSpherePoint(const ZrSphere& sphere, const ZrVector3& point) {
    return withinRadius(sphere.r, (point - sphere.pos()).lengthSq());
}
bool isHitSphereLine(const ZrSphere& sphere, const ZrLine& line) {
    return withinRadius(sphere.r, getDistanceSqLinePoint(line, sphere.pos()));
}
bool isHitSphereRay(const ZrSphere& sphere, const ZrRay& ray) {
    return withinRadius(sphere.r, getDistanceSqRayPoint(ray, sphere.pos()));
}
bool isHitSphereSegment(const ZrSphere& sphere, const ZrLineSegment& segment) {
    return withinRadius(sphere.r, getDistanceSqSegmentPoint(segment, sphere.pos()));
}
bool isHitSphereSphere(const ZrSphere& sphere0, const ZrSphere& sphere1) {
    return withinRadius(sphere0.r + sphere1.r, (sphere1.pos() - sphere0.pos()).lengthSq());
}

bool isHitCapsulePoint(const ZrCapsule& capsule, const ZrVector3& point) {
    const float d2 = isDegenerateCapsule(capsule) ? (point - capsule.p0).lengthSq()
                                                  : getDistanceSqSegmentPoint(capsule.axis(), point);
    return withinRadius(capsule.r, d2);
}
bool isHitCapsuleLine(const ZrCapsule& capsule, const ZrLine& line) {
    const float d2 = isDegenerateCapsule(capsule)
                         ? getDistanceSqLinePoint(line, capsule.p0)
                         : getDistanceSqSegmentLine(capsule.axis(), line, nullptr, nullptr, TOLERANCE);
    return withinRadius(capsule.r, d2);
}
bool isHitCapsuleRay(const ZrCapsule& capsule, const ZrRay& ray) {
    const float d2 = isDegenerateCapsule(capsule)
                         ? getDistanceSqRayPoint(ray, capsule.p0)
                         : getDistanceSqRaySegment(ray, capsule.axis(), nullptr, nullptr, TOLERANCE);
    return withinRadius(capsule.r, d2);
}
bool isHitCapsuleSegment(const ZrCapsule& capsule, const ZrLineSegment& segment) {
    const float d2 = isDegenerateCapsule(capsule)
                         ? getDistanceSqSegmentPoint(segment, capsule.p0)
                         : getDistanceSqSegmentSegment(capsule.axis(), segment, nullptr, nullptr, TOLERANCE);
    return withinRadius(capsule.r, d2);
}
bool isHitCapsuleSphere(const ZrCapsule& capsule, const ZrSphere& sphere) {
    const float r = capsule.r + sphere.r;
    const PointBounds axisBounds(capsule.p0, capsule.p1), centreBounds(sphere.pos(), sphere.pos());
    if (isApartBeyond(axisBounds, centreBounds, r)) return false;
    const bool degenerate = isDegenerateCapsule(capsule);
    // A centre clearly within reach of an axis end touches: the axis point the
    // measure finds is no farther than that end. A degenerate axis is measured
    // from p0 alone, so only p0 counts there.
    const float scale = axisBounds.extendScale(centreBounds.extendScale(1));
    if (isWithinBeyond(sphere.pos(), capsule.p0, r, scale) ||
        (!degenerate && isWithinBeyond(sphere.pos(), capsule.p1, r, scale)))
        return true;
    const float d2 = degenerate ? (sphere.pos() - capsule.p0).lengthSq()
                                : getDistanceSqSegmentPoint(capsule.axis(), sphere.pos());
    return withinRadius(r, d2);
}
bool isHitCapsuleCapsule(const ZrCapsule& capsule0, const ZrCapsule& capsule1) {
    // Pairs whose axis bounds lie clearly apart need no closest points.
    const float r = capsule0.r + capsule1.r;
    if (isApartBeyond(PointBounds(capsule0.p0, capsule0.p1), PointBounds(capsule1.p0, capsule1.p1), r)) return false;
    const bool degenerate0 = isDegenerateCapsule(capsule0);
    const bool degenerate1 = isDegenerateCapsule(capsule1);
    float d2;
    if (degenerate0 && degenerate1)
        d2 = (capsule1.p0 - capsule0.p0).lengthSq();
    else if (degenerate0)
        d2 = getDistanceSqSegmentPoint(capsule1.axis(), capsule0.p0);
    else if (degenerate1)
        d2 = getDistanceSqSegmentPoint(capsule0.axis(), capsule1.p0);
    else
        d2 = getDistanceSqSegmentSegment(capsule0.axis(), capsule1.axis(), nullptr, nullptr, TOLERANCE);
    return withinRadius(r, d2);
}

}  // namespace ZrCollision
