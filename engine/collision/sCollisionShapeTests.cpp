// The per-triangle tests the scene queries share: segment crossings, closest
// points of a segment and a triangle, and the sweep of a sphere or capsule.

#include "engine/collision/sCollisionQuery.h"
#include "engine/geometry/ZrCollision.h"

#include <algorithm>
#include <cmath>

namespace nCollisionQuery {
namespace {

ZrVector3 closestPointTriangle(const ZrVector3& p, const ZrVector3& a, const ZrVector3& b, const ZrVector3& c) {
    const ZrVector3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const ZrVector3 bp = p - b;
    const float d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const ZrVector3 cp = p - c;
    const float d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float sum = va + vb + vc;
    if (!(std::fabs(sum) > 0)) return a;  // a degenerate triangle: its first corner
    const float denom = 1.0f / sum;
    return a + ab * (vb * denom) + ac * (vc * denom);
}

/// Closest points of segments p1-q1 and p2-q2; returns the squared distance.
float closestSegmentSegment(const ZrVector3& p1, const ZrVector3& q1, const ZrVector3& p2, const ZrVector3& q2,
                            ZrVector3* c1, ZrVector3* c2) {
    const ZrVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float a = d1.dot(d1), e = d2.dot(d2), f = d2.dot(r);
    float s = 0, t = 0;
    if (a <= EPS && e <= EPS) {
        s = t = 0;
    } else if (a <= EPS) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = d1.dot(r);
        if (e <= EPS) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = d1.dot(d2), denom = a * e - b * b;
            s = denom > 0 ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    *c1 = p1 + d1 * s;
    *c2 = p2 + d2 * t;
    return (*c1 - *c2).lengthSq();
}

}  // namespace

float closestSegmentTriangle(const ZrVector3& a0, const ZrVector3& a1, const ZrVector3 tri[3], ZrVector3* onSegment,
                             ZrVector3* onTriangle) {
    // A segment crossing the triangle touches it where it crosses.
    const ZrVector3 n = (tri[1] - tri[0]).cross(tri[2] - tri[0]);
    const float s0 = n.dot(a0 - tri[0]), s1 = n.dot(a1 - tri[0]);
    if (n.lengthSq() > EPS && ((s0 <= 0 && s1 >= 0) || (s0 >= 0 && s1 <= 0)) && s0 != s1) {
        const ZrVector3 x = a0 + (a1 - a0) * (s0 / (s0 - s1));
        if (ZrCollision::classifyPointTriangle(tri[0], tri[1], tri[2], x) == 0) {
            *onSegment = *onTriangle = x;
            return 0;
        }
    }
    ZrVector3 bestS = a0, bestT = closestPointTriangle(a0, tri[0], tri[1], tri[2]);
    float best = (bestS - bestT).lengthSq();
    const ZrVector3 q1 = closestPointTriangle(a1, tri[0], tri[1], tri[2]);
    if ((a1 - q1).lengthSq() < best) {
        best = (a1 - q1).lengthSq();
        bestS = a1;
        bestT = q1;
    }
    if ((a1 - a0).lengthSq() > EPS)
        for (int e = 0; e < 3; ++e) {
            ZrVector3 cs, ct;
            const float d = closestSegmentSegment(a0, a1, tri[e], tri[(e + 1) % 3], &cs, &ct);
            if (d < best) {
                best = d;
                bestS = cs;
                bestT = ct;
            }
        }
    *onSegment = bestS;
    *onTriangle = bestT;
    return best;
}

bool sweepCapsuleTriangle(const ZrVector3& a0, const ZrVector3& a1, float r, const ZrVector3& move,
                          const ZrVector3 tri[3], const ZrVector3& faceNormal, ZrVector3* point, ZrVector3* normal,
                          float* dist, float* travel) {
    constexpr float TOUCH = 1e-3f;   // a gap this small is a contact
    constexpr int STEPS = 48;        // advancement steps before the contact is taken as reached
    const float length = move.length();
    const ZrVector3 dir = length > EPS ? move / length : ZrVector3();
    ZrVector3 ps, pt;
    float d = std::sqrt(closestSegmentTriangle(a0, a1, tri, &ps, &pt));
    const auto awayFromTriangle = [&](float dd) {
        if (dd > 1e-6f) return (ps - pt) / dd;
        // The axis touches the triangle: its face normal, turned against the move.
        return length > EPS && faceNormal.dot(dir) > 0 ? -faceNormal : faceNormal;
    };
    if (d < r - TOUCH) {
        const ZrVector3 n = awayFromTriangle(d);
        if (length > EPS && n.dot(dir) > 0) return false;  // already leaving it
        *point = pt;
        *normal = n;
        *dist = d - r;
        *travel = 0;
        return true;
    }
    if (length <= EPS) return false;
    float t = 0;
    for (int step = 0;; ++step) {
        const float gap = d - r;
        const ZrVector3 n = awayFromTriangle(d);
        const float closing = -n.dot(dir);
        if (gap <= TOUCH || step == STEPS) {
            if (closing <= 0) return false;
            *point = pt;
            *normal = n;
            *dist = 0;
            *travel = t;
            return true;
        }
        if (closing <= 1e-6f) return false;
        t += gap / closing;
        if (t > length) return false;
        const ZrVector3 off = dir * t;
        d = std::sqrt(closestSegmentTriangle(a0 + off, a1 + off, tri, &ps, &pt));
    }
}

uint32_t classifyHit(const sCollision& system, uint32_t attribute, float up, uint32_t mode) {
    return system.classifyPolygon(mode, ZrVector3(0, up, 0), attribute);
}

bool hitSegmentTriangle(const ZrVector3& p0, const ZrVector3& p1, const ZrVector3 tri[3], const ZrVector3& normal,
                        bool twoSided, float* t) {
    const ZrVector3 d = p1 - p0;
    const float len = d.length();
    if (len <= EPS) return false;
    const float nd = normal.dot(d / len);
    if ((!twoSided && nd > 0) || std::fabs(nd) < 1e-4f) return false;
    const float planeD = -normal.dot(tri[0]);
    const float u = -(normal.dot(p0) + planeD) / normal.dot(d);
    if (!(u >= 0 && u <= 1)) return false;
    const ZrVector3 q = p0 + d * u;
    if (ZrCollision::classifyPointTriangle(tri[0], tri[1], tri[2], q) != 0) return false;
    *t = u;
    return true;
}

}  // namespace nCollisionQuery
