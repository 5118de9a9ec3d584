#pragma once
// Hit effect placement: the rotation a hit effect gets from the attacker's
// direction, a slash direction code and a small random roll, and the spawning
// of a hit effect (fixed in the world or attached to the struck actor) through
// the game effect system.
//
// Direction codes: 0-80 count by code mod 9 (j): j 0-7 turn the effect about
// its Z axis by -45 degrees times j plus the roll, j 8 neither turns nor rolls;
// 90 is a random full turn about Z; 81-89 and above 90 neither turn nor roll.
// Every code draws one number of the global generator for the roll (code 90
// a second one for its turn). Game thread.

#include "engine/core/ZrVector.h"

#include "game/actor/uCollisionMgr.h"

#include <cstdint>

class uActor;
class uEffect;

/// Position kinds of `requestHitEffect`.
enum HitEffectPos : uint32_t {
    HIT_POS_TARGET = 0,        ///< the target's target point
    HIT_POS_NEAREST_JOINT = 1, ///< the target joint nearest to the given point
    HIT_POS_POINT = 2,         ///< the given point
};
/// Joint kinds of `requestHitEffect`.
enum HitEffectJoint : uint32_t {
    HIT_JOINT_TARGET = 0,  ///< the target's target joint
    HIT_JOINT_NEAREST = 1, ///< the joint found for HIT_POS_NEAREST_JOINT
    HIT_JOINT_GIVEN = 2,   ///< the given joint number
    HIT_JOINT_WORLD = 3,   ///< none: the effect stays in the world
};
/// Orientation kinds of `requestHitEffect`: 0 identity, 1-2 Z along the direction, 3-4 Y up
/// facing the direction, 5 `calcHitEffectRotation` with the code.

/// The unit quaternion of an effect at `from` facing `to` (Y up), turned by `code`.
ZrQuaternion& calcHitEffectRotation(ZrQuaternion& out, const ZrVector3& from, const ZrVector3& to, uint32_t code);

/// Spawns effect `number` of table `id` for a blow of `attacker` on `target`: placed by the
/// position kind, following the joint of the joint kind (or staying in the world for joint
/// kind 3), turned by the orientation kind. Null when id or number is 0xFFFF, attacker or
/// target is null, or the effect system refuses; then no random number is drawn.
uEffect* requestHitEffect(uint32_t id, uint32_t number, uActor* attacker, uActor* target, const ZrVector3& point,
                          int32_t joint, uint32_t posKind, uint32_t jointKind, uint32_t orientKind, uint32_t code);
/// `requestHitEffect` at the record's contact position and the bone of its body's first
/// primitive (-1 when none); `mgr` is not read.
uEffect* requestCollisionHitEffect(uint32_t id, uint32_t number, uActor* attacker, uActor* target,
                                   const uCollisionMgr* mgr, const uCollisionMgr::HitRecord& record,
                                   uint32_t posKind, uint32_t jointKind, uint32_t orientKind, uint32_t code);
