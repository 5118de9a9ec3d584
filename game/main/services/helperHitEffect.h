#pragma once
// Hit effect orientation: the rotation a hit effect gets from the attacker's
// direction, a slash direction code and a small random roll.
//
// Direction codes: 0-80 count by code mod 9 (j): j 0-7 turn the effect about
// its Z axis by -45 degrees times j plus the roll, j 8 neither turns nor rolls;
// 90 is a random full turn about Z; 81-89 and above 90 neither turn nor roll.
// Every code draws one number of the global generator for the roll (code 90
// a second one for its turn). Game thread.

#include "engine/core/ZrVector.h"

#include <cstdint>

/// The unit quaternion of an effect at `from` facing `to` (Y up), turned by `code`.
ZrQuaternion& calcHitEffectRotation(ZrQuaternion& out, const ZrVector3& from, const ZrVector3& to, uint32_t code);
