// Overlap of a triangle with a box, an oriented box and another triangle.

#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/ZrGeomMath.h"

#include <algorithm>
#include <cmath>

namespace ZrCollision {

namespace {

/// Cosine above which two triangles count as facing the same way.
constexpr float SAME_ORIENTATION = 0.99999988f;

}  // namespace

bool isHitTriangleAABB(const ZrTriangle& triangle, const ZrAABB& box) {
    const ZrVector3 c = (box.minpos + box.maxpos) * 0.5f;
    const ZrVector3 h = box.maxpos - c;
    const ZrVector3 q[3] = {triangle.p0 - c, triangle.p1 - c, triangle.p2 - c};
    const ZrVector3 e[3] = {q[1] - q[0], q[2] - q[1], q[0] - q[2]};
    const ZrVector3 axes[3] = {AXIS_X, AXIS_Y, AXIS_Z};
    for (const ZrVector3& boxAxis : axes)
        for (const ZrVector3& edge : e) {
            const ZrVector3 a = boxAxis.cross(edge);
            const float p0 = a.dot(q[0]), p1 = a.dot(q[1]), p2 = a.dot(q[2]);
            const float rho = std::fabs(a.x) * h.x + std::fabs(a.y) * h.y + std::fabs(a.z) * h.z;
            if (std::min({p0, p1, p2}) > rho || std::max({p0, p1, p2}) < -rho) return false;
        }
    for (int k = 0; k < 3; ++k) {
        const float lo = std::min({triangle.p0[k], triangle.p1[k], triangle.p2[k]});
        const float hi = std::max({triangle.p0[k], triangle.p1[k], triangle.p2[k]});
        if (!(lo <= box.maxpos[k] && box.minpos[k] <= hi)) return false;
    }
    const ZrVector3 n = getTriangleNormal(triangle);
    return isHitAABBPlane(box, ZrPlane(n, -n.dot(triangle.p0)));
}

bool isHitTriangleOBB(const ZrTriangle& triangle, const ZrOBB& box) {
    const ZrMatrix44 inv = getInverseFrame(box.coord);
    const ZrTriangle local{inv.transformPoint(triangle.p0), inv.transformPoint(triangle.p1),
                           inv.transformPoint(triangle.p2)};
    return isHitTriangleAABB(local, getLocalBox(box));
}

bool isHitTriangleTriangle(const ZrTriangle& a, const ZrTriangle& b) {
    const TriangleNormal normalA = getTriangleNormalSpan(a);
    const ZrVector3& nA = normalA.n;
    const ZrVector3 nB = getTriangleNormal(b);
    // The edge test of A, its span known once.
    auto insideA = [&](const ZrVector3& q) { return normalA.spans && passesTriangleEdgeTestSpanning(a, nA, q); };
    const ZrLineSegment edgesB[3] = {{b.p0, b.p1}, {b.p0, b.p2}, {b.p1, b.p2}};
    if (nA.dot(nB) >= SAME_ORIENTATION) {
        for (const ZrLineSegment& edge : edgesB) {
            ZrVector3 point;
            float t = 0;
            if (intersectTriangleSegment(a, edge, point, t)) return true;
        }
        return false;
    }
    const ZrPlane plane(nA, -nA.dot(a.p0));
    const float d0 = getSignedDistance(plane, b.p0), d1 = getSignedDistance(plane, b.p1),
                d2 = getSignedDistance(plane, b.p2);
    if ((d0 > 0 && d1 > 0 && d2 > 0) || (d0 < 0 && d1 < 0 && d2 < 0)) return false;
    // The first crossing is P0, the last P1; a single crossing stands for both.
    ZrVector3 crossings[2];
    int found = 0;
    for (const ZrLineSegment& edge : edgesB) {
        Contact rec;
        if (!castLineSegmentPlane(edge, plane, nullptr, &rec)) continue;
        // Read by component: the record's fields were just stored one by one,
        // and a 16-byte load of them would wait for the stores to drain.
        const ZrVector3 at(rec.pos.x, rec.pos.y, rec.pos.z);
        crossings[found == 0 ? 0 : 1] = at;
        if (found == 0) crossings[1] = at;
        ++found;
    }
    // B's edges all lie within the parallel tolerance of the plane without
    // crossing it: there is no crossing to test.
    if (found == 0) return false;
    const ZrVector3& p0 = crossings[0];
    const ZrVector3& p1 = crossings[1];
    if (insideA(p0) || insideA(p1)) return true;
    const ZrLineSegment edgesA[3] = {{a.p0, a.p1}, {a.p0, a.p2}, {a.p1, a.p2}};
    const bool point = (p1 - p0).lengthSq() < EPSILON;
    // An edge whose bounds lie clearly farther from the crossing's than the
    // tolerance reaches cannot come within it (see getSkipMargin).
    const PointBounds crossing(p0, p1);
    const float scale = PointBounds(a.p0, a.p1, a.p2).extendScale(crossing.extendScale(1));
    const float reach = getSkipMargin(TOLERANCE, 1e-5f * scale);
    for (const ZrLineSegment& edge : edgesA) {
        if (crossing.getGapSq(PointBounds(edge.p0, edge.p1)) > reach) continue;
        const float d2 = point ? getDistanceSqSegmentPoint(edge, p0)
                               : getDistanceSqSegmentSegment({p0, p1}, edge, nullptr, nullptr, TOLERANCE);
        if (d2 < TOLERANCE) return true;
    }
    return false;
}

}  // namespace ZrCollision
