#pragma once
// The character Ravik (character id 0).
//
// Stands in for the full character, which comes with its own code: its class
// and type record, so that a room creates it as the player, and the values the
// hub carries from one room to the next (`storeCharaParam`).

#include "game/player/uPlayer.h"

class uPlayerRavik : public uPlayer {
    ZR_DTI_DECLARE(uPlayerRavik)

    /// Character id 0.
    uPlayerRavik() { mPlayerCharId = 0; }

    /// The two style gauges always; outside a secret mission also the gun charge level
    /// (level 1, a charge still building, is kept as 0), the charge-shot time truncated to
    /// whole frames and the Brakka charge state less one.
    void storeCharaParam(sMediator::cPlParamSave& param, bool full) const override;

    /// The tutorials' gauge operation (room scripts call it with 1).
    void setTutorialGauge(int32_t value) {
        mTutorialGauge = value;
        ++mTutorialGaugeNum;
    }
    /// The second tutorial operation.
    void startTutorial2() { ++mTutorial2Num; }
    int32_t mTutorialGauge = 0;
    uint32_t mTutorialGaugeNum = 0; ///< calls of the gauge operation
    uint32_t mTutorial2Num = 0;     ///< calls of the second operation

    float mAgGauge = 0.0f;          ///< the Aegard guard gauge
    float mKessikGauge = 0.0f;      ///< the Kessik gauge
    int32_t mGunChargeLv = 0;       ///< gun charge level 0-3
    float mCsEfctTime = 0.0f;       ///< frames left of the charge-shot level
    int32_t mBrakkaChargeState = 0; ///< 0 idle, 1 charged, 2 released
};
