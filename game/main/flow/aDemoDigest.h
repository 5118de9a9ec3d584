#pragma once
// The digest of cut-scenes, below the game area: a menu lists the demos of the
// current scenario; the player plays one, all from a chosen one, or the special
// movie, and leaves to mission select.
//
// Load (byte 0 of `mRno`): every unit asked to die, the now-loading screen once
// they are gone, the button archive of the language. Move, by step (byte 0):
//   0  the menu          1  its choice (no menu: 10)     2  five frames
//   3  the demo's archives requested (stage, players, extra textures, demo)
//   4  the demo archive loaded: its schedule requested
//   5  the schedule loaded: 30 frames per second, the scheduler, the intervention
//      unit and the button guide made
//   6  playing: skip (whole play-all run) or next (this demo) from the button, pad 0
//   7  the scheduler's end awaited, everything of the demo released
//   8  five frames, then the next demo of a play-all run or the menu again
//   9  failure: everything of the demo released, the menu again
//   10 mission select      11 and 12 the special movie
//
// The screens and players are made through their type records by class name;
// where a class is not in the program the area takes the road of a unit that
// cannot be made (no menu: mission select; no scheduler: step 9). What the area
// hands them and reads back goes through their property lists:
//   menu `uGUI_DemoDigest` (a `uKaldoGUI`): "mScenario", "mLastResult", "mLastIndex"
//       in; its end test and result, then "mDemoValue" (the number of demos to play
//       after result 0, the chosen demo otherwise)
//   button guide `uGUI_DemoButton`: "mPlayAll", "mGuide", "mDispMode" in; "mSkip",
//       "mNext", "mGuide" out
//   scheduler `uStreamScheduler` (a `uScheduler`): "mStarted", "mEnded", "mSoundStart"
//   special movie `uGUI_SpMovie` (a `uKaldoGUI`): its end test answers the movie stopped
//
// Threads: the game thread; the archives load on the resource loader thread.

#include "engine/render/cArea.h"

#include <cstdint>
#include <string>

class cResource;
class cUnit;
class uKaldoGUI;
class uScheduler;

class aDemoDigest : public cArea {
    ZR_DTI_DECLARE(aDemoDigest)

    static constexpr uint32_t PLAYER_ARC_NUM = 2;
    static constexpr uint32_t EXTRA_ARC_NUM = 4;
    static constexpr uint32_t SCENARIO_NUM = 3;
    /// The last demo of scenarios 1 and 2, which starts battle music.
    static constexpr int32_t LAST_STORY_DEMO = 21;
    static constexpr uint32_t LOADING_LINE = 26;
    static constexpr uint32_t MENU_LINE = 25;
    static constexpr uint32_t PLAY_LINE = 2;

    /// One demo of a scenario's list.
    struct cDemo {
        const char* mId;  ///< "m01_200b"
        int32_t mStage;   ///< stage of its room archive, -1 none
    };
    /// One player demo archive of a scenario: its model and the character whose costume
    /// it wears (-1: never a suffix).
    struct cPlayerArc {
        const char* mModel;
        int32_t mCharacter;
    };

    aDemoDigest() = default;
    /// Releases everything the area still holds.
    ~aDemoDigest() override;

    /// "mpArchive", "mpStageArc", "mpButtonUnit", "mpDemoResource", "mpDemoScheduler",
    /// "mpBattleStream", "mpBtnArchive".
    void createProperty(ZrPropertyList* list) override;
    /// One row of the load table; true once the button archive is in.
    bool load() override;
    /// Timer, result, indexes and flags cleared; the hub's digest flag set; the frame wait
    /// released.
    void start() override;
    void move() override;
    /// Every unit asked to die; the hub's digest flag cleared.
    void leave() override;
    ZrDTI* getParentDTI() override;

    // --- tables ---------------------------------------------------------------------------
    /// Demos of scenario `scenario` (90, 22, 22); 0 for another scenario.
    [[nodiscard]] static int32_t getDemoNum(int32_t scenario);
    /// Demo `index` of the scenario's list, or null outside it.
    [[nodiscard]] static const cDemo* getDemo(int32_t scenario, int32_t index);
    /// "rom\demo\<id>".
    [[nodiscard]] static std::string getDemoArchivePath(const char* id);
    /// "demo\scene\<first three>\<id>\<id>", or for ids ending "_k" or "_vm"
    /// "demo\scene_k\..." with the folders named without the suffix.
    [[nodiscard]] static std::string getDemoSchedulePath(const char* id);
    /// The button archive of language `language`.
    [[nodiscard]] static const char* getButtonArchivePath(int32_t language);
    /// The two player demo archives of `scenario`; null for another scenario.
    [[nodiscard]] static const cPlayerArc* getPlayerArcs(int32_t scenario);
    /// "_00" for costume 1, "_01" for costume 3, "" otherwise.
    [[nodiscard]] static const char* getCostumeSuffix(int32_t costume);
    /// The extra texture models of demo archive `archive` (compared without case), up to
    /// four, or null for a demo without them.
    [[nodiscard]] static const char* const* getExtraModels(const char* archive);

    /// For the last demo of scenarios 1 and 2, request 94 or 95 of the game area's battle
    /// music; nothing for any other demo. True when asked for.
    static bool requestLastDemoMusic(int32_t scenario, int32_t index);
    /// Takes the menu's choice (step 1): 0 play all from the start (`demoValue` demos),
    /// 1 play demo `demoValue`, 2 the special movie, 4 leave. The new step.
    uint8_t chooseFromMenu(int32_t result, int32_t demoValue);

    [[nodiscard]] uint8_t getStep() const { return static_cast<uint8_t>(mRno); }

    uint32_t mRno = 0;
    cResource* mpArchive = nullptr;
    cResource* mpStageArc = nullptr;
    cResource* mpPlayerArc[PLAYER_ARC_NUM] = {};
    cResource* mpExtraArc[EXTRA_ARC_NUM] = {};
    cResource* mpPlayerBaseArc[PLAYER_ARC_NUM] = {};
    cResource* mpExtraBaseArc[EXTRA_ARC_NUM] = {};
    uKaldoGUI* mpMenu = nullptr;            ///< `uGUI_DemoDigest`
    cUnit* mpButtonUnit = nullptr;          ///< `uGUI_DemoButton`
    cResource* mpDemoResource = nullptr;    ///< the schedule while the demo starts
    uScheduler* mpDemoScheduler = nullptr;  ///< `uStreamScheduler`
    cUnit* mpIntervene = nullptr;           ///< `uDemoIntervene`
    cResource* mpBattleStream = nullptr;    ///< never set by this area
    cResource* mpBtnArchive = nullptr;
    float mTimer = 0.0f;
    int32_t mLastResult = 0;
    int32_t mIndex = 0;
    int32_t mEndIndex = 0;
    int32_t mSavedIndex = 0;
    bool mPlayAll = false;
    bool mSpMovie = false;
    bool mSkip = false;
    uint8_t mGuide = 0;                     ///< the button guide's setting
    uKaldoGUI* mpSpMovie = nullptr;         ///< `uGUI_SpMovie`

private:
    void setStep(uint8_t step) { mRno = (mRno & ~0xFFu) | step; }
    void moveMenu();
    void requestDemo();
    void startDemo();
    void movePlaying();
    void endDemo();
    void failDemo();
    /// The hub back to play (no demo scheduler, 60 frames a second in fixed steps) and the
    /// demo's scheduler and archives gone; shared by the end and the failure of a demo.
    void stopDemo();
    /// Every archive of the demo released.
    void releaseDemo();
    /// Requests `path` in the background with the archive flags of players and demos.
    static cResource* requestArchive(const std::string& path, bool textureFlags);
    /// True once `r` has loaded; a failed load answers false and sets `failed`.
    static bool isLoaded(const cResource* r, bool& failed);
    /// The unit references dropped when their units have ended.
    void refreshUnits();
};
