// Casts of rays, vertical rays, lines and segments against planes,
// horizontal planes and triangles.

#include "engine/geometry/ZrGeomMath.h"

#include <cmath>

namespace ZrCollision {

namespace {

/// The records of a cast meeting a surface at `pos` whose normal on the
/// caster's side is `facing`.
inline void writeCastContacts(const ZrVector3& pos, const ZrVector3& facing, float t, float planeTravel, bool hit,
                       float* tOut, Contact* contactA, Contact* contactB) {
    writeOut(tOut, t);
    writeContact(contactA, pos, -facing, 0, t, hit);
    writeContact(contactB, pos, facing, 0, planeTravel, hit);
}

/// A ray whose origin lies at signed distance s from a plane with normal n;
/// false when parallel or when the crossing lies behind the origin.
inline bool castRayAlong(const ZrRay& ray, const ZrVector3& n, float s, float& t, ZrVector3& facing) {
    const float k = ray.dir.dot(n);
    if (-PARALLEL_TOLERANCE < k && k < PARALLEL_TOLERANCE) return false;
    t = -s / k;
    if (t < 0) return false;
    facing = s >= 0 ? n : -n;
    return true;
}

}  // namespace

bool castLinePlane(const ZrLine& line, const ZrPlane& plane, float* t, Contact* contactLine,
                   Contact* contactPlane) {
    const ZrVector3 n = plane.normal();
    const float k = line.dir.dot(n);
    const float s = getSignedDistance(plane, line.from);
    float tt = 0;
    bool hit = true;
    if (std::fabs(s) <= EPSILON)
        tt = 0;
    else if (-PARALLEL_TOLERANCE < k && k < PARALLEL_TOLERANCE)
        hit = false;  // parallel off the plane: written all the same, at `from`
    else
        tt = -s * (1.0f / k);
    writeCastContacts(line.from + line.dir * tt, n, tt, 0, hit, t, contactLine, contactPlane);
    return hit;
}

bool castRayPlane(const ZrRay& ray, const ZrPlane& plane, float* t, Contact* contactRay, Contact* contactPlane) {
    float tt = 0;
    ZrVector3 facing;
    if (!castRayAlong(ray, plane.normal(), getSignedDistance(plane, ray.from), tt, facing)) return false;
    writeCastContacts(ray.from + ray.dir * tt, facing, tt, tt, true, t, contactRay, contactPlane);
    return true;
}

bool castRayPlaneXZ(const ZrRay& ray, const ZrPlaneXZ& plane, float* t, Contact* contactRay, Contact* contactPlane) {
    if (std::fabs(ray.dir.y) < TOLERANCE) return false;
    const float s = ray.from.y + plane.h;
    const float tt = -s / ray.dir.y;
    if (tt < 0) return false;
    writeCastContacts(ray.from + ray.dir * tt, s >= 0 ? AXIS_Y : -AXIS_Y, tt, tt, true, t, contactRay,
                      contactPlane);
    return true;
}

bool castRayYPlaneXZ(const ZrRayY& ray, const ZrPlaneXZ& plane, float* t, Contact* contactRay,
                     Contact* contactPlane) {
    if (std::fabs(ray.dy) < TOLERANCE) return false;
    const float s = ray.y + plane.h;
    const float tt = -s / ray.dy;
    if (tt < 0) return false;
    writeCastContacts(ZrVector3(ray.x, ray.y + ray.dy * tt, ray.z), s >= 0 ? AXIS_Y : -AXIS_Y, tt, tt, true, t,
                      contactRay, contactPlane);
    return true;
}

bool castSegmentPlaneXZ(const ZrLineSegment& segment, const ZrPlaneXZ& plane, float* t, Contact* contactSegment,
                        Contact* contactPlane) {
    const float dy = segment.p1.y - segment.p0.y;
    if (std::fabs(dy) < TOLERANCE) return false;
    const float s = segment.p0.y + plane.h;
    const float c = -s / dy;
    if (c < 0 || c > 1) return false;
    const float tt = c * getSegmentFrame(segment).length;
    writeCastContacts(segment.p0 + (segment.p1 - segment.p0) * c, s >= 0 ? AXIS_Y : -AXIS_Y, tt, tt, true, t,
                      contactSegment, contactPlane);
    return true;
}

bool castLineTriangle(const ZrLine& line, const ZrTriangle& triangle, float* t, Contact* contactLine,
                      Contact* contactTriangle) {
    const ZrVector3 n = getTriangleNormal(triangle);
    Contact local;
    if (!castLinePlane(line, ZrPlane(n, -n.dot(triangle.p0)), t, &local)) return false;
    if (contactLine) *contactLine = local;
    if (contactTriangle) {
        contactTriangle->pos = local.pos;
        contactTriangle->normal = n;
        contactTriangle->dist = 0;
    }
    return passesTriangleEdgeTest(triangle, n, local.pos);
}

bool castRayTriangle(const ZrRay& ray, const ZrTriangle& triangle, float* t, Contact* contactRay,
                     Contact* contactTriangle) {
    const TriangleNormal normal = getTriangleNormalSpan(triangle);
    const ZrVector3& n = normal.n;
    float tt = 0;
    ZrVector3 facing;
    if (!castRayAlong(ray, n, n.dot(ray.from) - n.dot(triangle.p0), tt, facing)) return false;
    const ZrVector3 p = ray.from + ray.dir * tt;
    // Written before the inside test; a miss leaves them written.
    writeCastContacts(p, facing, tt, tt, true, t, contactRay, contactTriangle);
    return normal.spans && passesTriangleEdgeTestWide(triangle, n, p);
}

bool castSegmentTriangle(const ZrLineSegment& segment, const ZrTriangle& triangle, float* t, Contact* contactSegment,
                         Contact* contactTriangle) {
    const ZrVector3 n = getTriangleNormal(triangle);
    const ZrPlane plane(n, -n.dot(triangle.p0));
    Contact local;
    float tt = 0;
    bool hit;
    if (castLineSegmentPlane(segment, plane, &tt, &local)) {
        hit = passesTriangleEdgeTest(triangle, n, local.pos);
    } else {
        if (tt != NO_CROSSING || std::fabs(getSignedDistance(plane, segment.p0)) > TOLERANCE) return false;
        // A triangle without area has no plane for a segment to lie in.
        if (isDegenerateTriangle(triangle)) return false;
        // Lying in the plane: the first edge whose line it meets within both
        // ranges. The lines must actually meet: a segment running parallel to
        // an edge inside the triangle crosses nothing.
        const SegmentFrame fs = getSegmentFrame(segment);
        const ZrLineSegment edges[3] = {{triangle.p0, triangle.p1}, {triangle.p1, triangle.p2},
                                        {triangle.p2, triangle.p0}};
        float best = NO_CROSSING;
        tt = NO_CROSSING;
        hit = false;
        for (const ZrLineSegment& edge : edges) {
            const SegmentFrame fe = getSegmentFrame(edge);
            float sv = 0, se = 0;
            const float q = getDistanceSqLineLine({segment.p0, fs.u}, {edge.p0, fe.u}, &sv, &se, TOLERANCE);
            if (q < best && q < TOLERANCE && sv >= 0 && sv <= fs.length && se >= 0 && se <= fe.length) {
                best = q;
                tt = sv;
                local = Contact(edge.p0 + fe.u * se, fs.u, 0, sv, true);
                hit = true;
            }
        }
    }
    writeOut(t, tt);
    if (contactSegment) *contactSegment = local;
    writeContact(contactTriangle, local.pos, -local.normal, local.dist, 0, local.hit);
    return hit;
}

}  // namespace ZrCollision
