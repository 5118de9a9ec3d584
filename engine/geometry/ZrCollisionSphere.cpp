// Contact tests of spheres and capsules against points, lines, rays,
// segments, spheres and capsules. Each reduces the pair to two closest points
// on the cores (a sphere's centre, a capsule's axis segment), compares the
// core distance with the radii and builds the records from those points.

#include "engine/geometry/ZrGeomMath.h"

#include <cmath>

namespace ZrCollision {

namespace {

/// The record of a sphere against the closest point c of a line, ray or
/// segment with carrier direction `dir`. A core passing through the centre
/// gives no direction from the centre; the normal is then the fixed-axis
/// fallback across the carrier, so the record still holds a unit normal.
bool writeSphereThin(const ZrSphere& sphere, const ZrVector3& c, float d2, const ZrVector3& dir, Contact* contact) {
    const ZrVector3 centre = sphere.pos();
    const float e = std::sqrt(d2);
    const ZrVector3 n = e < EPSILON ? getPerpendicularFallback(dir) : (c - centre) / e;
    writeContactSurface(contact, centre + n * sphere.r, n, e - sphere.r);
    return e <= sphere.r;
}

ZrSphere getSphereEndSphere(const ZrCapsule& capsule) { return ZrSphere(capsule.p0, capsule.r); }

/// `normalized` with one division: v over its length, or v itself when the
/// length is below the epsilon. The product with the reciprocal lies within
/// about an ulp of the three quotients.
[[gnu::always_inline]] inline ZrVector3 getUnitOrSelf(const ZrVector3& v) {
    const float len = v.length();
    return len < EPSILON ? v : v * (1.0f / len);
}

/// Normal from a capsule's axis point ca toward cb: their direction, or the
/// fixed-axis fallback across the unit axis when the points (nearly) coincide.
ZrVector3 getCapsuleNormal(const ZrVector3& ca, const ZrVector3& cb, float d2, float e, const ZrVector3& axis) {
    if (d2 >= TOLERANCE) [[likely]]
        return (cb - ca) * (1.0f / e);
    return getPerpendicularFallback(axis);
}

/// The surface of a capsule against the point cb of a line or ray, from the
/// axis parameter s of the closest pair; returns dist.
float writeCapsuleThin(const ZrCapsule& capsule, float s, const ZrVector3& cb, float d2, Contact* contact) {
    const SegmentFrame f = getSegmentFrame(capsule.p0, capsule.p1);
    const ZrVector3 ca = capsule.p0 + f.u * s;
    const float e = std::sqrt(d2);
    const ZrVector3 n = getCapsuleNormal(ca, cb, d2, e, f.u);
    const float dist = e - capsule.r;
    writeContactSurface(contact, ca + n * capsule.r, n, dist);
    return dist;
}

}  // namespace

bool isDegenerateCapsule(const ZrCapsule& capsule) { return (capsule.p1 - capsule.p0).lengthSq() < EPSILON; }

bool hitSphereSphere(const ZrSphere& a, const ZrSphere& b, Contact* contactA, Contact* contactB) {
    const ZrVector3 d = b.pos() - a.pos();
    const float d2 = d.lengthSq();
    const float radii = a.r + b.r;
    const bool hit = radii * radii >= d2;
    // Centres closer than the tolerance give no usable direction.
    float centreDist = 0;
    ZrVector3 n = AXIS_X;
    if (!(d2 < TOLERANCE)) {
        centreDist = std::sqrt(d2);
        n = d * (1.0f / centreDist);
    }
    const float dist = centreDist - radii;
    writeContact(contactA, a.pos() + n * a.r, n, dist, 0, hit);
    writeContact(contactB, b.pos() - n * b.r, -n, dist, 0, hit);
    return hit;
}

bool hitSpherePoint(const ZrSphere& sphere, const ZrVector3& point, Contact* contact) {
    const ZrVector3 d = point - sphere.pos();
    const float d2 = d.lengthSq();
    const bool hit = sphere.r * sphere.r >= d2;
    float centreDist = 0;
    ZrVector3 n = AXIS_X;
    if (!(d2 < TOLERANCE)) {
        centreDist = std::sqrt(d2);
        n = d / centreDist;
    }
    writeContact(contact, sphere.pos() + n * sphere.r, n, centreDist - sphere.r, 0, hit);
    return hit;
}

bool hitSphereLine(const ZrSphere& sphere, const ZrLine& line, Contact* contact, float* t) {
    float tt = 0;
    const float d2 = getDistanceSqLinePoint(line, sphere.pos(), &tt);
    writeOut(t, tt);
    return writeSphereThin(sphere, line.from + line.dir * tt, d2, line.dir, contact);
}

bool hitSphereRay(const ZrSphere& sphere, const ZrRay& ray, Contact* contact, float* t) {
    float tt = 0;
    const float d2 = getDistanceSqRayPoint(ray, sphere.pos(), &tt);
    writeOut(t, tt);
    return writeSphereThin(sphere, ray.from + ray.dir * tt, d2, ray.dir, contact);
}

bool hitSphereLineSegment(const ZrSphere& sphere, const ZrLineSegment& segment, Contact* contact, float* s) {
    const SegmentFrame f = getSegmentFrame(segment);
    float ss = 0;
    const float d2 = getDistanceSqSegmentPoint(segment, sphere.pos(), &ss);
    writeOut(s, ss);
    return writeSphereThin(sphere, segment.p0 + f.u * ss, d2, f.u, contact);
}

bool hitCapsulePoint(const ZrCapsule& capsule, const ZrVector3& point, Contact* contact) {
    if (isDegenerateCapsule(capsule)) return hitSpherePoint(getSphereEndSphere(capsule), point, contact);
    const SegmentFrame f = getSegmentFrame(capsule.p0, capsule.p1);
    float s = 0;
    const float d2 = getDistanceSqSegmentPoint(capsule.axis(), f, point, &s);
    const ZrVector3 ca = capsule.p0 + f.u * s;
    const float e = std::sqrt(d2);
    const ZrVector3 n = getCapsuleNormal(ca, point, d2, e, f.u);
    const float dist = e - capsule.r;
    const bool hit = dist <= 0;
    writeContact(contact, ca + n * capsule.r, n, dist, 0, hit);
    return hit;
}

bool hitCapsuleLine(const ZrCapsule& capsule, const ZrLine& line, Contact* contact, float* t) {
    if (isDegenerateCapsule(capsule)) return hitSphereLine(getSphereEndSphere(capsule), line, contact, t);
    float s = 0, tt = 0;
    const float d2 = getDistanceSqSegmentLine(capsule.axis(), line, &s, &tt, TOLERANCE);
    writeOut(t, tt);
    return writeCapsuleThin(capsule, s, line.from + line.dir * tt, d2, contact) <= 0;
}

bool hitCapsuleRay(const ZrCapsule& capsule, const ZrRay& ray, Contact* contact, float* t) {
    if (isDegenerateCapsule(capsule)) return hitSphereRay(getSphereEndSphere(capsule), ray, contact, t);
    float s = 0, tt = 0;
    const float d2 = getDistanceSqRaySegment(ray, capsule.axis(), &tt, &s, TOLERANCE);
    writeOut(t, tt);
    return writeCapsuleThin(capsule, s, ray.from + ray.dir * tt, d2, contact) <= 0;
}

bool hitCapsuleLineSegment(const ZrCapsule& capsule, const ZrLineSegment& segment, Contact* contact, float* s) {
    if (isDegenerateCapsule(capsule)) return hitSphereLineSegment(getSphereEndSphere(capsule), segment, contact, s);
    const SegmentFrame fa = getSegmentFrame(capsule.p0, capsule.p1);
    const SegmentFrame fb = getSegmentFrame(segment);
    float sa = 0, sb = 0;
    const float d2 = getDistanceSqSegmentSegment(capsule.axis(), fa, segment, fb, &sa, &sb, TOLERANCE);
    const ZrVector3 ca = capsule.p0 + fa.u * sa;
    const ZrVector3 cb = segment.p0 + fb.u * sb;
    const float e = std::sqrt(d2);
    const ZrVector3 n = getCapsuleNormal(ca, cb, d2, e, fa.u);
    const bool hit = e <= capsule.r;
    writeContact(contact, ca + n * capsule.r, n, e - capsule.r, 0, hit);
    writeOut(s, sb);
    return hit;
}

bool hitCapsuleSphere(const ZrCapsule& capsule, const ZrSphere& sphere, Contact* contactCapsule,
                      Contact* contactSphere) {
    if (isDegenerateCapsule(capsule)) [[unlikely]]
        return hitSphereSphere(getSphereEndSphere(capsule), sphere, contactCapsule, contactSphere);
    const SegmentFrame f = getSegmentFrame(capsule.p0, capsule.p1);
    const ZrVector3 centre = sphere.pos();
    float s = 0;
    const float d2 = getDistanceSqSegmentPoint(capsule.axis(), f, centre, &s);
    const ZrVector3 ca = capsule.p0 + f.u * s;
    const ZrVector3 v = centre - ca;
    // Near the axis the normal is the part of v across the axis; a centre
    // exactly on the axis leaves it the zero vector (callers rely on that
    // rather than on an arbitrary direction).
    ZrVector3 n;
    if (d2 >= TOLERANCE) [[likely]]
        n = getUnitOrSelf(v);
    else
        n = getUnitOrSelf(f.u.cross(v).cross(f.u));
    const float e = std::sqrt(d2);
    const float reach = capsule.r + sphere.r;
    const float dist = e - reach;
    const bool hit = isRootWithin(d2, reach);
    writeContact(contactCapsule, ca + n * capsule.r, n, dist, 0, hit);
    writeContact(contactSphere, centre - n * sphere.r, -n, dist, 0, hit);
    return hit;
}

bool hitCapsuleCapsule(const ZrCapsule& a, const ZrCapsule& b, Contact* contactA, Contact* contactB) {
    const bool degenerateA = isDegenerateCapsule(a);
    const bool degenerateB = isDegenerateCapsule(b);
    if (degenerateA || degenerateB) [[unlikely]] {
        if (degenerateA && degenerateB) return hitSphereSphere(getSphereEndSphere(a), getSphereEndSphere(b), contactA, contactB);
        // Each record still describes its own shape: b's record goes in as the capsule's.
        if (degenerateA) return hitCapsuleSphere(b, getSphereEndSphere(a), contactB, contactA);
        return hitCapsuleSphere(a, getSphereEndSphere(b), contactA, contactB);
    }

    const SegmentFrame fa = getSegmentFrame(a.p0, a.p1);
    const SegmentFrame fb = getSegmentFrame(b.p0, b.p1);
    float sa = 0, sb = 0;
    const float d2 = getDistanceSqSegmentSegment(a.axis(), fa, b.axis(), fb, &sa, &sb, TOLERANCE);
    const ZrVector3 ca = a.p0 + fa.u * sa;
    const ZrVector3 cb = b.p0 + fb.u * sb;
    const float e = std::sqrt(d2);
    const ZrVector3 n = getCapsuleNormal(ca, cb, d2, e, fa.u);
    const float reach = a.r + b.r;
    const float dist = e - reach;
    const bool hit = isRootWithin(d2, reach);
    writeContact(contactA, ca + n * a.r, n, dist, 0, hit);
    writeContact(contactB, cb - n * b.r, -n, dist, 0, hit);
    return hit;
}

}  // namespace ZrCollision
