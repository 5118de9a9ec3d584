// Overlap predicates of triangles against points, lines, rays, segments,
// spheres, capsules and the vertical ray.

#include "engine/geometry/ZrGeomMath.h"

#include <cmath>
#include <initializer_list>

namespace ZrCollision {

bool isHitTrianglePoint(const ZrTriangle& triangle, const ZrVector3& point, bool checkPlane, float planeTolerance) {
    const ZrVector3 n = getTriangleNormal(triangle);
    if (checkPlane && std::fabs(n.dot(point) - n.dot(triangle.p0)) > planeTolerance) return false;
    return passesTriangleEdgeTest(triangle, n, point);
}

bool intersectTriangleLine(const ZrTriangle& triangle, const ZrLine& line, ZrVector3& point, float& t) {
    t = 0;
    const ZrVector3 n = getTriangleNormal(triangle);
    const float k = n.dot(line.dir);
    const float s = n.dot(line.from) - n.dot(triangle.p0);
    if (-PARALLEL_TOLERANCE < k && k < PARALLEL_TOLERANCE) {
        t = NO_CROSSING;
        if (std::fabs(s) > EPSILON) return false;
        // Lying in the plane: a line meets the triangle only across an edge.
        const ZrLineSegment edges[3] = {{triangle.p0, triangle.p1}, {triangle.p1, triangle.p2},
                                        {triangle.p2, triangle.p0}};
        for (const ZrLineSegment& edge : edges) {
            float tl = 0;
            if (getDistanceSqSegmentLine(edge, line, nullptr, &tl, TOLERANCE) < TOLERANCE) {
                t = tl;
                point = xyz(line.from + line.dir * tl);
                return true;
            }
        }
        return false;
    }
    t = -s / k;
    point = xyz(line.from + line.dir * t);
    return passesTriangleEdgeTest(triangle, n, point);
}

bool intersectTriangleRay(const ZrTriangle& triangle, const ZrRay& ray, ZrVector3& point, float& t) {
    t = 0;
    const ZrVector3 n = getTriangleNormal(triangle);
    const float k = n.dot(ray.dir);
    if (-PARALLEL_TOLERANCE < k && k < PARALLEL_TOLERANCE) {
        t = NO_CROSSING;
        return false;
    }
    t = -(n.dot(ray.from) - n.dot(triangle.p0)) / k;
    if (t < 0) return false;
    point = xyz(ray.from + ray.dir * t);
    return passesTriangleEdgeTest(triangle, n, point);
}

bool intersectTriangleSegment(const ZrTriangle& triangle, const ZrLineSegment& segment, ZrVector3& point, float& t) {
    t = 0;
    const ZrVector3 n = getTriangleNormal(triangle);
    const ZrPlane plane(n, -n.dot(triangle.p0));
    const SegmentFrame f = getSegmentFrame(segment);
    if (intersectSegmentPlane(segment, plane, t, EPSILON)) {
        point = xyz(segment.p0 + f.u * t);
        return passesTriangleEdgeTest(triangle, n, point);
    }
    if (!(t == NO_CROSSING && std::fabs(getSignedDistance(plane, segment.p0)) < TOLERANCE)) return false;
    // Lying in the plane: where it meets an edge, else an end inside.
    const ZrLineSegment edges[3] = {{triangle.p0, triangle.p1}, {triangle.p1, triangle.p2}, {triangle.p2, triangle.p0}};
    for (const ZrLineSegment& edge : edges) {
        float s = 0;
        if (getDistanceSqSegmentSegment(segment, edge, &s, nullptr, TOLERANCE) < TOLERANCE) {
            point = xyz(segment.p0 + f.u * s);
            return true;
        }
    }
    for (const ZrVector3* end : {&segment.p0, &segment.p1}) {
        if (passesTriangleEdgeTest(triangle, n, *end)) {
            point = xyz(*end);
            return true;
        }
    }
    return false;
}

bool isHitTriangleLine(const ZrTriangle& triangle, const ZrLine& line) {
    ZrVector3 p;
    float t = 0;
    return intersectTriangleLine(triangle, line, p, t);
}

bool isHitTriangleRay(const ZrTriangle& triangle, const ZrRay& ray) {
    ZrVector3 p;
    float t = 0;
    return intersectTriangleRay(triangle, ray, p, t);
}

bool isHitTriangleSegment(const ZrTriangle& triangle, const ZrLineSegment& segment) {
    ZrVector3 p;
    float t = 0;
    return intersectTriangleSegment(triangle, segment, p, t);
}

bool isHitTriangleSphere(const ZrTriangle& triangle, const ZrSphere& sphere) {
    // Two lower bounds of the distance decide most spheres that lie apart
    // before the region search: the gap to the triangle's bounds, then the
    // distance to its plane (the triangle's corners lie on it up to rounding
    // only while the corner angle is not too small, so slivers skip that one).
    // Both must exceed the reach by more than rounding can move the measured
    // distance (see getSkipMargin).
    const ZrVector3 c = sphere.pos();
    const PointBounds bounds(triangle.p0, triangle.p1, triangle.p2), centre(c, c);
    const float slack = 1e-5f * bounds.extendScale(centre.extendScale(1));
    const float reach = getSkipMargin(sphere.r * sphere.r + TOLERANCE, slack);
    if (bounds.getGapSq(centre) > reach) return false;
    const ZrVector3 e1 = triangle.p1 - triangle.p0, e2 = triangle.p2 - triangle.p0;
    const ZrVector3 cross = e1.cross(e2);
    const float cc = cross.lengthSq();
    if (cc >= 0.01f * (e1.lengthSq() * e2.lengthSq())) {
        const float g = cross.dot(c - triangle.p0);
        if (g * g > reach * cc) return false;
    }
    // A corner inside the sphere by more than rounding can move the measured
    // distance (which is never more than the nearest corner's) decides a hit.
    const float r2 = sphere.r * sphere.r;
    const float d0 = (c - triangle.p0).lengthSq(), d1 = (c - triangle.p1).lengthSq(),
                d2 = (c - triangle.p2).lengthSq();
    const float corner = d0 < d1 ? (d0 < d2 ? d0 : d2) : (d1 < d2 ? d1 : d2);
    if (getSkipMargin(corner, slack) + slack * (r2 + 1) < r2 + TOLERANCE) return true;
    return getDistanceSqTrianglePoint(triangle, c) - r2 <= TOLERANCE;
}

bool isHitTriangleCapsule(const ZrTriangle& triangle, const ZrCapsule& capsule) {
    // This member's own length threshold is TOLERANCE, not EPSILON.
    const float d2 = (capsule.p1 - capsule.p0).lengthSq() < TOLERANCE
                         ? getDistanceSqTrianglePoint(triangle, capsule.p0)
                         : getDistanceSqTriangleSegment(triangle, capsule.axis());
    return d2 - capsule.r * capsule.r <= TOLERANCE;
}

bool castRayYTriangle(const ZrRayY& ray, const ZrTriangle& triangle, float* t, Contact* contactRay,
                      Contact* contactTriangle) {
    const ZrVector3 n = getTriangleNormal(triangle);
    Contact local;
    float tt = 0;
    if (!castRayYPlane(ray, ZrPlane(n, -n.dot(triangle.p0)), &tt, &local)) return false;
    writeOut(t, tt);
    const ZrVector3 p = local.pos;
    // The horizontal projection, without margin: only upward-facing triangles pass.
    const ZrVector3* corners[3] = {&triangle.p0, &triangle.p1, &triangle.p2};
    for (int i = 0; i < 3; ++i) {
        const ZrVector3& a = *corners[i];
        const ZrVector3& b = *corners[(i + 1) % 3];
        if ((b.z - a.z) * (p.x - a.x) - (p.z - a.z) * (b.x - a.x) < 0) return false;
    }
    writeContact(contactRay, p, local.normal, 0, tt, true);
    writeContact(contactTriangle, p, -local.normal, 0, tt, true);
    return true;
}

bool isHitRayYTriangle(const ZrRayY& ray, const ZrTriangle& triangle) { return castRayYTriangle(ray, triangle); }

}  // namespace ZrCollision
