#pragma once
// A spawn set's controller (on move line 1). So far what the game's systems read
// of it: how many of its enemies may attack at once, the attack-permission group
// it holds in the enemy control system, how many of its enemies are in battle,
// and whether its set is in battle.

#include "engine/app/cUnit.h"

#include <cstdint>

class uEnemySetCtrl : public cUnit {
    ZR_DTI_DECLARE(uEnemySetCtrl)

    /// Whether the set is in battle.
    [[nodiscard]] virtual bool isBattle() const { return mBattleMember > 0; }

    uEnemySetCtrl() = default;
    /// The controller of enemy set `setId`.
    explicit uEnemySetCtrl(int32_t setId) : mSetID(setId) {}

    int32_t mSetID = -1;          ///< the enemy set it runs
    int32_t mAttackNum = 0;       ///< enemies of the set that may attack at once
    int32_t mPermitAttackId = -1; ///< its place in the enemy control system, -1 none
    int32_t mBattleMember = 0;    ///< its enemies in battle
};
