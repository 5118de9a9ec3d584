#pragma once
// The character Kaedric (character id 2).
//
// Stands in for the full character, which comes with its own code: its class
// and type record, so that a room creates it as the player, and the values the
// hub carries from one room to the next (`storeCharaParam`). The summoned-sword
// answers read plain members until the summoned-sword controller exists.

#include "game/player/uPlayer.h"

class uPlayerKaedric : public uPlayer {
    ZR_DTI_DECLARE(uPlayerKaedric)

    static constexpr int32_t CIRCLE_SWORD_NUM = 8;

    /// Character id 2.
    uPlayerKaedric() { mPlayerCharId = 2; }

    /// The concentration gauge always; outside a secret mission also the D-slash and
    /// round-trip effect phases less one, the D-slash charge time, the hits left of the
    /// eight circle swords and whether a formation sword is out.
    void storeCharaParam(sMediator::cPlParamSave& param, bool full) const override;

    /// Hits left of circle sword `index` (0-7); 0 for none or any other index.
    [[nodiscard]] uint8_t getCircleSwordHits(int32_t index) const {
        return index >= 0 && index < CIRCLE_SWORD_NUM ? mCircleSwordHits[index] : 0;
    }
    /// Whether a gale, assault or rain formation sword exists.
    [[nodiscard]] bool hasFormationSword() const { return mFormationSword; }

    float mConcentGauge = 0.0f;
    int32_t mDSlashEffectPhase = 0;
    int32_t mRoundEffectPhase = 0;
    float mDSlashTameTime = 0.0f; ///< the D-slash charge time
    uint8_t mCircleSwordHits[CIRCLE_SWORD_NUM] = {};
    bool mFormationSword = false;
};
