#pragma once
// The room area: the deepest area of the game flow, one room of a mission
// while the player is in it. Its parent is the mission area, so a room change
// replaces only the room. Every per-room class (`aRoom000` .. `aRoom999`)
// runs this code and adds its numbers and script tables.
//
// Load (last byte of `mRno`): 0 waits for the previous room's units; 1
// requests the room archives; 2 waits for the fade and shows the now-loading
// screen; 4 waits for the room archive; 5 runs the mission's room script and
// the room's load script; 6 waits for the extra archives and ends loading.
// Start places the player and sets the room up; each frame then runs the
// routine of byte 0 of `mRno` (0 play, 2 room change) and, while the room is
// not held, the play frame: mission script, event script (flags 31 and 30),
// room-change check.
//
// Threads: the game thread; the event flags change under the area lock, since
// stage gimmicks on job threads set and clear them.

#include "engine/core/ZrVector.h"
#include "engine/render/cArea.h"
#include "game/main/flow/aMission.h"
#include "game/main/flow/cRoomScript.h"

class cEventCtrl;

#include <cstdint>
#include <mutex>

class aMission;
class cEventHit;
class cResource;
class cUnit;
class rRoomDefault;
class uCapture;

class aRoom : public cArea {
    ZR_DTI_DECLARE(aRoom)

    static constexpr uint32_t EXTRA_ARCHIVE_NUM = 16;
    static constexpr uint32_t ROOM_LINE_NUM = 18;
    static const uint32_t kRoomLines[ROOM_LINE_NUM];
    static const uint32_t kDemoLines[7];
    /// Routines (byte 0 of `mRno`).
    enum Routine : uint8_t { RNO_PLAY = 0, RNO_REQUEST = 1, RNO_CHANGE = 2, RNO_ITEM = 3, RNO_DEMO = 4,
                             RNO_MESSAGE = 5, RNO_DEATH = 6, RNO_EVENT_PAUSE = 7 };
    /// The line of the death routine's capture (the player's revive kills it there).
    static constexpr uint32_t DEATH_CAPTURE_LINE = 29;
    /// Player start without a room default.
    static constexpr float DEFAULT_START_X = 1000.0f, DEFAULT_START_Y = 220.0f, DEFAULT_START_Z = 1000.0f;

    aRoom();
    /// Releases every archive the room still holds.
    ~aRoom() override;

    void createProperty(ZrPropertyList* list) override;
    bool load() override;
    void start() override;
    void move() override;
    void leave() override;
    ZrDTI* getParentDTI() override { return &aMission::DTI; }
    const char* getName() override { return "Dummy(Room)"; }

    // --- per-room tables ----------------------------------------------------------------
    virtual const uint8_t* getLoadScript() { return nullptr; }
    virtual const uint8_t* getEventScript() { return nullptr; }
    virtual const uint8_t* getScriptPlayerScript() { return nullptr; }
    /// Name `index` of the room's name table; null outside it.
    virtual const char* getScriptString(int32_t /*index*/) { return nullptr; }

    // --- operations -------------------------------------------------------------------
    /// The live room at level 3, or null.
    static aRoom* getLiveRoom();
    void setEventFlag(uint32_t bit);
    void clearEventFlag(uint32_t bit);
    /// Asks for help message `messageNo` (`value` 1: the first pick-up of a kind of orb).
    void requestHelpMessage(int32_t messageNo, int32_t value) {
        mHelpMessageNo = messageNo;
        mHelpMessageValue = value;
    }
    [[nodiscard]] bool isEventFlag(uint32_t bit) const { return bit < 32 && (mEventFlag >> bit & 1u) != 0; }
    /// Sets the draw bit of the room lines (which 0 or 3) or of lines 19-21 and the demo lines.
    void setLineDraw(uint32_t mode, uint8_t which);
    /// Sets the pause bit of the room lines (which 0 or 3) or of the demo lines.
    void setLinePause(uint8_t pause, uint8_t which);
    void setLinePauseFlag(uint8_t pause, uint8_t which) {
        mPauseFlg = pause;
        setLinePause(pause, which);
    }
    /// Archive `path` into the first free extra slot; false for a duplicate or with all 16 taken.
    bool loadExtraArchive(const char* path);
    void releaseExtraArchives();
    /// Routine `rno` at the next move.
    void setNextRno(uint8_t rno);
    /// The play frame's event step: mission script, event script, flags 31 and 30.
    void stepEvent();
    /// Enters the room-change routine when the game area holds a request; true then.
    bool checkRoomChange();
    /// The room-change routine (one frame).
    void changeRoom();
    /// A new capture unit in the shared white on move line `line`, or null when it cannot be
    /// placed. With `screenBreak` on the screen-break texture (loaded at once; without it the
    /// unit has no texture), whose resource is handed to the hub; else on the shared scene
    /// texture.
    static uCapture* newCapture(uint32_t line, bool screenBreak);
    /// Kills the room's capture unit (`mpImagePlane`) when it lives and puts a new scene
    /// capture on move line `line` in its place (null when it cannot be placed).
    void replaceCapture(uint32_t line);
    /// The room's capture unit while it lives and is a capture; else null.
    [[nodiscard]] uCapture* getCapture();
    /// Nothing to wait for: no started capture, or its picture has been taken.
    [[nodiscard]] bool isCaptureTaken();
    /// Room BGM track of stage or room `n`.
    static int32_t getRoomBgmTrack(int32_t n) { return n - (n / 100) * 70 + 10; }
    /// The room BGM track of this room in the current mission (mission 12 and 7 overrides).
    int32_t chooseRoomBgmTrack() const;

    // --- music (aRoomBgm.cpp) -----------------------------------------------------------
    /// Starts stream `id` of `bank` through the game sound system unless it plays (or is
    /// paused) already; true when started. False without a bank or a sound system.
    bool requestBgm(cResource* bank, int32_t id);
    /// Starts stream 3 of the room BGM bank.
    void playRoomStream3();
    /// The room's track from the game area's stage music (nothing in rooms 11 and 502 of
    /// a secret mission).
    void playRoomBgm();
    /// The boss, then the battle choice from the game area's battle music; true when one
    /// decided (`mBgmStatus` 2).
    bool chooseBattleBgm();
    /// The boss part of `chooseBattleBgm`.
    bool chooseBossBgm();
    /// The ramp starts again from the current volume.
    void restartBgmRamp();
    /// One frame of the ramp toward the room's environment volume (a fifth of it in battle),
    /// written to the sound system's environment scene volume.
    void stepBgmVolume();
    /// One play frame of the music: battle and boss choices, the room track, the volume.
    void controlBgm();
    /// The room BGM bank "sound\bgm\room\room%03d\room%03d" of `mNo`, loaded at once.
    void loadRoomBgm();
    /// Stops and drops the room BGM bank; unless `mKeepResources`, stops the game area's
    /// battle music and the demo voices of the scenario; the environment volume back to
    /// the value read at construction.
    void releaseRoomBgm();
    /// The player start of entrance `door` (bit 7: position record door & 0x7F; else hit
    /// record door) from the hit areas; false when the entrance names no record.
    bool getEntrance(uint32_t door, ZrVector3& pos, float& angY, float& camAngY) const;
    /// Marks the room as visited in the save's room-visit words (aRoomVisit.cpp): the
    /// room's bit in the word of its group of rooms and the map groups it belongs to.
    /// Nothing in the survival mode or without a save.
    void recordVisit();

    // --- fields -------------------------------------------------------------------------
    uint32_t mRno = 0; ///< byte 0 the routine, byte 1 its sub-step, byte 3 the load step
    int32_t mNo = -1;
    int32_t mStageNo = -1;
    uint8_t mNextRno = 255;
    uint8_t mPauseFlg = 0;
    uint8_t mTransFlg = 0;
    uint8_t mTimeUpGameOverFlg = 0;
    bool mDisablePauseMenu = false;
    bool mCancelPanscan = false;
    bool mPassSoundCtrl = true;
    bool mCancelRoomCame = false;
    float mTimer = 0.0f;
    uint32_t mEventFlag = 0;
    int32_t mMessageNo = -1;
    int32_t mHelpMessageNo = -1;   ///< the help message asked for, -1 none
    int32_t mHelpMessageValue = 0;
    int32_t mDemoNo = -1;
    int32_t mDemoType = 0;
    rRoomDefault* mpRoomDefault = nullptr; ///< the stage's room defaults while the room lives; null without
    cResource* mpDemoArchive = nullptr;
    cResource* mpExtraArchive[EXTRA_ARCHIVE_NUM] = {};
    int32_t mGetDemoItemID = -1;
    int32_t mRequestID = -1;
    cResource* mpArchive = nullptr;
    cResource* mpSubArchive = nullptr;
    bool mRevive = false;
    int32_t mLoadWaitTime = 1;
    cEventHit* mpEventHit = nullptr;
    cUnit* mpCamCtrl = nullptr;      ///< the room camera controller (`uCameraCtrl`), when made
    cUnit* mpScrScheduler = nullptr; ///< the stage schedule player (`uScheduler`), when made
    cRoomScript mLoadScript;
    cRoomScript mEventScript;
    bool mIsPadConnected = false;
    cEventCtrl* mpEventCtrl = nullptr; ///< owned; none unless attached
    uint32_t mBgmStatus = 0;
    cResource* mpStream = nullptr;   ///< the room BGM bank
    bool mKeepResources = false;     ///< the game area's music is not stopped on destruction
    float mBgmTargetVolume = 1.0f;   ///< environment scene volume read at construction
    float mBgmVolume = 1.0f;         ///< volume applied last
    float mBgmStartVolume = 1.0f;    ///< volume at the start of the ramp
    float mBgmRampFrame = 60.0f;     ///< frames into the ramp
    uint8_t mLastBgmStatus = 0;      ///< `mBgmStatus` when the ramp began


    // --- routines 1 and 3-7 (aRoomRoutine.cpp) --------------------------------------------
    static constexpr uint32_t ITEM_QUEUE_NUM = 8;
    static constexpr uint32_t DEMO_PLAYER_ARC_NUM = 4;
    static constexpr int32_t ITEM_BLUE_ORB_PIECE = 5;
    static constexpr int32_t ITEM_BLUE_ORB = 4;
    static constexpr int32_t BLUE_ORB_PIECES = 4;
    static constexpr float BLUE_ORB_HP = 1000.0f;
    static constexpr float PL_HP_MAX_LIMIT = 20000.0f;
    /// Opens request screen `id` (routine 1); refused while held or with a request pending.
    bool requestScreen(int32_t id);
    /// The class name of request screen `id`: first the GUI screen, else (`gui` false) the
    /// sprite-layout screen; null when the id has none of that kind.
    static const char* getRequestScreenClass(int32_t id, bool gui);
    /// Shows the item-get screen of `id` (routine 3), or queues it when `queueOnly`, while
    /// held or while an item get runs; false when the queue is full.
    bool requestItemGet(int32_t id, bool queueOnly);
    /// The play frame's start of a queued (or orb-offered) item get; true when it started.
    bool startItemGet();
    /// Holds the room and plays demo `demoNo` of kind `demoType` (routine 4).
    void requestDemo(int32_t demoNo, uint8_t demoType);
    /// Area message `messageNo` after demo `demoNo` when that is not negative (routine 5).
    void requestMessage(int32_t messageNo, int32_t demoNo);
    /// The message without stage number and without demo; refused while held.
    bool requestAreaMessage(int32_t messageNo);
    /// Enters the death routine when not held and the player is dying; true then.
    bool checkPlayerDeath();
    /// Enters the death routine as a time-up; refused while held.
    bool requestTimeUp();
    /// Holds the room (or only the demo line set) while the scripts go on (routine 7);
    /// refused while held.
    bool requestEventPause(bool demoSetOnly);
    /// Ends the event pause.
    void resumeEventPause();
    /// The play frame's pause-menu check: a pad that went away or Start on pad 0 opens
    /// request screen 0 while the room may pause.
    void checkPauseMenu();
    [[nodiscard]] bool isDemo() const { return mDemoNo >= 0; }
    [[nodiscard]] bool isMessage() const { return mMessageNo != -1; }
    /// Loads demo archive `demoNo` with the player demo archives it needs.
    void loadDemoArchive(int32_t demoNo, bool now);
    /// The costume of the character in a player model path, or 255.
    static uint8_t getCostumeByName(const char* path);
    /// Every living actor of lines 13-16 and 18 runs its pre-update.
    void actorPreUpdate();
    /// The item-get queue entry `n` (negative: free).
    [[nodiscard]] int32_t getQueuedItem(uint32_t n) const { return n < ITEM_QUEUE_NUM ? mItemGetQueue[n] : -1; }

    int8_t mItemGetQueue[ITEM_QUEUE_NUM] = {-1, -1, -1, -1, -1, -1, -1, -1};
    cResource* mpDemoResource = nullptr;  ///< the demo schedule while it loads
    cUnit* mpDemoScheduler = nullptr;     ///< the demo's schedule player (line 2)
    cUnit* mpCinemaScope = nullptr;       ///< the letter-box (line 26)
    cUnit* mpDemoIntervene = nullptr;     ///< the skip watcher (line 26)
    cUnit* mpRequestGui = nullptr;        ///< the request or item-get GUI screen (line 26)
    cUnit* mpIDUnit = nullptr;            ///< a request screen of the sprite-layout kind
    cUnit* mpMessageWindow = nullptr;     ///< the area message window (line 26)
    cUnit* mpImagePlane = nullptr;        ///< the capture of the scene
    cUnit* mpFixUnit = nullptr;           ///< a stage schedule a room script fixed to the room
    cResource* mpDemoPlayerArc[DEMO_PLAYER_ARC_NUM] = {};     ///< costume-suffixed
    cResource* mpDemoPlayerBaseArc[DEMO_PLAYER_ARC_NUM] = {}; ///< base
    ZrVector3 mDeathPos;
    bool mEventPauseDemoSetOnly = false;
    bool mMessageWithDemo = false;        ///< routine 5 paused the sound effects only
    bool mDemoStarted = false;            ///< routine 4 let its schedule player run
    uint8_t mNextSub = 0;                 ///< sub-step the next routine starts at

private:
    void routineRequest();
    void routineItem();
    void routineDemo();
    void routineMessage();
    void routineDeath();
    void routineEventPause();
    /// Holds the room: `mPauseFlg` and the room lines paused.
    void holdRoom();
    /// Gives the room back and returns to routine 0.
    void releaseRoom();
    /// Drops the demo schedule player, the demo archives and both player archive sets.
    void releaseDemo(bool killScheduler);
    void resumeDemoSound(uint8_t type);
    /// Requests the schedule of `mDemoNo` into `mpDemoResource` (null without one).
    void requestDemoSchedule();
    /// -1 the schedule failed or is none, 0 it loads, 1 it has loaded.
    [[nodiscard]] int32_t getDemoScheduleState() const;
    /// The room lines for `mDemoType`, one event step and the schedule player on line 2
    /// (`mpDemoScheduler`); the schedule request is released.
    void startDemoSchedule(bool paused);
    /// Routine 4, sub-step 100: skip or failure.
    void skipDemo();
    void leaveDeath();
    void setRoutineSub(uint32_t sub) { mRno = (mRno & 0xFFFF00FFu) | (sub << 8); }
    [[nodiscard]] uint32_t getRoutineSub() const { return (mRno >> 8) & 0xFF; }
public:

    static uint32_t Status;
    static uint8_t mFadeInNo, mFadeOutNo, mFadeDemoOutNo, mFadeDemoInNo;
    static bool mDisableNowLoading;

private:
    /// Requests "rom\room\st%03d" of `n`.
    cResource* requestRoomArchive(int32_t n);
    /// True when `r` is null or failed: reports it once (area and path) and drops it.
    bool dropFailed(cResource*& r, int32_t n);
    /// The start's player place, hit areas, script player and player unit.
    /// Loads the stage's room defaults at once into `mpRoomDefault` (null without them).
    void loadRoomDefault();
    void setupRoom();
    /// The stage schedule of `mStageNo` on a playing schedule unit (`mpScrScheduler`, line 1).
    void makeStageScheduler();
    /// The room camera controller (`mpCamCtrl`, line 23).
    void makeCameraCtrl();
    /// Kills the units of the room lines and of lines 0, 3-6, 12, 26 and 31.
    void killRoomUnits();
    void playFrame();

    std::mutex mAreaLock;
};
