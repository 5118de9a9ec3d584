#pragma once
// The stage sets: the numbered gimmicks of a stage (doors, switches, moving floors,
// scheduled scenery). So far what room scripts use of them: the set number they are
// found by and, for `uStageSetScheduler`, its schedule with pause and frame, which it
// keeps as it is told; the sets' own moves come with the stage gimmicks.
//
// Threads: the game thread.

#include "engine/app/cUnit.h"

#include <cstdint>

class rScheduler;

class uStageSet : public cUnit {
    ZR_DTI_DECLARE(uStageSet)

    uStageSet() = default;
    explicit uStageSet(int32_t setNo) : mSetNo(setNo) {}

    /// The first live stage set numbered `setNo` on any move line, or null.
    static uStageSet* findBySetNo(int32_t setNo);

    int32_t mSetNo = -1; ///< the set number, -1 none
};

/// A stage set that plays a schedule.
class uStageSetScheduler : public uStageSet {
    ZR_DTI_DECLARE(uStageSetScheduler)

    /// Holds a reference of `schedule` (null: none).
    explicit uStageSetScheduler(rScheduler* schedule = nullptr);
    ~uStageSetScheduler() override;

    void setPause(bool pause) { mPause = pause; }
    void setFrame(uint32_t frame) { mFrame = frame; }
    [[nodiscard]] uint32_t getFrame() const { return mFrame; }

    rScheduler* mpSdlRes = nullptr; ///< the schedule held
    bool mPause = false;
    bool mSystemTime = false;       ///< runs on the system's time rather than the game's
    uint32_t mFrame = 0;

    uStageSetScheduler(const uStageSetScheduler&) = delete;
    uStageSetScheduler& operator=(const uStageSetScheduler&) = delete;
};
