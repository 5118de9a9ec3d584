// Capsule sweeps: the GJK cast picks the moment and the touching point of the
// axis, a sphere sweep from that point gives the exact contact.

#include "engine/geometry/ZrCollisionGjk.h"
#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/ZrGeomMath.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ZrCollision {

namespace {

/// Squared move lengths below this are no move for the GJK forms.
constexpr float SWEEP_CAPSULE_MIN_MOVE_SQ = TOLERANCE;

/// The solver of the capsule sweeps, cells included: the cast only has to
/// give a moment before the first contact, which `refineContactTime` then
/// carries to the contact itself.
ZrCollisionGjk makeSweepSolver() { return ZrCollisionGjk(0.75f, 64, 0.001f, 0.001f); }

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

/// The capsule's gap to the obstacle at one moment of the move: the gap
/// itself (negative inside), the unit direction in which the capsule would
/// move to close it, and the distance along the axis from p0 to its point
/// nearest the obstacle (NaN when the gap's source does not give it).
struct AxisGap {
    float dist = 0;
    ZrVector3 normal;
    float w = NAN;
};

/// Carries the fraction f of the move, at which the capsule is still apart
/// from the obstacle (the cast stops the margin and its tolerance short of
/// it), on to the first contact. The gap between two convex shapes is a
/// convex function of the fraction along a straight move, so a Newton step
/// (the gap over its rate of closing along the contact normal) never passes
/// the first contact: the steps climb to it from below. A gap that does not
/// close, or that would close only past the end of the move, leaves f where
/// it is and the sphere sweep gives the verdict. `gapAt(capsule)` gives the
/// moved capsule's `AxisGap`; `last` receives the one measured at the
/// fraction returned.
template <typename GapAt>
float refineContactTime(const ZrCapsule& capsule, const ZrVector3& move, float f, GapAt gapAt, AxisGap& last) {
    for (int step = 0; step < MAX_REFINE_STEPS; ++step) {
        last = gapAt(getMovedCapsule(capsule, move * f));
        if (last.dist <= CONTACT_GAP) break;
        const float closing = move.dot(last.normal);
        if (!(closing > 0)) break;
        const float next = f + last.dist / closing;
        if (!(next <= 1) || next <= f) break;  // `last` is still the gap at f
        f = next;
        last.w = NAN;
    }
    return f;
}

/// The gap of a capsule to an axis-aligned box in closed form. The squared
/// distance of the axis point at s to the box is convex in s and quadratic
/// between the values at which the point crosses one of the six face
/// planes; its half slope, the sum over the axes of the direction's part
/// times the point's excess beyond the box, is linear there and never falls.
/// Its root over the axis is the nearest point. An axis that meets the box
/// gives a gap of minus the radius and no point.
AxisGap getCapsuleGapAABB(const ZrAABB& box, const ZrCapsule& capsule) {
    AxisGap gap;
    const ZrVector3 d = capsule.p1 - capsule.p0;
    const float length = d.length();
    const ZrVector3 u = length > 0 ? d * (1 / length) : ZrVector3(0, 0, 0);
    const ZrVector3& p0 = capsule.p0;
    auto excess = [&](int k, float s) {
        const float x = p0[k] + u[k] * s;
        return x > box.maxpos[k] ? x - box.maxpos[k] : x < box.minpos[k] ? x - box.minpos[k] : 0.0f;
    };
    auto slope = [&](float s) { return u.x * excess(0, s) + u.y * excess(1, s) + u.z * excess(2, s); };
    float s = 0;
    float lo = 0, gLo = slope(0);
    if (gLo < 0) {
        const float gEnd = slope(length);
        if (!(gEnd > 0)) {
            s = length;
        } else {
            // The face crossings inside the axis, in order, then its end.
            float cuts[7];
            int n = 0;
            for (int k = 0; k < 3; ++k) {
                if (u[k] == 0) continue;
                for (const float bound : {box.minpos[k], box.maxpos[k]}) {
                    const float c = (bound - p0[k]) / u[k];
                    if (c > 0 && c < length) cuts[n++] = c;
                }
            }
            for (int i = 1; i < n; ++i)
                for (int j = i; j > 0 && cuts[j] < cuts[j - 1]; --j) std::swap(cuts[j], cuts[j - 1]);
            cuts[n++] = length;
            s = length;
            for (int i = 0; i < n; ++i) {
                const float hi = cuts[i], gHi = i + 1 == n ? gEnd : slope(hi);
                if (gHi >= 0) {
                    s = std::clamp(lo - gLo * (hi - lo) / (gHi - gLo), lo, hi);
                    break;
                }
                lo = hi;
                gLo = gHi;
            }
        }
    }
    const ZrVector3 toBox(-excess(0, s), -excess(1, s), -excess(2, s));
    const float dist = toBox.length();
    if (!(dist > 0)) {
        gap.dist = -capsule.r;
        return gap;
    }
    gap.dist = dist - capsule.r;
    gap.normal = toBox * (1 / dist);
    gap.w = s;
    return gap;
}

/// The gap of the pair's contact test `hit(capsule, capsule's record,
/// obstacle's record)`.
template <typename Hit> auto getGapOfHit(Hit hit) {
    return [hit](const ZrCapsule& capsule) {
        Contact record;
        (void)hit(capsule, &record, nullptr);
        return AxisGap{record.dist, record.normal};
    };
}

/// The three stages over the pair's contact test `hit(capsule, capsule's
/// record, obstacle's record)`, GJK cast, segment test (its parameter along
/// the segment) and sphere sweep; `gapAt` measures the gap for the steps
/// between the cast and the sphere sweep.
template <typename Obstacle, typename Hit, typename Cast, typename Segment, typename SphereSweep, typename GapAt>
bool sweepCapsuleStaged(const ZrCapsule& capsule, const Obstacle& obstacle, const ZrVector3& move, float* t,
                        Contact* contactCapsule, Contact* contactObstacle, Hit hit, Cast cast, Segment segment,
                        SphereSweep sphereSweep, GapAt gapAt) {
    // A start in contact answers from the contact test and its records.
    if (hit(capsule, contactCapsule, contactObstacle)) {
        writeOut(t, 0.0f);
        return true;
    }
    if (move.lengthSq() < SWEEP_CAPSULE_MIN_MOVE_SQ) return false;
    const ZrCollisionGjk gjk = makeSweepSolver();
    ZrCollisionGjk::SupportPair<ZrCapsule, Obstacle> pair(&capsule, &obstacle);
    Contact local;
    if (!cast(gjk, pair, -move, &local)) return false;
    // The axis point that touches first is the one nearest the obstacle at
    // the contact itself; at the cast's moment, up to the margin short of
    // it, the nearest point can lie elsewhere along the axis.
    AxisGap last;
    const float f = refineContactTime(capsule, move, local.travel, gapAt, last);
    const ZrVector3 shift = move * f;
    const ZrLineSegment moved{capsule.p0 + shift, capsule.p1 + shift};
    ZrVector3 p = capsule.p0;
    if ((moved.p1 - moved.p0).lengthSq() >= EPSILON)
        p = getAxisPoint(capsule, std::isnan(last.w) ? segment(moved) : last.w);
    return sphereSweep(ZrSphere(p, capsule.r), obstacle, move, t, contactCapsule, contactObstacle);
}

ZrSphere getSweepEndSphere(const ZrCapsule& capsule) { return ZrSphere(capsule.p0, capsule.r); }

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
        sweepSphereSphere,
        getGapOfHit([&](const ZrCapsule& c, Contact* rc, Contact* ro) { return hitCapsuleSphere(c, sphere, rc, ro); }));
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
        sweepSphereCapsule,
        getGapOfHit([&](const ZrCapsule& c, Contact* rc, Contact* ro) { return hitCapsuleCapsule(c, obstacle, rc, ro); }));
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
        sweepSphereAABB,
        [&](const ZrCapsule& c) { return getCapsuleGapAABB(box, c); });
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
        sweepSphereTriangle,
        getGapOfHit([&](const ZrCapsule& c, Contact* rc, Contact* ro) { return hitTriangleCapsule(triangle, c, ro, rc); }));
}

bool sweepCapsuleOBBGjk(const ZrCapsule& capsule, const ZrOBB& box, const ZrVector3& move, float* t, Contact* cc,
                        Contact* cb) {
    // The steps measure the gap in the box's frame, taken once.
    const ZrMatrix44 inverse = getInverseFrame(box.coord);
    const ZrAABB local = getLocalBox(box);
    auto gapAt = [&](const ZrCapsule& c) {
        AxisGap gap = getCapsuleGapAABB(local, {inverse.transformPoint(c.p0), inverse.transformPoint(c.p1), c.r});
        gap.normal = box.coord.transformDir(gap.normal).normalized();
        return gap;
    };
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
        sweepSphereOBB, gapAt);
}

bool sweepCapsuleSphere(const ZrCapsule& capsule, const ZrSphere& sphere, const ZrVector3& move, float* t,
                        Contact* cc, Contact* cs) {
    if (isDegenerateCapsule(capsule)) return sweepSphereSphere(getSweepEndSphere(capsule), sphere, move, t, cc, cs);
    return sweepCapsuleSphereGjk(capsule, sphere, move, t, cc, cs);
}

bool sweepCapsuleCapsule(const ZrCapsule& capsule, const ZrCapsule& obstacle, const ZrVector3& move, float* t,
                         Contact* cc, Contact* co) {
    const bool moverShort = isDegenerateCapsule(capsule), obstacleShort = isDegenerateCapsule(obstacle);
    if (moverShort && obstacleShort)
        return sweepSphereSphere(getSweepEndSphere(capsule), getSweepEndSphere(obstacle), move, t, cc, co);
    if (moverShort) return sweepSphereCapsule(getSweepEndSphere(capsule), obstacle, move, t, cc, co);
    if (obstacleShort) return sweepCapsuleSphereGjk(capsule, getSweepEndSphere(obstacle), move, t, cc, co);
    return sweepCapsuleCapsuleGjk(capsule, obstacle, move, t, cc, co);
}

bool sweepCapsuleAABB(const ZrCapsule& capsule, const ZrAABB& box, const ZrVector3& move, float* t, Contact* cc,
                      Contact* cb) {
    if (isDegenerateCapsule(capsule)) return sweepSphereAABB(getSweepEndSphere(capsule), box, move, t, cc, cb);
    return sweepCapsuleAABBGjk(capsule, box, move, t, cc, cb);
}

bool sweepCapsuleOBB(const ZrCapsule& capsule, const ZrOBB& box, const ZrVector3& move, float* t, Contact* cc,
                     Contact* cb) {
    if (isDegenerateCapsule(capsule)) return sweepSphereOBB(getSweepEndSphere(capsule), box, move, t, cc, cb);
    return sweepCapsuleOBBGjk(capsule, box, move, t, cc, cb);
}

bool sweepCapsuleTriangle(const ZrCapsule& capsule, const ZrTriangle& triangle, const ZrVector3& move, float* t,
                          Contact* cc, Contact* ct) {
    if (isDegenerateCapsule(capsule)) return sweepSphereTriangle(getSweepEndSphere(capsule), triangle, move, t, cc, ct);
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
    const ZrCollisionGjk gjk = makeSweepSolver();
    ZrCollisionGjk::SupportPair<ZrCapsule, Cell> pair(&capsule, &cell);
    if (!cast(gjk, pair, -move, &contact)) return false;
    // As for the other obstacles, the touching axis point is the one nearest
    // the cell at the contact itself, not at the cast's moment short of it
    // (nor one radius further along the move, where the axis point nearest a
    // cell's edge has passed the one that meets it).
    auto gapAt = [&](const ZrCapsule& c) {
        Contact record;
        float w = 0;
        (void)segmentHit(c.axis(), w, record);
        // The record's normal leaves the cell towards the axis.
        return AxisGap{record.dist - c.r, xyz(-record.normal), w};
    };
    AxisGap last;
    const float f = refineContactTime(capsule, move, contact.travel, gapAt, last);
    if (std::isnan(last.w)) last = gapAt(getMovedCapsule(capsule, move * f));
    return sphereSweep(ZrSphere(getAxisPoint(capsule, last.w), capsule.r), cell, move, contact, region, oneSided);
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
