// Triangle contact tests against axis-aligned and oriented boxes.

#include "engine/geometry/ZrGeomMath.h"

#include <cmath>
#include <initializer_list>

namespace ZrCollision {

namespace {

/// How far to move the triangle out of the box, as a multiple of its depth.
constexpr float TRIANGLE_BOX_PUSH_OUT = 1.1f;

/// The triangle's record from the box's record against one of its edges,
/// at the edge parameter t.
void writeEdgeSide(const ZrLineSegment& edge, float t, const Contact& boxRec, Contact* contactTriangle) {
    writeContact(contactTriangle, edge.p0 + getSegmentFrame(edge).u * t, -boxRec.normal, boxRec.dist, boxRec.travel,
                 boxRec.hit);
}

/// Whether the triangle and the box lie `dist` apart (less rounding) along the
/// line from the box point `onBox` to the triangle point `onTriangle`.
bool isGapAlong(const ZrTriangle& triangle, const ZrAABB& box, const ZrVector3& onTriangle, const ZrVector3& onBox,
                float dist) {
    const ZrVector3 d = onTriangle - onBox;
    const float len = d.length();
    if (!(len > 0)) return false;
    const ZrVector3 w = d / len;
    float boxTop = 0;
    for (int k = 0; k < 3; ++k) boxTop += w[k] * (w[k] >= 0 ? box.maxpos[k] : box.minpos[k]);
    const float a = w.dot(triangle.p0), b = w.dot(triangle.p1), c = w.dot(triangle.p2);
    const float triangleBottom = a < b ? (a < c ? a : c) : (b < c ? b : c);
    const float scale = PointBounds(box.minpos, box.maxpos).extendScale(
        PointBounds(triangle.p0, triangle.p1, triangle.p2).extendScale(1));
    return triangleBottom - boxTop >= dist - 1e-5f * scale;
}

/// getOutsideContactTriangleAABB with the triangle's normal given (getTriangleNormalSpan of it).
bool getOutsideContact(const ZrTriangle& triangle, const TriangleNormal& normal, const ZrAABB& box,
                       Contact* contactTriangle, Contact* contactBox) {
    const ZrLineSegment edges[3] = {{triangle.p0, triangle.p1}, {triangle.p2, triangle.p0}, {triangle.p1, triangle.p2}};
    Contact rb, rt;
    if (!normal.spans) {
        // No plane to stand on: the nearest of the three edges.
        Contact best;
        for (const ZrLineSegment& edge : edges) {
            Contact rec;
            float t = 0;
            (void)hitAABBSegment(box, edge, &rec, &t);
            if (rec.dist < best.dist) {
                best = rec;
                writeEdgeSide(edge, t, rec, &rt);
                rb = rec;
            }
        }
        const bool hit = rb.dist <= 0;
        rt.hit = rb.hit = hit;
        if (contactTriangle) *contactTriangle = rt;
        if (contactBox) *contactBox = rb;
        return hit;
    }
    // The feature under the box's point nearest the plane: the pair is found
    // with one test in most placements.
    const ZrVector3& n = normal.n;
    const ZrPlane plane(n, -n.dot(triangle.p0));
    Contact rp;
    (void)hitAABBPlane(box, plane, &rb, &rp);
    const int code = classifyPointTriangle(triangle.p0, triangle.p1, triangle.p2, rp.pos);
    if (code == 0) {
        rt = rp;
    } else if (code == 1 || code == 2 || code == 4) {
        const ZrLineSegment& edge = edges[code == 1 ? 0 : code == 2 ? 1 : 2];
        float t = 0;
        (void)hitAABBSegment(box, edge, &rb, &t);
        writeEdgeSide(edge, t, rb, &rt);
    } else {
        const ZrVector3& corner = code == 3 ? triangle.p0 : code == 5 ? triangle.p1 : triangle.p2;
        (void)hitAABBPoint(box, corner, &rb);
        writeContact(&rt, corner, -rb.normal, rb.dist, rb.travel, rb.hit);
    }
    // That pair is the nearest one only when the foot lies over the face and
    // the box keeps to one side of the plane. Otherwise another edge, or a box
    // corner over the face, can come nearer (a tilted plane puts the foot
    // beyond one edge while the box passes closer to another), and a box
    // reaching through the plane beside the triangle gives the plane's depth,
    // no distance between the shapes at all. The nearest pair of two convex
    // solids that do not meet joins an edge of one to the other or a corner of
    // one to a face of the other; the box's faces and edges against the
    // triangle's edges are the three edge tests, the box's corners over the
    // face the rest. A pair replaces the first one only when strictly nearer.
    float best = code == 0 ? NO_CROSSING : rt.dist;
    // (A pair already touching or overlapping has nothing nearer, and a pair
    // whose shapes lie that far apart along the line through its points is
    // the nearest one: no pair can be nearer than the gap along any line.)
    if ((code != 0 || rb.dist < 0) && best > 0 && !isGapAlong(triangle, box, rt.pos, rb.pos, best)) {
        // The corners first: cheap, and a near one lets more edges be skipped.
        for (int k = 0; k < 8; ++k) {
            const ZrVector3 corner((k & 1) ? box.maxpos.x : box.minpos.x, (k & 2) ? box.maxpos.y : box.minpos.y,
                                   (k & 4) ? box.maxpos.z : box.minpos.z);
            const float g = getSignedDistance(plane, corner);
            if (!(std::fabs(g) < best)) continue;
            const ZrVector3 foot = corner - n * g;
            if (classifyPointTriangle(triangle.p0, triangle.p1, triangle.p2, foot) != 0) continue;
            best = std::fabs(g);
            const ZrVector3 toBox = g >= 0 ? n : -n;
            writeContact(&rt, foot, toBox, best, 0, false);
            writeContact(&rb, corner, -toBox, best, 0, false);
        }
        const int measured = code == 1 ? 0 : code == 2 ? 1 : code == 4 ? 2 : -1;
        const PointBounds boxBounds(box.minpos, box.maxpos);
        for (int i = 0; i < 3; ++i) {
            if (i == measured) continue;
            const ZrLineSegment& edge = edges[i];
            // The gap between the box and the edge's bounds is a lower bound.
            if (PointBounds(edge.p0, edge.p1).getGapSq(boxBounds) > best * best) continue;
            // Measured by its squared distance; the record is built for a nearer one only.
            float t = 0;
            const float d2 = getDistanceSqAABBSegment(box, edge, &t);
            if (!(d2 < best * best)) continue;
            Contact rec;
            if (d2 > 0)
                (void)hitAABBPoint(box, edge.p0 + getSegmentFrame(edge).u * t, &rec);
            else
                (void)hitAABBSegment(box, edge, &rec, &t);
            if (rec.dist < best) {
                best = rec.dist;
                rb = rec;
                writeEdgeSide(edge, t, rec, &rt);
            }
        }
    }
    const bool hit = rt.dist == 0;
    rt.hit = rb.hit = hit;
    if (contactTriangle) *contactTriangle = rt;
    if (contactBox) *contactBox = rb;
    return hit;
}

}  // namespace

bool getOutsideContactTriangleAABB(const ZrTriangle& triangle, const ZrAABB& box, Contact* contactTriangle,
                                   Contact* contactBox) {
    return getOutsideContact(triangle, getTriangleNormalSpan(triangle), box, contactTriangle, contactBox);
}

bool hitTriangleAABB(const ZrTriangle& triangle, const ZrAABB& box, Contact* contactTriangle, Contact* contactBox) {
    const ZrVector3 c = (box.minpos + box.maxpos) * 0.5f;
    const ZrVector3 h = (box.maxpos - box.minpos) * 0.5f;
    const ZrVector3 v[3] = {triangle.p0 - c, triangle.p1 - c, triangle.p2 - c};
    const ZrVector3 e[3] = {triangle.p1 - triangle.p0, triangle.p2 - triangle.p1, triangle.p0 - triangle.p2};
    // The two corners an axis across edge i sees apart: the edge's and the third.
    static constexpr int PAIRS[3][2] = {{0, 2}, {0, 1}, {1, 2}};
    const TriangleNormal normal = getTriangleNormalSpan(triangle);
    const ZrVector3& n = normal.n;
    const ZrPlane plane(n, -n.dot(triangle.p0));
    auto apart = [&] { return getOutsideContact(triangle, normal, box, contactTriangle, contactBox); };

    // The box faces (the triangle's bounds against the box) and the plane
    // first: cheap, and most pairs lying apart are separated by one of them.
    // Every test that finds the pair apart ends in the same outside contact,
    // so which one finds it first does not change the answer; the edge axes
    // then run only for pairs that the faces and the plane leave touching.
    // The triangle's bounds, axis by axis.
    const ZrTriangle& t = triangle;
    ZrAABB bounds;
    bounds.minpos = ZrVector3(minOf(t.p0.x, minOf(t.p1.x, t.p2.x)), minOf(t.p0.y, minOf(t.p1.y, t.p2.y)),
                              minOf(t.p0.z, minOf(t.p1.z, t.p2.z)));
    bounds.maxpos = ZrVector3(maxOf(t.p0.x, maxOf(t.p1.x, t.p2.x)), maxOf(t.p0.y, maxOf(t.p1.y, t.p2.y)),
                              maxOf(t.p0.z, maxOf(t.p1.z, t.p2.z)));
    // Only the depth and normal of the face record are read: the box test
    // forms neither its points nor, for bounds apart, a separation.
    Contact face;
    if (!hitAABBAABB(bounds, box, &face, nullptr, false, false)) return apart();
    Contact onPlane;
    if (!hitAABBPlane(box, plane, nullptr, &onPlane)) return apart();

    float best = -NO_CROSSING;
    ZrVector3 bestAxis;
    for (int k = 0; k < 3; ++k) {
        ZrVector3 a;
        a[k] = 1;
        for (int i = 0; i < 3; ++i) {
            ZrVector3 m = a.cross(e[i]).normalized();
            // Skipped when the edge runs along this box axis.
            if (m.lengthSq() < EPSILON) continue;
            if (m.dot(n) > 0) m = -m;
            const float sa = m.dot(v[PAIRS[i][0]]), sb = m.dot(v[PAIRS[i][1]]);
            const float lo = sa < sb ? sa : sb, hi = sa < sb ? sb : sa;
            const float r = std::fabs(m.x) * h.x + std::fabs(m.y) * h.y + std::fabs(m.z) * h.z;
            float ignored = 0;
            uint8_t side = 0;
            const int code = overlapIntervals(lo, hi, -r, r, ignored, side);
            // A separating axis ends the test at once.
            if (code == 0) return apart();
            if (code == 2) continue;
            const float below = -r - hi, above = lo - r;
            const float sep = below > above ? below : above;
            if (sep >= best) {
                best = sep;
                bestAxis = below > above ? m : -m;
            }
        }
    }

    // The axis of least penetration; ties keep the earlier candidate.
    float depth = best;
    ZrVector3 u = bestAxis;
    if (face.dist > depth) {
        depth = face.dist;
        u = face.normal;
    }
    if (onPlane.dist > depth) {
        depth = onPlane.dist;
        u = onPlane.normal;
    }
    // Move the triangle out (u points toward the box, depth <= 0), find the
    // closest features, and carry the triangle's point back to its deepest place.
    const ZrVector3 shift = u * (TRIANGLE_BOX_PUSH_OUT * depth);
    Contact rt, rb;
    (void)getOutsideContactTriangleAABB({triangle.p0 + shift, triangle.p1 + shift, triangle.p2 + shift}, box, &rt,
                                        &rb);
    const ZrVector3 pt = rt.pos - shift;
    const ZrVector3 pb = rb.pos;
    const ZrVector3 d = pb - pt;
    const float w = d.length();
    const ZrVector3 dir = d.normalized();
    writeContact(contactTriangle, pt, -dir, -w, 0, true);
    writeContact(contactBox, pb, dir, -w, 0, true);
    return true;
}

bool hitTriangleOBB(const ZrTriangle& triangle, const ZrOBB& box, Contact* contactTriangle, Contact* contactBox) {
    const ZrMatrix44 inverse = getInverseFrame(box.coord);
    const ZrTriangle local{inverse.transformPoint(triangle.p0), inverse.transformPoint(triangle.p1),
                           inverse.transformPoint(triangle.p2)};
    const bool hit = hitTriangleAABB(local, getLocalBox(box), contactTriangle, contactBox);
    // The normals are turned back without renormalising.
    for (Contact* c : {contactTriangle, contactBox}) {
        if (!c) continue;
        c->pos = box.coord.transformPoint(c->pos);
        c->normal = box.coord.transformDir(c->normal);
    }
    return hit;
}

}  // namespace ZrCollision
