// The circumscribed circle of a triangle.

#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/ZrGeomMath.h"

namespace ZrCollision {

void getCircumcenterTriangle(const ZrTriangle& triangle, ZrVector3& centre) {
    const ZrVector3 e1 = triangle.p1 - triangle.p0, e2 = triangle.p2 - triangle.p0;
    const ZrVector3 n = e1.cross(e2);
    // The bisectors run in the plane, across their edges, through the midpoints.
    const ZrLine b1{triangle.p0 + e1 * 0.5f, n.cross(e1).normalized()};
    const ZrLine b2{triangle.p0 + e2 * 0.5f, n.cross(e2).normalized()};
    float t1 = 0, t2 = 0;
    (void)getDistanceSqLineLine(b1, b2, &t1, &t2, TOLERANCE);
    centre = xyz(b1.from + b1.dir * t1);
}

void getCircumsphereTriangle(const ZrTriangle& triangle, ZrSphere& sphere) {
    ZrVector3 centre;
    getCircumcenterTriangle(triangle, centre);
    sphere = ZrSphere(centre, (centre - triangle.p0).length());
}

}  // namespace ZrCollision
