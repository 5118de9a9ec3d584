// Sweeps of two moving spheres and capsules.

#include "engine/geometry/convex/ZrCollisionSweep2.h"

#include "engine/geometry/ZrCollisionGjk.h"
#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/ZrGeomMath.h"

#include <cmath>

namespace ZrCollision {

namespace {

/// Squared motions below this count as standing still for the sphere pair.
constexpr float SPHERE_STILL_SQ = 0.001f;

ZrCapsule sweep2Translated(const ZrCapsule& capsule, const ZrVector3& offset) {
    ZrCapsule moved = capsule;
    moved.p0 = xyz(capsule.p0 + offset);
    moved.p1 = xyz(capsule.p1 + offset);
    return moved;
}

/// The fraction of a motion that a distance travelled along it makes; 0 for no motion.
float getFraction(float distance, const ZrVector3& motion) {
    const float length = motion.length();
    return length < EPSILON ? 0 : distance / length;
}

/// A record of the placed shapes at time `lambda`: the test's point and
/// normal, its distance only when the placed shapes touch.
void writePlaced(Contact* out, const Contact& placed, bool touching, float lambda) {
    writeContact(out, placed.pos, placed.normal, touching ? placed.dist : 0, lambda, true);
}

void clearHit(Contact* c) {
    if (c) c->hit = false;
}

/// A capsule and a sphere moving together, once the sweep of the relative
/// motion has run: `swept` its verdict, `distance` how far along it they
/// first touch. Places both shapes at that time and writes the records.
bool placeCapsuleSphere(bool swept, float distance, const ZrCapsule& capsule, const ZrSphere& sphere,
                        const ZrVector3& mCapsule, const ZrVector3& mSphere, const ZrVector3& relative, float* t,
                        Contact* contactCapsule, Contact* contactSphere) {
    if (!swept) {
        clearHit(contactCapsule);
        clearHit(contactSphere);
        return false;
    }
    const float lambda = getFraction(distance, relative);
    const ZrCapsule movedCapsule = sweep2Translated(capsule, mCapsule * lambda);
    const ZrSphere movedSphere(sphere.pos() + mSphere * lambda, sphere.r);
    Contact cc, cs;
    const bool touching = hitCapsuleSphere(movedCapsule, movedSphere, &cc, &cs);
    writeOut(t, lambda);
    writePlaced(contactCapsule, cc, touching, lambda);
    writePlaced(contactSphere, cs, touching, lambda);
    return true;
}

}  // namespace

bool sweep2SphereCapsule(const ZrSphere& a, const ZrCapsule& b, const ZrVector3& mA, const ZrVector3& mB, float* t,
                         Contact* contactA, Contact* contactB) {
    const ZrVector3 relative = mA - mB;
    float distance = 0;
    const bool swept = sweepSphereCapsule(a, b, relative, &distance);
    return placeCapsuleSphere(swept, distance, b, a, mB, mA, relative, t, contactB, contactA);
}

bool sweep2CapsuleSphere(const ZrCapsule& a, const ZrSphere& b, const ZrVector3& mA, const ZrVector3& mB, float* t,
                         Contact* contactA, Contact* contactB) {
    const ZrVector3 relative = mA - mB;
    float distance = 0;
    const bool swept = sweepCapsuleSphere(a, b, relative, &distance);
    return placeCapsuleSphere(swept, distance, a, b, mA, mB, relative, t, contactA, contactB);
}

bool sweep2SphereSphere(const ZrSphere& a, const ZrSphere& b, const ZrVector3& mA, const ZrVector3& mB, float* t,
                        Contact* contactA, Contact* contactB) {
    const bool stillA = mA.lengthSq() < SPHERE_STILL_SQ, stillB = mB.lengthSq() < SPHERE_STILL_SQ;
    if (stillA && stillB) {
        writeOut(t, 0.0f);
        return hitSphereSphere(a, b, contactA, contactB);
    }
    if (stillA != stillB) {
        // One sphere moves onto the other: the plain sweep, its distance made a fraction.
        const ZrSphere& mover = stillA ? b : a;
        const ZrSphere& still = stillA ? a : b;
        const ZrVector3& motion = stillA ? mB : mA;
        Contact* contactMover = stillA ? contactB : contactA;
        Contact* contactStill = stillA ? contactA : contactB;
        float distance = 0;
        const bool hit = sweepSphereSphere(mover, still, motion, &distance, contactMover, contactStill);
        if (hit) {
            const float lambda = getFraction(distance, motion);
            writeOut(t, lambda);
            if (contactMover) contactMover->travel = lambda;
            if (contactStill) contactStill->travel = lambda;
        }
        return hit;
    }
    if (hitSphereSphere(a, b, contactA, contactB)) {
        writeOut(t, 0.0f);
        return true;
    }
    // |d + s v| = rA + rB: vv s^2 + 2 b s + c = 0 in the fraction s of the step.
    const ZrVector3 v = mB - mA;
    const ZrVector3 d = b.pos() - a.pos();
    const float vv = v.lengthSq();
    if (vv <= SPHERE_STILL_SQ) return false;
    const float bb = v.dot(d);
    if (std::fabs(bb) < TOLERANCE) return false;
    const float sum = a.r + b.r;
    const float c = d.lengthSq() - sum * sum;
    const float disc = bb * bb - vv * c;
    if (disc < 0) return false;
    const float root = std::sqrt(disc);
    const float sHigh = (root - bb) / vv, sLow = (-bb - root) / vv;
    const bool highIn = sHigh >= 0 && sHigh <= 1, lowIn = sLow >= 0 && sLow <= 1;
    if (!highIn && !lowIn) return false;
    // The spheres did not touch at the start, so the first root is the entry;
    // rounding may leave it a hair below 0.
    const float lambda = sLow < 0 ? 0 : sLow;
    writeOut(t, lambda);
    const ZrVector3 centreA = a.pos() + mA * lambda, centreB = b.pos() + mB * lambda;
    const ZrVector3 n = (centreB - centreA).normalized();
    // Each normal points from its own sphere toward the other, as in every contact record.
    writeContact(contactA, centreA + n * a.r, n, 0, lambda, true);
    writeContact(contactB, centreB - n * b.r, -n, 0, lambda, true);
    return true;
}

bool sweep2CapsuleCapsule(const ZrCapsule& a, const ZrCapsule& b, const ZrVector3& mA, const ZrVector3& mB, float* t,
                          Contact* contactA, Contact* contactB) {
    const bool still = mA.lengthSq() < EPSILON && mB.lengthSq() < EPSILON;
    const bool touching = hitCapsuleCapsule(a, b, contactA, contactB);
    if (still || touching) {
        writeOut(t, 0.0f);
        return touching;
    }
    // The coarse solver of the primitive sweeps: its cast stops once the moved
    // origin is within a squared distance of 0.75 of the grown difference, far
    // sooner than the convex-hull queries' 0.002.
    const ZrCollisionGjk gjk(0.75f, 64, 0.001f, 0.001f);
    ZrCollisionGjk::CapsuleCapsulePair pair(&a, &b);
    Contact cast;
    if (!gjk.castCapsuleCapsule(pair, mB - mA, &cast)) return false;
    const float lambda = cast.travel;
    Contact ca, cb;
    (void)hitCapsuleCapsule(sweep2Translated(a, mA * lambda), sweep2Translated(b, mB * lambda), &ca, &cb);
    if (lambda < EPSILON) {
        writeOut(t, 0.0f);
        writeContact(contactA, ca.pos, ca.normal, ca.dist, 0, true);
        writeContact(contactB, cb.pos, cb.normal, cb.dist, 0, true);
    } else {
        writeOut(t, lambda);
        writeContact(contactA, ca.pos, ca.normal, 0, lambda, true);
        writeContact(contactB, cb.pos, cb.normal, 0, lambda, true);
    }
    return true;
}

}  // namespace ZrCollision
