// Contact tests of segments, capsules and spheres against axis-aligned and
// oriented boxes.

#include "engine/geometry/ZrGeomMath.h"

#include <cmath>

namespace ZrCollision {

namespace {

/// How far to move a segment out of the box, as a multiple of its depth.
constexpr float BOX_SEGMENT_PUSH_OUT = 1.1f;

/// An oriented box seen from its own frame (taken as rigid).
struct RigidFrame {
    ZrMatrix44 inverse;
    ZrAABB local;

    explicit RigidFrame(const ZrOBB& box) : inverse(getInverseFrame(box.coord)), local(getLocalBox(box)) {}
    ZrVector3 point(const ZrVector3& p) const { return inverse.transformPoint(p); }
};

}  // namespace

bool hitAABBSegment(const ZrAABB& box, const ZrLineSegment& segment, Contact* contactBox, float* t) {
    if ((segment.p1 - segment.p0).lengthSq() < EPSILON) {
        writeOut(t, 0.0f);
        return hitAABBPoint(box, segment.p0, contactBox);
    }
    const SegmentFrame f = getSegmentFrame(segment);
    if (!intersectAABBSegment(box, segment)) {
        float tt = 0;
        (void)getDistanceSqAABBSegmentApart(box, segment, &tt);
        writeOut(t, tt);
        if (!contactBox) return false;
        return hitAABBPoint(box, segment.p0 + f.u * tt, contactBox);
    }

    // Through the box: the axis of least penetration. Edge axes first (across
    // the segment and each box axis); a later axis wins a tie.
    const ZrVector3 c = (box.minpos + box.maxpos) * 0.5f;
    const ZrVector3 h = (box.maxpos - box.minpos) * 0.5f;
    const ZrVector3 a0 = segment.p0 - c, a1 = segment.p1 - c;
    float bestEdge = -NO_CROSSING;
    ZrVector3 edgeNormal;
    for (int k = 0; k < 3; ++k) {
        ZrVector3 e;
        e[k] = 1;
        const ZrVector3 m = f.u.cross(e).normalized();
        // Skipped when the segment runs along this box axis.
        if (m.lengthSq() < EPSILON) continue;
        const float s0 = m.dot(a0), s1 = m.dot(a1);
        const float lo = s0 < s1 ? s0 : s1, hi = s0 < s1 ? s1 : s0;
        const float r = std::fabs(m.x) * h.x + std::fabs(m.y) * h.y + std::fabs(m.z) * h.z;
        float ignored = 0;
        uint8_t side = 0;
        if (overlapIntervals(lo, hi, -r, r, ignored, side) == 2) continue;
        const float below = -r - hi, above = lo - r;
        const float sep = below > above ? below : above;
        if (sep >= bestEdge) {
            bestEdge = sep;
            edgeNormal = below > above ? m : -m;
        }
    }
    // Face axes: the segment's bounding box against the box.
    ZrAABB bounds;
    for (int k = 0; k < 3; ++k) {
        bounds.minpos[k] = std::fmin(segment.p0[k], segment.p1[k]);
        bounds.maxpos[k] = std::fmax(segment.p0[k], segment.p1[k]);
    }
    Contact face;
    (void)hitAABBAABB(bounds, box, &face, nullptr, true, true);
    const bool useEdge = bestEdge > face.dist;
    const float depth = useEdge ? bestEdge : face.dist;
    const ZrVector3 n = useEdge ? edgeNormal : face.normal;

    // Move the segment out of the box (n points toward the box, depth <= 0)
    // and take the box point nearest to it.
    const ZrLineSegment pushed{segment.p0 + n * (BOX_SEGMENT_PUSH_OUT * depth), segment.p1 + n * (BOX_SEGMENT_PUSH_OUT * depth)};
    float tt = 0;
    (void)getDistanceSqAABBSegment(box, pushed, &tt);
    writeOut(t, tt);
    if (!contactBox) return true;
    Contact nearest;
    (void)hitAABBPoint(box, pushed.p0 + getSegmentFrame(pushed).u * tt, &nearest);
    writeContact(contactBox, nearest.pos, -n, depth, 0, true);
    return true;
}

bool hitAABBCapsule(const ZrAABB& box, const ZrCapsule& capsule, Contact* contactBox, Contact* contactCapsule) {
    if ((capsule.p1 - capsule.p0).lengthSq() < TOLERANCE)
        return hitSphereAABB(ZrSphere(capsule.p0, capsule.r), box, contactCapsule, contactBox);
    Contact rec;
    (void)hitAABBSegment(box, capsule.axis(), &rec);
    const float sep = rec.dist - capsule.r;
    const bool hit = capsule.r > rec.dist;
    writeContact(contactBox, rec.pos, rec.normal, sep, 0, hit);
    writeContact(contactCapsule, rec.pos + rec.normal * sep, -rec.normal, sep, 0, hit);
    return hit;
}

bool hitOBBSegment(const ZrOBB& box, const ZrLineSegment& segment, Contact* contactBox, float* t) {
    const RigidFrame f(box);
    const bool hit = hitAABBSegment(f.local, {f.point(segment.p0), f.point(segment.p1)}, contactBox, t);
    carryContactToWorld(box, contactBox);
    return hit;
}

bool hitOBBSphere(const ZrOBB& box, const ZrSphere& sphere, Contact* contactBox, Contact* contactSphere) {
    const RigidFrame f(box);
    const bool hit = hitSphereAABB(ZrSphere(f.point(sphere.pos()), sphere.r), f.local, contactSphere, contactBox);
    carryContactToWorld(box, contactBox);
    carryContactToWorld(box, contactSphere);
    return hit;
}

bool hitOBBCapsule(const ZrOBB& box, const ZrCapsule& capsule, Contact* contactBox, Contact* contactCapsule) {
    const RigidFrame f(box);
    const bool hit =
        hitAABBCapsule(f.local, {f.point(capsule.p0), f.point(capsule.p1), capsule.r}, contactBox, contactCapsule);
    carryContactToWorld(box, contactBox);
    carryContactToWorld(box, contactCapsule);
    return hit;
}

}  // namespace ZrCollision
