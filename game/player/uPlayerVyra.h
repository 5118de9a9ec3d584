#pragma once
// The character Vyra (character id 3).
//
// Stands in for the full character, which comes with its own code: its class
// and type record, so that a room creates it as the player, and the mode flag
// that holds the style rank. She carries no values of her own between rooms.

#include "game/player/uPlayer.h"

class uPlayerVyra : public uPlayer {
    ZR_DTI_DECLARE(uPlayerVyra)

    /// Character id 3.
    uPlayerVyra() { mPlayerCharId = 3; }

    /// Her mode flag holds the style rank.
    [[nodiscard]] bool isStyleRankHold() const override { return mStyleRankHoldMode; }

    bool mStyleRankHoldMode = false;
};
