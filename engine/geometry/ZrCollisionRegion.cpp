// Region codes and edges of boxes, triangle regions, interval comparison and
// polygon clipping: the small routines the box, triangle and convex queries share.

#include "engine/geometry/ZrGeomMath.h"

namespace ZrCollision {

namespace {

/// Per axis the side a region code names: -1 none, 0 the minimum, 1 the
/// maximum. False when a code names both sides of one axis or unknown bits.
bool decodeRegion(int code, int side[3]) {
    if (code & ~63) return false;
    for (int k = 0; k < 3; ++k) {
        const int bits = (code >> (2 * k)) & 3;
        if (bits == 3) return false;
        side[k] = bits == 1 ? 0 : bits == 2 ? 1 : -1;
    }
    return true;
}

ZrVector3 getCorner(const ZrAABB& box, const int side[3]) {
    ZrVector3 c;
    for (int k = 0; k < 3; ++k) c[k] = side[k] == 1 ? box.maxpos[k] : box.minpos[k];
    return c;
}

/// The box edge along axis j at the sides `side` of the two other axes.
ZrLineSegment getEdgeAlong(const ZrAABB& box, int j, const int side[3]) {
    int s[3] = {side[0], side[1], side[2]};
    s[j] = 0;
    ZrLineSegment e;
    e.p0 = getCorner(box, s);
    e.p1 = e.p0;
    e.p1[j] = box.maxpos[j];
    return e;
}

int getFaceBit(int axis, int side) { return (side == 0 ? 1 : 2) << (2 * axis); }

/// Walks the twelve box edges in a fixed order (along x, then y, then z),
/// keeping those that bound a face named by `bits` (every edge for 0).
template <typename Visit>
void forEachFaceEdge(const ZrAABB& box, int bits, Visit visit) {
    for (int j = 0; j < 3; ++j) {
        const int k1 = (j + 1) % 3, k2 = (j + 2) % 3;
        for (int s1 = 0; s1 < 2; ++s1)
            for (int s2 = 0; s2 < 2; ++s2) {
                if (bits != 0 && !(bits & (getFaceBit(k1, s1) | getFaceBit(k2, s2)))) continue;
                int side[3];
                side[j] = 0;
                side[k1] = s1;
                side[k2] = s2;
                visit(getEdgeAlong(box, j, side));
            }
    }
}

}  // namespace

int getRegionAABBPoint(const ZrAABB& box, const ZrVector3& p) {
    int code = 0;
    for (int k = 0; k < 3; ++k) {
        if (p[k] < box.minpos[k])
            code |= 1 << (2 * k);
        else if (p[k] > box.maxpos[k])
            code |= 2 << (2 * k);
    }
    return code;
}

int getEdgesAABB(ZrLineSegment* edges, const ZrAABB& box, int code) {
    int side[3];
    if (!decodeRegion(code, side)) return 0;
    const int named = (side[0] >= 0) + (side[1] >= 0) + (side[2] >= 0);
    int count = 0;
    if (named == 1) {
        forEachFaceEdge(box, code, [&](const ZrLineSegment& e) { edges[count++] = e; });
    } else if (named == 2) {
        getEdgeAABB(edges[0], box, code);
        count = 1;
    } else if (named == 3) {
        for (int j = 0; j < 3; ++j) {
            // The edge along j that ends at the corner.
            edges[count++] = getEdgeAlong(box, j, side);
        }
    }
    return count;
}

void getEdgeAABB(ZrLineSegment& edge, const ZrAABB& box, int code) {
    int side[3] = {-1, -1, -1};
    (void)decodeRegion(code, side);
    const int j = side[0] < 0 ? 0 : side[1] < 0 ? 1 : 2;
    edge = getEdgeAlong(box, j, side);
}

void getCornerAABB(ZrVector3& corner, const ZrAABB& box, int code) {
    int side[3] = {-1, -1, -1};
    (void)decodeRegion(code, side);
    corner = getCorner(box, side);
}

float getDistanceSqAABBEdgesLine(const ZrAABB& box, const ZrLine& line, int bits, float* t) {
    float best = NO_CROSSING, bestT = 0;
    forEachFaceEdge(box, bits, [&](const ZrLineSegment& e) {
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
    forEachFaceEdge(box, bits, [&](const ZrLineSegment& e) {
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

int getTriangleRegion(const ZrVector3& p0, const ZrVector3& p1, const ZrVector3& p2, const ZrVector3& x, float* w0,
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

void classifyLineSegmentTriangle(int codes[2], const ZrTriangle& triangle, const ZrVector3& a, const ZrVector3& b) {
    codes[0] = classifyPointTriangle(triangle.p0, triangle.p1, triangle.p2, a);
    codes[1] = classifyPointTriangle(triangle.p0, triangle.p1, triangle.p2, b);
}

int classifyIntervals(float lo1, float hi1, float lo2, float hi2, float& separation, uint8_t& side) {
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

bool clipPolygonByPlane(const ZrPlane& plane, const ZrVector3* points, int count, ZrVector3* outPoints,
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
