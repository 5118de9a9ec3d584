// Contact tests of a solid cylinder against a point, a line, a ray, a
// segment, a sphere and a capsule. The point test is the core: the line, ray
// and segment tests fall back on it, and the sphere and capsule tests apply
// their radius to the point and segment tests.
//
// The cylinder's record: `pos` on the cylinder, `normal` leaving it toward
// the other shape, `dist` signed (negative inside), `travel` 0.

#include "engine/geometry/ZrCollision.h"
#include "engine/geometry/ZrGeomMath.h"

#include <cmath>

namespace ZrCollision {

namespace {

/// Below this distance from the p1 cap a point counts as on that cap; the
/// band reaches inside the cylinder (the p0 cap has none).
constexpr float CAP_BAND = 0.001f;
/// End tolerance of the segment's crossing with a cross-section.
constexpr float SECTION_END_TOLERANCE = 0.1f;

/// The cross-section plane through the axis point A.
ZrPlane getSectionPlane(const CylinderAxis& axis, const ZrVector3& a) { return getPlaneThrough(axis.u, a); }

/// The side contact at the cross-section through A of a point X in that
/// plane: the direction from A toward X (unnormalised when shorter than
/// EPSILON), the side point and the distance from it.
struct SideContact {
    ZrVector3 w, pos;
    float dist = 0;
};
SideContact getSideContact(const ZrVector3& a, const ZrVector3& x, float r) {
    const ZrVector3 v = x - a;
    const float d = v.length();
    SideContact s;
    s.w = d < EPSILON ? v : v / d;
    s.pos = a + s.w * r;
    s.dist = d - r;
    return s;
}

/// Signed distance of q from a cap plane, negative inside.
float getCapDistance(const ZrCylinder& cylinder, const CylinderAxis& axis, bool atP1, const ZrVector3& q) {
    return atP1 ? axis.u.dot(q - cylinder.p1) : -axis.u.dot(q - cylinder.p0);
}

/// The cylinder's record for a point, through the point test.
bool hitCylinderPointRecord(const ZrCylinder& cylinder, const ZrVector3& q, Contact* contact) {
    Contact rec;
    const bool hit = hitCylinderPoint(cylinder, q, &rec);
    if (contact) *contact = rec;
    return hit;
}

}  // namespace

bool hitCylinderPoint(const ZrCylinder& cylinder, const ZrVector3& q, Contact* contact) {
    const CylinderAxis axis = getCylinderAxis(cylinder);
    const ZrVector3& u = axis.u;
    const float r = cylinder.r;
    const float L = axis.length;
    float t = 0;
    (void)getDistanceSqSegmentPoint({cylinder.p0, cylinder.p1}, q, &t);

    if (t <= 0 || t >= L - CAP_BAND) {
        const bool atP1 = t > 0;
        const ZrVector3& c = atP1 ? cylinder.p1 : cylinder.p0;
        const ZrVector3 capNormal = atP1 ? u : -u;
        const ZrVector3 p = q - u * (q - c).dot(u);
        if ((p - c).lengthSq() > r * r) {
            // Beyond the rim: the nearest rim point.
            const ZrVector3 k = c + (p - c).normalized() * r;
            writeContact(contact, k, (q - k).normalized(), (q - k).length(), 0, false);
        } else {
            // Over the cap, or within the band below it: the cap's own normal
            // (from the point to its projection would face into the cylinder
            // for a point in the band).
            writeContact(contact, p, capNormal, (q - p).length(), 0, false);
        }
        return false;
    }

    const ZrVector3 a = cylinder.p0 + u * t;
    const SideContact side = getSideContact(a, q, r);
    if (side.dist >= 0) {
        writeContact(contact, side.pos, side.w, side.dist, 0, false);
        return false;
    }
    const bool nearP1 = t > L * 0.5f;
    const float sc = getCapDistance(cylinder, axis, nearP1, q);
    if (side.dist > sc) {
        writeContact(contact, side.pos, side.w, side.dist, 0, true);
    } else {
        const ZrVector3 nc = nearP1 ? u : -u;
        writeContact(contact, q - nc * sc, nc, sc, 0, true);
    }
    return true;
}

bool hitCylinderLine(const ZrCylinder& cylinder, const ZrLine& line, Contact* contact, float* tOut) {
    const CylinderAxis axis = getCylinderAxis(cylinder);
    float sA = 0, tL = 0;
    (void)getDistanceSqSegmentLine({cylinder.p0, cylinder.p1}, line, &sA, &tL, TOLERANCE);
    const ZrVector3 a = cylinder.p0 + axis.u * sA;
    float t = 0;
    ZrVector3 x;
    if (intersectLineDisc(line, getSectionPlane(axis, a), a, cylinder.r, t, x)) {
        writeOut(tOut, t);
        const SideContact side = getSideContact(a, x, cylinder.r);
        writeContact(contact, side.pos, side.w, side.dist, 0, true);
        return true;
    }
    writeOut(tOut, tL);
    return hitCylinderPointRecord(cylinder, line.from + line.dir * tL, contact);
}

bool hitCylinderRay(const ZrCylinder& cylinder, const ZrRay& ray, Contact* contact, float* tOut) {
    const CylinderAxis axis = getCylinderAxis(cylinder);
    const ZrVector3& u = axis.u;
    const float r = cylinder.r;
    float tR = 0, sA = 0;
    (void)getDistanceSqRaySegment(ray, {cylinder.p0, cylinder.p1}, &tR, &sA, TOLERANCE);
    const ZrVector3 a = cylinder.p0 + u * sA;
    const ZrPlane section = getSectionPlane(axis, a);
    float tX = 0;
    ZrVector3 x;
    const bool crossed = intersectRayDisc(ray, section, a, r, tX, x);
    const ZrVector3 y = ray.from - u * getSignedDistance(section, ray.from);
    const ZrSphere disc(a, r);

    if (!crossed) {
        writeOut(tOut, tR);
        ZrVector3 q = ray.from + ray.dir * tR;
        // A ray parallel to the cross-section has no crossing point to cast toward.
        float c = 0;
        if (tX != NO_CROSSING && castSegmentSphere({y, x}, disc, &c)) q = y + (x - y).normalized() * c;
        return hitCylinderPointRecord(cylinder, q, contact);
    }

    writeOut(tOut, tX);
    const SideContact side = getSideContact(a, x, r);
    float c = 0;
    if (!castSegmentSphere({y, x}, disc, &c)) {
        writeContact(contact, side.pos, side.w, side.dist, 0, true);
        return true;
    }
    const bool capP1 = !(u.dot(ray.dir) < AXIS_SWITCH_COSINE);
    const ZrVector3 nc = capP1 ? u : -u;
    // The ray's entry: its start when that lies in the cylinder, else the
    // point as far along from the start as the cast's entry is along Y -> X.
    ZrVector3 e = ray.from;
    if (!isHitCylinderPoint(cylinder, ray.from)) {
        const float span = (x - y).length();
        if (span >= EPSILON) e = ray.from + (x - ray.from) * (c / span);
    }
    const float tE = (e - ray.from).length();
    const float sc = getCapDistance(cylinder, axis, capP1, e);
    if (nc.dot(ray.dir) >= 0 && sc < 0 && side.dist <= sc) {
        writeOut(tOut, tE);
        writeContact(contact, e - nc * sc, nc, sc, 0, true);
    } else {
        writeContact(contact, side.pos, side.w, side.dist, 0, true);
    }
    return true;
}

bool hitCylinderSegment(const ZrCylinder& cylinder, const ZrLineSegment& segment, Contact* contact,
                            float* tOut) {
    const CylinderAxis axis = getCylinderAxis(cylinder);
    const ZrVector3& u = axis.u;
    const float r = cylinder.r;
    const float L = axis.length;
    const SegmentFrame f = getSegmentFrame(segment);
    const ZrVector3 d = f.length < EPSILON ? segment.p1 - segment.p0 : f.u;
    const float Ls = f.length;

    float sA = 0, sS = 0;
    (void)getDistanceSqSegmentSegment({cylinder.p0, cylinder.p1}, segment, &sA, &sS, TOLERANCE);
    const ZrVector3 a = cylinder.p0 + u * sA;
    const ZrVector3 b = segment.p0 + d * sS;
    const ZrPlane section = getSectionPlane(axis, a);
    const float k = d.dot(u);

    // A segment across the axis lies in its cross-section: the point test of its closest point.
    if (std::fabs(k) <= EPSILON) {
        writeOut(tOut, sS);
        return hitCylinderPointRecord(cylinder, b, contact);
    }

    float tX = 0;
    ZrVector3 x;
    bool crossed = intersectSegmentDisc(segment, section, a, r, tX, x, SECTION_END_TOLERANCE);
    // With the axis point inside the axis, the closest point B lies in the
    // cross-section. A segment that starts or ends at B can miss the
    // crossing by a rounding of its parameter below 0 (or past its length):
    // the crossing is then B itself.
    if (!crossed && sA > TOLERANCE && sA < L - TOLERANCE && std::fabs(getSignedDistance(section, b)) <= TOLERANCE &&
        (b - a).lengthSq() < r * r) {
        crossed = true;
        tX = sS;
        x = b;
    }
    if (crossed) {
        writeOut(tOut, tX);
        const ZrVector3 v = x - a;
        const float c = v.lengthSq();
        ZrVector3 w;
        float dd = 0;
        if (c > EPSILON) {
            dd = std::sqrt(c);
            w = v / dd;
        } else {
            // Through the axis: the radial direction of the segment, or any
            // direction across the axis for a segment running along it.
            const ZrVector3 ahead = segment.p0 + d * 2.0f;
            const ZrVector3 radial = ahead - u * getSignedDistance(section, ahead) - a;
            w = std::fabs(k) < AXIS_SWITCH_COSINE && radial.lengthSq() >= EPSILON ? radial.normalized()
                                                                                   : getPerpendicularFallback(u);
        }
        const ZrVector3 s = a + w * r;
        const float ds = dd - r;
        const bool in0 = isHitCylinderPoint(cylinder, segment.p0);
        const bool in1 = isHitCylinderPoint(cylinder, segment.p1);
        if (!in0 && !in1) {
            writeContact(contact, s, w, ds, 0, true);
            return true;
        }
        // Each inside end against the cap ahead of it when walking into the segment.
        const bool cap0AtP1 = k > 0, cap1AtP1 = k < 0;
        const float sc0 = getCapDistance(cylinder, axis, cap0AtP1, segment.p0);
        const float sc1 = getCapDistance(cylinder, axis, cap1AtP1, segment.p1);
        const bool useP1 = !in0 || (in1 && sc1 > sc0);
        const float sc = useP1 ? sc1 : sc0;
        if (sc < ds) {
            writeContact(contact, s, w, ds, 0, true);
        } else {
            const ZrVector3& end = useP1 ? segment.p1 : segment.p0;
            const ZrVector3 nc = (useP1 ? cap1AtP1 : cap0AtP1) ? u : -u;
            writeOut(tOut, useP1 ? Ls : 0.0f);
            writeContact(contact, end - nc * sc, nc, sc, 0, true);
        }
        return true;
    }

    if (sA > TOLERANCE && sA < L - TOLERANCE) {
        // Beside the side.
        const ZrVector3 p = cylinder.p0 + u * sA;
        const ZrVector3 w = (b - p).normalized();
        writeOut(tOut, sS);
        writeContact(contact, p + w * r, w, (b - p).length() - r, 0, false);
        return false;
    }
    // Beyond a cap: the nearest of its rim and the ends over the cap.
    const bool atP1 = sA > TOLERANCE;
    const ZrVector3& c = atP1 ? cylinder.p1 : cylinder.p0;
    const ZrVector3 nc = atP1 ? u : -u;
    const float h0 = getSignedDistance(section, segment.p0);
    const float h1 = getSignedDistance(section, segment.p1);
    const ZrVector3 q0 = segment.p0 - u * h0;
    const ZrVector3 q1 = segment.p1 - u * h1;
    const ZrVector3 toB = b - c;
    const ZrVector3 m = (toB - u * toB.dot(u)).normalized();
    const ZrVector3 rim = c + m * r;
    float tRim = 0;
    (void)getDistanceSqSegmentPoint(segment, rim, &tRim);
    const ZrVector3 z = segment.p0 + d * tRim;
    const float len = (z - rim).length();
    int choice = 0;
    float best = len;
    if ((q0 - c).lengthSq() < r * r && std::fabs(h0) < best) {
        choice = 1;
        best = std::fabs(h0);
    }
    if ((q1 - c).lengthSq() < r * r && std::fabs(h1) < best) {
        choice = 2;
        best = std::fabs(h1);
    }
    if (choice == 0) {
        writeOut(tOut, tRim);
        writeContact(contact, rim, (z - rim).normalized(), len, 0, false);
    } else if (choice == 1) {
        writeOut(tOut, 0.0f);
        writeContact(contact, q0, nc, best, 0, false);
    } else {
        writeOut(tOut, Ls);
        writeContact(contact, q1, nc, best, 0, false);
    }
    return false;
}

bool hitCylinderSphere(const ZrCylinder& cylinder, const ZrSphere& sphere, Contact* contactCylinder,
                       Contact* contactSphere) {
    Contact c;
    (void)hitCylinderPoint(cylinder, sphere.pos(), &c);
    const bool hit = sphere.r >= c.dist;  // touching counts
    const float sep = c.dist - sphere.r;
    writeContact(contactCylinder, c.pos, c.normal, sep, 0, hit);
    writeContact(contactSphere, sphere.pos() - c.normal * sphere.r, -c.normal, sep, 0, hit);
    return hit;
}

bool hitCylinderCapsule(const ZrCylinder& cylinder, const ZrCapsule& capsule, Contact* contactCylinder,
                        Contact* contactCapsule) {
    Contact c;
    (void)hitCylinderSegment(cylinder, capsule.axis(), &c);
    const bool hit = capsule.r >= c.dist;
    const float sep = c.dist - capsule.r;
    writeContact(contactCylinder, c.pos, c.normal, sep, 0, hit);
    writeContact(contactCapsule, c.pos + c.normal * sep, -c.normal, sep, 0, hit);
    return hit;
}

}  // namespace ZrCollision
