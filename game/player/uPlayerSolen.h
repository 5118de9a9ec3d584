#pragma once
// The character Solen.
//
// Stands in for the full character, which comes with its own code: its class
// and type record, so that a room creates it as the player and the hub holds it,
// the right-hand weapon point the hub reads, and the values the hub carries from
// one room to the next (`storeCharaParam`).

#include "game/player/uPlayer.h"

class uPlayerSolen : public uPlayer {
    ZR_DTI_DECLARE(uPlayerSolen)

    /// Character id 1.
    uPlayerSolen() { mPlayerCharId = 1; }

    /// The gauge stocks always; outside a secret mission also the state word.
    void storeCharaParam(sMediator::cPlParamSave& param, bool full) const override;

    /// The right-hand weapon point: one of the two stored points, by the flag.
    [[nodiscard]] const ZrVector3& getRightHandPos() const { return mRightHandPos[mRightHandSecond ? 1 : 0]; }

    ZrVector3 mRightHandPos[2];
    bool mRightHandSecond = false;
    int32_t mGaugeStock = 0; ///< full bars of the over-drive gauge (0-3)
    int32_t mStateWord = 0;  ///< the character's state word carried between rooms
};
