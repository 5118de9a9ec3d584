#pragma once
// The save data: everything a player keeps from one run of the game to the
// next (items and purchases, maxima, mission progress of the three
// campaigns, five character blocks, options, collected stage items, library,
// gallery and map flags, mission records, achievements, play time, survival
// records). Game code reads the members directly and changes them through the
// operations below; `sPCSave` turns them into the 12,952-byte payload of a
// save file and back through `packPayload` and `unpackPayload`.
//
// The members proper are those of `cSaveData` (cSaveData.h), laid out as the
// payload's bytes 0 to 12,927; this class adds the play-time counter, the
// boss style-kill marks kept only in memory and the pending progress reset.
//
//   sSave* save = sSave::getInstance();
//   save->addRedOrb(150);                 // clamped, false when clamped
//   save->setClearMission(3, 1, 0);       // mission 3 on difficulty 1, campaign 0
//
// Threads: game thread. The changing operations take the system's lock (when
// the engine runs jobs or the system's flag asks for it); reads take none.
// Created once by the game's main system; reached through `getInstance`.

#include "engine/app/cSystem.h"
#include "game/main/save/cSaveData.h"

#include <cstdint>

class PlayTimeCounter;

class sSave : public cSystem, public cSaveData {
    ZR_DTI_DECLARE(sSave)

    /// Bytes of a save payload: the data, then save time, checksum and version.
    static constexpr uint32_t PAYLOAD_SIZE = 12952;
    /// Character ids (`PlayerCharId`).
    enum CharId : int32_t { CHAR_RAVIK = 0, CHAR_SOLEN = 1, CHAR_KAEDRIC = 2, CHAR_VYRA = 3, CHAR_MERIEL = 4 };

    /// Settles the save language from the application's, creates the play-time counter,
    /// resets options, controls and progress to a new game.
    sSave();
    /// Deletes the play-time counter.
    ~sSave() override;

    [[nodiscard]] static sSave* getInstance() { return spInstance; }

    void createProperty(ZrPropertyList* list) override;
    /// Per frame: ticks the play time, consumes a pending progress reset, restores the
    /// hub's move lines on request.
    void move() override;
    /// Appends the "Voice JPN" switch (the getter and setter of `mIsJapanese`) to `list`.
    virtual void addVoiceSwitch(ZrPropertyList* list);

    // --- payload ---------------------------------------------------------------------
    /// Copies the members into bytes 0 to 12,927 of `payload` (padding and the reserved
    /// word at 5428 written as zero); the last 24 bytes are left alone.
    void packPayload(uint8_t* payload) const;
    /// The reverse copy; the reserved word is ignored and flag bytes other than 0 and 1
    /// read as true. The caller has checked the payload with `checkPayload`.
    void unpackPayload(const uint8_t* payload);
    /// Null when the index-like fields of a payload are in range (difficulty 0 to 6,
    /// campaign character 0 to 4); else a text that says which is not.
    [[nodiscard]] static const char* checkPayload(const uint8_t* payload);

    // --- new game and options -----------------------------------------------------------
    void resetToNewGame();
    void resetOptions();
    /// The options screen's reset: lock-on type 0, options, vibration, all controls.
    void resetOptionsAndControls();

    // --- bounded counters: add, clamp, false when clamped ----------------------------
    bool addRedOrb(int32_t delta);
    bool addBlueOrbPiece(int32_t delta);
    bool addGoldOrb(int32_t delta);
    bool addVitalStarS(int32_t delta);
    bool addVitalStarM(int32_t delta);
    bool addVitalStarL(int32_t delta);
    bool addDaemarStarS(int32_t delta);
    bool addDaemarStarL(int32_t delta);
    bool addHolyWater(int32_t delta);
    bool addRedOrbGet(int32_t delta);
    bool addVitalStarSBuy(int32_t delta);
    bool addVitalStarMBuy(int32_t delta);
    bool addVitalStarLBuy(int32_t delta);
    bool addDaemarStarSBuy(int32_t delta);
    bool addDaemarStarLBuy(int32_t delta);
    bool addHolyWaterBuy(int32_t delta);
    bool addGoldOrbBuy(int32_t delta);
    bool addPurpleOrbBuy(int32_t delta);
    bool addBlueOrbBuy(int32_t delta);
    bool addPlHpMax(float delta);
    bool addPlDaemarMax(float delta);
    /// Adds to the save's skill currency (0 to 999,999), then the change that really
    /// happened to every character's own count (each clamped alone).
    bool addMeritgem(int32_t delta);
    /// One character's skill currency; an id outside 0 to 4 changes nothing (true).
    bool addCharMeritgem(int32_t charId, int32_t delta);

    /// Adds `n` deaths to the lifetime kill total, held to 0..999999, then asks for the
    /// kill achievements the total has reached (15 from 100, 16 from 1000, 40 from
    /// 10000), on every call once it is there. Under the lock.
    void addEnemyDieCount(int32_t n);

    // --- achievements ---------------------------------------------------------------------
    /// Unlocks achievement `id` (0-41; larger ids do nothing): the first time, its flag
    /// bit and the date in the user's short form (or "MM/dd/yyyy" when that holds other
    /// than digits and '/', '-', '.'); every time, the id goes to the achievement system.
    void unlockAchievement(uint32_t id);
    /// After a mission: the highest mission cleared per difficulty 0-3, and after
    /// mission 20 the clear achievements of the difficulty and the campaign character.
    void checkDifficultyClear(int32_t difficulty, int32_t mission);
    /// After a mission: the secret-mission achievement, the rank-S masks of the hub's
    /// difficulty and campaign, and the all-S achievement when every mission is rank S
    /// and `rankCode` (the result just shown) is S.
    void checkRankSAndSecret(int32_t rankCode);
    /// Every difficulty clear and a survival character clear: the all-clear achievement.
    void checkGameAllClear();
    /// The achievement debug page: page 1 lists the flags of achievements 0-19, page 2
    /// those of 20-41, as debug text (window 11) at x 50 from y 36, 20 apart, 18 x 18;
    /// other pages, or no message system, print nothing.
    void drawAchievementDebug(int32_t page);
    /// The line the debug page prints for achievement `id` ("01 Easy Clear : %d"), or
    /// null past the last.
    [[nodiscard]] static const char* getAchievementDebugLine(uint32_t id);
    /// A boss defeated: the top-style boss achievements of the hub's mission flags.
    void checkClearAchievement();
    void checkBossAchievements(int32_t difficulty);
    /// A survival-mode clear: the character, all-characters, time, no-damage and turbo
    /// achievements.
    void checkSurvivalClear();
    /// The ten characters stored for an unlock: `shortDate` (the locale's short date) when
    /// its first ten characters are only digits, '/', '-', '.' and NULs, else `fallback`.
    static void pickAchievementDate(char out[10], const char* shortDate, const char* fallback);

    // --- mission progress --------------------------------------------------------------
    /// Next mission of the difficulty = mission + 1 (at most 20), in `mMissionNo` and the
    /// campaign's record; "ClearMission" raised to the mission, the campaign's cleared entry
    /// set to it. Nothing for a difficulty of 7 or more.
    /// The difficulty mode chosen last (`mMissionModeNo`, never below 0), also kept in the
    /// record of `campaign` when it is one.
    void setMissionMode(int32_t mode, int32_t campaign);
    void setClearMission(uint32_t mission, uint32_t difficulty, int32_t campaign);
    [[nodiscard]] uint32_t getClearMissionMax(int32_t campaign) const;
    [[nodiscard]] uint32_t getClearMission(uint32_t difficulty, int32_t campaign) const;
    /// The campaigns' cleared-mission arrays and the whole event-flag block to 0.
    void clearProgress();
    /// `clearProgress` from the options menu: marks the reset pending, asks the hub for a
    /// save of slot 0 and shows the now-saving indicator when its class exists.
    void clearProgressFromMenu();

    // --- bits --------------------------------------------------------------------------
    void setBluePiece(uint32_t n);
    /// Secret-mission piece `n` (1 to 12); false otherwise.
    [[nodiscard]] bool isSecretPieceTaken(uint32_t n) const;
    void setStockItem(uint32_t bit, uint32_t difficulty);
    void setEventFlag(uint32_t n);
    /// Room-visit words: each sets bit `bit` % 32 of its word under the lock.
    void setVisitGroup(uint32_t bit);
    void setVisitRooms(uint32_t bit);
    void setVisit100(uint32_t bit);
    void setVisit200(uint32_t bit);
    void setVisit300(uint32_t bit);
    void setVisit400(uint32_t bit);
    void setVisit500(uint32_t bit);

    // --- per character -----------------------------------------------------------------
    /// The block of a character (1 Solen, 2 Kaedric, 3 Vyra, 4 Meriel, anything else Ravik).
    [[nodiscard]] CharBlockHeader* getCharData(int32_t charId);
    /// A positive debug override wins; else the saved costume, −1 for an id outside 0 to 4.
    /// −1 stands for the current player's character, which reads as no character until
    /// the hub keeps a player.
    [[nodiscard]] int32_t getCostume(int32_t charId) const;
    int32_t setCostume(int32_t charId, int32_t costume);
    void setSkillNum(int32_t charId, int32_t count);
    /// The ability flag at block offset 64 of characters 0, 2 and 3; others unchanged.
    void setGrJump(int32_t charId, bool value);
    [[nodiscard]] ControlTable* getControlConfig(int32_t charId);
    /// Level 0: pad part only; positive: keyboard only; negative: both.
    void resetControlsRavik(int32_t level);
    void resetControlsSolen(int32_t level);
    void resetControlsKaedric(int32_t level);
    void resetControlsVyra(int32_t level);
    void resetControlsMeriel(int32_t level);

    // --- options -------------------------------------------------------------------------
    /// Subtitles on, but off when the user's default language is English.
    void setDefaultSubtitles();
    [[nodiscard]] int32_t getShadowQuality() const { return mShadowQuality; }
    void setShadowQuality(int32_t value);
    [[nodiscard]] bool isShadowQuality013() const {
        return mShadowQuality == 0 || mShadowQuality == 1 || mShadowQuality == 3;
    }
    [[nodiscard]] bool isShadowQualityZero() const { return mShadowQuality == 0; }
    [[nodiscard]] bool getJapaneseVoice() const { return mIsJapanese; }
    /// Ignores its argument: Japanese voice off, the English-voice flag on.
    void setJapaneseVoice(bool on);
    void forceEnglishVoice();

    // --- library -----------------------------------------------------------------------
    void resetLibrary();
    /// The "All Open" event: every category's entries known in both sets.
    void openAllLibrary();

    // --- after loading, before saving --------------------------------------------------
    /// Brings the running game in line with freshly unpacked data; 0.
    int32_t updateLoadAfter();
    /// The live orb count and play time back into the data.
    void prepareSave();
    /// A camera option word of 0 becomes 2 (first of a pair) or 4 (second).
    void fixCameraDefaults();

    // --- the title screen's use of slot 0 ------------------------------------------------
    /// Scans the slots; true when slot 0 holds a readable save.
    [[nodiscard]] bool hasFirstSlotSave();
    /// Scans the slots, then loads slot 0: 0 loaded, −1 otherwise.
    int32_t loadFirstSlot();

    [[nodiscard]] PlayTimeCounter* getPlayTime() const { return mpPlayTime; }

    bool mBossStyleKill[8] = {};         ///< bosses felled in the top style rank (memory only)
    PlayTimeCounter* mpPlayTime = nullptr;
    bool mProgressResetPending = false;

    /// The save language (0 Japanese, 1 English, 2 German, 3 French, 4 Spanish, 5 Italian).
    static int32_t mLanguage;
    /// The engine's English-voice flag (1: English voices).
    static int32_t sEnglishVoice;

private:
    void resetControls(int32_t charId, int32_t level);
    static uint32_t getShadowQualityProperty(void* owner);
    static void setShadowQualityProperty(void* owner, uint32_t value);
    static uint8_t getJapaneseProperty(void* owner);
    static void setJapaneseProperty(void* owner, uint8_t value);
    static void openAllLibraryEvent(void* owner);

    static sSave* spInstance;
};
