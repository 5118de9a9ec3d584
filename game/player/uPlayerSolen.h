#pragma once
// The character Solen.
//
// Stands in for the full character, which comes with its own code: its class
// and type record, so that a room creates it as the player and the hub holds it,
// and the right-hand weapon point the hub reads.

#include "game/player/uPlayer.h"

class uPlayerSolen : public uPlayer {
    ZR_DTI_DECLARE(uPlayerSolen)

    /// The right-hand weapon point: one of the two stored points, by the flag.
    [[nodiscard]] const ZrVector3& getRightHandPos() const { return mRightHandPos[mRightHandSecond ? 1 : 0]; }

    ZrVector3 mRightHandPos[2];
    bool mRightHandSecond = false;
};
