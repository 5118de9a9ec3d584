#pragma once
// The style rank counter: how stylishly the player fights.
//
// Hits (`addHitPoint`) and scoring moves (`addPoint`) fill a gauge; a full gauge
// raises the rank, 0 up to 7. Ranks 0-4 each fill their own threshold
// (`rankUpMax`[r]) and the gauge starts over; from rank 5 on the gauge keeps
// counting toward running sums (A5, A6 = A5 + `rankUpMax`[6], A7 = A6 +
// `rankUpMax`[7]) and stops at A7 - 1. The gauge drains every frame unless the
// rank is held; only ranks 6 and 7 fall by draining. A hit taken knocks the rank
// down (`dropRankOnDamage`), leaving the fight resets everything.
//
// A move repeated in quick succession earns nothing: every scoring move leaves
// its id in one of 30 move slots, and only an active slot (state 2) blocks its
// id, until its time runs out. Ids are whatever the caller names a move by (an
// attack record's address, a base address plus an offset, a small number), so
// they are pointer-sized here.
//
// Threads: the damage exchange reports hits from job threads; `addHitPoint`,
// `addPoint` and `dropRankOnDamage` take the system's lock, the rest runs on the
// game thread without it.

#include "engine/app/cSystem.h"

#include <cstdint>

class sStylishCount : public cSystem {
    ZR_DTI_DECLARE(sStylishCount)

    static constexpr int32_t RANK_NUM = 8;
    static constexpr int32_t MOVE_SLOT_NUM = 30;
    /// Frames of `mAfterBattle` after a battle ends.
    static constexpr float AFTER_BATTLE_TIME = 180.0f;
    /// Frames the gauge does not drain after a promotion to rank 6 or 7.
    static constexpr float RANK_HOLD_TIME = 90.0f;

    using MoveId = intptr_t;

    /// One recently scored move.
    struct MoveSlot {
        enum State : int32_t { FREE = 0, RECORDED = 1, ACTIVE = 2, PENDING = 3 };
        int32_t mState = FREE;
        MoveId mId = -1;
        float mTime = 0.0f; ///< frames left (active slots count down)
    };

    /// Publishes the instance.
    sStylishCount();
    ~sStylishCount() override;

    /// The one instance, or null.
    [[nodiscard]] static sStylishCount* getInstance() { return spInstance; }

    void createProperty(ZrPropertyList* list) override;
    /// As `reset` without reloading the thresholds, and out of battle with no statistics.
    void clear() override;

    /// A hit of the player's attack: (2 when `twice`) x `points` x `mPointScale` points;
    /// `time` frames of repeat blocking for `id`; `a` and `b` feed the statistics. With
    /// `checkRepeat`, an active `id` or a situation that does not count adds only the
    /// statistics.
    void addHitPoint(MoveId id, bool twice, float time, float points, float a, float b, float spare, bool checkRepeat);
    /// A scoring move: its points unless `id` is active or the situation does not count;
    /// the id is recorded pending (`pending` 1, active at the next action change) or active.
    void addPoint(MoveId id, float time, float points, int32_t pending);
    void addPointAt(MoveId base, MoveId offset, float points, float time) { addPoint(base + offset, time, points, 0); }
    /// The per-frame step (the controlled player's update calls it).
    void update();
    /// Rank and gauge 0, point scale 1, move slots free, thresholds reloaded.
    void reset();
    /// The player took a hit: ranks 0-2 to 0, 3 to 1, 4 to 2, 5-7 to 3; gauge 0.
    void dropRankOnDamage();
    /// Hits' slots become active (when the player leaves an action with flag 0x4).
    void activateRecorded();
    /// Pending slots become active (at every action change).
    void activatePending();

    [[nodiscard]] bool isMoveFree(MoveId id) const;
    [[nodiscard]] bool isTauntActive() const { return !isMoveFree(1); }
    [[nodiscard]] bool isRankHeld() const;
    /// Whether `mAfterBattle` differs from the hub's battle test; false without the hub.
    [[nodiscard]] bool isBattleEnding() const;
    void setStatistics(float sum, float total);
    /// Thresholds and drain speeds from the player's parameter record; nothing without one.
    void loadRankParams();

    /// The first threshold of rank `r`: `rankUpMax`[r] below 5, the running sums from 5.
    [[nodiscard]] int32_t getRankSum(int32_t r) const;

    int32_t mComboRank = 0;
    int32_t mLastRank = 0;
    MoveSlot mMoveSlot[MOVE_SLOT_NUM];
    float mComboGauge = 0.0f;
    float mPointScale = 1.0f;
    float mStyleAverage = 0.0f;
    float mStyleWeightSum = 0.0f;
    float mStyleTotal = 0.0f;
    bool mAfterBattle = false;
    float mAfterBattleTimer = 0.0f;
    float rankDownSpeed[RANK_NUM] = {};
    int32_t rankUpMax[RANK_NUM] = {};
    float mRankHoldTimer = 0.0f;

private:
    /// Rank, gauge, point scale, move slots and the hold back to their start.
    void clearRank();
    void gain(int32_t points);
    void recordMove(MoveId id, float time, int32_t state, bool keepExisting);
    void addStatistics(float a, float b);
    void countDownMoves(float delta);
    [[nodiscard]] bool isActive(MoveId id) const;
    [[nodiscard]] bool isOutOfBattle() const;
    [[nodiscard]] bool isCountingAllowed() const;
    [[nodiscard]] bool isHeldByPlayer() const;

    static sStylishCount* spInstance;
};
