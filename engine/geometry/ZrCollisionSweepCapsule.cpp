// Capsule sweeps: the GJK cast picks the moment and the touching point of the
// axis, a sphere sweep from that point gives the exact contact.

#include "engine/geometry/ZrCollisionGjk.h"
#include "engine/geometry/ZrCollisionSweep.h"

namespace ZrCollision {

namespace {

/// Squared move lengths below this are no move for the GJK forms.
constexpr float MIN_MOVE_SQ = TOLERANCE;

/// The solver of the capsule sweeps against shapes: the cast only has to
/// give a moment before the first contact, which `refineContactTime` then
/// carries to the contact itself.
ZrCollisionGjk makeSweepSolver() { return ZrCollisionGjk(0.75f, 64, 0.001f, 0.001f); }

/// The solver of the cell sweeps, whose cast picks the touching part of the
/// axis by itself: it runs to a squared distance of 1e-4 from the grown
/// difference (stopped as far as 0.87 short, the axis point nearest the cell
/// there is often not the one that meets it).
ZrCollisionGjk makeCellSweepSolver() { return ZrCollisionGjk(1e-4f, 64, 0.001f, 0.001f); }

/// A gap this small counts as the contact when the moment is refined.
constexpr float CONTACT_GAP = 1e-5f;
constexpr int MAX_REFINE_STEPS = 24;

/// The point of the axis at the start that lies `w` along it.
ZrVector3 getAxisPoint(const ZrCapsule& capsule, float w) {
    const SegmentFrame f = getSegmentFrame(capsule.p0, capsule.p1);
    return capsule.p0 + f.u * w;
}

ZrCapsule getMovedCapsule(const ZrCapsule& capsule, const ZrVector3& shift) {
    return ZrCapsule(capsule.p0 + shift, capsule.p1 + shift, capsule.r);
}

/// Carries the fraction f of the move, at which the capsule is still apart
/// from the obstacle (the cast stops the margin and its tolerance short of
/// it), on to the first contact. The gap between two convex shapes is a
/// convex function of the fraction along a straight move, so a Newton step
/// (the gap over its rate of closing along the contact normal) never passes
/// the first contact: the steps climb to it from below. A gap that does not
/// close, or that would close only past the end of the move, leaves f where
/// it is and the sphere sweep gives the verdict. `gapAt(capsule, record)`
/// writes the capsule's record of the pair's contact test.
template <typename GapAt>
float refineContactTime(const ZrCapsule& capsule, const ZrVector3& move, float f, GapAt gapAt) {
    for (int step = 0; step < MAX_REFINE_STEPS; ++step) {
        Contact record;
        (void)gapAt(getMovedCapsule(capsule, move * f), &record);
        if (record.dist <= CONTACT_GAP) break;
        const float closing = move.dot(record.normal);
        if (!(closing > 0)) break;
        const float next = f + record.dist / closing;
        if (!(next <= 1) || next <= f) break;
        f = next;
    }
    return f;
}

/// The three stages over the pair's contact test `hit(capsule, capsule's
/// record, obstacle's record)`, GJK cast, segment test (its parameter along
/// the segment) and sphere sweep.
template <typename Obstacle, typename Hit, typename Cast, typename Segment, typename SphereSweep>
bool sweepCapsuleStaged(const ZrCapsule& capsule, const Obstacle& obstacle, const ZrVector3& move, float* t,
                        Contact* contactCapsule, Contact* contactObstacle, Hit hit, Cast cast, Segment segment,
                        SphereSweep sphereSweep) {
    if (hit(capsule, contactCapsule, contactObstacle)) {
        writeOut(t, 0.0f);
        return true;
    }
    if (move.lengthSq() < MIN_MOVE_SQ) return false;
    const ZrCollisionGjk gjk = makeSweepSolver();
    ZrCollisionGjk::SupportPair<ZrCapsule, Obstacle> pair(&capsule, &obstacle);
    Contact local;
    if (!cast(gjk, pair, -move, &local)) return false;
    // The axis point that touches first is the one nearest the obstacle at
    // the contact itself; at the cast's moment, up to the margin short of
    // it, the nearest point can lie elsewhere along the axis.
    const float f = refineContactTime(capsule, move, local.travel, [&](const ZrCapsule& moved, Contact* record) {
        return hit(moved, record, nullptr);
    });
    const ZrVector3 shift = move * f;
    const ZrLineSegment moved{capsule.p0 + shift, capsule.p1 + shift};
    ZrVector3 p = capsule.p0;
    if ((moved.p1 - moved.p0).lengthSq() >= EPSILON) p = getAxisPoint(capsule, segment(moved));
    return sphereSweep(ZrSphere(p, capsule.r), obstacle, move, t, contactCapsule, contactObstacle);
}

ZrSphere getEndSphere(const ZrCapsule& capsule) { return ZrSphere(capsule.p0, capsule.r); }

}  // namespace

bool sweepCapsuleSphereGjk(const ZrCapsule& capsule, const ZrSphere& sphere, const ZrVector3& move, float* t,
                           Contact* cc, Contact* cs) {
    return sweepCapsuleStaged(
        capsule, sphere, move, t, cc, cs, [&](const ZrCapsule& c, Contact* rc, Contact* ro) { return hitCapsuleSphere(c, sphere, rc, ro); },
        [](const ZrCollisionGjk& g, auto& pair, const ZrVector3& r, Contact* c) {
            return g.castCapsuleSphere(pair, r, c);
        },
        [&](const ZrLineSegment& s) {
            float w = 0;
            (void)hitSphereLineSegment(sphere, s, nullptr, &w);
            return w;
        },
        sweepSphereSphere);
}

bool sweepCapsuleCapsuleGjk(const ZrCapsule& capsule, const ZrCapsule& obstacle, const ZrVector3& move, float* t,
                            Contact* cc, Contact* co) {
    return sweepCapsuleStaged(
        capsule, obstacle, move, t, cc, co, [&](const ZrCapsule& c, Contact* rc, Contact* ro) { return hitCapsuleCapsule(c, obstacle, rc, ro); },
        [](const ZrCollisionGjk& g, auto& pair, const ZrVector3& r, Contact* c) {
            return g.castCapsuleCapsule(pair, r, c);
        },
        [&](const ZrLineSegment& s) {
            float w = 0;
            (void)hitCapsuleLineSegment(obstacle, s, nullptr, &w);
            return w;
        },
        sweepSphereCapsule);
}

bool sweepCapsuleAABBGjk(const ZrCapsule& capsule, const ZrAABB& box, const ZrVector3& move, float* t, Contact* cc,
                         Contact* cb) {
    return sweepCapsuleStaged(
        capsule, box, move, t, cc, cb, [&](const ZrCapsule& c, Contact* rc, Contact* ro) { return hitAABBCapsule(box, c, ro, rc); },
        [](const ZrCollisionGjk& g, auto& pair, const ZrVector3& r, Contact* c) {
            return g.castCapsuleAABB(pair, r, c);
        },
        [&](const ZrLineSegment& s) {
            float w = 0;
            (void)hitAABBSegment(box, s, nullptr, &w);
            return w;
        },
        sweepSphereAABB);
}

bool sweepCapsuleTriangleGjk(const ZrCapsule& capsule, const ZrTriangle& triangle, const ZrVector3& move, float* t,
                             Contact* cc, Contact* ct) {
    return sweepCapsuleStaged(
        capsule, triangle, move, t, cc, ct, [&](const ZrCapsule& c, Contact* rc, Contact* ro) { return hitTriangleCapsule(triangle, c, ro, rc); },
        [](const ZrCollisionGjk& g, auto& pair, const ZrVector3& r, Contact* c) {
            return g.castCapsuleTriangle(pair, r, c);
        },
        [&](const ZrLineSegment& s) {
            float w = 0;
            (void)hitTriangleSegment(triangle, s, nullptr, &w);
            return w;
        },
        sweepSphereTriangle);
}

bool sweepCapsuleOBBGjk(const ZrCapsule& capsule, const ZrOBB& box, const ZrVector3& move, float* t, Contact* cc,
                        Contact* cb) {
    return sweepCapsuleStaged(
        capsule, box, move, t, cc, cb, [&](const ZrCapsule& c, Contact* rc, Contact* ro) { return hitOBBCapsule(box, c, ro, rc); },
        [](const ZrCollisionGjk& g, auto& pair, const ZrVector3& r, Contact* c) {
            return g.castCapsuleOBB(pair, r, c);
        },
        [&](const ZrLineSegment& s) {
            float w = 0;
            (void)hitOBBSegment(box, s, nullptr, &w);
            return w;
        },
        sweepSphereOBB);
}

bool sweepCapsuleSphere(const ZrCapsule& capsule, const ZrSphere& sphere, const ZrVector3& move, float* t,
                        Contact* cc, Contact* cs) {
    if (isDegenerateCapsule(capsule)) return sweepSphereSphere(getEndSphere(capsule), sphere, move, t, cc, cs);
    return sweepCapsuleSphereGjk(capsule, sphere, move, t, cc, cs);
}

bool sweepCapsuleCapsule(const ZrCapsule& capsule, const ZrCapsule& obstacle, const ZrVector3& move, float* t,
                         Contact* cc, Contact* co) {
    const bool moverShort = isDegenerateCapsule(capsule), obstacleShort = isDegenerateCapsule(obstacle);
    if (moverShort && obstacleShort)
        return sweepSphereSphere(getEndSphere(capsule), getEndSphere(obstacle), move, t, cc, co);
    if (moverShort) return sweepSphereCapsule(getEndSphere(capsule), obstacle, move, t, cc, co);
    if (obstacleShort) return sweepCapsuleSphereGjk(capsule, getEndSphere(obstacle), move, t, cc, co);
    return sweepCapsuleCapsuleGjk(capsule, obstacle, move, t, cc, co);
}

bool sweepCapsuleAABB(const ZrCapsule& capsule, const ZrAABB& box, const ZrVector3& move, float* t, Contact* cc,
                      Contact* cb) {
    if (isDegenerateCapsule(capsule)) return sweepSphereAABB(getEndSphere(capsule), box, move, t, cc, cb);
    return sweepCapsuleAABBGjk(capsule, box, move, t, cc, cb);
}

bool sweepCapsuleOBB(const ZrCapsule& capsule, const ZrOBB& box, const ZrVector3& move, float* t, Contact* cc,
                     Contact* cb) {
    if (isDegenerateCapsule(capsule)) return sweepSphereOBB(getEndSphere(capsule), box, move, t, cc, cb);
    return sweepCapsuleOBBGjk(capsule, box, move, t, cc, cb);
}

bool sweepCapsuleTriangle(const ZrCapsule& capsule, const ZrTriangle& triangle, const ZrVector3& move, float* t,
                          Contact* cc, Contact* ct) {
    if (isDegenerateCapsule(capsule)) return sweepSphereTriangle(getEndSphere(capsule), triangle, move, t, cc, ct);
    return sweepCapsuleTriangleGjk(capsule, triangle, move, t, cc, ct);
}

namespace {

/// The cell sweeps over the cell's normal, segment contact test, GJK cast and sphere sweep.
template <typename Cell, typename SegmentHit, typename Cast, typename SphereSweep>
bool sweepCapsuleCell(const ZrCapsule& capsule, const Cell& cell, const ZrVector3& normal, bool isQuad,
                      const ZrVector3& move, Contact& contact, int* region, bool oneSided, SegmentHit segmentHit,
                      Cast cast, SphereSweep sphereSweep) {
    const ZrVector3 u = move.normalized();
    if (oneSided && u.dot(normal) > 0) return false;
    float s = 0;
    const bool touching = segmentHit(capsule.axis(), s, contact);
    const bool within = capsule.r > std::fabs(contact.dist);
    if (isQuad ? touching && within : touching || within) {
        contact.normal = xyz(-contact.normal);
        contact.dist = -(capsule.r - contact.dist);
        return true;
    }
    const ZrCollisionGjk gjk = makeCellSweepSolver();
    ZrCollisionGjk::SupportPair<ZrCapsule, Cell> pair(&capsule, &cell);
    if (!cast(gjk, pair, -move, &contact)) return false;
    ZrVector3 shift = move * contact.travel;
    // The parallelogram is met one radius further along the move.
    if (isQuad) shift += u * capsule.r;
    Contact local;
    float w = 0;
    (void)segmentHit({capsule.p0 + shift, capsule.p1 + shift}, w, local);
    return sphereSweep(ZrSphere(getAxisPoint(capsule, w), capsule.r), cell, move, contact, region, oneSided);
}

}  // namespace

bool sweepCapsuleRectXZ(const ZrCapsule& capsule, const RectXZ& rect, const ZrVector3& move, Contact& contact,
                        int* region, bool oneSided) {
    return sweepCapsuleCell(
        capsule, rect, AXIS_Y, false, move, contact, region, oneSided,
        [&](const ZrLineSegment& s, float& w, Contact& c) { return hitLineSegmentRectXZ(s, rect, w, c); },
        [](const ZrCollisionGjk& g, auto& pair, const ZrVector3& r, Contact* c) {
            return g.castCapsuleRectXZ(pair, r, c);
        },
        sweepSphereRectXZ);
}

bool sweepCapsuleQuad(const ZrCapsule& capsule, const Quad& quad, const ZrVector3& move, Contact& contact,
                      int* region, bool oneSided) {
    return sweepCapsuleCell(
        capsule, quad, xyz(quad.n), true, move, contact, region, oneSided,
        [&](const ZrLineSegment& s, float& w, Contact& c) { return hitLineSegmentQuad(s, quad, w, c); },
        [](const ZrCollisionGjk& g, auto& pair, const ZrVector3& r, Contact* c) {
            return g.castCapsuleQuad(pair, r, c);
        },
        sweepSphereQuad);
}

}  // namespace ZrCollision
