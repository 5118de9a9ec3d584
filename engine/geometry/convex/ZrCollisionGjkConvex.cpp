// The GJK queries of convex geometry objects: overlap with penetration
// contacts, and the sweeps of one or two moving shapes reduced to a ray cast
// of the origin into the Minkowski difference grown by the margin.

#include "engine/geometry/ZrCollisionGjk.h"
#include "engine/geometry/ZrGeomMath.h"
#include "engine/geometry/object/ZrGeomConvex.h"

using ZrCollision::Contact;

namespace {

/// The record of a sweep that found no contact within the step.
void writeMiss(Contact* c) {
    ZrCollision::writeContact(c, ZrVector3(), ZrVector3(), 0, 1, false);
}

} // namespace

ZrVector3 ZrCollision::getSupportPoint(const ZrGeomConvex& shape, const ZrVector3& g) {
    ZrVector3 p;
    return *shape.getSupport(&p, g);
}

bool ZrCollisionGjk::hitConvex(const ZrGeomConvex& a, const ZrGeomConvex& b, Contact* contactA,
                               Contact* contactB) {
    ConvexPair pair(&a, &b);
    ZrVector3 originA, originB;
    a.getOrigin(&originA);
    b.getOrigin(&originB);
    return getPenetrationConvex(pair, originA - originB, contactA, contactB);
}

bool ZrCollisionGjk::sweepConvexPair(const ZrGeomConvex& a, const ZrGeomConvex& b,
                                     const ZrVector3& moveA, const ZrVector3& moveB,
                                     Contact* contactA, Contact* contactB, StartContact atStart) {
    ConvexPair pair(&a, &b);
    Simplex simplex;
    simplex.mTolerance = mSimplexTolerance;
    Contact castA, castB;
    // The shapes meet at the fraction λ of the step at which the origin, moved
    // by λ (moveB - moveA), enters A - B.
    if (!castConvex(pair, moveB - moveA, simplex, &castA, &castB)) {
        writeMiss(contactA);
        writeMiss(contactB);
        return false;
    }
    const float lambda = castA.travel;
    if (lambda == 0) {
        switch (atStart) {
        case StartContact::OVERLAP:
            return hitConvex(a, b, contactA, contactB);
        case StartContact::OVERLAP_TRUE:
            (void)hitConvex(a, b, contactA, contactB);
            return true;
        case StartContact::CAST:
            break;
        }
        if (contactA)
            *contactA = castA;
        if (contactB)
            *contactB = castB;
        return true;
    }
    ZrVector3 pa, pb, ab, ba;
    simplex.getClosestPoints(pa, pb, ab, ba, moveA * lambda, moveB * lambda);
    ZrCollision::writeContact(contactA, pa, castA.normal, 0, lambda, true);
    ZrCollision::writeContact(contactB, pb, castB.normal, 0, lambda, true);
    return true;
}

bool ZrCollisionGjk::sweepConvex(const ZrGeomConvex& a, const ZrGeomConvex& b,
                                 const ZrVector3& move, Contact* contactA, Contact* contactB,
                                 bool overlapAtStart) {
    const StartContact atStart = overlapAtStart ? StartContact::OVERLAP_TRUE : StartContact::CAST;
    return sweepConvexPair(a, b, move, ZrVector3(), contactA, contactB, atStart);
}

bool ZrCollisionGjk::sweep2Convex(const ZrGeomConvex& a, const ZrGeomConvex& b,
                                  const ZrVector3& moveA, const ZrVector3& moveB, Contact* contactA,
                                  Contact* contactB) {
    return sweepConvexPair(a, b, moveA, moveB, contactA, contactB, StartContact::OVERLAP);
}
