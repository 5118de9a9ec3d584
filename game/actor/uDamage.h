#pragma once
// An actor's damage record. So far its flag word and the undying flag: while
// flag 0x100 is set the damage code keeps the hit points at 1 or above.

#include <cstdint>

class uDamage {
public:
    static constexpr uint32_t FLAG_UNDYING = 0x100;

    void setUndying(bool on) {
        if (on) mFlag |= FLAG_UNDYING;
        else mFlag &= ~FLAG_UNDYING;
    }
    [[nodiscard]] bool isUndying() const { return (mFlag & FLAG_UNDYING) != 0; }
    /// Hit points after `amount` of damage from `hitPoint`: never below 1 while undying
    /// (unless they were below already), never below 0.
    [[nodiscard]] float applyDamage(float hitPoint, float amount) const {
        float left = hitPoint - amount;
        if (isUndying() && hitPoint >= 1.0f && left < 1.0f) left = 1.0f;
        return left < 0.0f ? 0.0f : left;
    }

    uint32_t mFlag = 0;
};
