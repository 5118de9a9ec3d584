// The GJK queries of convex geometry objects: overlap with penetration
// contacts (the distance loop and `ZrCollisionEpa` instantiated here, beside the
// support map they call, so that the call to the object's own support
// function is the only one left), and the sweeps of one or two moving shapes reduced to a ray cast
// of the origin into the Minkowski difference grown by the margin. The box
// sweep against a triangle (`getImpactAABBTriangle`) runs the same sweep on
// its own support pair.

#include "engine/geometry/ZrCollisionEpa.h"
#include "engine/geometry/ZrCollisionGjk.h"
#include "engine/geometry/ZrCollisionGjkPolytope.h"
#include "engine/geometry/ZrGeomMath.h"
#include "engine/geometry/object/ZrGeomConvex.h"

using ZrCollision::Contact;

namespace {

/// The record of a sweep that found no contact within the step.
void writeMiss(Contact* c) {
    ZrCollision::writeContact(c, ZrVector3(), ZrVector3(), 0, 1, false);
}

bool cast(const ZrCollisionGjk& gjk, ZrCollisionGjk::ConvexPair& pair, const ZrVector3& r,
          ZrCollisionGjk::Simplex& simplex, Contact* a, Contact* b) {
    return gjk.castConvex(pair, r, simplex, a, b);
}
bool cast(const ZrCollisionGjk& gjk, ZrCollisionGjk::AABBTrianglePair& pair, const ZrVector3& r,
          ZrCollisionGjk::Simplex& simplex, Contact* a, Contact* b) {
    return gjk.castAABBTriangle(pair, r, simplex, a, b);
}

/// The sweep of a support pair, A moved by `moveA` and B by `moveB` over one
/// step: the origin is cast along `r` (moveB - moveA) into A - B. A miss marks
/// both records missed and gives false. At the first contact the records get
/// the closest points at that time (each side moved by its share of the step),
/// the cast's normals, `dist` 0 and the fraction as `travel`. Shapes already
/// within the margin at the start (fraction 0) answer through
/// `atStart(castA, castB)`, which writes the records itself.
template <typename Pair, typename AtStart>
bool sweepPair(const ZrCollisionGjk& gjk, Pair& pair, const ZrVector3& r, const ZrVector3& moveA,
               const ZrVector3& moveB, Contact* contactA, Contact* contactB, AtStart atStart) {
    ZrCollisionGjk::Simplex simplex;
    simplex.mTolerance = gjk.mSimplexTolerance;
    Contact castA, castB;
    if (!cast(gjk, pair, r, simplex, &castA, &castB)) {
        writeMiss(contactA);
        writeMiss(contactB);
        return false;
    }
    const float lambda = castA.travel;
    if (lambda == 0)
        return atStart(castA, castB);
    ZrVector3 pa, pb, ab, ba;
    simplex.getClosestPoints(pa, pb, ab, ba, moveA * lambda, moveB * lambda);
    ZrCollision::writeContact(contactA, pa, castA.normal, 0, lambda, true);
    ZrCollision::writeContact(contactB, pb, castB.normal, 0, lambda, true);
    return true;
}

/// The cast's own records at the start.
bool takeCastRecords(const Contact& castA, const Contact& castB, Contact* contactA, Contact* contactB) {
    if (contactA)
        *contactA = castA;
    if (contactB)
        *contactB = castB;
    return true;
}

} // namespace

ZrVector3 ZrCollision::getSupportPoint(const ZrGeomConvex& shape, const ZrVector3& g) {
    ZrVector3 p;
    return *shape.getSupport(&p, g);
}

bool ZrCollisionEpa::getPenetration(Pair& pair, const Simplex& simplex, Contact* contactA, Contact* contactB) {
    return expand(pair, simplex, contactA, contactB);
}

bool ZrCollisionEpa::buildInitialPolytope(Pair& pair, const Simplex& simplex) {
    return build(pair, simplex);
}

ZrVector3* ZrCollisionEpa::addSupportVertex(Pair& pair, const ZrVector3& direction) {
    return addSupport(pair, direction);
}

bool ZrCollisionGjk::hitConvex(const ZrGeomConvex& a, const ZrGeomConvex& b, Contact* contactA,
                               Contact* contactB) {
    Pair pair(&a, &b);
    ZrVector3 originA, originB;
    a.getOrigin(&originA);
    b.getOrigin(&originB);
    return getPenetration(pair, originA - originB, contactA, contactB,
                          [&](ZrCollisionEpa& epa, const Simplex& simplex, Contact* ca, Contact* cb) {
                              const bool hit = epa.getPenetration(pair, simplex, ca, cb);
                              epa.release();
                              return hit;
                          });
}

bool ZrCollisionGjk::sweepConvexPair(const ZrGeomConvex& a, const ZrGeomConvex& b,
                                     const ZrVector3& moveA, const ZrVector3& moveB,
                                     Contact* contactA, Contact* contactB, StartContact atStart) {
    ConvexPair pair(&a, &b);
    // The shapes meet at the fraction λ of the step at which the origin, moved
    // by λ (moveB - moveA), enters A - B.
    return sweepPair(*this, pair, moveB - moveA, moveA, moveB, contactA, contactB,
                     [&](const Contact& castA, const Contact& castB) {
                         switch (atStart) {
                         case StartContact::OVERLAP:
                             return hitConvex(a, b, contactA, contactB);
                         case StartContact::OVERLAP_TRUE:
                             (void)hitConvex(a, b, contactA, contactB);
                             return true;
                         case StartContact::CAST:
                             break;
                         }
                         return takeCastRecords(castA, castB, contactA, contactB);
                     });
}

bool ZrCollisionGjk::getImpactAABBTriangle(const ZrAABB& box, const ZrTriangle& triangle,
                                           const ZrVector3& move, Contact* contactBox,
                                           Contact* contactTriangle, bool penetration) {
    AABBTrianglePair pair(&box, &triangle);
    return sweepPair(*this, pair, -move, move, ZrVector3(), contactBox, contactTriangle,
                     [&](const Contact& castBox, const Contact& castTriangle) {
                         if (penetration)
                             return getPenetrationAABBTriangle(box, triangle, contactBox,
                                                               contactTriangle);
                         return takeCastRecords(castBox, castTriangle, contactBox, contactTriangle);
                     });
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
