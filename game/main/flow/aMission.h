#pragma once
// The mission area: lives while one mission is played, below the game area
// and above the room areas and the mission title. It keeps what a room change
// must not lose: the character played (`mPlayerID`) and its archives, two
// room-archive slots, the 64 mission event flags with a checkpoint copy, the
// mission's branch script, the enemy re-arm and stage-set flag managers and
// the weather of the outdoor rooms 300-311. It decides which area follows.
//
// Every playable mission class derives from it and overrides the virtual
// operations below; the flow never requests a plain `aMission`.
//
// Load steps (byte 0 of `mRno`): 0 units asked to die; 1 waits for the
// resource system and the units, then shows the now-loading screen; 2 chooses
// the character and requests its archives; 3 waits for the player archive;
// 100 ends the loading screen. Threads: the game thread, except
// `setStageSetFlag` and `checkStageSetFlag`, which take the area lock.

#include "engine/render/cArea.h"
#include "game/enemy/cEnemyResetMgr.h"
#include "engine/core/ZrVector.h"
#include "game/enemy/cStageSetFlagMgr.h"
#include "game/main/flow/cRoomScript.h"

#include <cstdint>
#include <mutex>
#include <string>

class cDipData;
class cResource;

class aMission : public cArea {
    ZR_DTI_DECLARE(aMission)

    /// Characters (`mPlayerID`).
    enum PlayerCharId : uint8_t {
        PL_RAVIK = 0,
        PL_SOLEN = 1,
        PL_KAEDRIC = 2,
        PL_VYRA = 3,
        PL_MERIEL = 4,
        PL_NONE = 255,
    };
    static constexpr uint32_t DEMO_TABLE_NUM = 40;
    static constexpr uint32_t NOW_LOADING_LINE = 26;
    static constexpr uint32_t STEP_DONE = 100;

    /// The archive names of one character (see `makeCharacterNames`).
    struct cCharacterNames {
        std::string mPlayer;    ///< "rom\player\uPlayer..."
        std::string mModel;     ///< costume model with the costume suffix
        std::string mModelBase; ///< costume model without suffix
        std::string mDemo;      ///< demo player with the costume suffix
        std::string mDemoBase;  ///< demo player without suffix
    };

    aMission();
    /// Releases both room slots and every archive.
    ~aMission() override;

    void createProperty(ZrPropertyList* list) override;
    bool load() override;
    void start() override;
    void move() override;
    void leave() override {}
    ZrDTI* getParentDTI() override;
    const char* getName() override { return "Room Select Only!"; }

    // --- operations the mission classes override, in slot order -----------------------

    /// Branch-script data for the room being loaded, or null.
    virtual const uint8_t* getRoomScript() { return nullptr; }
    /// Branch-script data of the mission script, or null.
    virtual const uint8_t* getMissionScript() { return nullptr; }
    /// Entry `index` of a per-mission list ended by 0; 0 in the base.
    virtual uint32_t getMissionTableValue(int32_t /*index*/) { return 0; }
    /// Demo archive path of row `index` of the shared table; null past the table.
    virtual const char* getDemoArchiveName(uint32_t index);
    /// Demo scene path of row `index` of the shared table; null past the table.
    virtual const char* getDemoSceneName(uint32_t index);
    /// The mission is over: requests `aMissionResult`.
    virtual void finish();
    /// Requests `aMissionSelect`.
    virtual void toMissionSelect();
    /// Stores the area `gotoNextArea` requests and the entry value handed with it.
    virtual void setNextArea(ZrDTI* dti, int32_t value) {
        mpNextAreaDTI = dti;
        mNextAreaValue = value;
    }
    /// Takes a checkpoint and makes the live room (entry `value`) the next area.
    virtual void retryRoom(int32_t value);
    /// Requests the stored next area (in free room play, the room of the hub's `mRoomNo`).
    virtual void gotoNextArea();
    /// Restores the checkpoint and goes to the next area.
    virtual void continueFromCheckpoint();
    /// Starts the mission over from its title.
    virtual void restartMission();
    virtual void reserved0() {}
    virtual void reserved1() {}
    /// The mission script from its start.
    virtual void resetMissionScript() { mEventScript.setData(getMissionScript()); }
    /// Once in every frame a room runs its scripts: play time, re-arm counters, the
    /// mission script, flags 63 and 62.
    virtual void updateMissionScript();
    virtual void reserved2() {}
    virtual void reserved3() {}
    virtual void onRoomPauseStep() {}
    virtual void onRoomMenuStep() {}
    virtual void onRoomMessageStep() {}
    /// The class's mission number; 0 in the base.
    virtual int32_t getMissionNo() { return 0; }
    /// Resets the mission state. Subclasses store their number first and their first room after.
    virtual void startMission();
    /// Requests `aMissionTitle`.
    virtual void openTitle();

    // --- other operations -------------------------------------------------------------

    /// Archive path of demo `index`: bit 0x80 reads the shared table directly.
    const char* getDemoArchive(uint32_t index);
    const char* getDemoScene(uint32_t index);
    /// Swaps the played character's player archive; false when `id` is already played.
    bool changePlayer(uint8_t id);
    /// The preload slot takes room `roomNo`'s archive (requested through `requestRoomArc`).
    void preloadRoomArc(int32_t roomNo);
    /// Under the area lock.
    void setStageSetFlag(int32_t id);
    [[nodiscard]] bool checkStageSetFlag(int32_t id);
    /// The weather of the game area for room `room` entered through `enterDoor`, from its
    /// `current` weather word; rooms outside 300-311 keep `current`.
    int16_t updateWeather(int32_t room, int32_t enterDoor, int16_t current);
    /// Fills the two demo-player names of `mPlayerID` (the first with the costume suffix).
    void getDemoPlayerNames(std::string& withSuffix, std::string& base) const;

    /// Flag `n` (0-63) of `mEventFlag`.
    [[nodiscard]] bool isEventFlag(uint32_t n) const { return n < 64 && (mEventFlag[n / 32] >> (n % 32) & 1u) != 0; }
    void setEventFlag(uint32_t n) {
        if (n < 64) mEventFlag[n / 32] |= 1u << (n % 32);
    }
    void clearEventFlag(uint32_t n) {
        if (n < 64) mEventFlag[n / 32] &= ~(1u << (n % 32));
    }

    /// The character a mission plays from its stored `id` in `scenario`, with the debug
    /// overrides of `dip` (null: none); `scenario` follows a forced character.
    static uint8_t choosePlayer(uint8_t id, int32_t& scenario, const cDipData* dip);
    /// The archive names of character `id` (0-4) in costume `costume`; empty for other ids.
    static cCharacterNames makeCharacterNames(uint8_t id, int32_t costume);

    // --- fields -----------------------------------------------------------------------

    uint32_t mRno = 0; ///< step bytes: byte 0 the load step
    uint8_t mPlayerID = PL_NONE;
    uint32_t mEventFlag[2] = {};
    uint32_t mEventFlagSave[2] = {};
    ZrDTI* mpNextAreaDTI = nullptr;
    int32_t mNextAreaValue = 0;
    cRoomScript mEventScript; ///< runs with the room actions and conditions
    float mDebugValue = 0.0f;
    cEnemyResetMgr mEnemyResetMgr;
    cStageSetFlagMgr mStageSetFlagMgr;
    int32_t mRoomArcNo[2] = {-1, -1};
    cResource* mpRoomArc[2] = {};
    bool mNowRoomArc = false;
    cResource* mpPlayerArc = nullptr;
    cResource* mpPlSubArc = nullptr;
    cResource* mpPlMdlArc = nullptr;
    cResource* mpPlSubMdlArc = nullptr;
    cResource* mpPlMdlBaseArc = nullptr;
    cResource* mpPlSubMdlBaseArc = nullptr;
    cResource* mpDemoPlayer = nullptr;
    cResource* mpDemoPlayerBase = nullptr;
    cResource* mpPlMdlRavikArc = nullptr;
    cResource* mpDemoRavik = nullptr;
    cResource* mpPlMdlRavikBaseArc = nullptr;
    cResource* mpDemoRavikBase = nullptr;
    cResource* mpPlayerVyraArc = nullptr;
    cResource* mpPlMdlVyraArc = nullptr;
    cResource* mpDemoVyra = nullptr;
    cResource* mpPlMdlVyraBaseArc = nullptr;
    cResource* mpDemoVyraBase = nullptr;
    cResource* mpUnlockMdlBaseArc = nullptr;
    cResource* mpUnlockMdlExArc = nullptr;
    cResource* mpUnlockDemoBase = nullptr;
    cResource* mpUnlockDemoEx = nullptr;
    float mTimer = 0.0f;
    int16_t mWeatherRoomNo = -1;
    int16_t mWeatherPrevRoomNo = -1;
    int16_t mWeather = 2;
    int16_t mWeatherStay = 100;
    bool mLoadRavikSet = false;
    bool mLoadRavikSetAlt = false;
    bool mLoadUnlockSet = false;
    bool mLoadVyraSet = false;
    bool mStarted = false;

    // --- the game area's fields, reached by their property names --------------------
    // The game area (level 1) names its room-change request, player start and event
    // work in its property list; the mission and room areas read and write them there.

    /// The live game area, or null.
    static cArea* getGameArea() { return getLiveArea(1); }
    /// Element `index` of the game area's integer property `name`; `fallback` without it.
    static int32_t getGameInt(const char* name, int32_t fallback, uint32_t index = 0);
    /// Writes it; false without the area or the property.
    static bool setGameInt(const char* name, int32_t value);
    /// Element `index` of the game area's integer array field `name`; false outside it.
    static bool setGameIntAt(const char* name, int32_t value, uint32_t index);
    /// The game area's float field `name`, or `fallback` without it.
    static float getGameFloat(const char* name, float fallback);
    static bool getGameVector(const char* name, ZrVector3& out);
    static bool setGameVector(const char* name, const ZrVector3& value);
    static bool setGameFloat(const char* name, float value);
    /// The live mission area at level 2, or null.
    static aMission* getLiveMission();

    // --- shared by the flow's areas -----------------------------------------------------
    /// Releases `r` and clears the pointer; nothing for null.
    static void releaseArchive(cResource*& r);
    /// Background load flags: 2, or 0x8002 when the "TextureResolution" setting is 2.
    static uint32_t getArchiveLoadFlags();
    /// Requests the area whose type record is named `name`; false when there is none.
    static bool requestAreaByName(const char* name);
    /// True when no unit without the keep-alive flag is left on any move line.
    static bool isAllUnitsGone();

protected:
    /// Requests an archive with the mission's load flags; null when there is no resource system.
    cResource* requestArchive(const std::string& path);
    /// The live area at level `level` of the area manager, or null.
    static cArea* getLiveArea(uint32_t level);

private:
    /// Step 2: the character and every archive.
    void requestArchives();
    /// The room-permission rule of the outdoor rooms for the current mission.
    bool isWeatherRoomOpen(int32_t room, int32_t mission) const;

    uint32_t mLoadFlags = 2;
    bool mPlayerArcReported = false;
    std::mutex mAreaLock;
};
