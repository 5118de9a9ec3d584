// Squared distances from points, lines, rays and segments to boxes and
// triangles. Each test of a box tries the cheap slab test first and returns 0
// when the shapes meet; the edge searches then look only at the box edges
// next to the regions of the end points.

#include "engine/geometry/ZrGeomMath.h"

#include <cmath>
#include <initializer_list>

namespace ZrCollision {

namespace {

int countBits(int code) { return __builtin_popcount(unsigned(code)); }

/// How far a point lies beyond the face of a one-bit region code; NO_CROSSING for other codes.
float getFaceDistance(const ZrAABB& box, const ZrVector3& p, int code) {
    for (int k = 0; k < 3; ++k) {
        if (code == (1 << (2 * k))) return box.minpos[k] - p[k];
        if (code == (2 << (2 * k))) return p[k] - box.maxpos[k];
    }
    return NO_CROSSING;
}

/// Passes to `add` the numbers of the box edges next to a region (a face's
/// four along x, then y, then z): edge 4j + 2a + b runs along axis j at the
/// maximum (a = 1) or minimum of axis j + 1 and (b) of axis j + 2, modulo 3.
template <typename Add>
void addRegionEdges(int code, Add add) {
    if (code & ~63) return;
    int side[3];
    for (int k = 0; k < 3; ++k) {
        const int bits = (code >> (2 * k)) & 3;
        if (bits == 3) return;
        side[k] = bits == 1 ? 0 : bits == 2 ? 1 : -1;
    }
    const int named = (side[0] >= 0) + (side[1] >= 0) + (side[2] >= 0);
    if (named == 1) {
        // The four edges around the face, along x, then y, then z.
        static constexpr int FACE_EDGES[3][2][4] = {{{4, 6, 8, 9}, {5, 7, 10, 11}},
                                                    {{0, 1, 8, 10}, {2, 3, 9, 11}},
                                                    {{0, 2, 4, 5}, {1, 3, 6, 7}}};
        const int axis = side[0] >= 0 ? 0 : side[1] >= 0 ? 1 : 2;
        for (int edge : FACE_EDGES[axis][side[axis]]) add(edge);
    } else if (named == 2) {
        const int j = side[0] < 0 ? 0 : side[1] < 0 ? 1 : 2;
        add(4 * j + 2 * side[(j + 1) % 3] + side[(j + 2) % 3]);
    } else if (named == 3) {
        // The three edges that end at the corner.
        for (int j = 0; j < 3; ++j) add(4 * j + 2 * side[(j + 1) % 3] + side[(j + 2) % 3]);
    }
}

/// `getSegmentFrame` of a box edge along axis j, without the general square
/// root: the other two components of p1 - p0 are exactly 0, so the length is
/// |L| and the direction L / |L| on axis j (a corner that is not finite takes
/// the general form).
SegmentFrame getAxisEdgeFrame(const ZrLineSegment& edge, int j) {
    const ZrVector3 a = edge.p1 - edge.p0;
    const float c[3] = {a.x, a.y, a.z};
    if (c[j == 2 ? 0 : j + 1] != 0 || c[j == 0 ? 2 : j - 1] != 0) return getSegmentFrame(edge);
    const double len = std::fabs(double(c[j]));
    SegmentFrame f;
    f.length = float(len);
    if (len > 0) {
        float u[3] = {0, 0, 0};
        u[j] = float(double(c[j]) / len);
        f.u = ZrVector3(u[0], u[1], u[2]);
    }
    return f;
}

}  // namespace

float getDistanceSqAABBPoint(const ZrAABB& box, const ZrVector3& p, ZrVector3& closest) {
    return getClosestAABBPoint(box, p, closest);
}

float getDistanceSqAABBPoint(const ZrAABB& box, const ZrVector3& p) {
    ZrVector3 closest;
    return getDistanceSqAABBPoint(box, p, closest);
}

float getDistanceSqOBBPoint(const ZrOBB& box, const ZrVector3& p, ZrVector3& closest) {
    const ZrVector3 local = getInverseFrame(box.coord).transformPoint(p);
    ZrVector3 localClosest;
    const float d2 = getDistanceSqAABBPoint(getLocalBox(box), local, localClosest);
    closest = box.coord.transformPoint(localClosest);
    return d2;
}

float getDistanceSqAABBLine(const ZrAABB& box, const ZrLine& line, float* t) {
    float tt = 0;
    if (intersectAABBLine(box, line, &tt)) {
        writeOut(t, tt);
        return 0;
    }
    // The faces across the direction; the edges parallel to a line along a
    // box axis are left out, their ends lie on the examined edges.
    int mask = 0;
    for (int k = 0; k < 3; ++k)
        if (line.dir[k] != 0) mask |= 3 << (2 * k);
    const float d2 = getDistanceSqAABBEdgesLine(box, line, mask, t);
    return d2 < NO_CROSSING ? d2 : NO_CROSSING;
}

float getDistanceSqAABBRay(const ZrAABB& box, const ZrRay& ray, float* t) {
    float tt = 0;
    if (intersectAABBRay(box, ray, &tt)) {
        writeOut(t, tt);
        return 0;
    }
    const int code = getAABBOutcode(box, ray.from);
    float best = NO_CROSSING;
    if (countBits(code) == 1) {
        const float g = getFaceDistance(box, ray.from, code);
        best = g * g;
    }
    int bits = code;
    for (int k = 0; k < 3; ++k) {
        if (ray.dir[k] < 0) bits |= 1 << (2 * k);
        if (ray.dir[k] > 0) bits |= 2 << (2 * k);
    }
    float te = 0;
    const float e = getDistanceSqAABBEdgesRay(box, ray, bits, &te);
    if (e < best) {
        writeOut(t, te);
        return e;
    }
    writeOut(t, 0.0f);
    return best;
}

float getDistanceSqAABBSegment(const ZrAABB& box, const ZrLineSegment& segment, float* t) {
    float tt = 0;
    if (intersectAABBSegment(box, segment, &tt)) {
        writeOut(t, tt);
        return 0;
    }
    return getDistanceSqAABBSegmentApart(box, segment, t);
}

float getDistanceSqAABBSegmentApart(const ZrAABB& box, const ZrLineSegment& segment, float* t) {
    float tt = 0;
    const SegmentFrame f = getSegmentFrame(segment);
    const int c0 = getAABBOutcode(box, segment.p0);
    const int c1 = getAABBOutcode(box, segment.p1);
    const int bits = countBits(c0);
    if (c0 == c1 && bits >= 1 && bits <= 3) {
        float d2 = 0;
        if (bits == 1) {
            // Both ends beyond one face: the nearer end (p1 on a tie).
            const float d0 = getFaceDistance(box, segment.p0, c0);
            const float d1 = getFaceDistance(box, segment.p1, c0);
            tt = d0 < d1 ? 0 : f.length;
            d2 = d0 < d1 ? d0 * d0 : d1 * d1;
        } else if (bits == 2) {
            ZrLineSegment edge;
            getAABBEdgeSegment(edge, box, c0);
            d2 = getDistanceSqSegmentSegment(segment, edge, &tt, nullptr, TOLERANCE);
        } else {
            ZrVector3 corner;
            getAABBCorner(corner, box, c0);
            d2 = getDistanceSqSegmentPoint(segment, corner, &tt);
        }
        writeOut(t, tt);
        return d2;
    }

    // Ends in different regions: the nearer face distance of the ends, then
    // the edges next to the segment point nearest the box centre and next to
    // both ends; those can miss the nearest edge when the segment passes a
    // corner between them, so the rest of the twelve follow. An edge replaces
    // the best pair only when strictly nearer, so each is measured once, and
    // one whose bounds lie farther than the best pair by more than rounding
    // can move a measured pair (see getSkipMargin) is not measured.
    const float d0 = getFaceDistance(box, segment.p0, c0);
    const float d1 = getFaceDistance(box, segment.p1, c1);
    float best = d1 > d0 ? d0 * d0 : d1 * d1;
    tt = d1 > d0 ? 0 : f.length;
    float s = 0;
    (void)getDistanceSqSegmentPoint(segment, f, (box.minpos + box.maxpos) * 0.5f, &s);
    int order[12];
    int count = 0;
    unsigned seen = 0;
    auto add = [&](int edge) {
        if (seen & (1u << edge)) return;
        seen |= 1u << edge;
        order[count++] = edge;
    };
    for (int code : {getAABBOutcode(box, segment.p0 + f.u * s), c0, c1}) addRegionEdges(code, add);
    for (int code : {1, 2}) addRegionEdges(code, add);
    for (int edge = 0; edge < 4; ++edge) add(edge);

    // Per axis the box's minimum and maximum, chosen by one bit of a corner
    // code (bit k set: the maximum on axis k). The corners are built from
    // single loads: filling a scratch array by axis number and reading it
    // back as a vector stalls on the store.
    const float xs[2] = {box.minpos.x, box.maxpos.x}, ys[2] = {box.minpos.y, box.maxpos.y},
                zs[2] = {box.minpos.z, box.maxpos.z};
    auto corner = [&](int bits) { return ZrVector3(xs[bits & 1], ys[bits >> 1 & 1], zs[bits >> 2 & 1]); };
    const PointBounds bounds(segment.p0, segment.p1);
    const float slack = 1e-5f * PointBounds(box.minpos, box.maxpos).extendScale(bounds.extendScale(1));
    float margin = getSkipMargin(best, slack);
    for (int i = 0; i < count; ++i) {
        const int edge = order[i];
        // Edge 4j + 2a + b runs along axis j from its minimum to its maximum,
        // at the maximum of axis j + 1 when a is set and of axis j + 2 when b is.
        const int j = edge >> 2, k1 = j == 2 ? 0 : j + 1, k2 = j == 0 ? 2 : j - 1;
        const int bits = (edge & 2 ? 1 << k1 : 0) | (edge & 1 ? 1 << k2 : 0);
        const ZrLineSegment edgeSegment{corner(bits), corner(bits | 1 << j)};
        if (bounds.getGapSq(PointBounds(edgeSegment.p0, edgeSegment.p1)) > margin) continue;
        float te = 0;
        const float d2 = getDistanceSqSegmentSegment(segment, f, edgeSegment, getAxisEdgeFrame(edgeSegment, j), &te,
                                                     nullptr, TOLERANCE);
        if (d2 < best) {
            best = d2;
            tt = te;
            margin = getSkipMargin(best, slack);
        }
    }
    writeOut(t, tt);
    return best;
}

float getDistanceSqSegmentPointEx(const ZrLineSegment& segment, const ZrVector3& q, ZrVector3& vector,
                                  ZrVector3& closest, float& t) {
    const SegmentFrame f = getSegmentFrame(segment);
    const ZrVector3 w = q - segment.p0;
    t = float(dotExt(f.u, w));
    if (t > f.length) t = f.length;
    if (!(t > 0)) t = 0;
    closest = segment.p0 + f.u * t;
    vector = w - f.u * t;
    return lengthSqExt(vector);
}

float getDistanceSqTrianglePoint(const ZrTriangle& triangle, const ZrVector3& q) {
    const ZrVector3 &p0 = triangle.p0, &p1 = triangle.p1, &p2 = triangle.p2;
    auto edge = [&](const ZrVector3& a, const ZrVector3& b) { return getNearestOnEdge(a, b, q).d2; };
    // A corner code names the region between the two edges that meet there.
    // Beside an obtuse corner that region also holds points nearer to the
    // inside of one of those edges than to the corner, so both edges are
    // measured (each includes the corner itself).
    switch (getBarycentric(p0, p1, p2, q)) {
        case 0: {
            // The plane distance g / |n| of the unnormalised normal, squared
            // (a normal too short to normalise is used as it is).
            const ZrVector3 n = (p2 - p0).cross(p1 - p0);
            const float g = n.dot(q - p0), nn = n.lengthSq();
            return nn < EPSILON * EPSILON ? g * g : g * g / nn;
        }
        case 1: return edge(p0, p1);
        case 2: return edge(p2, p0);
        case 3: return std::fmin(edge(p0, p1), edge(p2, p0));
        case 4: return edge(p1, p2);
        case 5: return std::fmin(edge(p0, p1), edge(p1, p2));
        case 6: return std::fmin(edge(p2, p0), edge(p1, p2));
        default:
            // A degenerate triangle has no face: the nearest of its three edges.
            return std::fmin(std::fmin(edge(p0, p1), edge(p1, p2)), edge(p2, p0));
    }
}

float getDistanceSqTriangleSegment(const ZrTriangle& triangle, const ZrLineSegment& segment, float* t) {
    const ZrVector3 &P0 = triangle.p0, &P1 = triangle.p1, &P2 = triangle.p2;
    const ZrLineSegment edges[3] = {{P0, P1}, {P2, P0}, {P1, P2}};
    const SegmentFrame f = getSegmentFrame(segment);
    float best = NO_CROSSING, tt = 0;
    auto considerEdge = [&](const ZrLineSegment& edge) {
        float te = 0;
        const float d2 = getDistanceSqSegmentSegment(segment, edge, &te, nullptr, TOLERANCE);
        if (d2 < best) {
            best = d2;
            tt = te;
        }
    };

    const ZrVector3 cross = (P1 - P0).cross(P2 - P0);
    if (cross.length() < EPSILON) {
        // A degenerate triangle has no plane: the nearest of its three edges.
        for (const ZrLineSegment& edge : edges) considerEdge(edge);
        writeOut(t, tt);
        return best;
    }
    const ZrVector3 n = cross.normalized();
    const float d = -n.dot(P0);

    // A crossing inside the triangle (edges widened by an absolute 0.01).
    const float g = n.dot(segment.p1 - segment.p0);
    if (!(-PARALLEL_TOLERANCE < g && g < PARALLEL_TOLERANCE)) {
        const float s = -(n.dot(segment.p0) + d) / g;
        if (s >= 0 && s <= 1) {
            const ZrVector3 x = segment.p0 + f.u * (s * f.length);
            const ZrVector3* corners[3] = {&P0, &P1, &P2};
            bool inside = true;
            for (int i = 0; i < 3 && inside; ++i) {
                const ZrVector3& pi = *corners[i];
                const ZrVector3& pj = *corners[(i + 1) % 3];
                inside = !((pi - x).cross(pj - pi).dot(n) < -0.01f);
            }
            if (inside) {
                writeOut(t, s * f.length);
                return 0;
            }
        }
    }

    // The ends over the face, then the edges next to the ends' regions. A
    // corner region names both edges that meet there: either can be the nearer.
    const int c0 = classifyPointTriangle(P0, P1, P2, segment.p0);
    const int c1 = classifyPointTriangle(P0, P1, P2, segment.p1);
    if (c0 == 0) {
        const float g0 = n.dot(segment.p0) + d;
        best = g0 * g0;
    }
    if (c1 == 0) {
        const float g1 = n.dot(segment.p1) + d;
        if (g1 * g1 < best) {
            best = g1 * g1;
            tt = f.length;
        }
    }
    for (int code : {c0, c1})
        for (int bit = 0; bit < 3; ++bit)
            if (code & (1 << bit)) considerEdge(edges[bit]);
    writeOut(t, tt);
    return best;
}

}  // namespace ZrCollision
