#pragma once
// The stage sets: the numbered gimmicks of a stage (doors, switches, moving floors,
// scheduled scenery). So far what room scripts use of them: the set number they are
// found by, and the switches, requests and bytes of the kinds below, which each keeps
// as it is told; the sets' own moves come with the stage gimmicks.
//
// Threads: the game thread.

#include "engine/app/uCoord.h"
#include "engine/core/ZrVector.h"

#include <cstdint>

class rScheduler;

class uStageSet : public uCoord {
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
