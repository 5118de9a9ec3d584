#pragma once
// How a new enemy appears and what it drops (`cEnemyCreateData`, filled by its
// spawn set from the stage's placement before the enemy starts), and the
// enemy's appear motion (`cEmAppearMove`): a vertical offset rising to zero at
// a fixed speed, with two countdown timers. Every enemy embeds one of each.

#include "engine/core/ZrObject.h"
#include "engine/core/ZrVector.h"

#include <cstdint>

class cUnit;

class cEnemyCreateData : public ZrObject {
    ZR_DTI_DECLARE(cEnemyCreateData)

    void createProperty(ZrPropertyList* list) override;

    ZrVector3 mPos{0.0f, 0.0f, 0.0f};
    float mRotY = 0.0f;
    bool mAimPlayer = false;
    uint32_t mAppearType = 0;
    uint32_t mGreenOrbType = 0;
    uint32_t mWhiteOrbType = 0;
    bool mDemoOrb = false;
    uint32_t mParam[4] = {};
    ZrMatrix44 mPlacement = ZrMatrix44::identity(); ///< written by the spawn set
};

class cEmAppearMove : public ZrObject {
    ZR_DTI_DECLARE(cEmAppearMove)

    void set(float offset, float speed, float timer1, float timer2);
    /// The offset rises by the unit's delta x speed; false once it reaches 0 (clamped).
    bool step(const cUnit* unit);
    /// Each timer above 0 falls by the unit's delta (it may end below 0).
    void updateTimers(const cUnit* unit);

    float mOffset = 0.0f;
    float mSpeed = 0.0f;
    float mTimer1 = 0.0f;
    float mTimer2 = 0.0f;
};
