// The convex cast of an oriented box against a triangle and their penetration:
// the engine's GJK ray cast over the Minkowski difference (both shapes grown by
// the 0.04 margin), and its GJK distance loop with the expanding polytope when
// the shapes already overlap.

#include "engine/collision/sCollisionQuery.h"
#include "engine/geometry/ZrCollisionGjk.h"
#include "engine/geometry/ZrGeomMath.h"
#include "engine/geometry/object/ZrGeomOBB.h"
#include "engine/geometry/object/ZrGeomTriangle.h"

namespace nCollisionQuery {

uint16_t penetrateBoxTriangle(ZrCollisionGjk& gjk, const ZrOBB& box, const ZrTriangle& triangle,
                              ZrCollision::Contact* contactBox, ZrCollision::Contact* contactTriangle) {
    ZrGeomOBB a;
    a.mOBB = box;
    ZrGeomTriangle b;
    b.mTriangle = triangle;
    // From the triangle's centroid towards the box's centre; the polytope's storage is
    // taken and given back inside.
    return gjk.hitConvex(a, b, contactBox, contactTriangle) ? 1 : 0;
}

uint16_t castBoxTriangle(ZrCollisionGjk& gjk, const ZrOBB& box, const ZrTriangle& triangle, const ZrVector3& motion,
                         ZrCollision::Contact* contactBox, ZrCollision::Contact* contactTriangle, bool wantDepth) {
    ZrGeomOBB a;
    a.mOBB = box;
    ZrGeomTriangle b;
    b.mTriangle = triangle;
    ZrCollisionGjk::ConvexPair pair(&a, &b);
    ZrCollisionGjk::Simplex simplex;
    simplex.mTolerance = gjk.mSimplexTolerance;
    ZrCollision::Contact ca, cb;
    if (!gjk.castConvex(pair, -motion, simplex, &ca, &cb)) {
        if (contactBox) *contactBox = ZrCollision::Contact();
        if (contactTriangle) *contactTriangle = ZrCollision::Contact();
        return 0;
    }
    const float lambda = ca.travel;
    ZrVector3 pa, pb, ab, ba;
    if (lambda == 0) {
        // Touching at the start.
        if (wantDepth) return penetrateBoxTriangle(gjk, box, triangle, contactBox, contactTriangle);
        simplex.getClosestPoints(pa, pb, ab, ba, ZrVector3(), ZrVector3());
        const ZrVector3 n = ab.lengthSq() > ZrCollision::EPSILON ? ab.normalized() : ca.normal;
        ZrCollision::writeContact(contactBox, pa, n, 0, 0, true);
        ZrCollision::writeContact(contactTriangle, pb, -n, 0, 0, true);
        return 1;
    }
    simplex.getClosestPoints(pa, pb, ab, ba, motion * lambda, ZrVector3());
    ZrCollision::writeContact(contactBox, pa, ca.normal, 0, lambda, true);
    ZrCollision::writeContact(contactTriangle, pb, ca.normal, 0, lambda, true);
    return 1;
}

}  // namespace nCollisionQuery
