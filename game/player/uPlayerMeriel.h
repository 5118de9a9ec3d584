#pragma once
// The character Meriel (character id 4).
//
// Stands in for the full character, which comes with its own code: its class
// and type record, so that a room creates it as the player, and the values the
// hub carries from one room to the next (`storeCharaParam`).

#include "game/player/uPlayer.h"

class uPlayerMeriel : public uPlayer {
    ZR_DTI_DECLARE(uPlayerMeriel)

    /// Character id 4.
    uPlayerMeriel() { mPlayerCharId = 4; }

    /// Outside a secret mission the charge-shot effect phase (phase 1 kept as 0), the kept
    /// charge time and the charge level; nothing during one.
    void storeCharaParam(sMediator::cPlParamSave& param, bool full) const override;

    int8_t mChargeShotEffectPhase = 0;
    int8_t mChargeShotLv = 0;
    float mChargeShotFrame = 0.0f; ///< kept charge time in frames
};
