// Overlap predicates of boxes against spheres and capsules, and of oriented
// boxes against points, lines, rays, segments, spheres and capsules.

#include "engine/geometry/ZrGeomMath.h"

#include <cmath>

namespace ZrCollision {

namespace {

/// An oriented box seen from its own frame: the inverse frame, the local box,
/// and the factor that takes a world radius into the frame.
struct ObbHitFrame {
    ZrMatrix44 inverse;
    ZrAABB local;
    float radiusScale = 1;

    explicit ObbHitFrame(const ZrOBB& box) : inverse(getInverseFrame(box.coord)), local(getLocalBox(box)) {
        float m = 0;
        for (int r = 0; r < 3; ++r) {
            const ZrVector4 row = inverse.row(r);
            const float l2 = row.dot(row);
            if (l2 > m) m = l2;
        }
        radiusScale = std::sqrt(m);
    }
    ZrVector3 point(const ZrVector3& p) const { return inverse.transformPoint(p); }
    ZrVector3 direction(const ZrVector3& d) const { return inverse.transformDir(d); }
    float radius(float r) const { return r * radiusScale; }
};

bool isHitAABBPointInside(const ZrAABB& box, const ZrVector3& p) {
    for (int k = 0; k < 3; ++k)
        if (!(box.minpos[k] <= p[k] && p[k] <= box.maxpos[k])) return false;
    return true;
}

}  // namespace

bool isHitAABBSphere(const ZrAABB& box, const ZrSphere& sphere) {
    return getDistanceSqAABBPoint(box, sphere.pos()) <= sphere.r * sphere.r;
}

bool isHitCapsuleAABB(const ZrCapsule& capsule, const ZrAABB& box) {
    if (isApartBeyond(PointBounds(capsule.p0, capsule.p1), PointBounds(box.minpos, box.maxpos), capsule.r))
        return false;
    const float d2 = isDegenerateCapsule(capsule) ? getDistanceSqAABBPoint(box, capsule.p0)
                                                  : getDistanceSqAABBSegment(box, capsule.axis());
    return d2 <= capsule.r * capsule.r;
}

bool isHitOBBPoint(const ZrOBB& box, const ZrVector3& point) {
    const ObbHitFrame f(box);
    return isHitAABBPointInside(f.local, f.point(point));
}

bool isHitOBBLine(const ZrOBB& box, const ZrLine& line) {
    const ObbHitFrame f(box);
    // A zero direction stays zero rather than dividing by its length.
    return intersectAABBLine(f.local, {f.point(line.from), f.direction(line.dir).normalized()});
}

bool isHitOBBRay(const ZrOBB& box, const ZrRay& ray) {
    const ObbHitFrame f(box);
    return intersectAABBRay(f.local, {f.point(ray.from), f.direction(ray.dir).normalized()});
}

bool isHitOBBSegment(const ZrOBB& box, const ZrLineSegment& segment) {
    const ObbHitFrame f(box);
    return intersectAABBSegment(f.local, {f.point(segment.p0), f.point(segment.p1)});
}

bool isHitSphereOBB(const ZrSphere& sphere, const ZrOBB& box) {
    const ObbHitFrame f(box);
    const float r = f.radius(sphere.r);
    return getDistanceSqAABBPoint(f.local, f.point(sphere.pos())) <= r * r;
}

bool isHitOBBSphere(const ZrOBB& box, const ZrSphere& sphere) { return isHitSphereOBB(sphere, box); }

bool isHitCapsuleOBB(const ZrCapsule& capsule, const ZrOBB& box) {
    if (isDegenerateCapsule(capsule)) return isHitSphereOBB(ZrSphere(capsule.p0, capsule.r), box);
    const ObbHitFrame f(box);
    return isHitCapsuleAABB({f.point(capsule.p0), f.point(capsule.p1), f.radius(capsule.r)}, f.local);
}

bool isHitOBBCapsule(const ZrOBB& box, const ZrCapsule& capsule) {
    // Unlike `isHitCapsuleOBB` the length is judged in the box's frame.
    const ObbHitFrame f(box);
    return isHitCapsuleAABB({f.point(capsule.p0), f.point(capsule.p1), f.radius(capsule.r)}, f.local);
}

}  // namespace ZrCollision
