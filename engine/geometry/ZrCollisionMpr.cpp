#include "engine/geometry/ZrCollisionMpr.h"

#include "engine/geometry/ZrCollisionGjk.h"
#include "engine/geometry/ZrGeomMath.h"

#include <new>
#include <utility>

ZR_DTI_DEFINE(ZrCollisionMpr, ZrObject, 0)

ZrCollisionMpr* ZrCollisionMpr::newInstance() {
    void* p = ZrDTI::allocateClass(DTI, sizeof(ZrCollisionMpr), 16);
    if (!p) return nullptr;
    return ::new (p) ZrCollisionMpr();
}

using ZrCollision::Contact;
using ZrCollision::EPSILON;

namespace {

/// A point of the difference with the two shape points that formed it (as
/// the shapes stand at the start; the difference point includes the moves).
struct MprVertex {
    ZrVector3 w, onA, onB;
};

/// The Minkowski difference of the obstacle and the box at a fraction of the moves.
template <typename Obstacle>
struct MprDifference {
    const ZrAABB& a;
    const Obstacle& b;
    ZrVector3 r;

    MprVertex support(const ZrVector3& d, float lambda) const {
        MprVertex v;
        v.onA = ZrCollision::getSupportPoint(a, -d);
        v.onB = ZrCollision::getSupportPoint(b, d);
        v.w = v.onB - v.onA + r * lambda;
        return v;
    }
};

}  // namespace

template <typename Obstacle>
bool ZrCollisionMpr::sweep(const ZrAABB& a, const Obstacle& b, const ZrVector3& obstacleCentre, const ZrVector3& va,
                           const ZrVector3& vb, Contact& contactA, Contact& contactB) const {
    const MprDifference<Obstacle> diff{a, b, vb - va};
    const ZrVector3 r = diff.r;
    const float tol = mTolerance;
    const uint32_t limit = mIterationLimit;
    const ZrVector3 centreA = (a.minpos + a.maxpos) * 0.5f;

    float lambda = 0;
    bool havePortal = false;
    MprVertex portal[3];
    ZrVector3 normal;
    // Where the advance stops before any portal was built, the contact is the
    // pair of shape points on the line from the interior point to the origin.
    MprVertex lineVertex;
    ZrVector3 lineDirection;

    bool stopped = false;
    for (uint32_t iteration = 0; iteration < limit && !stopped; ++iteration) {
        const ZrVector3 w0 = ZrCollision::xyz(obstacleCentre) - centreA + r * lambda;
        const ZrVector3 d = (-w0).normalized();
        MprVertex v1 = diff.support(d, lambda);
        const ZrVector3 axis = v1.w.cross(w0);

        if (axis.lengthSq() < tol) {
            // The origin lies on the line through w0 and w1: advance along it.
            const float k = d.dot(r);
            if (k <= 0) return false;
            const float next = lambda - d.dot(v1.w) / k;
            if (next > 1) return false;
            if (next - lambda < EPSILON) {
                // A support point already past the origin would move lambda
                // back; the shapes touch where they stand, so it stays.
                if (next > lambda) lambda = next;
                lineVertex = v1;
                lineDirection = d;
                stopped = true;
                break;
            }
            lambda = next;
            if ((v1.onB - v1.onA + r * lambda).lengthSq() < tol) {
                ZrCollision::writeContact(&contactA, v1.onA + va * lambda, -d, 0, lambda, true);
                ZrCollision::writeContact(&contactB, v1.onB + vb * lambda, d, 0, lambda, true);
                return true;
            }
            continue;
        }

        // Portal discovery: a triangle (w1, w2, w3) the ray from w0 toward the origin passes through.
        MprVertex v2 = diff.support(axis.normalized(), lambda);
        MprVertex v3;
        bool found = false;
        for (uint32_t i = 0; i < limit; ++i) {
            const ZrVector3 n = (v2.w - w0).cross(v1.w - w0).normalized();
            if (n.dot(w0) > 0) {
                std::swap(v1, v2);
                continue;
            }
            v3 = diff.support(n, lambda);
            const ZrVector3 c = v3.w.cross(w0);
            const bool beyond2 = c.dot(v2.w) >= 0;
            if (beyond2 && c.dot(v1.w) <= 0) {
                found = true;
                break;
            }
            if (beyond2)
                v2 = v3;
            else
                v1 = v3;
        }
        // Without a portal the difference cannot be followed toward the origin.
        if (!found) return false;

        // Portal refinement: push the portal out to the surface of the difference.
        ZrVector3 n;
        for (uint32_t i = 0; i < limit; ++i) {
            n = (v3.w - v1.w).cross(v2.w - v1.w).normalized();
            const MprVertex v4 = diff.support(n, lambda);
            if ((v4.w - v1.w).dot(n) < tol) break;
            const ZrVector3 c = v4.w.cross(w0);
            if (c.dot(v1.w) >= 0) {
                if (c.dot(v3.w) >= 0)
                    v1 = v4;
                else
                    v2 = v4;
            } else {
                if (c.dot(v2.w) < 0)
                    v1 = v4;
                else
                    v3 = v4;
            }
        }
        portal[0] = v1;
        portal[1] = v2;
        portal[2] = v3;
        normal = n;
        havePortal = true;

        // Advance until the portal plane reaches the origin.
        const float gap = n.dot(v1.w);
        if (gap >= 0) {
            stopped = true;
            break;
        }
        if ((v1.w + r * (1 - lambda)).dot(n) < 0) return false;
        const float approach = n.dot(r);
        // The test above implies an approach; rounding could still leave none.
        if (approach <= 0) return false;
        const float next = lambda - gap / approach;
        if (next > 1) return false;
        const bool converged = next - lambda < EPSILON;
        lambda = next;
        if (converged) stopped = true;
    }
    // Running out of iterations leaves lambda short of a converged contact:
    // the shapes are not known to touch there, so that is no hit.
    if (!stopped) return false;

    if (!havePortal) {
        ZrCollision::writeContact(&contactA, lineVertex.onA + va * lambda, -lineDirection, 0, lambda, true);
        ZrCollision::writeContact(&contactB, lineVertex.onB + vb * lambda, lineDirection, 0, lambda, true);
        return true;
    }
    const ZrVector3 moveA = va * lambda, moveB = vb * lambda;
    const ZrTriangle triangleA{portal[0].onA + moveA, portal[1].onA + moveA, portal[2].onA + moveA};
    const ZrTriangle triangleB{portal[0].onB + moveB, portal[1].onB + moveB, portal[2].onB + moveB};
    Contact closestA, closestB;
    (void)ZrCollision::hitTriangleTriangle(triangleA, triangleB, &closestA, &closestB);
    ZrCollision::writeContact(&contactA, closestA.pos, -normal, 0, lambda, true);
    ZrCollision::writeContact(&contactB, closestB.pos, normal, 0, lambda, true);
    return true;
}

bool ZrCollisionMpr::sweepAABBSphere(const ZrAABB& a, const ZrSphere& b, const ZrVector3& va, const ZrVector3& vb,
                                     Contact& contactA, Contact& contactB) const {
    return sweep(a, b, b.pos(), va, vb, contactA, contactB);
}

bool ZrCollisionMpr::sweepAABBCapsule(const ZrAABB& a, const ZrCapsule& b, const ZrVector3& va,
                                      const ZrVector3& vb, Contact& contactA, Contact& contactB) const {
    return sweep(a, b, b.p0 + (b.p1 - b.p0) * 0.5f, va, vb, contactA, contactB);
}

bool ZrCollisionMpr::sweepAABBAABB(const ZrAABB& a, const ZrAABB& b, const ZrVector3& va, const ZrVector3& vb,
                                   Contact& contactA, Contact& contactB) const {
    return sweep(a, b, (b.minpos + b.maxpos) * 0.5f, va, vb, contactA, contactB);
}

bool ZrCollisionMpr::sweepAABBOBB(const ZrAABB& a, const ZrOBB& b, const ZrVector3& va, const ZrVector3& vb,
                                  Contact& contactA, Contact& contactB) const {
    return sweep(a, b, b.coord.translation(), va, vb, contactA, contactB);
}
