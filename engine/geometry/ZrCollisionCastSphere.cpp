// Casts of rays, vertical rays, lines and segments against spheres.
//
// With s the distance along the unit direction to the point nearest the
// centre and q the squared distance of the centre from the carrier, the
// carrier crosses the sphere at s -+ h with the half chord h = sqrt(r^2 - q).

#include "engine/geometry/ZrGeomMath.h"

#include <cmath>

namespace ZrCollision {

namespace {

/// s and q of a carrier through `from` along the unit `dir`.
struct Chord {
    float s = 0, q = 0;
};

Chord getChord(const ZrVector3& from, const ZrVector3& dir, const ZrSphere& sphere) {
    Chord c;
    c.q = getDistanceSqLinePoint({from, dir}, sphere.pos(), &c.s);
    return c;
}

/// The vertical carrier, computed directly.
Chord getChordY(const ZrRayY& ray, const ZrSphere& sphere) {
    Chord c;
    const float dyc = sphere.y - ray.y;
    c.s = ray.dy * dyc;
    const float a = dyc - ray.dy * c.s, b = sphere.x - ray.x, d = sphere.z - ray.z;
    c.q = a * a + b * b + d * d;
    return c;
}

/// The half chord; 0 where r^2 - q is at most 1e-4, which keeps the root
/// away from tiny negative arguments.
float getHalfChord(float r, float q) {
    const float rest = r * r - q;
    return rest > 1e-4f ? std::sqrt(rest) : 0.0f;
}

/// The ray rule: a start outside with the sphere behind misses; a start
/// inside (or behind the centre) reports the far crossing.
bool getRayCrossing(const Chord& c, const ZrSphere& sphere, bool inside, float& t) {
    if (c.s < 0 && !inside) return false;
    if (c.q > sphere.r * sphere.r) return false;
    float h = getHalfChord(sphere.r, c.q);
    if (c.s < 0 || inside) h = -h;
    t = c.s - h;
    return true;
}

void writeSphereCast(const ZrVector3& p, const ZrSphere& sphere, float t, float sphereTravel, float* tOut,
                     Contact* contactA, Contact* contactB) {
    const ZrVector3 n = (p - sphere.pos()).normalized();
    writeOut(tOut, t);
    writeContact(contactA, p, -n, 0, t, true);
    writeContact(contactB, p, n, 0, sphereTravel, true);
}

bool castSphereEx(const Chord& c, const ZrSphere& sphere, bool far, float& t) {
    if (c.q > sphere.r * sphere.r) return false;
    const float h = getHalfChord(sphere.r, c.q);
    t = far ? c.s + h : c.s - h;
    return true;
}

/// The records of the chosen-crossing casts: the first with the outward normal.
void writeSphereCastEx(const ZrVector3& p, const ZrSphere& sphere, float t, float* tOut, Contact* first,
                       Contact* second) {
    const ZrVector3 n = (p - sphere.pos()).normalized();
    writeOut(tOut, t);
    writeContact(first, p, n, 0, t, true);
    writeContact(second, p, -n, 0, 0, true);
}

}  // namespace

bool castRaySphere(const ZrRay& ray, const ZrSphere& sphere, float* t, Contact* contactRay, Contact* contactSphere) {
    float tt = 0;
    if (!getRayCrossing(getChord(ray.from, ray.dir, sphere), sphere, isHitSpherePoint(sphere, ray.from), tt))
        return false;
    writeSphereCast(ray.from + ray.dir * tt, sphere, tt, 0, t, contactRay, contactSphere);
    return true;
}

bool castRayYSphere(const ZrRayY& ray, const ZrSphere& sphere, float* t, Contact* contactRay,
                    Contact* contactSphere) {
    float tt = 0;
    if (!getRayCrossing(getChordY(ray, sphere), sphere, isHitSpherePoint(sphere, ray.from()), tt)) return false;
    writeSphereCast(ZrVector3(ray.x, ray.y + ray.dy * tt, ray.z), sphere, tt, 0, t, contactRay, contactSphere);
    return true;
}

bool castLineSphere(const ZrLine& line, const ZrSphere& sphere, float* t, Contact* contactLine,
                    Contact* contactSphere) {
    float tt = 0;
    if (!castSphereEx(getChord(line.from, line.dir, sphere), sphere, false, tt)) return false;
    const ZrVector3 p = line.from + line.dir * tt;
    const ZrVector3 n = (p - sphere.pos()).normalized();
    writeOut(t, tt);
    if (contactLine) {
        writeContactSurface(contactLine, p, -n, 0);
        contactLine->travel = tt;
    }
    writeContactSurface(contactSphere, p, n, 0);
    return true;
}

bool castSegmentSphere(const ZrLineSegment& segment, const ZrSphere& sphere, float* t, Contact* contactSegment,
                       Contact* contactSphere) {
    const SegmentFrame f = getSegmentFrame(segment);
    const bool in0 = isHitSpherePoint(sphere, segment.p0);
    if (in0 && isHitSpherePoint(sphere, segment.p1)) {
        const float m = (segment.p1 - sphere.pos()).length() - sphere.r;
        writeOut(t, f.length);
        writeContact(contactSegment, segment.p1, f.u, m, f.length, true);
        writeContact(contactSphere, segment.p1, -f.u, m, f.length, true);
        return true;
    }
    // Starting inside: cast back from p1 to find where the segment leaves.
    const ZrVector3 o = in0 ? segment.p1 : segment.p0;
    const ZrVector3 w = in0 ? -f.u : f.u;
    const Chord c = getChord(o, w, sphere);
    if (c.s < 0 || c.q > sphere.r * sphere.r) return false;
    const float tt = c.s - getHalfChord(sphere.r, c.q);
    if (tt > f.length) return false;
    const float d = in0 ? f.length - tt : tt;
    writeSphereCast(o + w * tt, sphere, d, d, t, contactSegment, contactSphere);
    return true;
}

bool castRaySphereEx(const ZrRay& ray, const ZrSphere& sphere, bool far, float* t, Contact* first,
                     Contact* second) {
    float tt = 0;
    if (!castSphereEx(getChord(ray.from, ray.dir, sphere), sphere, far, tt)) return false;
    writeSphereCastEx(ray.from + ray.dir * tt, sphere, tt, t, first, second);
    return true;
}

bool castRayYSphereEx(const ZrRayY& ray, const ZrSphere& sphere, bool far, float* t, Contact* first,
                      Contact* second) {
    float tt = 0;
    if (!castSphereEx(getChordY(ray, sphere), sphere, far, tt)) return false;
    writeSphereCastEx(ZrVector3(ray.x, ray.y + ray.dy * tt, ray.z), sphere, tt, t, first, second);
    return true;
}

}  // namespace ZrCollision
