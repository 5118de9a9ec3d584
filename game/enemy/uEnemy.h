#pragma once
// The base of the enemies. So far what the game's systems read of an enemy: its
// kind word in the hub's tables, its enemy kind, the orb types its drop is fixed
// to, whether it takes part in a battle, and its spawn-set controller; and the
// load control's enemy count, which follows its start-up and its death.

#include "game/actor/uActor.h"
#include "game/enemy/cEnemyCreateData.h"
#include "engine/core/ZrString.h"

#include <cstdint>

class uEnemySetCtrl;

class uEnemy : public uActor {
    ZR_DTI_DECLARE(uEnemy)

    /// Counts the enemy into the load control (`sProcessCtrl::addEnemy`).
    void startup() override;
    /// The unit's end; the first one of a counted enemy takes it out of the load control's
    /// count again (`sProcessCtrl::removeEnemy`).
    void die() override;
    /// Every frame: the appear motion's timers.
    void move() override;

    /// Pad vibration of kind `kind` (`sMediator::requestVibration`); the stop is the pad's.
    void startVibration(int32_t kind);
    void stopVibration(int32_t pad);

    int32_t mKindWord = 0;      ///< 0 native, 1 artificial (the hub's enemy tables)
    int32_t mEnemyKind = 0;     ///< 0 to 40: orb bonus, survival time, death counter
    int32_t mGreenOrbType = 0;  ///< fixed green orb type of its drop
    int32_t mWhiteOrbType = 0;  ///< fixed white orb type of its drop
    bool mBattle = false;       ///< takes part in a battle
    uEnemySetCtrl* mpSetCtrl = nullptr; ///< its spawn set, or null
    cEnemyCreateData mEnemyCreateData;  ///< how it appears, filled by its spawn set
    cEmAppearMove mAppearMove;
    /// A name a room script hands to the enemies of a set (a resource or unit of the
    /// room's name table that the enemy kind uses); the base keeps it.
    virtual void setScriptName(const ZrString& name) { mScriptName = name; }
    ZrString mScriptName;

private:
    bool mbCounted = false; ///< counted into the load control and not yet taken out
};
