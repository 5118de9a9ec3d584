#pragma once
// The stage sets: the numbered gimmicks of a stage (doors, switches, moving floors,
// scheduled scenery). So far what room scripts use of them: the set number they are
// found by, and the switches, requests and bytes of the kinds below, which each keeps
// as it is told; the sets' own moves come with the stage gimmicks.
//
// Threads: the game thread.

#include "engine/app/uCoord.h"
#include "engine/app/uScheduler.h"
#include "engine/core/ZrVector.h"
#include "game/main/sWorkRate.h"

#include <cstdint>

class uStageSet : public uCoord {
    ZR_DTI_DECLARE(uStageSet)

    /// Work-rate groups 0x25 on this unit's own delta.
    uStageSet() : uStageSet(-1) {}
    explicit uStageSet(int32_t setNo) : mSetNo(setNo) {
        mWorkRate.mGroupFlags = WORK_RATE_GROUPS;
        mWorkRate.mpOwner = this;
    }

    /// The first live stage set numbered `setNo` on any move line, or null.
    static uStageSet* findBySetNo(int32_t setNo);

    int32_t mSetNo = -1; ///< the set number, -1 none
    /// Scales the unit's frame delta by the rates of its groups at the start of a move.
    cWorkRate mWorkRate;
    static constexpr int32_t WORK_RATE_GROUPS = 0x25;
};

/// A stage set that plays a schedule: at its first move it makes a schedule player
/// (`uScheduler`, held here and stepped by this unit, on no move line) on `mpSdlRes`,
/// starting at `mStartFrame`; the player's track units then live on their own lines.
/// At the schedule's end it sets room flag `mRoomFlag` and, with `mFinish`, dies.
/// Its own file: uStageSetScheduler.cpp.
class uStageSetScheduler : public uStageSet {
    ZR_DTI_DECLARE(uStageSetScheduler)

    /// Holds a reference of `schedule` (null: none).
    explicit uStageSetScheduler(rScheduler* schedule = nullptr);
    /// Deletes the player (its track units left as they are: only the unit system's
    /// clearing deletes a set that has not died), gives the schedule back, and is no
    /// longer the time-slow effect.
    ~uStageSetScheduler() override;

    void move() override;
    /// As `cUnit::die`; the player is killed and deleted at once, ending its track units
    /// (a set with the fix bit keeps it).
    void die() override;

    /// Stores `pause` and hands it to the player when there is one.
    void setPause(bool pause);
    /// The player's frame; before the player exists, the frame it starts at.
    void setFrame(uint32_t frame);
    [[nodiscard]] uint32_t getFrame() const;
    [[nodiscard]] bool isPaused() const { return mPause; }
    /// Sets or clears the draw bit (0x800 of `mBeFlag`) of every track unit of the player.
    void showAllTracks(bool flag);
    /// As `showTrackOf` on this set's player; nothing without one.
    void showTrack(const char* name, bool flag);

    /// The unit of the unit track named `name` of `player`, or null (no player, no name,
    /// no such track, or no unit yet).
    [[nodiscard]] static cUnit* findTrackUnit(const uScheduler* player, const char* name);
    /// `visit` on each sub-unit of a track's unit: the track units of the schedule it
    /// plays when it is a schedule player itself (none otherwise).
    template <class Visit>
    static void eachSubUnit(cUnit* track, Visit visit);
    /// Sets or clears the draw bit of the unit of track `name` of `player` and of each of
    /// its sub-units; false (nothing done) when there is no such track unit.
    static bool showTrackOf(const uScheduler* player, const char* name, bool flag);

    rScheduler* mpSdlRes = nullptr;  ///< the schedule held
    uScheduler* mpSdlUnit = nullptr; ///< the player (owned), made at the first move
    int32_t mRoomFlag = -1;          ///< room event flag set at the end, -1 none
    bool mPause = false;
    bool mLoop = false;
    bool mFinish = true;             ///< dies at the schedule's end
    uint32_t mStartFrame = 0;
    uint32_t mStopFrame = 0xFFFFFFFF; ///< pauses the player once on reaching it; -1 never
    bool mOwnedByTimeSlow = false;   ///< made by the time-slow set for its screen effect
    bool mEffectSlow = false;
    bool mSystemTime = false;        ///< runs on the system's time rather than the game's

    uStageSetScheduler(const uStageSetScheduler&) = delete;
    uStageSetScheduler& operator=(const uStageSetScheduler&) = delete;
};

template <class Visit>
void uStageSetScheduler::eachSubUnit(cUnit* track, Visit visit) {
    if (!track || !track->isKindOf(&uScheduler::DTI)) return;
    const auto* inner = static_cast<const uScheduler*>(track);
    for (uint32_t i = 0; i < inner->getUnitTrackCount(); ++i)
        if (cUnit* child = inner->getTrackUnit(i)) visit(child);
}

/// A switch with three operations (on, off and the third by its own rule).
class uStageSetSwitch : public uStageSet {
    ZR_DTI_DECLARE(uStageSetSwitch)

    /// Operation `which` (0, 1 or 2).
    void operate(uint32_t which) {
        if (which < 3) ++mOperateNum[which];
    }
    uint32_t mOperateNum[3] = {}; ///< calls of each operation
};

/// A set the player's snatch pulls; its switch byte is written by room scripts.
class uStageSetSnatch : public uStageSet {
    ZR_DTI_DECLARE(uStageSetSnatch)

    uint8_t mSwitch = 0;
};

/// A moving floor; it moves while its switch byte is set.
class uStageSetMoveFloor : public uStageSet {
    ZR_DTI_DECLARE(uStageSetMoveFloor)

    uint8_t mSwitch = 0;
};

/// A catapult: its routine (first byte of `mRno`) is stepped by room scripts.
class uStageSetCatapult : public uStageSet {
    ZR_DTI_DECLARE(uStageSetCatapult)

    static constexpr uint8_t RNO_LAUNCH = 20;
    static constexpr uint8_t RNO_STOP = 30;
};

/// The crowd sets: one byte shared by all of them.
class uStageSetMob : public uStageSet {
    ZR_DTI_DECLARE(uStageSetMob)

    static uint8_t sFlag;
};

/// The set that shakes the pad (move line 7).
class uStageSetVib : public uStageSet {
    ZR_DTI_DECLARE(uStageSetVib)

    static constexpr uint32_t LINE = 7;
};

/// A warp set (move line 15), with the room and entrance it stored last (-1 until stored).
class uStageSetThalmund : public uStageSet {
    ZR_DTI_DECLARE(uStageSetThalmund)

    static constexpr uint32_t LINE = 15;
    static int32_t sRoomNo;
    static int32_t sEnterDoor;
};

/// The base of the snatch anchors (the stage sets' move line 9): a held unit and an end byte.
class uStageSetSnatchBase : public uStageSet {
    ZR_DTI_DECLARE(uStageSetSnatchBase)

    static constexpr uint32_t LINE = 9;

    /// Sets the end byte and kills and forgets the held unit.
    void finish();

    uint8_t mEnd = 0;
    cUnit* mpHold = nullptr; ///< the unit it holds (not owned), or null
};

/// The huge statue that walks through the stage: its status, its move and stop requests.
class uHugeStatue : public uStageSet {
    ZR_DTI_DECLARE(uHugeStatue)

    /// Requests a stop at `pos`, facing `rotY` (radians).
    void requestStopAt(const ZrVector3& pos, float rotY);
    /// Requests a stop where it stands.
    void requestStop() { requestStopAt(mPos, mRotY); }
    /// Places it at `pos` facing `rotY`, its move state reset.
    void placeAt(const ZrVector3& pos, float rotY);

    uint32_t mStatus = 0;      ///< 0 standing; 4 the last stage of its walk
    bool mIsMoveStartReq = false;
    bool mIsMoveStopReq = false;
    ZrVector3 mStopPos;
    float mStopRotY = 0.0f;
    float mRotY = 0.0f;        ///< its current turn (radians)
    uint32_t mActPhase = 0;
};
