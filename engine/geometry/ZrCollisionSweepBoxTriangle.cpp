// The box sweep against a triangle: the GJK cast (`getImpactAABBTriangle`, in
// convex/ZrCollisionGjkConvex.cpp beside the convex sweeps it shares) gives the
// time, the closest points of its final simplex the contact.

#include "engine/geometry/ZrCollisionGjk.h"
#include "engine/geometry/ZrCollisionSweep.h"

using ZrCollision::Contact;

namespace ZrCollision {

bool sweepAABBTriangle(const ZrAABB& box, const ZrTriangle& triangle, const ZrVector3& move, float* t,
                       Contact* contactBox, Contact* contactTriangle, float eps, float simplexTolerance) {
    Contact startTriangle, startBox;
    if (hitTriangleAABB(triangle, box, &startTriangle, &startBox)) {
        writeOut(t, 0.0f);
        if (contactBox) *contactBox = startBox;
        if (contactTriangle) *contactTriangle = startTriangle;
        return true;
    }
    if (move.lengthSq() < EPSILON) return false;
    ZrCollisionGjk gjk(eps, 64, 0.001f, simplexTolerance);
    Contact impactBox, impactTriangle;
    if (!gjk.getImpactAABBTriangle(box, triangle, move, &impactBox, &impactTriangle, false)) return false;
    if (impactBox.travel == 0 && impactBox.dist == 0 && impactBox.normal == ZrVector3()) {
        // Within the margin at the start: the contact test's closest points.
        writeOut(t, 0.0f);
        writeContact(contactBox, startBox.pos, startBox.normal, 0, 0, true);
        writeContact(contactTriangle, startTriangle.pos, startTriangle.normal, 0, 0, true);
        return true;
    }
    const float travel = move.length() * impactBox.travel;
    writeOut(t, travel);
    writeContact(contactBox, impactBox.pos, impactBox.normal, impactBox.dist, travel, true);
    writeContact(contactTriangle, impactTriangle.pos, impactTriangle.normal, impactTriangle.dist, 0, true);
    return true;
}

}  // namespace ZrCollision
