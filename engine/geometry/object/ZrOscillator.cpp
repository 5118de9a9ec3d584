#include "engine/geometry/object/ZrOscillator.h"

#include "engine/core/ZrMath.h"

#include <cmath>
#include <cstring>

float ZrOscillator::update(float dt) {
    float p = mPhase + mRate * dt;
    if (p < 0) {
        p = 1 - (-p - std::trunc(-p));
        mAmplitude = mFactor * mAmplitude * (1 - mAmplitude);
    } else if (p > 1) {
        p = p - std::trunc(p);
        mAmplitude = mFactor * mAmplitude * (1 - mAmplitude);
    }
    mPhase = p;
    // The table index: p x 4096 rounded to the nearest integer, taken from the
    // low mantissa bits after adding 1.5 x 2^23. The mask keeps any phase,
    // even one that is not a number, inside the table.
    const float rounded = p * 6.2831855f * 651.8986f + 12582912.0f;
    uint32_t bits = 0;
    std::memcpy(&bits, &rounded, sizeof(bits));
    return ZrMath::sinTable[bits & static_cast<uint32_t>(ZrMath::SIN_TABLE_MASK)] * mAmplitude;
}
