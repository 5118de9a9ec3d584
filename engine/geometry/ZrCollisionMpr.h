#pragma once
// The portal-refinement solver of the box sweeps.
//
// A box A moved by va and an obstacle B moved by vb meet when the origin
// enters their Minkowski difference B - A, which at the fraction lambda of the
// moves (0 at the start, 1 at the end) is S(d) = SB(d) - SA(-d) + r lambda with
// r = vb - va. Each round finds the portal of the difference that the ray from
// an interior point toward the origin passes through, refines it against the
// surface, and advances lambda until the portal plane reaches the origin. The
// records of a hit hold the fraction in `travel`; the sweeps that call the
// solver turn it into a length. The sweeps build the solver on their stack;
// the factory makes one from the class's allocator.

#include "engine/core/ZrDTI.h"
#include "engine/core/ZrObject.h"
#include "engine/geometry/ZrCollision.h"

#include <cstdint>

class ZrCollisionMpr : public ZrObject {
    ZR_DTI_DECLARE(ZrCollisionMpr)

    /// The sweep of the box A by va against the obstacle moved by vb. True on
    /// contact: A's record gets its point, the normal from A into B, `dist` 0,
    /// `travel` the fraction and `hit` set; B's record the same with the
    /// opposite normal. False (a miss, or no convergence within the
    /// iteration limit) writes nothing.
    bool sweepAABBSphere(const ZrAABB& a, const ZrSphere& b, const ZrVector3& va, const ZrVector3& vb,
                         ZrCollision::Contact& contactA, ZrCollision::Contact& contactB) const;
    bool sweepAABBCapsule(const ZrAABB& a, const ZrCapsule& b, const ZrVector3& va, const ZrVector3& vb,
                          ZrCollision::Contact& contactA, ZrCollision::Contact& contactB) const;
    bool sweepAABBAABB(const ZrAABB& a, const ZrAABB& b, const ZrVector3& va, const ZrVector3& vb,
                       ZrCollision::Contact& contactA, ZrCollision::Contact& contactB) const;
    bool sweepAABBOBB(const ZrAABB& a, const ZrOBB& b, const ZrVector3& va, const ZrVector3& vb,
                      ZrCollision::Contact& contactA, ZrCollision::Contact& contactB) const;

    explicit ZrCollisionMpr(float tolerance = 0.001f, uint32_t iterationLimit = 64)
        : mTolerance(tolerance), mIterationLimit(iterationLimit) {}
    ~ZrCollisionMpr() override = default;

    /// A solver with the standard settings from the class's allocator; null when it refuses.
    [[nodiscard]] static ZrCollisionMpr* newInstance();

    /// Squared cross-product length below which the origin counts as on the
    /// line of two points, and the refinement's stopping gap.
    float mTolerance = 0.001f;
    /// Bound of each of the solver's three loops.
    uint32_t mIterationLimit = 64;

private:
    template <typename Obstacle>
    bool sweep(const ZrAABB& a, const Obstacle& b, const ZrVector3& obstacleCentre, const ZrVector3& va,
               const ZrVector3& vb, ZrCollision::Contact& contactA, ZrCollision::Contact& contactB) const;
};
