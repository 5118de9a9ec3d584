// Sphere sweeps against triangles, mesh triangles and the ground grid's cells.

#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/ZrGeomMath.h"

namespace ZrCollision {

namespace {

/// The edge a triangle region code names: 1 and 3 p0-p1, 4 and 5 p1-p2, 2 and 6 p2-p0.
/// `index` receives 0, 1 or 2 in that order.
ZrLineSegment getSweepRegionEdge(const ZrTriangle& tri, int code, int& index) {
    switch (code) {
        case 1:
        case 3: index = 0; return {tri.p0, tri.p1};
        case 4:
        case 5: index = 1; return {tri.p1, tri.p2};
        default: index = 2; return {tri.p2, tri.p0};
    }
}

ZrLineSegment getMoveSegment(const ZrSphere& sphere, const ZrVector3& move) {
    return {sphere.pos(), sphere.pos() + move};
}

/// The cell sweep over its corners, plane, up direction and region code.
template <typename Region>
bool sweepSphereCell(const ZrSphere& sphere, const ZrVector3 corners[4], const ZrPlane& plane, const ZrVector3& move,
                     Contact& contact, int* regionOut, bool oneSided, Region region) {
    if (oneSided && move.normalized().dot(plane.normal()) > 0) return false;
    if (!sweepSpherePlane(sphere, plane, move, nullptr, &contact)) return false;
    const int code = region(contact.pos);
    writeOut(regionOut, code);
    if (code == 0) return true;
    ZrLineSegment edge;
    ZrVector3 corner;
    const int feature = getCellFeature(corners, code, edge, corner);
    if (feature == 0) return false;
    const ZrVector3 c = sphere.pos();
    const ZrCapsule capsule{edge.p0, edge.p1, sphere.r};
    const ZrSphere ball(corner, sphere.r);
    const bool touching = feature == 1 ? hitCapsulePoint(capsule, c, &contact) : hitSpherePoint(ball, c, &contact);
    if (touching) {
        // The feature's record against the centre, turned round: pos on the
        // centre, the normal toward the feature, dist the (non-positive) gap.
        contact.pos = xyz(contact.pos + contact.normal * contact.dist);
        contact.normal = xyz(-contact.normal);
        return true;
    }
    const ZrLineSegment path = getMoveSegment(sphere, move);
    const bool hit = feature == 1 ? castSegmentCapsule(path, capsule, nullptr, &contact)
                                  : castSegmentSphere(path, ball, nullptr, &contact);
    if (!hit) return false;
    contact.pos = xyz(contact.pos + contact.normal * sphere.r);
    return true;
}

}  // namespace

bool sweepSphereTriangle(const ZrSphere& sphere, const ZrTriangle& triangle, const ZrVector3& move, float* t,
                         Contact* contactSphere, Contact* contactTriangle) {
    // Without a plane the plane sweep would see every sphere touching it.
    if (isDegenerateTriangle(triangle)) return false;
    const ZrVector3 n = getTriangleNormal(triangle);
    Contact rec;
    if (!sweepSpherePlane(sphere, ZrPlane(n, -n.dot(triangle.p0)), move, t, &rec)) return false;
    const int code = classifyPointTriangle(triangle.p0, triangle.p1, triangle.p2, rec.pos);
    bool face = false;
    if (code == 0) {
        // Touching the plane at the start: the contact test's record, whatever it says.
        if (rec.travel == 0) (void)hitTriangleSphere(triangle, sphere, nullptr, &rec);
        face = true;
    } else if (sphere.r > rec.travel) {
        // The plane is met within one radius of travel: the sphere may already touch.
        face = hitTriangleSphere(triangle, sphere, nullptr, &rec);
    }
    if (face) {
        rec.hit = true;
        writeContact(contactSphere, rec.pos, rec.normal, rec.dist, rec.travel, true);
        writeContact(contactTriangle, rec.pos, -rec.normal, rec.dist, 0, true);
        return true;
    }
    int index = 0;
    const ZrLineSegment edge = getSweepRegionEdge(triangle, code, index);
    const ZrLineSegment path = getMoveSegment(sphere, move);
    bool hit = castSegmentCapsule(path, {edge.p0, edge.p1, sphere.r}, t, &rec);
    // The region names one edge, but past a corner the sphere can meet the
    // other edge at it first, or only that one: the earliest of the edges.
    // (The named edge alone missed such contacts, and the capsule sweeps that
    // start the sphere at the touching point of their axis with them.)
    float travel = hit ? rec.travel : 0.0f;
    const ZrVector3 corner[3] = {triangle.p0, triangle.p1, triangle.p2};
    for (int e = 0; e < 3; ++e) {
        if (e == index) continue;
        Contact other;
        float to = 0;
        if (!castSegmentCapsule(path, {corner[e], corner[(e + 1) % 3], sphere.r}, &to, &other)) continue;
        if (hit && !(other.travel < travel)) continue;
        hit = true;
        travel = other.travel;
        rec = other;
        writeOut(t, to);
    }
    // The edge's records are written also after a miss.
    const ZrVector3 q = rec.pos + rec.normal * sphere.r;
    writeContact(contactSphere, q, rec.normal, rec.dist, rec.travel, hit);
    writeContact(contactTriangle, q, -rec.normal, rec.dist, rec.travel, hit);
    return hit;
}

bool sweepSphereMeshTriangle(const ZrSphere& sphere, const ZrTriangle& triangle, const ZrVector3& normal,
                             const ZrVector3& move, Contact& contact, bool outline01, bool outline12,
                             bool outline20) {
    if (!sweepSpherePlane(sphere, ZrPlane(normal, -normal.dot(triangle.p0)), move, nullptr, &contact)) return false;
    const int code = classifyPointTriangle(triangle.p0, triangle.p1, triangle.p2, contact.pos);
    if (code == 0) return true;
    if (isHitTriangleSphere(triangle, sphere)) {
        if (contact.travel == 0) (void)hitTriangleSphere(triangle, sphere, nullptr, &contact);
        return true;
    }
    if (move.lengthSq() < EPSILON) return hitTriangleSphere(triangle, sphere, nullptr, &contact);
    int index = 0;
    const ZrLineSegment edge = getSweepRegionEdge(triangle, code, index);
    const bool outline[3] = {outline01, outline12, outline20};
    if (!outline[index]) {
        // A shared edge belongs to the neighbour, except right at the edge.
        return getDistanceSqSegmentPoint(edge, contact.pos) < TOLERANCE;
    }
    const bool hit =
        castSegmentCapsule(getMoveSegment(sphere, move), {edge.p0, edge.p1, sphere.r}, nullptr, &contact);
    contact.pos = xyz(contact.pos + contact.normal * sphere.r);
    return hit;
}

bool sweepSphereRectXZ(const ZrSphere& sphere, const RectXZ& rect, const ZrVector3& move, Contact& contact,
                       int* region, bool oneSided) {
    const ZrVector3 corners[4] = {{rect.x0, rect.y, rect.z0},
                                  {rect.x1, rect.y, rect.z1},
                                  {rect.x2, rect.y, rect.z2},
                                  {rect.x3, rect.y, rect.z3}};
    return sweepSphereCell(sphere, corners, ZrPlane(AXIS_Y, -rect.y), move, contact, region, oneSided,
                           [&](const ZrVector3& q) { return getRectRegion(rect, q); });
}

bool sweepSphereQuad(const ZrSphere& sphere, const Quad& quad, const ZrVector3& move, Contact& contact, int* region,
                     bool oneSided) {
    const ZrVector3 corners[4] = {quad.c0, quad.c1, quad.c2, quad.c3};
    return sweepSphereCell(sphere, corners, ZrPlane(quad.n, -quad.n.dot(quad.c0)), move, contact, region, oneSided,
                           [&](const ZrVector3& q) { return getQuadRegion(quad, q); });
}

}  // namespace ZrCollision
