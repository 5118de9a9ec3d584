// Sphere sweeps against axis-aligned and oriented boxes.

#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/ZrGeomMath.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace ZrCollision {

namespace {

/// Squared move lengths below this are no move.
constexpr float SWEEP_BOX_MIN_MOVE_SQ = TOLERANCE;

}  // namespace

bool sweepSphereAABB(const ZrSphere& sphere, const ZrAABB& box, const ZrVector3& move, float* t,
                     Contact* contactSphere, Contact* contactBox) {
    if (move.lengthSq() < SWEEP_BOX_MIN_MOVE_SQ) {
        const bool hit = hitSphereAABB(sphere, box, contactSphere, contactBox);
        writeOut(t, 0.0f);
        return hit;
    }
    Contact startSphere, startBox;
    if (hitSphereAABB(sphere, box, &startSphere, &startBox)) {
        writeOut(t, 0.0f);
        writeContact(contactSphere, startSphere.pos, startSphere.normal, startSphere.dist, 0, true);
        writeContact(contactBox, startBox.pos, startBox.normal, startBox.dist, 0, true);
        return true;
    }
    const float r = sphere.r;
    const ZrVector3 c = sphere.pos();
    const float length = move.length();
    const ZrVector3 u = move / length;
    const ZrVector3 grow(r, r, r);
    const ZrAABB grown{box.minpos - grow, box.maxpos + grow};
    const ZrVector3 s = c - u * (2 * r);
    if (getAABBOutcode(grown, s) == 0) return false;
    float tGrown = 0;
    Contact rec;
    if (!castRayAABB({s, u}, grown, &tGrown, &rec) || tGrown > 2 * r + length) return false;

    // From here every cast starts at the centre itself.
    const ZrRay ray{c, u};
    const int code = getAABBOutcode(box, rec.pos);
    const int bits = std::popcount(static_cast<unsigned>(code));
    float best = NO_CROSSING;
    bool found = false;
    if (bits == 1) {
        best = tGrown - 2 * r;
        found = true;
    } else if (bits == 3) {
        ZrVector3 corner;
        getAABBCorner(corner, box, code);
        // The corner sphere is the first contact only when the centre meets it
        // while still beyond all three slabs; a ray that meets it elsewhere has
        // already entered an edge capsule or a face, so the capsules decide.
        found = castRaySphere(ray, ZrSphere(corner, r), &best, &rec) && best <= length &&
                getAABBOutcode(box, c + u * best) == code;
    }
    if (!found && (bits == 2 || bits == 3)) {
        // The edge capsule, or the three capsules along the edges at the corner.
        ZrLineSegment edges[16];
        const int count = getAABBFeatureSegments(edges, box, code);
        best = NO_CROSSING;
        for (int i = 0; i < count; ++i) {
            float d = 0;
            Contact scratch;
            if (!castRayCapsule(ray, {edges[i].p0, edges[i].p1, r}, &d, &scratch)) continue;
            // A later capsule at the same distance replaces an earlier one.
            if (d <= length && d <= best) {
                rec = scratch;
                best = d;
                found = true;
            }
        }
    }
    if (!found || best < 0) return false;
    const ZrVector3 q = rec.pos + rec.normal * r;
    writeOut(t, best);
    writeContact(contactSphere, q, rec.normal, 0, best, true);
    writeContact(contactBox, q, -rec.normal, 0, 0, true);
    return true;
}

bool sweepSphereOBB(const ZrSphere& sphere, const ZrOBB& box, const ZrVector3& move, float* t,
                    Contact* contactSphere, Contact* contactBox) {
    if (move.lengthSq() < SWEEP_BOX_MIN_MOVE_SQ) {
        const bool hit = hitOBBSphere(box, sphere, contactBox, contactSphere);
        writeOut(t, 0.0f);
        return hit;
    }
    const ZrMatrix44 inv = getInverseFrame(box.coord);
    float scaleSq = 0;
    for (int i = 0; i < 3; ++i) scaleSq = std::max(scaleSq, inv.row(i).dot(inv.row(i)));
    const ZrSphere local(inv.transformPoint(sphere.pos()), sphere.r * std::sqrt(scaleSq));
    const ZrVector3 localMove = inv.transformDir(move);
    const bool hit = sweepSphereAABB(local, getLocalBox(box), localMove, t, contactSphere, contactBox);
    // Only records the box sweep wrote go back to the world: those of a hit,
    // and those of a move too short in the frame, which the contact test fills
    // either way. A plain miss leaves the caller's records as they were.
    if (hit || localMove.lengthSq() < SWEEP_BOX_MIN_MOVE_SQ) {
        carryContactToWorld(box, contactSphere);
        carryContactToWorld(box, contactBox);
    }
    return hit;
}

}  // namespace ZrCollision
