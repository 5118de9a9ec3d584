// Horizontal push-out contacts of spheres, capsules and boxes.

#include "engine/geometry/convex/ZrCollisionPushOut.h"

#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/ZrGeomMath.h"
#include "engine/geometry/convex/ZrCollisionBoxRegion.h"

#include <cmath>

namespace ZrCollision {

namespace {

ZrSphere sphereAtStart(const ZrCapsule& capsule) { return ZrSphere(capsule.p0, capsule.r); }

ZrCapsule pushOutTranslated(const ZrCapsule& capsule, const ZrVector3& offset) {
    ZrCapsule moved = capsule;
    moved.p0 = xyz(capsule.p0 + offset);
    moved.p1 = xyz(capsule.p1 + offset);
    return moved;
}

/// The unit horizontal part (x, 0, z) of a normal; false when it is too short.
bool getHorizontal(const ZrVector3& normal, ZrVector3& h) {
    const ZrVector3 flat(normal.x, 0, normal.z);
    if (flat.lengthSq() < EPSILON) return false;
    h = flat.normalized();
    return true;
}

/// The records of a push-out: `touch` is the point where M met F, `d` how far
/// M moved from its true place to the touching place.
void writePushOut(const ZrVector3& touch, const ZrVector3& d, Contact* fixed, Contact* moved) {
    const float depth = d.length();
    const ZrVector3 unit = d.normalized();
    writeContact(fixed, touch, unit, -depth, 0, true);
    writeContact(moved, touch - d, -unit, -depth, 0, true);
}

/// Sets M out by s along h, sweeps it back by 2s with `sweep(offset, motion,
/// distance, record)` and writes the push-out records. A sweep that finds no
/// touch leaves the record fresh and the distance 0, so the push is the whole
/// offset.
template <typename Sweep>
void pushOut(const ZrVector3& h, float s, Contact* fixed, Contact* moved, Sweep sweep) {
    const ZrVector3 offset = h * s;
    const ZrVector3 motion = h * (-2 * s);
    float distance = 0;
    Contact record;
    if (!sweep(offset, motion, &distance, &record)) {
        record = Contact();
        distance = 0;
    }
    // The touching place less the true place, measured on the reference point.
    const ZrVector3 d = offset + motion.normalized() * distance;
    writePushOut(record.pos, d, fixed, moved);
}

/// The push direction of a capsule pair: the horizontal part of the normal,
/// or across the capsule's axis away from `q` when the normal is vertical.
ZrVector3 getCapsulePairDirection(const ZrVector3& normal, const ZrCapsule& capsule, const ZrVector3& q) {
    ZrVector3 h;
    if (getHorizontal(normal, h)) return h;
    return getCapsulePushDirection(capsule, capsule.p1 - capsule.p0, q);
}

/// Hands the plain test's records out unchanged.
bool givePlain(bool hit, const Contact& ca, const Contact& cb, Contact* contactA, Contact* contactB) {
    if (contactA) *contactA = ca;
    if (contactB) *contactB = cb;
    return hit;
}

bool hitBoxCapsule(const ZrOBB& box, const ZrCapsule& capsule, Contact* cBox, Contact* cCapsule) {
    return hitOBBCapsule(box, capsule, cBox, cCapsule);
}
bool hitBoxCapsule(const ZrAABB& box, const ZrCapsule& capsule, Contact* cBox, Contact* cCapsule) {
    return hitAABBCapsule(box, capsule, cBox, cCapsule);
}
bool sweepCapsuleBox(const ZrCapsule& capsule, const ZrOBB& box, const ZrVector3& move, float* t, Contact* c) {
    return sweepCapsuleOBB(capsule, box, move, t, c);
}
bool sweepCapsuleBox(const ZrCapsule& capsule, const ZrAABB& box, const ZrVector3& move, float* t, Contact* c) {
    return sweepCapsuleAABB(capsule, box, move, t, c);
}

/// A capsule with an axis against a box whose half diagonal is `boxRadius`:
/// the capsule is the shape pushed out, along the box's normal.
template <typename Box>
bool getContactCapsuleBox(const ZrCapsule& a, const Box& b, float boxRadius, Contact* contactA, Contact* contactB) {
    Contact ca, cb;
    const bool hit = hitBoxCapsule(b, a, &cb, &ca);
    if (!hit || ca.normal.y == 0) return givePlain(hit, ca, cb, contactA, contactB);
    const ZrVector3 h = getCapsulePairDirection(cb.normal, a, cb.pos);
    const float s = 2 * (boxRadius + a.r) + (a.p1 - a.p0).length();
    pushOut(h, s, contactB, contactA, [&](const ZrVector3& offset, const ZrVector3& motion, float* t, Contact* c) {
        return sweepCapsuleBox(pushOutTranslated(a, offset), b, motion, t, c);
    });
    return true;
}

}  // namespace

ZrVector3 getCapsulePushDirection(const ZrCapsule& capsule, const ZrVector3& u, const ZrVector3& q) {
    const ZrVector3 axis = capsule.p1 - capsule.p0;
    const float axisSq = axis.lengthSq();
    const float t = axisSq < EPSILON ? 0 : axis.dot(q - capsule.p0) / axisSq;
    const ZrVector3 e = capsule.p0 + u * t - q;
    // With q on the axis line any direction across the axis will do: the part
    // of a reference axis across u, x unless u itself lies along x.
    ZrVector3 v;
    if (e.lengthSq() < EPSILON) {
        const ZrVector3 reference = std::fabs(u.dot(AXIS_X)) > AXIS_SWITCH_COSINE ? AXIS_Y : AXIS_X;
        v = u.cross(reference).cross(u);
    } else {
        v = u.cross(e);
    }
    ZrVector3 h;
    // An axis lying level with q beside it or on its line leaves nothing
    // horizontal across it; a zero direction would push nothing out, so +x.
    return getHorizontal(v, h) ? h : AXIS_X;
}

void getContactAABBPointSide(const ZrAABB& box, const ZrVector3& p, Contact* contact) {
    if (!getOutsideContactAABBPoint(box, p, contact)) return;
    const ZrVector3 centre = (box.minpos + box.maxpos) * 0.5f;
    // The signed distance to the face on the point's side (negative inside).
    const bool lowX = p.x < centre.x, lowZ = p.z < centre.z;
    const ZrVector3 nx = lowX ? -AXIS_X : AXIS_X;
    const ZrVector3 nz = lowZ ? -AXIS_Z : AXIS_Z;
    const float dx = lowX ? box.minpos.x - p.x : p.x - box.maxpos.x;
    const float dz = lowZ ? box.minpos.z - p.z : p.z - box.maxpos.z;
    // The shallower face (the larger signed distance) wins; z on a tie.
    const bool useX = dz < dx;
    const ZrVector3 n = useX ? nx : nz;
    const float d = useX ? dx : dz;
    writeContact(contact, p - n * d, n, d, 0, true);
}

bool getContactSphereSphere(const ZrSphere& a, const ZrSphere& b, Contact* contactA, Contact* contactB) {
    Contact ca, cb;
    if (!hitSphereSphere(a, b, &ca, &cb)) return givePlain(false, ca, cb, contactA, contactB);
    ZrVector3 h;
    if (!getHorizontal(ca.normal, h)) h = AXIS_X;
    const float s = 2 * (a.r + b.r) + ca.dist;
    pushOut(h, s, contactA, contactB, [&](const ZrVector3& offset, const ZrVector3& motion, float* t, Contact* c) {
        return sweepSphereSphere(ZrSphere(b.pos() + offset, b.r), a, motion, t, c);
    });
    return true;
}

bool getContactCapsuleSphere(const ZrCapsule& a, const ZrSphere& b, Contact* contactA, Contact* contactB) {
    if (isDegenerateCapsule(a)) return getContactSphereSphere(sphereAtStart(a), b, contactA, contactB);
    Contact ca, cb;
    const bool hit = hitCapsuleSphere(a, b, &ca, &cb);
    if (!hit || ca.normal.y == 0) return givePlain(hit, ca, cb, contactA, contactB);
    const ZrVector3 h = getCapsulePairDirection(ca.normal, a, b.pos());
    const float s = 2 * (a.r + b.r) + (a.p1 - a.p0).length() + ca.dist;
    pushOut(h, s, contactA, contactB, [&](const ZrVector3& offset, const ZrVector3& motion, float* t, Contact* c) {
        return sweepSphereCapsule(ZrSphere(b.pos() + offset, b.r), a, motion, t, c);
    });
    return true;
}

bool getContactCapsuleCapsule(const ZrCapsule& a, const ZrCapsule& b, Contact* contactA, Contact* contactB) {
    const bool pointA = isDegenerateCapsule(a), pointB = isDegenerateCapsule(b);
    if (pointA && pointB) return getContactSphereSphere(sphereAtStart(a), sphereAtStart(b), contactA, contactB);
    if (pointA) return getContactCapsuleSphere(b, sphereAtStart(a), contactB, contactA);
    if (pointB) return getContactCapsuleSphere(a, sphereAtStart(b), contactA, contactB);
    Contact ca, cb;
    const bool hit = hitCapsuleCapsule(a, b, &ca, &cb);
    if (!hit || ca.normal.y == 0) return givePlain(hit, ca, cb, contactA, contactB);
    const ZrVector3 h = getCapsulePairDirection(ca.normal, a, cb.pos);
    const float s = 2 * (a.r + b.r) + (b.p1 - b.p0).length();
    pushOut(h, s, contactA, contactB, [&](const ZrVector3& offset, const ZrVector3& motion, float* t, Contact* c) {
        return sweepCapsuleCapsule(pushOutTranslated(b, offset), a, motion, t, c);
    });
    return true;
}

bool getContactCapsuleOBB(const ZrCapsule& a, const ZrOBB& b, Contact* contactA, Contact* contactB) {
    if (isDegenerateCapsule(a)) return getContactOBBSphere(b, sphereAtStart(a), contactB, contactA);
    return getContactCapsuleBox(a, b, b.extent.length(), contactA, contactB);
}

bool getContactCapsuleAABB(const ZrCapsule& a, const ZrAABB& b, Contact* contactA, Contact* contactB) {
    if (isDegenerateCapsule(a)) return getContactAABBSphere(b, sphereAtStart(a), contactB, contactA);
    const ZrVector3 half = b.maxpos - (b.minpos + b.maxpos) * 0.5f;
    return getContactCapsuleBox(a, b, half.length(), contactA, contactB);
}

bool getContactOBBSphere(const ZrOBB& a, const ZrSphere& b, Contact* contactA, Contact* contactB) {
    if (!isHitOBBSphere(a, b)) return hitOBBSphere(a, b, contactA, contactB);
    // The outline of the box at the height of the centre, and its point nearest the centre.
    const ZrVector3 c = b.pos();
    ZrLineSegment section[12];
    const int count = getOBBPlaneSection(a, ZrPlane(AXIS_Y, -c.y), section);
    if (count == 0) return hitOBBSphere(a, b, contactA, contactB);
    ZrVector3 q;
    float best = NO_CROSSING;
    for (int i = 0; i < count; ++i) {
        ZrVector3 offset, closest;
        float t = 0;
        const float d2 = getDistanceSqSegmentPointEx(section[i], c, offset, closest, t);
        if (i == 0 || d2 < best) {
            best = d2;
            q = closest;
        }
    }
    const ZrVector3 toOutline = q - c;
    const float w = toOutline.length();
    ZrVector3 h = toOutline.normalized();
    // A centre outside the box is pushed away from the outline, not through the box.
    if (!isHitOBBPoint(a, c)) h = -h;
    const float s = a.extent.length() + 2 * b.r + w;
    const ZrVector3 start = c + h * s;
    float distance = 0;
    if (!sweepSphereOBB(ZrSphere(start, b.r), a, h * -s, &distance)) distance = 0;
    const ZrVector3 touch = start - h * distance;
    const ZrVector3 d = touch - c;
    const float depth = d.length();
    const ZrVector3 unit = d.normalized();
    writeContact(contactA, touch - unit * b.r, unit, -depth, 0, true);
    writeContact(contactB, c - unit * b.r, -unit, -depth, 0, true);
    return true;
}

bool getContactAABBSphere(const ZrAABB& a, const ZrSphere& b, Contact* contactA, Contact* contactB) {
    if (!isHitAABBSphere(a, b)) return hitSphereAABB(b, a, contactB, contactA);
    const ZrVector3 c = b.pos();
    const ZrVector3 grow(b.r, b.r, b.r);
    Contact side;
    getContactAABBPointSide(ZrAABB{a.minpos - grow, a.maxpos + grow}, c, &side);
    const ZrVector3 n = side.normal;
    const ZrVector3 deepest = c - n * b.r;
    const ZrVector3 half = a.maxpos - (a.minpos + a.maxpos) * 0.5f;
    const float s = 2 * (half.length() + b.r);
    const ZrVector3 start = c + n * s;
    const ZrVector3 motion = n * (-2 * s);
    float distance = 0;
    if (!sweepSphereAABB(ZrSphere(start, b.r), a, motion, &distance)) distance = 0;
    const ZrVector3 d = start + motion.normalized() * distance - c;
    const bool inside = getAABBOutcode(a, c) == 0;
    if (inside) {
        writePushOut(deepest + d, d, contactA, contactB);
    } else {
        ZrVector3 q;
        getDistanceSqAABBPoint(a, c, q);
        writePushOut(q, d, contactA, contactB);
    }
    return true;
}

}  // namespace ZrCollision
