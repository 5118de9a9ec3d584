// Contact tests of points, lines, rays, segments, spheres, capsules and boxes
// against planes and horizontal planes.

#include "engine/geometry/ZrGeomMath.h"

#include <cmath>

namespace ZrCollision {

namespace {

ZrPlane getPlane(const ZrPlaneXZ& plane) { return ZrPlane(AXIS_Y, plane.h); }

/// The plane normal toward the side of a point at signed distance g (n for g >= 0).
ZrVector3 getNormalToward(const ZrVector3& n, float g) { return g >= 0 ? n : -n; }

/// The segment against the plane; `parallel` is decided by the caller (on the
/// cosine for general planes, on the raw height difference for horizontal ones).
bool hitPlaneSegmentCore(const ZrPlane& plane, const ZrLineSegment& segment, bool parallel, float& d0, float& d1,
                         Contact* contact, float* travel, bool crossing) {
    const ZrVector3 n = plane.normal();
    const float length = getSegmentFrame(segment).length;
    d0 = getSignedDistance(plane, segment.p0);
    d1 = getSignedDistance(plane, segment.p1);
    // A segment so short (denormal ends) that its rise along n rounds to zero
    // is parallel too, whatever its direction says.
    const float rise = n.dot(segment.p1 - segment.p0);
    if (parallel || rise == 0) {
        writeOut(travel, 0.0f);
        if (std::fabs(d0) < TOLERANCE) {
            writeContact(contact, segment.p0, n, 0, 0, true);
            return true;
        }
        writeContact(contact, segment.p0 - n * d0, getNormalToward(n, d0), std::fabs(d0), 0, false);
        return false;
    }
    if (!crossing && ((d0 < 0 && 0 < d1) || (d0 > 0 && 0 > d1))) {
        // Reported by the shallower end (on a tie the one behind the plane),
        // with the normal from that end to the plane.
        const bool useP0 = std::fabs(d0) < std::fabs(d1) || (std::fabs(d0) == std::fabs(d1) && d0 < 0);
        const ZrVector3& end = useP0 ? segment.p0 : segment.p1;
        const float g = useP0 ? d0 : d1;
        writeContact(contact, end - n * g, g > 0 ? -n : n, -std::fabs(g), 0, true);
        writeOut(travel, useP0 ? 0.0f : length);
        return true;
    }
    const float t = -d0 / rise;
    if (t < 0) {
        writeContact(contact, segment.p0 - n * d0, getNormalToward(n, d0), std::fabs(d0), 0, false);
        writeOut(travel, 0.0f);
        return false;
    }
    if (t > 1) {
        writeContact(contact, segment.p1 - n * d1, getNormalToward(n, d1), std::fabs(d1), 0, false);
        writeOut(travel, length);
        return false;
    }
    writeContact(contact, segment.p0 + (segment.p1 - segment.p0) * t, n, d0 < d1 ? d0 : d1, 0, true);
    writeOut(travel, t * length);
    return true;
}

/// Records of a box against a plane from its corner P farthest along n and N
/// farthest against n.
bool hitBoxCornersPlane(const ZrVector3& cornerP, const ZrVector3& cornerN, const ZrPlane& plane, Contact* contactBox,
                        Contact* contactPlane) {
    const ZrVector3 n = plane.normal();
    const float o = getSignedDistance(plane, cornerP);
    const float m = getSignedDistance(plane, cornerN);
    const bool straddling = (o > 0 && m < 0) || (o < 0 && m > 0);
    // Report the side of the plane holding the smaller part of the box: the
    // corner on the far side of it is the deepest point.
    bool fromBehind;
    if (straddling)
        fromBehind = std::fabs(m) > std::fabs(o);
    else
        fromBehind = !(o > 0);
    if (fromBehind) {
        writeContact(contactBox, cornerP, n, -o, 0, straddling);
        writeContact(contactPlane, cornerP - n * o, -n, -o, 0, straddling);
    } else {
        writeContact(contactBox, cornerN, -n, m, 0, straddling);
        writeContact(contactPlane, cornerN - n * m, n, m, 0, straddling);
    }
    return straddling;
}

}  // namespace

bool hitPlanePoint(const ZrPlane& plane, const ZrVector3& point, Contact* contact) {
    const ZrVector3 n = plane.normal();
    const float g = getSignedDistance(plane, point);
    const bool hit = std::fabs(g) < TOLERANCE;
    // Unlike the other tests a point exactly on the plane gets -n here.
    writeContact(contact, point - n * g, g > 0 ? n : -n, std::fabs(g), 0, hit);
    return hit;
}

bool hitPlaneXZPoint(const ZrPlaneXZ& plane, const ZrVector3& point, Contact* contact) {
    return hitPlanePoint(getPlane(plane), point, contact);
}

bool hitLinePlane(const ZrLine& line, const ZrPlane& plane, float* t, Contact* contact) {
    const ZrVector3 n = plane.normal();
    const float m = line.dir.dot(n);
    const float o = getSignedDistance(plane, line.from);
    // The record's `hit` stays false even on a hit: callers read the result.
    if (std::fabs(m) >= TOLERANCE) {
        const float tt = -o / m;
        writeContact(contact, line.from + line.dir * tt, n, 0, tt, false);
        writeOut(t, tt);
        return true;
    }
    writeOut(t, 0.0f);
    // A parallel line counts as a hit anywhere on or behind the plane (the
    // plane is one-sided here, and callers rely on that).
    if (o <= TOLERANCE) {
        writeContact(contact, line.from, n, 0, 0, false);
        return true;
    }
    writeContact(contact, line.from - n * o, n, o, 0, false);
    return false;
}

bool hitRayPlane(const ZrRay& ray, const ZrPlane& plane, float* t, Contact* contact) {
    const ZrVector3 n = plane.normal();
    const float m = ray.dir.dot(n);
    const float o = getSignedDistance(plane, ray.from);
    bool hit;
    if (std::fabs(m) >= TOLERANCE) {
        const float tt = -o / m;
        hit = tt >= 0;
        if (hit) {
            writeContact(contact, ray.from + ray.dir * tt, n, 0, tt, false);
            writeOut(t, tt);
            return true;
        }
    } else {
        hit = std::fabs(o) < TOLERANCE;
        if (hit) {
            writeContact(contact, ray.from, n, 0, 0, false);
            writeOut(t, 0.0f);
            return true;
        }
    }
    writeContact(contact, ray.from - n * o, n, std::fabs(o), 0, false);
    writeOut(t, 0.0f);
    return false;
}

bool castLineSegmentPlane(const ZrLineSegment& segment, const ZrPlane& plane, float* travel,
                          Contact* contactSegment, Contact* contactPlane) {
    const ZrVector3 n = plane.normal();
    const ZrVector3 a = segment.p1 - segment.p0;
    const float g = n.dot(a);
    if (-PARALLEL_TOLERANCE < g && g < PARALLEL_TOLERANCE) {
        writeOut(travel, NO_CROSSING);
        return false;
    }
    const float l = getSignedDistance(plane, segment.p0);
    const float t = -l / g;
    if (t < 0 || t > 1) return false;
    const ZrVector3 facing = getNormalToward(n, l);
    const ZrVector3 pos = segment.p0 + a * t;
    const float along = t * getSegmentFrame(segment).length;
    writeContact(contactSegment, pos, -facing, 0, along, true);
    writeContact(contactPlane, pos, facing, 0, along, true);
    writeOut(travel, along);
    return true;
}

bool hitPlaneLineSegment(const ZrPlane& plane, const ZrLineSegment& segment, float& d0, float& d1, Contact* contact,
                         float* travel, bool crossing) {
    const bool parallel = std::fabs(getSegmentFrame(segment).u.dot(plane.normal())) < TOLERANCE;
    return hitPlaneSegmentCore(plane, segment, parallel, d0, d1, contact, travel, crossing);
}

bool hitLineSegmentPlaneXZ(const ZrLineSegment& segment, const ZrPlaneXZ& plane, float* travel, Contact* contact) {
    const bool parallel = std::fabs(segment.p1.y - segment.p0.y) < TOLERANCE;
    float d0 = 0, d1 = 0;
    return hitPlaneSegmentCore(getPlane(plane), segment, parallel, d0, d1, contact, travel, false);
}

bool hitSpherePlane(const ZrSphere& sphere, const ZrPlane& plane, Contact* contactSphere, Contact* contactPlane) {
    const ZrVector3 n = plane.normal();
    const ZrVector3 c = sphere.pos();
    const float h = getSignedDistance(plane, c);
    // The plane is thin: a sphere wholly behind it does not hit either.
    const bool hit = sphere.r > std::fabs(h);
    const ZrVector3 toPlane = h > 0 ? -n : n;
    const float dist = h > 0 ? h - sphere.r : -sphere.r - h;
    writeContact(contactSphere, c + toPlane * sphere.r, toPlane, dist, 0, hit);
    writeContact(contactPlane, c - n * h, -toPlane, dist, 0, hit);
    return hit;
}

bool hitSpherePlaneXZ(const ZrSphere& sphere, const ZrPlaneXZ& plane, Contact* contactSphere,
                      Contact* contactPlane) {
    return hitSpherePlane(sphere, getPlane(plane), contactSphere, contactPlane);
}

bool hitCapsulePlane(const ZrCapsule& capsule, const ZrPlane& plane, Contact* contactCapsule,
                     Contact* contactPlane) {
    if (isDegenerateCapsule(capsule))
        return hitSpherePlane(ZrSphere(capsule.p0, capsule.r), plane, contactCapsule, contactPlane);
    Contact rec;
    float s = 0, d0 = 0, d1 = 0;
    const bool crossed = hitPlaneLineSegment(plane, capsule.axis(), d0, d1, &rec, &s, false);
    const bool hit = crossed || rec.dist < capsule.r;
    const float dist = rec.dist - capsule.r;
    const ZrVector3 c = capsule.p0 + getSegmentFrame(capsule.axis()).u * s;
    writeContact(contactCapsule, c - rec.normal * capsule.r, -rec.normal, dist, 0, hit);
    writeContact(contactPlane, rec.pos, rec.normal, dist, 0, hit);
    return hit;
}

bool hitAABBPlane(const ZrAABB& box, const ZrPlane& plane, Contact* contactBox, Contact* contactPlane) {
    ZrVector3 cornerP, cornerN;
    for (int k = 0; k < 3; ++k) {
        const float nk = plane.normal()[k];
        cornerP[k] = nk > 0 ? box.maxpos[k] : box.minpos[k];
        cornerN[k] = nk < 0 ? box.maxpos[k] : box.minpos[k];
    }
    return hitBoxCornersPlane(cornerP, cornerN, plane, contactBox, contactPlane);
}

bool hitAABBPlaneXZ(const ZrAABB& box, const ZrPlaneXZ& plane, Contact* contactBox, Contact* contactPlane) {
    return hitAABBPlane(box, getPlane(plane), contactBox, contactPlane);
}

bool hitOBBPlane(const ZrOBB& box, const ZrPlane& plane, Contact* contactBox, Contact* contactPlane) {
    ZrVector3 n = plane.normal();
    // A zero normal still needs a choice of corners.
    if (n.lengthSq() == 0) n = ZrVector3(1, 1, 1);
    const ZrVector3 local = getInverseFrame(box.coord).transformDir(n);
    ZrVector3 localP, localN;
    for (int k = 0; k < 3; ++k) {
        localP[k] = local[k] > 0 ? box.extent[k] : -box.extent[k];
        localN[k] = -local[k] > 0 ? box.extent[k] : -box.extent[k];
    }
    return hitBoxCornersPlane(box.coord.transformPoint(localP), box.coord.transformPoint(localN), plane, contactBox,
                              contactPlane);
}

bool hitOBBPlaneXZ(const ZrOBB& box, const ZrPlaneXZ& plane, Contact* contactBox, Contact* contactPlane) {
    return hitOBBPlane(box, getPlane(plane), contactBox, contactPlane);
}

}  // namespace ZrCollision
