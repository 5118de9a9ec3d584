#pragma once
// Contacts of spheres, capsules and boxes that resolve overlaps sideways.
//
// Shapes that are apart get the plain pairwise contact test's records. Shapes
// that overlap are pushed apart in the horizontal plane: one of them (M) is
// set well outside the other (F) along a horizontal direction h, swept
// straight back until it first touches, and the distance between its true
// place and that touching place is the penetration depth. F's record then
// holds the touching point, the unit push D / |D| as its normal and minus the
// depth; M's record the same point carried back to M's true place, the
// opposite normal and the same distance. Both have `travel` 0 and `hit` set.
// So characters and props slide off each other and are never lifted or
// pressed down, unless the plain normal is already horizontal, in which case
// the plain records stand.
//
// Records come from the first shape's side first, as in ZrCollision.h; either
// may be null. A capsule whose axis is shorter than sqrt(EPSILON) is handled
// as the sphere at p0 by the matching sphere operation.

#include "engine/geometry/ZrCollision.h"

namespace ZrCollision {

/// Overlapping spheres push B out along the horizontal part of A's normal,
/// or along +x when one lies straight above the other.
bool getContactSphereSphere(const ZrSphere& a, const ZrSphere& b, Contact* contactA = nullptr,
                            Contact* contactB = nullptr);
/// The sphere is pushed out when the capsule's contact normal is not horizontal.
bool getContactCapsuleSphere(const ZrCapsule& a, const ZrSphere& b, Contact* contactA = nullptr,
                             Contact* contactB = nullptr);
/// B is pushed out when A's contact normal is not horizontal.
bool getContactCapsuleCapsule(const ZrCapsule& a, const ZrCapsule& b, Contact* contactA = nullptr,
                              Contact* contactB = nullptr);
/// The capsule is pushed out along the horizontal part of the box's normal
/// when its own contact normal is not horizontal.
bool getContactCapsuleOBB(const ZrCapsule& a, const ZrOBB& b, Contact* contactA = nullptr,
                          Contact* contactB = nullptr);
bool getContactCapsuleAABB(const ZrCapsule& a, const ZrAABB& b, Contact* contactA = nullptr,
                           Contact* contactB = nullptr);
/// An overlapping sphere is pushed out through the outline of the box's cut
/// by the horizontal plane through its centre: outward through the nearest
/// side when the centre is inside the box, away from the nearest side when it
/// is outside. A sphere whose centre level misses the box gets the plain test.
bool getContactOBBSphere(const ZrOBB& a, const ZrSphere& b, Contact* contactA = nullptr,
                         Contact* contactB = nullptr);
/// An overlapping sphere is pushed out through the x or z face of the box
/// grown by its radius that its centre is nearest, never through the top or bottom.
bool getContactAABBSphere(const ZrAABB& a, const ZrSphere& b, Contact* contactA = nullptr,
                          Contact* contactB = nullptr);

/// A horizontal unit vector across the capsule's axis `u` (p1 - p0) away from
/// the point q, the push direction when a contact normal is vertical: u x e
/// for the offset e of the axis line from q, or for q on that line the part of
/// x (of y for an axis along x) across the axis. +x when that has no
/// horizontal part.
ZrVector3 getCapsulePushDirection(const ZrCapsule& capsule, const ZrVector3& u, const ZrVector3& q);
/// For a point inside the box, the contact through the nearest x or z face
/// (z on a tie): {the point on that face, the outward face normal, minus the
/// depth, 0, hit}. A point outside gets the outside contact of
/// `getOutsideContactAABBPoint`.
void getContactAABBPointSide(const ZrAABB& box, const ZrVector3& p, Contact* contact);

}  // namespace ZrCollision
