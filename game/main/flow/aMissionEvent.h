#pragma once
// The three event missions apart from the story, each in the first room of
// mission 2 with mission 2's demos, and the areas they leave to:
//   aMissionLeipzig (97): a ten-minute countdown; at zero the mission ends into
//                         `aMlpzResult`. No mission title.
//   aMissionVegas (98):   L1 and R1 held at its start go straight to room 009;
//                         its end leads to `aMvgsResult`.
//   aMissionTGS (99):     no mission title; its end plays the coming-soon demo
//                         (`aMTGSEndDemo`), then `aMTGSResult` returns to the title.
// Giving up at game over leads to the title instead of mission select.
//
// Threads: the game thread.

#include "game/main/flow/aMission.h"
#include "game/main/flow/aMissionResult.h"

class cResource;
class cUnit;

class aMissionLeipzig : public aMission {
    ZR_DTI_DECLARE(aMissionLeipzig)

    static constexpr int32_t MISSION_NO = 97;
    /// The countdown in frames (ten minutes and one frame).
    static constexpr float COUNTDOWN_FRAMES = 36001.0f;
    /// Mission flag set when the mission is entered beyond its first room: no countdown.
    static constexpr uint32_t NO_COUNTDOWN_FLAG = 29;

    aMissionLeipzig() { mPlayerID = PL_SOLEN; }
    const char* getName() override { return "MissionLeipzig"; }
    const uint8_t* getRoomScript() override;
    const uint8_t* getMissionScript() override;
    const char* getDemoArchiveName(uint32_t index) override;
    const char* getDemoSceneName(uint32_t index) override;
    /// Requests `aMlpzResult`.
    void finish() override;
    /// Requests `aTitle`.
    void toMissionSelect() override;
    /// The mission script, then one frame of the countdown; at zero the room-change
    /// request 0xFFF1 ends the mission.
    void updateMissionScript() override;
    /// Mission 97; with the game area's event work word 0 clear the countdown starts and
    /// the run begins in room 001 (entrance 1), else in room 105 (entrance 0) without one.
    void startMission() override;
    /// Straight to the first room.
    void openTitle() override { gotoNextArea(); }
};

class aMissionVegas : public aMission {
    ZR_DTI_DECLARE(aMissionVegas)

    static constexpr int32_t MISSION_NO = 98;
    /// L1 and R1 of the held mask of pad 0.
    static constexpr uint32_t SHORTCUT_BUTTONS = 0x300;

    aMissionVegas() { mPlayerID = PL_SOLEN; }
    const char* getName() override { return "MissionVegas"; }
    const uint8_t* getMissionScript() override;
    const char* getDemoArchiveName(uint32_t index) override;
    const char* getDemoSceneName(uint32_t index) override;
    /// Requests `aMvgsResult`.
    void finish() override;
    /// Requests `aTitle`.
    void toMissionSelect() override;
    /// Mission 98, first room 001 at entrance 1.
    void startMission() override;
    /// With L1 and R1 held, room 009 at entrance 0 at once; else the mission title.
    void openTitle() override;
};

class aMissionTGS : public aMission {
    ZR_DTI_DECLARE(aMissionTGS)

    static constexpr int32_t MISSION_NO = 99;

    aMissionTGS() { mPlayerID = PL_SOLEN; }
    const char* getName() override { return "MissionTGS"; }
    const uint8_t* getMissionScript() override;
    const char* getDemoArchiveName(uint32_t index) override;
    const char* getDemoSceneName(uint32_t index) override;
    /// Requests `aMTGSEndDemo`.
    void finish() override;
    /// Requests `aMTGSResult`.
    void toMissionSelect() override;
    /// Mission 99, first room 001 at entrance 1.
    void startMission() override;
    /// The live mission goes to its first room at once.
    void openTitle() override;
};

/// The results of the Leipzig and Vegas missions: `aMissionResult` under another name.
class aMlpzResult : public aMissionResult {
    ZR_DTI_DECLARE(aMlpzResult)
    const char* getName() override { return "Vegas Result"; }
};

class aMvgsResult : public aMissionResult {
    ZR_DTI_DECLARE(aMvgsResult)
    const char* getName() override { return "Vegas Result"; }
};

/// The coming-soon demo after the trade-show mission: black background and a
/// now-loading screen while its archive loads, then the schedule at 30 frames a
/// second with letter-box bars until its end or Start, then `aMTGSResult`.
class aMTGSEndDemo : public cArea {
    ZR_DTI_DECLARE(aMTGSEndDemo)

    static constexpr uint32_t SCHEDULER_LINE = 2;
    static constexpr uint32_t SCREEN_LINE = 26;
    static constexpr uint32_t START_BUTTON = 0x8;

    /// Releases the archive and the schedule; the hub forgets the scheduler it was given.
    ~aMTGSEndDemo() override;
    bool load() override;
    void start() override;
    void move() override;
    ZrDTI* getParentDTI() override;
    const char* getName() override { return "TGS End Demo"; }
    virtual const char* getArchivePath() { return "rom\\demo\\ComingSoon"; }
    virtual const char* getSchedulePath() { return "demo\\scene\\m02\\ComingSoon\\m02_250b"; }
    /// Requests `aMTGSResult`.
    virtual void requestNextArea();

    cResource* mpArchive = nullptr;
    cResource* mpSchedule = nullptr;
    cUnit* mpScheduler = nullptr;
    bool mArchiveRequested = false;
    bool mDone = false;
};

/// The trade-show mission's result: nothing to show; the title at once.
class aMTGSResult : public aMissionResult {
    ZR_DTI_DECLARE(aMTGSResult)

    bool load() override { return true; }
    void start() override {}
    void leave() override {}
    void move() override;
    const char* getName() override { return "TGS Result"; }
    /// Requests `aTitle`.
    void requestNextArea() override;
};
