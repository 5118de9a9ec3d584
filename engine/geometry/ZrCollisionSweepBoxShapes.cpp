// Sweeps of an axis-aligned box against spheres, capsules, boxes and
// oriented boxes through the portal-refinement solver.

#include "engine/geometry/ZrCollisionMpr.h"
#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/ZrGeomMath.h"

namespace ZrCollision {

namespace {

/// The shared frame of the four sweeps. `touch` runs the pair's contact test
/// into the two records it is given (mover's first) and tells whether the
/// shapes touch at the start; `solve` runs the solver on the move.
template <typename Touch, typename Solve>
bool sweepBox(const ZrVector3& move, float* t, Contact* contactBox, Contact* contactObstacle, Touch touch,
              Solve solve) {
    // The contact test writes its records also for shapes that are apart; a
    // sweep that misses leaves the caller's records as they were, so the test
    // runs on local records that are copied only on contact.
    Contact startBox, startObstacle;
    if (touch(startBox, startObstacle)) {
        writeOut(t, 0.0f);
        if (contactBox) *contactBox = startBox;
        if (contactObstacle) *contactObstacle = startObstacle;
        return true;
    }
    if (move.lengthSq() < EPSILON) return false;

    const ZrCollisionMpr solver(0.001f, 64);
    Contact hitBox, hitObstacle;
    if (!solve(solver, hitBox, hitObstacle)) return false;
    // The solver's travel is a fraction of the move. The distance output is
    // left alone here: callers read the distance from the box's record.
    writeContact(contactBox, hitBox.pos, hitBox.normal, hitBox.dist, hitBox.travel * move.length(), true);
    writeContact(contactObstacle, hitObstacle.pos, hitObstacle.normal, hitObstacle.dist, 0, true);
    return true;
}

}  // namespace

bool sweepAABBSphere(const ZrAABB& box, const ZrSphere& sphere, const ZrVector3& move, float* t, Contact* contactBox,
                     Contact* contactSphere) {
    return sweepBox(
        move, t, contactBox, contactSphere,
        [&](Contact& b, Contact& o) { return hitSphereAABB(sphere, box, &o, &b); },
        [&](const ZrCollisionMpr& s, Contact& b, Contact& o) {
            return s.sweepAABBSphere(box, sphere, move, ZrVector3(), b, o);
        });
}

bool sweepAABBCapsule(const ZrAABB& box, const ZrCapsule& capsule, const ZrVector3& move, float* t,
                      Contact* contactBox, Contact* contactCapsule) {
    return sweepBox(
        move, t, contactBox, contactCapsule,
        [&](Contact& b, Contact& o) { return hitAABBCapsule(box, capsule, &b, &o); },
        [&](const ZrCollisionMpr& s, Contact& b, Contact& o) {
            return s.sweepAABBCapsule(box, capsule, move, ZrVector3(), b, o);
        });
}

bool sweepAABBAABB(const ZrAABB& box, const ZrAABB& obstacle, const ZrVector3& move, float* t, Contact* contactBox,
                   Contact* contactObstacle) {
    return sweepBox(
        move, t, contactBox, contactObstacle,
        [&](Contact& b, Contact& o) { return hitAABBAABB(box, obstacle, &b, &o, true, true); },
        [&](const ZrCollisionMpr& s, Contact& b, Contact& o) {
            return s.sweepAABBAABB(box, obstacle, move, ZrVector3(), b, o);
        });
}

bool sweepAABBOBB(const ZrAABB& box, const ZrOBB& obb, const ZrVector3& move, float* t, Contact* contactBox,
                  Contact* contactOBB) {
    return sweepBox(
        move, t, contactBox, contactOBB, [&](Contact& b, Contact& o) { return hitAABBOBB(box, obb, &b, &o); },
        [&](const ZrCollisionMpr& s, Contact& b, Contact& o) {
            return s.sweepAABBOBB(box, obb, move, ZrVector3(), b, o);
        });
}

}  // namespace ZrCollision
