// Casts of rays, vertical rays, segments and lines against axis-aligned boxes.
//
// The box is taken about its centre c with half sizes h. Per axis only one
// face can be crossed first: the face turned against the motion along that
// axis (normal +axis when the direction component is negative, -axis
// otherwise) for a start outside, the opposite face for a start inside. The
// first of those faces, in the order x, y, z, whose crossing lies within its
// rectangle (the border included) is the answer.

#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/ZrGeomMath.h"

#include <cmath>

namespace ZrCollision {

namespace {

bool isInsideAABB(const ZrAABB& box, const ZrVector3& p) {
    return box.minpos.x <= p.x && p.x <= box.maxpos.x && box.minpos.y <= p.y && p.y <= box.maxpos.y &&
           box.minpos.z <= p.z && p.z <= box.maxpos.z;
}

/// A start that does not hit writes nothing; on a hit the crossing (world
/// space), the face normal N and the distance.
struct BoxCrossing {
    ZrVector3 pos;
    ZrVector3 normal;  // N: against the motion along the crossed axis
    float t = 0;
    bool inside = false;
};

bool findRayCrossing(const ZrAABB& box, const ZrVector3& from, const ZrVector3& u, BoxCrossing& out) {
    const bool inside = isInsideAABB(box, from);
    const ZrVector3 c = (box.minpos + box.maxpos) * 0.5f;
    const ZrVector3 h = box.maxpos - c;
    const ZrVector3 q = from - c;
    for (int i = 0; i < 3; ++i) {
        // N_i . v is -v_i or +v_i; the plane offset picks the entry or the exit face.
        const float sign = u[i] < 0 ? 1.0f : -1.0f;
        const float d = inside ? h[i] : -h[i];
        const float r = sign * q[i] + d;
        if (r < 0) continue;
        const float w = sign * u[i];
        if (-PARALLEL_TOLERANCE < w && w < PARALLEL_TOLERANCE) continue;
        const float t = -r / w;
        if (t < 0) continue;
        const ZrVector3 p = q + u * t;
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        if (std::fabs(p[j]) > h[j] || std::fabs(p[k]) > h[k]) continue;
        ZrVector3 n;
        n[i] = sign;
        out.pos = p + c;
        out.normal = n;
        out.t = t;
        out.inside = inside;
        return true;
    }
    return false;
}

/// The cast records of a crossing: the line-like shape's normal points into
/// the box on entry and out of it on exit; the box's is the opposite.
void writeBoxCast(const BoxCrossing& x, float* t, Contact* contactA, Contact* contactBox) {
    const ZrVector3 na = x.inside ? x.normal : -x.normal;
    writeOut(t, x.t);
    writeContact(contactA, x.pos, na, 0, x.t, true);
    writeContact(contactBox, x.pos, -na, 0, 0, true);
}

}  // namespace

bool castRayAABB(const ZrRay& ray, const ZrAABB& box, float* t, Contact* contactRay, Contact* contactBox) {
    BoxCrossing x;
    if (!findRayCrossing(box, ray.from, ray.dir, x)) return false;
    writeBoxCast(x, t, contactRay, contactBox);
    return true;
}

bool castRayYAABB(const ZrRayY& ray, const ZrAABB& box, float* t, Contact* contactRay, Contact* contactBox) {
    const ZrVector3 from = ray.from();
    const bool inside = isInsideAABB(box, from);
    const ZrVector3 c = (box.minpos + box.maxpos) * 0.5f;
    const ZrVector3 h = box.maxpos - c;
    const ZrVector3 q = from - c;
    const ZrVector3 n = ray.dy < 0 ? AXIS_Y : -AXIS_Y;
    const ZrPlane plane(n, inside ? h.y : -h.y);
    if (n.y * q.y + plane.d < 0) return false;
    float tt = 0;
    Contact scratch;
    if (!castRayYPlane(ZrRayY(q, ray.dy), plane, &tt, &scratch)) return false;
    const ZrVector3& p = scratch.pos;
    if (std::fabs(p.x) > h.x || std::fabs(p.z) > h.z) return false;
    BoxCrossing x;
    x.pos = p + c;
    x.normal = n;
    x.t = tt;
    x.inside = inside;
    writeBoxCast(x, t, contactRay, contactBox);
    return true;
}

bool castSegmentAABB(const ZrLineSegment& segment, const ZrAABB& box, float* t, Contact* contactSegment,
                     Contact* contactBox) {
    const ZrVector3 a = segment.p1 - segment.p0;
    const float length = a.length();
    const bool inside0 = isInsideAABB(box, segment.p0);
    if (inside0 && isInsideAABB(box, segment.p1)) {
        // Wholly inside: the contact stands at p1 with the box's penetration
        // of the segment; the callers keep their own `hit` flags here.
        Contact boxSide;
        hitAABBSegment(box, segment, &boxSide);
        const ZrVector3 v = length < EPSILON ? a : a / length;
        writeOut(t, length);
        writeContactSurface(contactSegment, segment.p1, v, boxSide.dist);
        writeContactSurface(contactBox, segment.p1, -v, boxSide.dist);
        if (contactSegment) contactSegment->travel = length;
        if (contactBox) contactBox->travel = length;
        return true;
    }
    // From p0 forwards, or from p1 backwards when p0 lies inside: the
    // distance is then measured from p1.
    const ZrVector3 from = inside0 ? segment.p1 : segment.p0;
    const ZrVector3 dir = (inside0 ? -a : a).normalized();
    BoxCrossing x;
    if (!findRayCrossing(box, from, dir, x)) return false;
    if (x.t > length) return false;
    ZrVector3 m = x.inside ? x.normal : -x.normal;
    if (inside0) m = -m;
    writeOut(t, x.t);
    writeContact(contactSegment, x.pos, m, 0, x.t, true);
    writeContact(contactBox, x.pos, -m, 0, 0, true);
    return true;
}

bool castLineAABB(const ZrLine& line, const ZrAABB& box, float*, Contact* contactLine, Contact* contactBox) {
    const ZrVector3 c = (box.minpos + box.maxpos) * 0.5f;
    const float k = 3 * (box.maxpos - c).length();
    // Probing from three half diagonals back finds the first crossing even for
    // a start inside or just past the box; a box wholly farther behind is missed.
    BoxCrossing x;
    if (!findRayCrossing(box, line.from - line.dir * k, line.dir, x)) return false;
    const ZrVector3 toHit = x.pos - line.from;
    float d = toHit.length();
    if (toHit.normalized().dot(line.dir) < 0) d = -d;
    const ZrVector3 n = x.inside ? x.normal : -x.normal;
    writeContact(contactLine, x.pos, n, 0, d, true);
    writeContact(contactBox, x.pos, -n, 0, 0, true);
    return true;
}

}  // namespace ZrCollision
