// Triangle contact tests against lines, rays, segments and capsules.

#include "engine/geometry/ZrGeomMath.h"

#include <cmath>

namespace ZrCollision {

namespace {

/// The edge of a one-bit region code (1 p0-p1, 2 p2-p0, 4 p1-p2), from its first named corner.
ZrLineSegment getLinearRegionEdge(const ZrTriangle& t, int code) {
    switch (code) {
        case 1: return {t.p0, t.p1};
        case 2: return {t.p2, t.p0};
        default: return {t.p1, t.p2};
    }
}

/// The corner of a two-bit region code (3 p0, 5 p1, 6 p2).
const ZrVector3& getRegionCorner(const ZrTriangle& t, int code) { return code == 3 ? t.p0 : code == 5 ? t.p1 : t.p2; }

/// The edge between the two corners of largest weight, nearest a point inside.
ZrLineSegment getNearestEdgeByWeights(const ZrTriangle& t, float w0, float w1, float w2) {
    if (w0 > w1) return {t.p0, w1 > w2 ? t.p1 : t.p2};
    return {t.p1, w0 > w2 ? t.p0 : t.p2};
}

/// The shared steps of the line and ray tests once the crossing X at t is
/// known: the depth to the nearest edge inside, else the nearest feature.
template <typename Linear, typename EdgeDistance, typename PointDistance>
bool writeTriangleLinear(const ZrTriangle& tri, const Linear& shape, float t, bool isRay, EdgeDistance edgeDistance,
                         PointDistance pointDistance, Contact* contact) {
    const ZrVector3 x = shape.from + shape.dir * t;
    float w0 = 0, w1 = 0, w2 = 0;
    const int code = getBarycentric(tri.p0, tri.p1, tri.p2, x, &w0, &w1, &w2);
    if (!contact) return code == 0;
    if (code == 0) {
        ZrVector3 v, e;
        float s = 0;
        const float q = getDistanceSqSegmentPointEx(getNearestEdgeByWeights(tri, w0, w1, w2), x, v, e, s);
        if (isRay && q > t * t)
            writeContact(contact, x, shape.dir, -t, 0, true);
        else
            writeContact(contact, e, (e - x).normalized(), -std::sqrt(q), 0, true);
        return true;
    }
    ZrVector3 target;
    float u = 0;
    if (code == 1 || code == 2 || code == 4) {
        const ZrLineSegment edge = getLinearRegionEdge(tri, code);
        float s = 0;
        edgeDistance(edge, &s, &u);
        target = edge.p0 + getSegmentFrame(edge).u * s;
    } else {
        target = getRegionCorner(tri, code);
        pointDistance(target, &u);
    }
    const ZrVector3 y = shape.from + shape.dir * u;
    writeContact(contact, y, (target - y).normalized(), (target - y).length(), 0, false);
    return false;
}

/// The triangle's record against a segment: coplanar, crossing or passing by.
bool getTriangleSegmentContact(const ZrTriangle& tri, const ZrLineSegment& segment, int mode, Contact* contact,
                               float* s) {
    const ZrVector3 n = getTriangleNormal(tri);
    const ZrPlane plane(n, -n.dot(tri.p0));
    const SegmentFrame f = getSegmentFrame(segment);
    const float h0 = getSignedDistance(plane, segment.p0), h1 = getSignedDistance(plane, segment.p1);
    if (std::fabs(n.dot(f.u)) < TOLERANCE && std::fmin(std::fabs(h0), std::fabs(h1)) < TOLERANCE)
        return getCoplanarContactTriangleSegment(tri, segment, n, h0, h1, contact, s, mode);
    if (isHitTriangleSegment(tri, segment))
        return getCrossingContactTriangleSegment(tri, segment, plane, h0, h1, contact, s, mode);

    // Passing by: the plane point nearest the segment decides the feature.
    Contact rec;
    float u = 0, d0 = 0, d1 = 0;
    (void)hitPlaneLineSegment(plane, segment, d0, d1, &rec, &u, true);
    const int code = classifyPointTriangle(tri.p0, tri.p1, tri.p2, rec.pos);
    if (code == 0) {
        if (contact) *contact = rec;
        writeOut(s, u);
        return false;
    }
    // An edge region names its edge; a corner region both edges meeting
    // there, the second winning a tie.
    static constexpr int EDGE_PAIRS[7][2] = {{0, 0}, {1, 0}, {2, 0}, {1, 2}, {4, 0}, {1, 4}, {2, 4}};
    float best = NO_CROSSING, bestS = 0;
    ZrVector3 onSegment, onEdge;
    for (int edgeCode : EDGE_PAIRS[code]) {
        if (edgeCode == 0) break;
        const ZrLineSegment edge = getLinearRegionEdge(tri, edgeCode);
        float sa = 0, sb = 0;
        const float d2 = getDistanceSqSegmentSegment(segment, edge, &sa, &sb, TOLERANCE);
        if (edgeCode == EDGE_PAIRS[code][0] || !(best < d2)) {
            best = d2;
            bestS = sa;
            onSegment = segment.p0 + f.u * sa;
            onEdge = edge.p0 + getSegmentFrame(edge).u * sb;
        }
    }
    writeContact(contact, onEdge, (onSegment - onEdge).normalized(), std::sqrt(best), 0, false);
    writeOut(s, bestS);
    return false;
}

}  // namespace

bool hitTriangleLine(const ZrTriangle& triangle, const ZrLine& line, Contact* contact, float* t) {
    const ZrVector3 n = getTriangleNormal(triangle);
    float tt = 0;
    // A triangle without area has no plane: every line counts as parallel.
    if (isDegenerateTriangle(triangle) || !castLinePlane(line, ZrPlane(n, -n.dot(triangle.p0)), &tt)) {
        writeOut(t, 0.0f);
        return hitTrianglePoint(triangle, line.from, contact);
    }
    writeOut(t, tt);
    return writeTriangleLinear(
        triangle, line, tt, false,
        [&](const ZrLineSegment& edge, float* s, float* u) {
            (void)getDistanceSqSegmentLine(edge, line, s, u, TOLERANCE);
        },
        [&](const ZrVector3& v, float* u) { (void)getDistanceSqLinePoint(line, v, u); }, contact);
}

bool hitTriangleRay(const ZrTriangle& triangle, const ZrRay& ray, Contact* contact, float* t) {
    const ZrVector3 n = getTriangleNormal(triangle);
    float tt = 0;
    if (isDegenerateTriangle(triangle) || !castRayPlane(ray, ZrPlane(n, -n.dot(triangle.p0)), &tt)) {
        writeOut(t, 0.0f);
        return hitTrianglePoint(triangle, ray.from, contact);
    }
    writeOut(t, tt);
    return writeTriangleLinear(
        triangle, ray, tt, true,
        [&](const ZrLineSegment& edge, float* s, float* u) {
            (void)getDistanceSqRaySegment(ray, edge, u, s, TOLERANCE);
        },
        [&](const ZrVector3& v, float* u) { (void)getDistanceSqRayPoint(ray, v, u); }, contact);
}

bool hitTriangleSegment(const ZrTriangle& triangle, const ZrLineSegment& segment, Contact* contact, float* s) {
    return getTriangleSegmentContact(triangle, segment, 0, contact, s);
}

bool hitTriangleCapsule(const ZrTriangle& triangle, const ZrCapsule& capsule, Contact* contactTriangle,
                        Contact* contactCapsule) {
    if ((capsule.p1 - capsule.p0).lengthSq() < TOLERANCE)
        return hitTriangleSphere(triangle, ZrSphere(capsule.p0, capsule.r), contactTriangle, contactCapsule);
    Contact rec;
    float q = 0;
    (void)getTriangleSegmentContact(triangle, capsule.axis(), 1, &rec, &q);
    const float sep = rec.dist - capsule.r;
    const bool hit = rec.dist < capsule.r;
    const ZrVector3 onAxis = capsule.p0 + getSegmentFrame(capsule.axis()).u * q;
    writeContact(contactTriangle, rec.pos, rec.normal, sep, rec.travel, hit);
    writeContact(contactCapsule, onAxis - rec.normal * capsule.r, -rec.normal, sep, 0, hit);
    return hit;
}

}  // namespace ZrCollision
