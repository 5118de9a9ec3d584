// Time-of-impact casts of support pairs: a GJK ray cast of the origin into
// the Minkowski difference grown by the margin.

#include "engine/geometry/ZrCollisionGjk.h"

using ZrCollision::Contact;
using ZrCollision::EPSILON;
using ZrCollision::xyz;

template <typename PairType>
bool ZrCollisionGjk::castPair(PairType& pair, const ZrVector3& rIn, Simplex& simplex, Contact* contactA,
                              Contact* contactB) const {
    simplex.reset();
    // The cast keeps its own direction whatever its length; only a zero
    // vector, which has none, starts the search from the X axis.
    const ZrVector3 r = xyz(rIn);
    const float rLength = r.length();
    const ZrVector3 u0 = rLength < EPSILON ? ZrCollision::AXIS_X : r / rLength;
    auto minkowski = [&](const ZrVector3& u) {
        ZrVector3 m;
        return *pair.getMinkowskiSupport(&m, u);
    };
    ZrVector3 x, n;
    float lambda = 0;
    ZrVector3 p = minkowski(u0);
    ZrVector3 v = x - p;
    ZrVector3 u = v.normalized();
    p = minkowski(u);
    ZrVector3 w = x - p;
    if (v.lengthSq() > mEps) {
        // Without an iteration there is no answer beyond the start.
        if (mIterationLimit == 0) return false;
        for (uint32_t i = 0;;) {
            const float vw = v.dot(w);
            if (vw > 0) {
                const float vr = v.dot(r);
                if (vr >= 0) return false;
                simplex.reset();
                lambda -= vw / vr;
                x = r * lambda;
                w = x - p;
                if (lambda > 1) return false;
                n = v;
            }
            if (!simplex.add(w, pair.mSupportA, pair.mSupportB)) break;
            if (!simplex.closest(v)) return false;
            u = v.normalized();
            if (mEps >= v.lengthSq()) break;
            p = minkowski(u);
            w = x - p;
            // A loop stopped by the limit has not converged: λ is only a lower
            // bound of the contact, and the shapes may still lie far apart.
            if (++i >= mIterationLimit) return false;
        }
    }
    const ZrVector3 normal = n.normalized();
    ZrCollision::writeContact(contactA, ZrVector3(), normal, 0, lambda, true);
    ZrCollision::writeContact(contactB, ZrVector3(), -normal, 0, lambda, true);
    return true;
}

template <typename PairType>
bool ZrCollisionGjk::castPair(PairType& pair, const ZrVector3& r, Contact* contactA, Contact* contactB) const {
    Simplex simplex;
    simplex.mTolerance = mSimplexTolerance;
    return castPair(pair, r, simplex, contactA, contactB);
}

bool ZrCollisionGjk::castAABBTriangle(AABBTrianglePair& pair, const ZrVector3& r, Simplex& simplex, Contact* a,
                                      Contact* b) const {
    return castPair(pair, r, simplex, a, b);
}

bool ZrCollisionGjk::castCapsuleRectXZ(CapsuleRectXZPair& pair, const ZrVector3& r, Simplex& simplex, Contact* a,
                                       Contact* b) const {
    return castPair(pair, r, simplex, a, b);
}
bool ZrCollisionGjk::castCapsuleRectXZ(CapsuleRectXZPair& pair, const ZrVector3& r, Contact* a, Contact* b) const {
    return castPair(pair, r, a, b);
}

bool ZrCollisionGjk::castCapsuleQuad(CapsuleQuadPair& pair, const ZrVector3& r, Simplex& simplex, Contact* a,
                                     Contact* b) const {
    return castPair(pair, r, simplex, a, b);
}
bool ZrCollisionGjk::castCapsuleQuad(CapsuleQuadPair& pair, const ZrVector3& r, Contact* a, Contact* b) const {
    return castPair(pair, r, a, b);
}

bool ZrCollisionGjk::castCapsuleCapsule(CapsuleCapsulePair& pair, const ZrVector3& r, Simplex& simplex, Contact* a,
                                        Contact* b) const {
    return castPair(pair, r, simplex, a, b);
}
bool ZrCollisionGjk::castCapsuleCapsule(CapsuleCapsulePair& pair, const ZrVector3& r, Contact* a, Contact* b) const {
    return castPair(pair, r, a, b);
}

bool ZrCollisionGjk::castCapsuleAABB(CapsuleAABBPair& pair, const ZrVector3& r, Simplex& simplex, Contact* a,
                                     Contact* b) const {
    return castPair(pair, r, simplex, a, b);
}
bool ZrCollisionGjk::castCapsuleAABB(CapsuleAABBPair& pair, const ZrVector3& r, Contact* a, Contact* b) const {
    return castPair(pair, r, a, b);
}

bool ZrCollisionGjk::castCapsuleTriangle(CapsuleTrianglePair& pair, const ZrVector3& r, Simplex& simplex,
                                         Contact* a, Contact* b) const {
    return castPair(pair, r, simplex, a, b);
}
bool ZrCollisionGjk::castCapsuleTriangle(CapsuleTrianglePair& pair, const ZrVector3& r, Contact* a,
                                         Contact* b) const {
    return castPair(pair, r, a, b);
}

bool ZrCollisionGjk::castCapsuleSphere(CapsuleSpherePair& pair, const ZrVector3& r, Simplex& simplex, Contact* a,
                                       Contact* b) const {
    return castPair(pair, r, simplex, a, b);
}
bool ZrCollisionGjk::castCapsuleSphere(CapsuleSpherePair& pair, const ZrVector3& r, Contact* a, Contact* b) const {
    return castPair(pair, r, a, b);
}

bool ZrCollisionGjk::castCapsuleOBB(CapsuleOBBPair& pair, const ZrVector3& r, Simplex& simplex, Contact* a,
                                    Contact* b) const {
    return castPair(pair, r, simplex, a, b);
}
bool ZrCollisionGjk::castCapsuleOBB(CapsuleOBBPair& pair, const ZrVector3& r, Contact* a, Contact* b) const {
    return castPair(pair, r, a, b);
}

bool ZrCollisionGjk::castConvex(ConvexPair& pair, const ZrVector3& r, Simplex& simplex, Contact* a,
                                Contact* b) const {
    return castPair(pair, r, simplex, a, b);
}
