// Triangle contact tests against axis-aligned and oriented boxes.

#include "engine/geometry/ZrGeomMath.h"

#include <cmath>
#include <initializer_list>

namespace ZrCollision {

namespace {

/// How far to move the triangle out of the box, as a multiple of its depth.
constexpr float PUSH_OUT = 1.1f;

/// The triangle's record from the box's record against one of its edges,
/// at the edge parameter t.
void writeEdgeSide(const ZrLineSegment& edge, float t, const Contact& boxRec, Contact* contactTriangle) {
    writeContact(contactTriangle, edge.p0 + getSegmentFrame(edge).u * t, -boxRec.normal, boxRec.dist, boxRec.travel,
                 boxRec.hit);
}

}  // namespace

bool getOutsideContactTriangleAABB(const ZrTriangle& triangle, const ZrAABB& box, Contact* contactTriangle,
                                   Contact* contactBox) {
    const ZrLineSegment edges[3] = {{triangle.p0, triangle.p1}, {triangle.p2, triangle.p0}, {triangle.p1, triangle.p2}};
    Contact rb, rt;
    if (isDegenerateTriangle(triangle)) {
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
    // The feature is chosen by where the box's corner nearest the plane meets
    // it: quick, but for some placements not the nearest feature, so the
    // distance may exceed the true one (the sign, and so the answer, holds).
    const ZrVector3 n = getTriangleNormal(triangle);
    Contact rp;
    (void)hitAABBPlane(box, ZrPlane(n, -n.dot(triangle.p0)), &rb, &rp);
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
    const bool hit = rt.dist == 0;
    rt.hit = rb.hit = hit;
    if (contactTriangle) *contactTriangle = rt;
    if (contactBox) *contactBox = rb;
    return hit;
}

bool hitTriangleAABB(const ZrTriangle& triangle, const ZrAABB& box, Contact* contactTriangle, Contact* contactBox) {
    const ZrVector3 c = (box.minpos + box.maxpos) * 0.5f;
    const ZrVector3 h = (box.maxpos - box.minpos) * 0.5f;
    const ZrVector3 v[3] = {triangle.p0 - c, triangle.p1 - c, triangle.p2 - c};
    const ZrVector3 e[3] = {triangle.p1 - triangle.p0, triangle.p2 - triangle.p1, triangle.p0 - triangle.p2};
    // The two corners an axis across edge i sees apart: the edge's and the third.
    static constexpr int PAIRS[3][2] = {{0, 2}, {0, 1}, {1, 2}};
    const ZrVector3 n = getTriangleNormal(triangle);
    const ZrPlane plane(n, -n.dot(triangle.p0));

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
            const int code = classifyIntervals(lo, hi, -r, r, ignored, side);
            // A separating axis ends the test at once.
            if (code == 0) return getOutsideContactTriangleAABB(triangle, box, contactTriangle, contactBox);
            if (code == 2) continue;
            const float below = -r - hi, above = lo - r;
            const float sep = below > above ? below : above;
            if (sep >= best) {
                best = sep;
                bestAxis = below > above ? m : -m;
            }
        }
    }
    ZrAABB bounds;
    for (int k = 0; k < 3; ++k) {
        bounds.minpos[k] = std::fmin(triangle.p0[k], std::fmin(triangle.p1[k], triangle.p2[k]));
        bounds.maxpos[k] = std::fmax(triangle.p0[k], std::fmax(triangle.p1[k], triangle.p2[k]));
    }
    Contact face;
    if (!hitAABBAABB(bounds, box, &face, nullptr, true, true))
        return getOutsideContactTriangleAABB(triangle, box, contactTriangle, contactBox);
    Contact onPlane;
    if (!hitAABBPlane(box, plane, nullptr, &onPlane))
        return getOutsideContactTriangleAABB(triangle, box, contactTriangle, contactBox);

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
    const ZrVector3 shift = u * (PUSH_OUT * depth);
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
