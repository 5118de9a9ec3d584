#pragma once
// The spawn-group re-arm manager of a mission: one counter per enemy set that
// has ended in a room. While the player is elsewhere a counter runs down and
// then re-arms its set, so that the enemies appear again on a later visit. A
// checkpoint keeps a copy of every counter's group word (`save`); a continue
// puts it back (`restore`). Held by the mission; game thread.

#include "engine/core/ZrObject.h"

#include <cstdint>
#include <vector>

class cEnemyResetMgr : public ZrObject {
    ZR_DTI_DECLARE(cEnemyResetMgr)

    /// One set's counter.
    struct cResetCounter {
        int32_t mRoom = -1;     ///< room the set belongs to
        uint32_t mGroup = 0;    ///< the set's group word (its ended spawn groups)
        uint32_t mGroupSave = 0;///< checkpoint copy of `mGroup`
        float mTimer = 0.0f;    ///< frames left before the set re-arms
        bool mArmed = false;    ///< the count-down runs
    };

    /// Drops every counter.
    void clear() { mCounters.clear(); }
    /// Records that the set of `room` ended with group word `group`, to re-arm after
    /// `frames`; an existing counter of the same room and group word is replaced.
    void entry(int32_t room, uint32_t group, float frames);
    /// Per frame: armed counters count down by `delta`; counters whose room is not
    /// `currentRoom` are armed.
    void update(int32_t currentRoom, float delta);
    /// Every counter keeps a copy of its group word.
    void save();
    /// Every counter takes its group word back from the copy, timer 0, armed.
    void restore();

    [[nodiscard]] const std::vector<cResetCounter>& getCounters() const { return mCounters; }

private:
    std::vector<cResetCounter> mCounters;
};
