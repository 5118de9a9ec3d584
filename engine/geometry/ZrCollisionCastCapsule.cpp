// Casts of rays, vertical rays, lines and segments against capsules.
//
// The point o + w t (m = o - p0) lies on the infinite cylinder of radius r
// around the axis p0 + e s when its squared distance from the axis,
// |m + w t|^2 - ((m + w t).e)^2 / P2, equals r^2. With P2 = e.e, S = e.w and
// V = m.e, multiplying by P2 gives U t^2 + 2 M t + C = 0 where
//   U = P2 - S^2, M = (m.w) P2 - V S, C = (m.m - r^2) P2 - V^2,
// whose roots are (-M -+ sqrt(D)) / U with D = M^2 - C U.

#include "engine/geometry/ZrGeomMath.h"

#include <cmath>

namespace ZrCollision {

namespace {

struct CapsuleAxis {
    ZrVector3 a;  // unit axis
    float length = 0;
    ZrLineSegment segment;

    explicit CapsuleAxis(const ZrCapsule& c) : segment(c.axis()) {
        const SegmentFrame f = getSegmentFrame(c.p0, c.p1);
        a = f.u;
        length = f.length;
    }
    float proj(const ZrCapsule& c, const ZrVector3& x) const { return (x - c.p0).dot(a); }
};

bool isCastCapsuleParallel(float cos) { return 1 - std::fabs(cos) <= TOLERANCE; }

/// The two crossings of the infinite cylinder; false when it is missed.
bool getCylinderRoots(const ZrCapsule& c, const ZrVector3& o, const ZrVector3& w, float& nearT, float& farT) {
    const ZrVector3 e = c.p1 - c.p0, m = o - c.p0;
    const float p2 = e.dot(e), s = e.dot(w), u = p2 - s * s, v = m.dot(e);
    const float mm = m.dot(w) * p2 - v * s;
    const float d = mm * mm - ((m.dot(m) - c.r * c.r) * p2 - v * v) * u;
    if (d < 0) return false;
    const float root = std::sqrt(d);
    const float num = -mm - root;
    nearT = num == 0 ? 0.0f : num / u;
    farT = (root - mm) / u;
    return true;
}

/// The records of a crossing of the body at P: the outward normal from the axis.
void writeBodyCast(const ZrCapsule& c, const CapsuleAxis& axis, const ZrVector3& p, float t, float* tOut,
                   Contact* contactA, Contact* contactCapsule) {
    const ZrVector3 n = (p - (c.p0 + axis.a * axis.proj(c, p))).normalized();
    writeOut(tOut, t);
    writeContact(contactA, p, -n, 0, t, true);
    writeContact(contactCapsule, p, n, 0, getTravelSegmentPoint(axis.segment, p), true);
}

/// Rays and vertical rays: start f along the unit u, with their own sphere
/// cast `sphereEx(centre, far, t*, record*)` and parallel distance test.
template <typename SphereEx>
bool castRayLikeCapsule(const ZrCapsule& c, const ZrVector3& f, const ZrVector3& u, float parallelDistSq,
                        SphereEx sphereEx, float* t, Contact* contactRay, Contact* contactCapsule) {
    const CapsuleAxis axis(c);
    const bool inside = isHitCapsulePoint(c, f);
    const float cos = axis.a.dot(u);
    if (isCastCapsuleParallel(cos)) {
        if (parallelDistSq > c.r * c.r) return false;
        // The end the ray meets first from outside, or leaves through from inside.
        const bool towardP1 = cos >= 0;
        const ZrVector3& end = towardP1 != inside ? c.p0 : c.p1;
        float tt = 0;
        Contact rec;
        if (!sphereEx(end, inside, &tt, &rec)) return false;
        writeContact(contactRay, rec.pos, -rec.normal, 0, tt, true);
        writeContact(contactCapsule, rec.pos, rec.normal, 0, 0, true);
        if (tt < 0) return false;
        writeOut(t, tt);
        return true;
    }
    float ts[2];
    if (!getCylinderRoots(c, f, u, ts[0], ts[1])) return false;
    Contact scratch[2];
    bool onSphere[2] = {false, false}, sphereHit[2] = {false, false};
    bool far = false;
    for (int i = 0; i < 2; ++i) {
        const float lambda = axis.proj(c, f + u * ts[i]);
        if (lambda <= 0 || lambda >= axis.length) {
            onSphere[i] = true;
            sphereHit[i] = sphereEx(lambda <= 0 ? c.p0 : c.p1, far, &ts[i], &scratch[i]);
        }
        // A candidate behind the start means the ray starts inside: a later
        // end sphere is then left through its far side.
        if (ts[i] < 0) far = true;
    }
    int k;
    if (ts[0] < 0) {
        if (!(ts[1] >= 0)) return false;
        k = 1;
    } else {
        k = (0 <= ts[1] && ts[1] <= ts[0]) ? 1 : 0;
    }
    if (onSphere[k]) {
        const Contact& s = scratch[k];
        writeOut(t, ts[k]);
        writeContact(contactRay, s.pos, -s.normal, 0, ts[k], sphereHit[k]);
        writeContact(contactCapsule, s.pos, s.normal, 0, getTravelSegmentPoint(axis.segment, s.pos), sphereHit[k]);
        return sphereHit[k];
    }
    writeBodyCast(c, axis, f + u * ts[k], ts[k], t, contactRay, contactCapsule);
    return true;
}

}  // namespace

bool castRayCapsule(const ZrRay& ray, const ZrCapsule& capsule, float* t, Contact* contactRay,
                    Contact* contactCapsule) {
    if (isDegenerateCapsule(capsule))
        return castRaySphere(ray, ZrSphere(capsule.p0, capsule.r), t, contactRay, contactCapsule);
    const CapsuleAxis axis(capsule);
    const float d2 = getDistanceSqLineLine({capsule.p0, axis.a}, {ray.from, ray.dir}, nullptr, nullptr, TOLERANCE);
    auto sphereEx = [&](const ZrVector3& centre, bool far, float* tt, Contact* rec) {
        return castRaySphereEx(ray, ZrSphere(centre, capsule.r), far, tt, rec);
    };
    return castRayLikeCapsule(capsule, ray.from, ray.dir, d2, sphereEx, t, contactRay, contactCapsule);
}

bool castRayYCapsule(const ZrRayY& ray, const ZrCapsule& capsule, float* t, Contact* contactRay,
                     Contact* contactCapsule) {
    if (isDegenerateCapsule(capsule))
        return castRayYSphere(ray, ZrSphere(capsule.p0, capsule.r), t, contactRay, contactCapsule);
    const CapsuleAxis axis(capsule);
    const float d2 = getDistanceSqRayYLine(ray, {capsule.p0, axis.a});
    auto sphereEx = [&](const ZrVector3& centre, bool far, float* tt, Contact* rec) {
        return castRayYSphereEx(ray, ZrSphere(centre, capsule.r), far, tt, rec);
    };
    return castRayLikeCapsule(capsule, ray.from(), ZrVector3(0, ray.dy, 0), d2, sphereEx, t, contactRay,
                              contactCapsule);
}

bool castLineCapsule(const ZrLine& line, const ZrCapsule& capsule, float* t, Contact* contactLine,
                     Contact* contactCapsule) {
    if (isDegenerateCapsule(capsule))
        return castLineSphere(line, ZrSphere(capsule.p0, capsule.r), t, contactLine, contactCapsule);
    const CapsuleAxis axis(capsule);
    // A probe start far enough back that the first crossing lies ahead of it.
    const float k = 3 * capsule.r + axis.length;
    const ZrLine probe{line.from - line.dir * k, line.dir};
    float tau = 0, farT = 0;
    const float cos = axis.a.dot(line.dir);
    const bool parallel = isCastCapsuleParallel(cos);
    if (parallel) {
        if (getDistanceSqLineLine({capsule.p0, axis.a}, probe, nullptr, nullptr, TOLERANCE) > capsule.r * capsule.r)
            return false;
        tau = -k;
    } else if (!getCylinderRoots(capsule, line.from, line.dir, tau, farT)) {
        return false;
    }
    const ZrVector3 h = line.from + line.dir * tau;
    const float lambda = axis.proj(capsule, h);
    const bool beyondP0 = lambda <= 0, beyondP1 = lambda >= axis.length;
    // A parallel line whose probe still lies alongside the body (its `from`
    // far beyond the p1 end, or before the p0 end when running back) has no
    // crossing of the body: it enters through the end sphere it runs into.
    if (beyondP0 || beyondP1 || parallel) {
        const ZrVector3& end = beyondP0 ? capsule.p0 : beyondP1 ? capsule.p1 : cos >= 0 ? capsule.p0 : capsule.p1;
        Contact rec;
        float ts = 0;
        const bool hit = castLineSphere(probe, ZrSphere(end, capsule.r), &ts, &rec);
        const float d = ts - k;
        writeOut(t, d);
        writeContact(contactLine, rec.pos, rec.normal, 0, d, hit);
        writeContact(contactCapsule, rec.pos, -rec.normal, 0, getTravelSegmentPoint(axis.segment, rec.pos), hit);
        return hit;
    }
    const float len = (h - line.from).length();
    const float d = (h - line.from).dot(line.dir) < 0 ? -len : len;
    writeBodyCast(capsule, axis, h, d, t, contactLine, contactCapsule);
    return true;
}

bool castSegmentCapsule(const ZrLineSegment& segment, const ZrCapsule& capsule, float* t, Contact* contactSegment,
                        Contact* contactCapsule) {
    if (isDegenerateCapsule(capsule))
        return castSegmentSphere(segment, ZrSphere(capsule.p0, capsule.r), t, contactSegment, contactCapsule);
    const CapsuleAxis axis(capsule);
    if (isHitCapsulePoint(capsule, segment.p0)) {
        Contact rec;
        (void)hitCapsuleLineSegment(capsule, segment, &rec, t);
        if (contactCapsule) *contactCapsule = rec;
        writeContact(contactSegment, rec.pos, -rec.normal, rec.dist, 0, true);
        return true;
    }
    const ZrVector3 along = segment.p1 - segment.p0;
    const float ls = along.length();
    const ZrVector3 v = along.normalized();
    const float cos = axis.a.dot(v);
    ZrVector3 end;
    float z = 0;
    if (isCastCapsuleParallel(cos)) {
        if (getDistanceSqSegmentSegment(segment, axis.segment, nullptr, nullptr, TOLERANCE) > capsule.r * capsule.r)
            return false;
        end = cos > 0 ? capsule.p0 : capsule.p1;
    } else {
        float tau = 0, farT = 0;
        if (!getCylinderRoots(capsule, segment.p0, v, tau, farT)) return false;
        const ZrVector3 h = segment.p0 + v * tau;
        const float lambda = axis.proj(capsule, h);
        if (lambda > 0 && lambda < axis.length) {
            if (tau < 0 || tau > ls) return false;
            writeBodyCast(capsule, axis, h, tau, t, contactSegment, contactCapsule);
            return true;
        }
        end = lambda <= 0 ? capsule.p0 : capsule.p1;
        z = lambda <= 0 ? 0.0f : axis.length;
    }
    float ts = 0;
    const bool met = castRaySphere({segment.p0, v}, ZrSphere(end, capsule.r), &ts, contactSegment, contactCapsule);
    const bool hit = met && 0 < ts && ts < ls;
    const float written = met ? ts : 0.0f;
    writeOut(t, written);
    if (contactSegment) {
        contactSegment->travel = written;
        contactSegment->dist = 0;
        contactSegment->hit = hit;
    }
    if (contactCapsule) {
        contactCapsule->travel = z;
        contactCapsule->dist = 0;
        contactCapsule->hit = hit;
    }
    return hit;
}

float getDistanceSqRayYLine(const ZrRayY& ray, const ZrLine& line) {
    const ZrVector3 o = ray.from();
    const float k = line.dir.y * ray.dy;
    const float den = 1 - k * k;
    if (den <= TOLERANCE) {
        const float s = ray.dy * (line.from.y - o.y);
        const float dx = line.from.x - o.x, dz = line.from.z - o.z, dy = (line.from.y - o.y) - ray.dy * s;
        return dx * dx + dz * dz + dy * dy;
    }
    const float g = ray.dy * (line.from.y - o.y);
    const float v = line.dir.dot(o - line.from);
    const float lambda = (v + k * g) / den;
    const float mu = (g + k * v) / den;
    return ((line.from + line.dir * lambda) - (o + ZrVector3(0, ray.dy, 0) * mu)).lengthSq();
}

}  // namespace ZrCollision
