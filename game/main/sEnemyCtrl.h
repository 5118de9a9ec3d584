#pragma once
// Enemy control: attack permission and death counts for the enemies of a room.
//
// Attack permission: each spawn set's controller takes a permission group with
// `createPermitList` (at most eight groups at once, at most ten tokens each) and
// keeps the place it got; its enemies ask `hasFreePermit` before an attack, take
// a token with `requestPermit` for a time of their choosing and give it back with
// `releasePermit`. `move` runs the held tokens' times down once a frame (unless
// the game is halted or the room paused); a token that runs out is freed.
//
// Death counts: one counter per enemy kind 0-40 (`addDieCount`, `getDieCount`,
// -1 for the sum), and every death adds to the save's lifetime total.
//
// Threads: enemies ask from job threads. The group operations other than
// `releasePermitList`, the counter writes and `countBattleEnemies` take the
// system's lock; `move` runs on the game thread without it.

#include "engine/app/cSystem.h"

#include <cstdint>

class cPermitAttack;
class cUnit;

class sEnemyCtrl : public cSystem {
    ZR_DTI_DECLARE(sEnemyCtrl)

    static constexpr int32_t PERMIT_LIST_NUM = 8;
    static constexpr int32_t ENEMY_KIND_NUM = 41;

    /// Publishes the instance: empty places, zero counters.
    sEnemyCtrl();
    /// Deletes the groups.
    ~sEnemyCtrl() override;

    /// The one instance, or null.
    [[nodiscard]] static sEnemyCtrl* getInstance() { return spInstance; }

    void createProperty(ZrPropertyList* list) override;
    /// Runs every group's tokens down by the delta time of work-rate groups 0 and 2.
    void move() override;
    /// Deletes every group (before a scene load).
    void clear() override;

    // --- attack permission (place: 0-7, the value `createPermitList` returned) ------------
    /// A new group of `count` tokens (ten at most; a larger count keeps ten) in the first
    /// empty place; -1 when all eight places are taken.
    int32_t createPermitList(int32_t count);
    /// Deletes the group of `place`; a place outside 0-7 is ignored.
    void releasePermitList(int32_t place);
    [[nodiscard]] bool hasFreePermit(int32_t place);
    /// Takes a free token of `place` for `enemy` with `time` frames; false when none.
    bool requestPermit(int32_t place, float time, cUnit* enemy);
    void releasePermit(int32_t place, const cUnit* enemy);
    /// Frames left on `enemy`'s token of `place`; 0 when it holds none.
    [[nodiscard]] float getPermitTime(int32_t place, const cUnit* enemy);
    [[nodiscard]] cPermitAttack* getPermitList(int32_t place) const;

    // --- death counts ---------------------------------------------------------------------
    /// One more death of enemy kind `kind` (0-40; another kind counts nowhere), and one
    /// more in the save's lifetime total.
    void addDieCount(int32_t kind);
    void clearDieCount();
    /// The deaths of `kind`, the sum of all kinds for -1, 0 for any other kind.
    [[nodiscard]] int32_t getDieCount(int32_t kind) const;

    // --- battle counts --------------------------------------------------------------------
    /// Enemies on move lines 15 and 16 taking part in a battle.
    [[nodiscard]] int32_t countBattleEnemies();
    /// The sum of the spawn-set controllers' battle members on move line 1.
    [[nodiscard]] int32_t countBattleMembers() const;

    int32_t mEnemyDieCnt[ENEMY_KIND_NUM] = {};
    cPermitAttack* mpPermitAttackList[PERMIT_LIST_NUM] = {};

private:
    static sEnemyCtrl* spInstance;
};
