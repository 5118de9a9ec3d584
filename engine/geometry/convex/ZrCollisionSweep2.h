#pragma once
// Sweeps of two shapes that both move in straight lines during one step:
// A by mA and B by mB. The result is true when they touch at the start or
// during the step; `t` receives the fraction of the step (0 to 1) at the
// first touch, and each record the contact of its own shape with both shapes
// placed at that moment: its point, its normal toward the other shape,
// `travel` the same fraction and `hit` set. `t` and either record may be null.
//
// Each sweep runs as one shape moving by the relative motion against the
// other held still, then places both shapes at the found time and takes the
// pair's contact test there.

#include "engine/geometry/ZrCollision.h"

namespace ZrCollision {

/// Spheres: a pair that touches at the start gives the contact test's
/// records (t 0); one sphere still (squared motion below 0.001) is the plain
/// sphere sweep of the other; otherwise the first root of the relative motion,
/// with `dist` 0 in both records. A relative motion shorter than about 0.03,
/// or one almost square to the line of the centres (|v . d| below 0.001), misses.
bool sweep2SphereSphere(const ZrSphere& a, const ZrSphere& b, const ZrVector3& mA, const ZrVector3& mB,
                        float* t = nullptr, Contact* contactA = nullptr, Contact* contactB = nullptr);
/// A miss clears the `hit` of the given records and leaves the rest. At the
/// touch `dist` is the contact test's own when the placed shapes touch, else 0.
bool sweep2SphereCapsule(const ZrSphere& a, const ZrCapsule& b, const ZrVector3& mA, const ZrVector3& mB,
                         float* t = nullptr, Contact* contactA = nullptr, Contact* contactB = nullptr);
bool sweep2CapsuleSphere(const ZrCapsule& a, const ZrSphere& b, const ZrVector3& mA, const ZrVector3& mB,
                         float* t = nullptr, Contact* contactA = nullptr, Contact* contactB = nullptr);
/// Capsules still (squared motions below EPSILON) or touching at the start
/// give the contact test's records (t 0); otherwise the coarse GJK cast of
/// the pair finds the time, and the contact test at that time the records
/// (`dist` 0, unless the touch is at the very start, where it is the test's own).
/// A miss leaves the records as the start test wrote them.
bool sweep2CapsuleCapsule(const ZrCapsule& a, const ZrCapsule& b, const ZrVector3& mA, const ZrVector3& mB,
                          float* t = nullptr, Contact* contactA = nullptr, Contact* contactB = nullptr);

}  // namespace ZrCollision
