// Triangle region codes, the contact of a segment in a triangle's plane, and
// the contacts of segments and spheres with the ground grid's cells.

#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/ZrGeomMath.h"

#include <cmath>
#include <initializer_list>

namespace ZrCollision {

namespace {

/// A cell seen through its four corners and its region code.
struct CellFrame {
    ZrVector3 c[4];
    ZrPlane plane;
};

/// The cell edge of a one-bit cell region code: 1 c0-c1, 2 c2-c3, 4 c0-c2, 8 c1-c3.
ZrLineSegment getCellEdge(const CellFrame& cell, int bit) {
    ZrLineSegment edge;
    ZrVector3 corner;
    (void)getCellFeature(cell.c, bit, edge, corner);
    return edge;
}

/// The nearest pair so far between a segment and some edges.
struct NearestEdge {
    float d2 = NO_CROSSING;
    float s = 0;
    ZrVector3 onEdge;

    /// Keeps the edge when it is strictly nearer than the ones before.
    void consider(const ZrLineSegment& segment, const ZrLineSegment& edge) {
        float sa = 0, sb = 0;
        const float e2 = getDistanceSqSegmentSegment(segment, edge, &sa, &sb, TOLERANCE);
        if (e2 < d2) {
            d2 = e2;
            s = sa;
            onEdge = edge.p0 + getSegmentFrame(edge).u * sb;
        }
    }
};

/// The segment against a cell: the plane contact on the cell's face, else the
/// nearest cell edge (of an edge region, or the nearer of a corner's two).
template <typename Region>
bool hitSegmentCell(const ZrLineSegment& segment, const CellFrame& cell, bool crossing, Region region, float& s,
                    Contact& contact) {
    Contact rec;
    float d0 = 0, d1 = 0;
    const bool onPlane = hitPlaneLineSegment(cell.plane, segment, d0, d1, &rec, &s, crossing);
    const SegmentFrame f = getSegmentFrame(segment);
    ZrVector3 q = rec.pos;
    if (onPlane) {
        // Where the segment crosses the plane within its length, the crossing
        // point decides the region; otherwise the reported point does.
        float along = 0;
        if (castLineSegmentPlane(segment, cell.plane, &along)) s = along;
        q = segment.p0 + f.u * s;
    }
    const int code = region(q);
    if (code == 0) {
        contact = rec;
        return onPlane;
    }
    NearestEdge best;
    for (int bit : {code & 3, code & 12})
        if (bit != 0) best.consider(segment, getCellEdge(cell, bit));
    s = best.s;
    const ZrVector3 onEdge = best.onEdge;
    const ZrVector3 v = segment.p0 + f.u * s - onEdge;
    const float len = v.length();
    const bool hit = len < EPSILON;
    writeContact(&contact, onEdge, v.normalized(), len, 0, hit);
    return hit;
}

}  // namespace

int getRectRegion(const RectXZ& rect, const ZrVector3& q) {
    int code = 0;
    if (q.x < rect.x0)
        code |= 1;
    else if (q.x > rect.x2)
        code |= 2;
    if (q.z < rect.z0)
        code |= 4;
    else if (q.z > rect.z3)
        code |= 8;
    return code;
}

int getQuadRegion(const Quad& quad, const ZrVector3& q) {
    const ZrVector3 v = q - quad.c0;
    const float a = v.dot(quad.u1), b = v.dot(quad.u2);
    int code = 0;
    if (a < 0)
        code |= 1;
    else if (a > quad.len1)
        code |= 2;
    if (b < 0)
        code |= 4;
    else if (b > quad.len2)
        code |= 8;
    return code;
}

int getCellFeature(const ZrVector3 corners[4], int code, ZrLineSegment& edge, ZrVector3& corner) {
    const int first = code & 3, second = code & 12;
    if (first == 3 || second == 12 || (code & ~15) != 0 || code == 0) return 0;
    if (first == 0 || second == 0) {
        switch (first | second) {
            case 1: edge = {corners[0], corners[1]}; break;
            case 2: edge = {corners[2], corners[3]}; break;
            case 4: edge = {corners[0], corners[2]}; break;
            default: edge = {corners[1], corners[3]}; break;
        }
        return 1;
    }
    // Corner codes: 5 c0, 6 c2, 9 c1, 10 c3.
    corner = corners[(first == 2 ? 2 : 0) + (second == 8 ? 1 : 0)];
    return 2;
}

int classifyPointTriangle(const ZrVector3& p0, const ZrVector3& p1, const ZrVector3& p2, const ZrVector3& q) {
    const ZrVector3 e1 = p1 - p0, e2 = p2 - p0, w = q - p0;
    const float e11 = e1.dot(e1), e22 = e2.dot(e2), e12 = e1.dot(e2);
    const float den = e11 * e22 - e12 * e12;
    // s = S / den and t = T / den, compared without the division.
    const float S = e22 * w.dot(e1) - e12 * w.dot(e2);
    const float T = e11 * w.dot(e2) - e12 * w.dot(e1);
    if (S + T <= den) {
        if (S < 0 && T < 0) return 3;
        if (S < 0) return 2;
        if (T < 0) return 1;
        return 0;
    }
    if (S < 0) return 6;
    if (T < 0) return 5;
    return 4;
}

bool getCoplanarContactTriangleSegment(const ZrTriangle& triangle, const ZrLineSegment& segment,
                                       const ZrVector3& normal, float /*d0*/, float /*d1*/, Contact* contact,
                                       float* s, int /*mode*/) {
    int codes[2];
    classifyPointsTriangle(codes, triangle, segment.p0, segment.p1);
    // A triangle without area classifies every point as inside; it has no
    // inside, only its edges.
    if (!isDegenerateTriangle(triangle) && (codes[0] == 0 || codes[1] == 0)) {
        // The parameter stays 0 also when p1 is the end inside; callers read pos.
        writeContact(contact, codes[0] == 0 ? segment.p0 : segment.p1, normal, 0, 0, true);
        writeOut(s, 0.0f);
        return true;
    }
    const ZrLineSegment edges[3] = {{triangle.p0, triangle.p1}, {triangle.p1, triangle.p2}, {triangle.p2, triangle.p0}};
    NearestEdge best;
    for (const ZrLineSegment& edge : edges) best.consider(segment, edge);
    writeOut(s, best.s);
    const SegmentFrame f = getSegmentFrame(segment);
    if (best.d2 < TOLERANCE) {
        // The segment crosses an edge: touching, with the normal against the segment.
        writeContact(contact, best.onEdge, -f.u, 0, 0, true);
    } else {
        const ZrVector3 v = segment.p0 + f.u * best.s - best.onEdge;
        const float len = std::sqrt(best.d2);
        writeContact(contact, best.onEdge, v / len, len, 0, false);
    }
    return false;
}

bool hitLineSegmentRectXZ(const ZrLineSegment& segment, const RectXZ& rect, float& s, Contact& contact) {
    CellFrame cell;
    cell.c[0] = ZrVector3(rect.x0, rect.y, rect.z0);
    cell.c[1] = ZrVector3(rect.x1, rect.y, rect.z1);
    cell.c[2] = ZrVector3(rect.x2, rect.y, rect.z2);
    cell.c[3] = ZrVector3(rect.x3, rect.y, rect.z3);
    cell.plane = ZrPlane(AXIS_Y, -rect.y);
    return hitSegmentCell(segment, cell, false, [&](const ZrVector3& q) { return getRectRegion(rect, q); }, s,
                          contact);
}

bool hitLineSegmentQuad(const ZrLineSegment& segment, const Quad& quad, float& s, Contact& contact) {
    CellFrame cell;
    cell.c[0] = quad.c0;
    cell.c[1] = quad.c1;
    cell.c[2] = quad.c2;
    cell.c[3] = quad.c3;
    cell.plane = ZrPlane(quad.n, quad.d);
    return hitSegmentCell(segment, cell, true, [&](const ZrVector3& q) { return getQuadRegion(quad, q); }, s,
                          contact);
}

bool hitSphereQuad(const ZrSphere& sphere, const Quad& quad, Contact* contact, int* region) {
    // The region is read back from the record, so a caller without one still gets a defined answer.
    Contact local;
    Contact& rec = contact ? *contact : local;
    const ZrVector3 c = sphere.pos();
    const ZrVector3 n = xyz(quad.n);
    const float h = n.dot(c) - n.dot(quad.c0);
    const bool touching = sphere.r > std::fabs(h);
    if (h > 0)
        writeContact(&rec, c - n * sphere.r, -n, h - sphere.r, 0, touching);
    else
        writeContact(&rec, c + n * sphere.r, n, -sphere.r - h, 0, touching);
    if (!touching) return false;
    const int code = getQuadRegion(quad, rec.pos);
    writeOut(region, code);
    if (code == 0) return true;
    const ZrVector3 corners[4] = {quad.c0, quad.c1, quad.c2, quad.c3};
    ZrLineSegment edge;
    ZrVector3 corner;
    if (getCellFeature(corners, code, edge, corner) == 1)
        return hitCapsulePoint({edge.p0, edge.p1, sphere.r}, c, &rec);
    return hitSpherePoint(ZrSphere(corner, sphere.r), c, &rec);
}

}  // namespace ZrCollision
