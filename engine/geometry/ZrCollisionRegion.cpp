// Region codes and edges of boxes, triangle regions, interval comparison and
// polygon clipping: the small routines the box, triangle and convex queries share.

#include "engine/geometry/ZrGeomMath.h"
#include "engine/geometry/convex/ZrCollisionBoxRegion.h"

namespace ZrCollision {

namespace {

/// Per axis the side a region code names: -1 none, 0 the minimum, 1 the
/// maximum. Returns how many axes the code names, or -1 when it names both
/// sides of one axis or unknown bits.
int decodeRegionSides(int code, int side[3]) {
    if (code & ~63) return -1;
    int named = 0;
    for (int k = 0; k < 3; ++k) {
        const int bits = (code >> (2 * k)) & 3;
        if (bits == 3) return -1;
        side[k] = bits == 1 ? 0 : bits == 2 ? 1 : -1;
        named += side[k] >= 0;
    }
    return named;
}

ZrVector3 getRegionCorner(const ZrAABB& box, const int side[3]) {
    ZrVector3 c;
    for (int k = 0; k < 3; ++k) c[k] = side[k] == 1 ? box.maxpos[k] : box.minpos[k];
    return c;
}

/// Calls `visit(edge)` for the numbered box edges that the mask of region
/// `code` marks, in the order of their numbers.
template <typename Visit>
void forEachMaskedEdge(const ZrAABB& box, int code, Visit visit) {
    uint8_t flags[AABB_EDGE_NUM];
    getAABBEdgeMask(code, flags);
    ZrLineSegment edge;
    for (int i = 0; i < AABB_EDGE_NUM; ++i)
        if (getAABBEdge(box, edge, flags, i)) visit(edge);
}

}  // namespace

int getAABBOutcode(const ZrAABB& box, const ZrVector3& p) {
    int code = 0;
    for (int k = 0; k < 3; ++k) {
        if (p[k] < box.minpos[k])
            code |= 1 << (2 * k);
        else if (p[k] > box.maxpos[k])
            code |= 2 << (2 * k);
    }
    return code;
}

int getAABBFeatureSegments(ZrLineSegment* segments, const ZrAABB& box, int code) {
    int side[3];
    switch (decodeRegionSides(code, side)) {
        case 1: {
            ZrVector3 p[4];
            (void)getAABBFace(p[0], p[1], p[2], p[3], box, code);
            for (int i = 0; i < 4; ++i) segments[i] = {p[i], p[(i + 1) % 4]};
            return 4;
        }
        case 2: return getAABBEdgeSegment(segments[0], box, code) ? 1 : 0;
        case 3: {
            // From the corner along each axis to the box's other side.
            const ZrVector3 corner = getRegionCorner(box, side);
            for (int j = 0; j < 3; ++j) {
                segments[j].p0 = corner;
                segments[j].p1 = corner;
                segments[j].p1[j] = side[j] == 1 ? box.minpos[j] : box.maxpos[j];
            }
            return 3;
        }
        default: return 0;
    }
}

bool getAABBEdgeSegment(ZrLineSegment& edge, const ZrAABB& box, int code) {
    int side[3];
    if (decodeRegionSides(code, side) != 2) return false;
    const int j = side[0] < 0 ? 0 : side[1] < 0 ? 1 : 2;
    side[j] = 0;
    edge.p0 = getRegionCorner(box, side);
    edge.p1 = edge.p0;
    edge.p1[j] = box.maxpos[j];
    return true;
}

bool getAABBCorner(ZrVector3& corner, const ZrAABB& box, int code) {
    int side[3];
    if (decodeRegionSides(code, side) != 3) return false;
    corner = getRegionCorner(box, side);
    return true;
}

float getDistanceSqAABBEdgesLine(const ZrAABB& box, const ZrLine& line, int bits, float* t) {
    float best = NO_CROSSING, bestT = 0;
    forEachMaskedEdge(box, bits, [&](const ZrLineSegment& e) {
        float tt = 0;
        const float d2 = getDistanceSqSegmentLine(e, line, nullptr, &tt, TOLERANCE);
        if (d2 < best) {
            best = d2;
            bestT = tt;
        }
    });
    writeOut(t, bestT);
    return best;
}

float getDistanceSqAABBEdgesRay(const ZrAABB& box, const ZrRay& ray, int bits, float* t) {
    float best = NO_CROSSING, bestT = 0;
    forEachMaskedEdge(box, bits, [&](const ZrLineSegment& e) {
        float tt = 0;
        const float d2 = getDistanceSqRaySegment(ray, e, &tt, nullptr, TOLERANCE);
        if (d2 < best) {
            best = d2;
            bestT = tt;
        }
    });
    writeOut(t, bestT);
    return best;
}

int getBarycentric(const ZrVector3& p0, const ZrVector3& p1, const ZrVector3& p2, const ZrVector3& x, float* w0,
                   float* w1, float* w2) {
    // Solving q = w1 e1 + w2 e2 in the plane (normal equations of the 2x2 system).
    const ZrVector3 e1 = p1 - p0, e2 = p2 - p0, q = x - p0;
    const float e11 = e1.dot(e1), e22 = e2.dot(e2), e12 = e1.dot(e2);
    const float q1 = q.dot(e1), q2 = q.dot(e2);
    const float den = e11 * e22 - e12 * e12;
    if (!(den > 0)) {
        // Collinear or coincident corners span no plane.
        writeOut(w0, 0.0f);
        writeOut(w1, 0.0f);
        writeOut(w2, 0.0f);
        return 7;
    }
    const float b1 = (q1 * e22 - q2 * e12) / den;
    const float b2 = (q2 * e11 - q1 * e12) / den;
    const float b0 = 1.0f - b1 - b2;
    writeOut(w0, b0);
    writeOut(w1, b1);
    writeOut(w2, b2);
    return 4 * (b0 < 0) + 2 * (b1 < 0) + (b2 < 0);
}

void classifyPointsTriangle(int codes[2], const ZrTriangle& triangle, const ZrVector3& a, const ZrVector3& b) {
    codes[0] = classifyPointTriangle(triangle.p0, triangle.p1, triangle.p2, a);
    codes[1] = classifyPointTriangle(triangle.p0, triangle.p1, triangle.p2, b);
}

int overlapIntervals(float lo1, float hi1, float lo2, float hi2, float& separation, uint8_t& side) {
    if ((lo1 == hi1 && lo2 == hi2) || (lo1 == lo2 && hi1 == hi2)) return 2;
    if (lo1 >= hi2) {
        separation = lo1 - hi2;
        side = 0;
        return 0;
    }
    if (lo2 >= hi1) {
        separation = lo2 - hi1;
        side = 1;
        return 0;
    }
    const float a = lo2 - hi1, b = lo1 - hi2;
    if (a > b) {
        separation = a;
        side = 1;
    } else {
        separation = b;
        side = 0;
    }
    return 1;
}

bool clipPolygonPlane(const ZrPlane& plane, const ZrVector3* points, int count, ZrVector3* outPoints,
                      float* outValues, int* outCount) {
    *outCount = 0;
    if (count <= 0) return false;
    const ZrVector3 n = plane.normal();
    int out = 0;
    // Edges from the last point to the first, then onward.
    ZrVector3 prev = xyz(points[count - 1]);
    float vPrev = n.dot(prev) + plane.d;
    for (int i = 0; i < count; ++i) {
        const ZrVector3 cur = xyz(points[i]);
        const float vCur = n.dot(cur) + plane.d;
        if (vPrev >= 0) {
            outPoints[out] = prev;
            outValues[out] = vPrev;
            ++out;
        }
        // A previous point exactly on the plane gives no crossing point.
        if ((vPrev > 0 && vCur < 0) || (vPrev < 0 && vCur > 0)) {
            outPoints[out] = prev + (cur - prev) * vPrev / (vPrev - vCur);
            outValues[out] = 0;
            ++out;
        }
        prev = cur;
        vPrev = vCur;
    }
    *outCount = out;
    return out > 0;
}

}  // namespace ZrCollision
