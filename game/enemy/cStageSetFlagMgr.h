#pragma once
// The stage-set flags of a mission: flags that stage gimmicks set in a room
// (an opened gate, a broken wall) and test again when the room is entered
// later in the same mission. Flags are kept per room number, the room being
// the hub's current `mRoomNo`. Held by the mission; the mission takes its area
// lock around every call (gimmicks call from job threads).

#include "engine/core/ZrObject.h"

#include <cstdint>
#include <vector>

class cStageSetFlagMgr : public ZrObject {
    ZR_DTI_DECLARE(cStageSetFlagMgr)

    /// Drops every flag of every room.
    void clear() { mFlags.clear(); }
    /// Sets flag `id` of the current room.
    void setFlag(int32_t id);
    /// True when flag `id` of the current room is set.
    [[nodiscard]] bool checkFlag(int32_t id) const;
    /// The same for a given room.
    void setFlag(int32_t room, int32_t id);
    [[nodiscard]] bool checkFlag(int32_t room, int32_t id) const;

private:
    struct cStageSetFlagEntry {
        int32_t mRoom;
        int32_t mId;
    };
    std::vector<cStageSetFlagEntry> mFlags;
};
