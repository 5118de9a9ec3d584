#pragma once
// Angle, turning and approach helpers: free functions without state that
// actors, cameras and gimmicks call to aim and to ease. Radians in single
// precision; Y is up, a yaw of 0 looks along +Z and grows toward +X, so the
// yaw from A to B is atan2(B.x - A.x, B.z - A.z). Functions that write a
// vector set its w to 0. Game thread (or any: they touch only their outputs).

#include "engine/core/ZrVector.h"

#include <cstdint>

/// `a` brought into [0, 2 pi): whole turns counted by truncation toward zero, one turn added
/// when `a` itself is negative.
float wrapAnglePositive(float a);

float calcAngleXZ(float x1, float z1, float x2, float z2);
/// The yaw from `from` toward `to`.
float calcAngleYToTarget(const ZrVector3& from, const ZrVector3& to);
/// The pitch toward `to`: positive when the target is lower.
float calcAngleXToTarget(const ZrVector3& from, const ZrVector3& to);
/// The elevation toward `to`: positive when the target is higher.
float calcElevationToTarget(const ZrVector3& from, const ZrVector3& to);
float calcAngleZToTarget(const ZrVector3& from, const ZrVector3& to);
/// out = (pitch, yaw, 0, 0) toward `to`.
ZrVector3& calcLookAngle(ZrVector3& out, const ZrVector3& from, const ZrVector3& to);
/// The signed angle in [-pi, pi) from `yaw` to the direction (x1, z1) -> (x2, z2); a target
/// straight behind gives -pi.
float calcAngleDiffToTarget(float yaw, float x1, float z1, float x2, float z2);
/// 0 when the target heading lies strictly within `range` of `current`, else -1 or 1 (the
/// side to turn to; straight behind turns -1).
int32_t getTurnDirection(float current, float target, float range);
/// One turn of `step` toward `target`: 0 when reached (the angle becomes the target), 1 while
/// turning. The angle is left in [0, 2 pi).
int32_t turnAngleTowards(float* angle, float target, float step);
/// Eases `*angle` toward `target` the short way by (difference / divisor), at most `maxStep`;
/// returns the step (0 for a divisor of 2^-23 or less). The result is not wrapped.
float approachAngle(float* angle, float target, float maxStep, float divisor);
/// The same for a value; a step below 0.001 snaps onto the target.
float approachValue(float* value, float target, float maxStep, float divisor);
/// Moves `*pos` toward `target` by (distance / divisor), at most `maxStep`; the distance moved.
float approachPosition(ZrVector3* pos, const ZrVector3& target, float maxStep, float divisor);
/// The same over x and z; y stays.
float approachPositionXZ(ZrVector3* pos, float tx, float tz, float maxStep, float divisor);
/// `v` turned about +Y by `a` (a vector along +Z turned by pi/2 points along +X).
ZrVector3& rotateVectorY(ZrVector3& out, const ZrVector3& v, float a);
