#pragma once
// The time-slow stage set: while it holds the slow-down, enemies (work-rate group 4)
// and stage sets (group 5) run at its speeds, the hub's `mTimeSlowFlag` is set (sounds
// drop an octave) and the sound mix fades to EQ entry 10. A screen effect plays on a
// stage-set schedule of move line 7 that it makes (`sTimeSlowEffect`): the looping
// effect while the slow-down holds, its end schedule when it is cut short.
//
// Only one time slow holds the slow-down at a time (`getCurrent`); a new one of the same
// set number only renews its time, one of another number takes it over. It ends when
// its time runs out (setting room flag `mRoomFlag` when there is one), when it dies, or
// through `endCurrent` (room script action 0x42).
//
// Built so far: the slow-down, its sound and flag, and its screen-effect schedules; its
// own start, loop and end schedules, room sounds, camera effect and the room's clock
// track come with the rest of the stage gimmicks.
//
// Threads: the game thread.

#include "game/stage/uStageSet.h"

#include <cstdint>

class uStageSetTimeSlow : public uStageSet {
    ZR_DTI_DECLARE(uStageSetTimeSlow)

    /// Work-rate groups of the gimmick itself: the rates it lowers do not slow it.
    static constexpr int32_t OWN_WORK_RATE_GROUPS = 5;
    /// The move line of its screen-effect schedule sets.
    static constexpr uint32_t EFFECT_LINE = 7;
    /// The frame the effect's end schedule starts at when cut short.
    static constexpr uint32_t END_EFFECT_START_FRAME = 590;

    uStageSetTimeSlow();
    /// Gives its schedules back; no longer the current one.
    ~uStageSetTimeSlow() override;

    /// The start-up: takes over (or renews) the slow-down.
    void startup() override;
    /// Counts the time down and ends the slow-down when it runs out.
    void move() override;
    /// As `cUnit::die`, then `stop`.
    void die() override;

    /// Time back to `mSlowTime`; the looping screen effect started unless it plays.
    void restart();
    /// Ends the slow-down when it holds it: flag cleared, EQ back to entry 0, rates 1.
    void stop();
    /// Holds a reference of `schedule` (null: none) as the looping screen effect.
    void setEffectSdl(rScheduler* schedule) { holdSchedule(mpEffectSdl, schedule); }
    /// Holds a reference of `schedule` as the screen effect's end.
    void setEfcEndSdl(rScheduler* schedule) { holdSchedule(mpEfcEndSdl, schedule); }

    /// The live time slow that holds the slow-down, or null.
    [[nodiscard]] static uStageSetTimeSlow* getCurrent() { return sCurrentTimeSlow; }
    /// The stage-set schedule playing the screen effect, or null.
    [[nodiscard]] static uStageSetScheduler* getEffect() { return sTimeSlowEffect; }
    /// Cuts the current time slow short: its time 0, the screen effect killed and its end
    /// schedule started from frame 590 on a new set of line 7. Nothing without one.
    static void endCurrent();
    /// Forgets `effect` when it is the screen effect (its death or destruction).
    static void forgetEffect(const uStageSetScheduler* effect);
    /// Forgets both shared references (a room starts; the units of the last are gone).
    static void resetShared();

    float mTimer = 0.0f;        ///< frames of slow-down left
    float mSlowTime = 300.0f;
    float mSpeedEnemy = 0.5f;   ///< work rate 4 while it holds the slow-down
    float mSpeedGimmick = 0.5f; ///< work rate 5
    int32_t mRoomFlag = -1;     ///< room event flag set when the time runs out, -1 none
    bool mIsActive = false;     ///< holds the slow-down
    bool mOffStart = false;     ///< placed switched off: does nothing at start-up
    rScheduler* mpEffectSdl = nullptr;
    rScheduler* mpEfcEndSdl = nullptr;

private:
    static void holdSchedule(rScheduler*& slot, rScheduler* schedule);
    /// A new stage-set schedule for `schedule` as the screen effect on line 7 (null and
    /// nothing when it cannot be placed).
    static uStageSetScheduler* makeEffect(rScheduler* schedule, uint32_t startFrame, bool loop);
    /// Takes the slow-down: current, hub flag, EQ entry 10, rates.
    void start();

    static uStageSetTimeSlow* sCurrentTimeSlow;
    static uStageSetScheduler* sTimeSlowEffect;
};
