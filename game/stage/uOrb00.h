#pragma once
// The orb pick-up unit: a red, green or white orb that the item system throws.
//
// So far what the item system hands it: the start position, the kind and move type,
// the launch velocity and acceleration, the bounce, the appearance delay, the spin and
// the spring and damping factors; the flight, the pick-up and the crediting of its value
// come with the stage gimmicks.

#include "engine/app/cUnit.h"
#include "engine/core/ZrVector.h"

#include <cstdint>

class uOrb00 : public cUnit {
    ZR_DTI_DECLARE(uOrb00)

    /// Kinds 0-4 red (1, 10, 20, 100, 1000), 5-7 green, 8-10 white.
    static constexpr uint8_t KIND_NUM = 11;

    /// The value of an orb kind; 1 for a kind outside 0-10.
    [[nodiscard]] static int32_t getOrbValue(int32_t kind);
    /// The pick-up effect to play as the orb is collected: 3 (red), 4 (green) or 39
    /// (white) while the colour's cool-down of the item system has run out, which then
    /// starts again; -1 (none) while it runs or without the item system.
    [[nodiscard]] int32_t takePickupEffect() const;
    /// Stores the launch velocity and acceleration (fourth words 0).
    void setVelocity(const ZrVector3& velocity, const ZrVector3& acceleration);

    ZrVector3 mOrbSetPos;
    uint8_t mOrbType = 0;
    uint8_t mOrbMoveType = 0; ///< 0 a plain drop
    ZrVector3 mVelocity;
    ZrVector3 mAcceleration;
    float mReflect = 0.0f;
    float mDelay = 0.0f;      ///< frames before the orb shows up
    float mSpinAngle = 0.0f;  ///< degrees
    float mSpringRatio = 0.0f;
    float mDumperRatio = 0.0f;
};
