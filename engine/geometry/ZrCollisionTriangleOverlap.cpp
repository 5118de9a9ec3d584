// Overlap of a triangle with a box, an oriented box and another triangle.

#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/ZrGeomMath.h"

#include <algorithm>
#include <cmath>

namespace ZrCollision {

namespace {

/// Cosine above which two triangles count as facing the same way.
constexpr float SAME_ORIENTATION = 0.99999988f;

/// Whether B faces the way of A's unit normal nA: the cosine of nA and B's
/// normal reaches SAME_ORIENTATION. Most pairs are told apart from B's
/// unnormalised normal c: below a cosine of about 0.99995 ((nA.c)^2 under
/// 0.9999 |c|^2, or nA.c negative) the normalised cosine, which rounding
/// moves by a few units of 1e-7, cannot reach SAME_ORIENTATION; B's normal
/// is normalised only above that. (Products that underflow or overflow fail
/// the shortcut and take the full test.)
bool isSameOrientation(const ZrVector3& nA, const ZrTriangle& b) {
    const ZrVector3 c = (b.p1 - b.p0).cross(b.p2 - b.p0);
    const float k = nA.dot(c);
    if (k < 0 || k * k < 0.9999f * c.lengthSq()) return false;
    return nA.dot(c.normalized()) >= SAME_ORIENTATION;
}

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
    // The edge test of A, its span known once.
    auto insideA = [&](const ZrVector3& q) { return normalA.spans && passesTriangleEdgeTestWide(a, nA, q); };
    const ZrLineSegment edgesB[3] = {{b.p0, b.p1}, {b.p0, b.p2}, {b.p1, b.p2}};
    if (isSameOrientation(nA, b)) {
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
    // Each is the crossing point of castLineSegmentPlane, formed here with its
    // arithmetic (the start's signed distance is the one just taken) but
    // without the travel along the edge, which needs the edge's length.
    const float starts[3] = {d0, d0, d1};
    ZrVector3 crossings[2];
    int found = 0;
    for (int i = 0; i < 3; ++i) {
        const ZrLineSegment& edge = edgesB[i];
        const ZrVector3 along = edge.p1 - edge.p0;
        const float g = nA.dot(along);
        if (-PARALLEL_TOLERANCE < g && g < PARALLEL_TOLERANCE) continue;
        const float t = -starts[i] / g;
        if (t < 0 || t > 1) continue;
        const ZrVector3 at = edge.p0 + along * t;
        crossings[found == 0 ? 0 : 1] = at;
        if (found++ > 0) continue;
        // P0 inside A decides the pair whatever the later crossings are.
        crossings[1] = at;
        if (insideA(at)) return true;
    }
    // B's edges all lie within the parallel tolerance of the plane without
    // crossing it: there is no crossing to test.
    if (found == 0) return false;
    const ZrVector3& p0 = crossings[0];
    const ZrVector3& p1 = crossings[1];
    // P0 is outside A; a single crossing stands for P1 too.
    if (found > 1 && insideA(p1)) return true;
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
