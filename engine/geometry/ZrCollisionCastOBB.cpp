// Casts of rays, vertical rays, segments and lines against oriented boxes,
// run as the box casts in the box's own frame.

#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/ZrGeomMath.h"

namespace ZrCollision {

namespace {

/// Runs `cast(localBox, t, a, b)` and carries the records of a hit back to the world.
template <typename Cast>
bool castInFrame(const ZrOBB& box, Cast cast, float* t, Contact* contactA, Contact* contactBox) {
    if (!cast(getLocalBox(box), t, contactA, contactBox)) return false;
    carryContactToWorld(box, contactA);
    carryContactToWorld(box, contactBox);
    return true;
}

/// A world ray from `from` along `dir`, cast in the box's frame.
bool castRayInFrame(const ZrOBB& box, const ZrVector3& from, const ZrVector3& dir, float* t, Contact* contactRay,
                    Contact* contactBox) {
    const ZrMatrix44 inv = getInverseFrame(box.coord);
    const ZrRay local{inv.transformPoint(from), inv.transformDir(dir)};
    return castInFrame(box, [&](const ZrAABB& b, float* tt, Contact* ca, Contact* cb) {
        return castRayAABB(local, b, tt, ca, cb);
    }, t, contactRay, contactBox);
}

}  // namespace

bool castRayOBB(const ZrRay& ray, const ZrOBB& box, float* t, Contact* contactRay, Contact* contactBox) {
    return castRayInFrame(box, ray.from, ray.dir, t, contactRay, contactBox);
}

bool castRayYOBB(const ZrRayY& ray, const ZrOBB& box, float* t, Contact* contactRay, Contact* contactBox) {
    return castRayInFrame(box, ray.from(), ZrVector3(0, ray.dy, 0), t, contactRay, contactBox);
}

bool castSegmentOBB(const ZrLineSegment& segment, const ZrOBB& box, float* t, Contact* contactSegment,
                    Contact* contactBox) {
    const ZrMatrix44 inv = getInverseFrame(box.coord);
    if ((segment.p1 - segment.p0).lengthSq() > TOLERANCE) {
        const ZrLineSegment local{inv.transformPoint(segment.p0), inv.transformPoint(segment.p1)};
        float tt = 0;
        if (!castInFrame(box, [&](const ZrAABB& b, float* ts, Contact* ca, Contact* cb) {
                return castSegmentAABB(local, b, ts, ca, cb);
            }, &tt, contactSegment, contactBox))
            return false;
        writeOut(t, tt);
        return true;
    }
    // Too short to have a direction: the segment is its start point.
    Contact scratch;
    if (!hitAABBPoint(getLocalBox(box), inv.transformPoint(segment.p0), &scratch)) return false;
    carryContactToWorld(box, &scratch);
    writeOut(t, 0.0f);
    if (contactBox) *contactBox = scratch;
    writeContact(contactSegment, segment.p0, -scratch.normal, scratch.dist, 0, true);
    return true;
}

bool castLineOBB(const ZrLine& line, const ZrOBB& box, float* t, Contact* contactLine, Contact* contactBox) {
    const ZrMatrix44 inv = getInverseFrame(box.coord);
    const ZrLine local{inv.transformPoint(line.from), inv.transformDir(line.dir)};
    return castInFrame(box, [&](const ZrAABB& b, float* tt, Contact* ca, Contact* cb) {
        return castLineAABB(local, b, tt, ca, cb);
    }, t, contactLine, contactBox);
}

}  // namespace ZrCollision
