#pragma once
// The game-state hub: the one system through which game code finds the current
// player, boss, cameras, fade and now-loading units, the enemies alive this
// frame, the mission and room numbers, difficulty and the one-shot requests.
// It holds references, counters and flags; it owns only the fade, now-loading
// and load-message units it creates (they live on the unit system's lines and
// are ended with `cUnit::die`, never deleted here) and its screen capture.
//
// The main system runs its four frame steps at fixed points:
//   applyFrameRate, applyFrameWait   before the frame timing: pending frame-rate and
//                                    fixed-step requests reach `sMain` (first wins);
//   clearBattleState                 after the collision system's frame start;
//   clearEnemyList                   after the units' move phase, so enemies register
//                                    again in the later phases (`addEnemy`);
//   move                             near the end: dead units dropped, tiny mode, fade
//                                    auto-release, timers.
// The boss is held through a weak pointer (`cUnitWatch`): a boss unit that ends
// reads as null from the next frame on, though the hub itself never drops it.
//
// Threads: game thread; `issueUniqueId`, `setBattleState` and `clearBattleState`
// take the lock (units call them from job threads during the unit phases).
// `addEnemy` runs in the unit phases without the lock, as the enemies call it.

#include "engine/app/cSystem.h"
#include "engine/app/cUnitWatch.h"
#include "game/enemy/cMissionEvaluate.h"
#include "engine/core/ZrVector.h"

#include <cstdint>
#include <vector>

class cResource;
class cUnit;
class uCockpitMgr;
class uCoord;
class uFade;
class uHUD_GUI_Mgr;
class uKaldoModel;
class uPlayer;
class uPlayerSolen;

class sMediator : public cSystem {
    ZR_DTI_DECLARE(sMediator)

    static constexpr uint32_t ENEMY_TABLE_NUM = 10;
    static constexpr uint32_t DEAD_SE_NUM = 100;
    static constexpr uint32_t RESOURCE_NAME_NUM = 4096;
    static constexpr uint32_t FADE_LINE = 27;
    static constexpr uint32_t NOW_LOADING_LINE = 26;
    static constexpr int32_t BENCHMARK_MISSION = 80;

    /// Publishes the instance, registers the graphics options with the application (when
    /// it exists) and asks for the frame rate of the default "FrameRate" option.
    sMediator();
    ~sMediator() override;

    [[nodiscard]] static sMediator* getInstance() { return spInstance; }

    void createProperty(ZrPropertyList* list) override;

    // --- frame steps ------------------------------------------------------------------

    /// Pre-frame: a pending frame-rate request sets `sMain`'s rate, limiter and delta
    /// bounds (a 30 request means 29.97 with wide bounds; the benchmark mission changes
    /// only the rate).
    void applyFrameRate();
    /// Pre-frame: a pending fixed-step request reaches `sMain::setFrameWait`.
    void applyFrameWait();
    /// Pre-frame: no battle state requested yet this frame.
    void clearBattleState();
    /// Empties the three enemy tables.
    void clearEnemyList();
    /// The late frame step (see the file comment).
    void move() override;

    // --- requests ---------------------------------------------------------------------

    /// Records a request for `rate` nominal frames per second. True when it is recorded or
    /// the same rate is already pending; false when another rate is pending.
    bool requestFrameRate(float rate);
    /// Records a request for fixed steps, unless one is pending and `force` is false.
    /// True when the pending value equals `on`.
    bool requestFrameWait(bool on, bool force);
    /// The limiter back to 120 and a fresh frame, unless debug switch 178 holds them.
    void resetMaxFrameRate();
    /// The "FrameRate" option: 1 or 2 (anything else stores 2); every change asks for 60
    /// frames per second in fixed steps unless requests are pending.
    [[nodiscard]] int32_t getFrameRateOption() const { return mOptFrameRate; }
    void setFrameRateOption(int32_t value);
    /// "DemoMaxFps": the main system's limiter (1.0 without one); 35 becomes 1200 while
    /// the running cut-scene's schedule path contains "m30_100s".
    [[nodiscard]] float getDemoMaxFps() const;
    void setDemoMaxFps(float value);

    /// A program-wide id: 0 up to 0x7ffffffe, then 0 again. Under the lock.
    int32_t issueUniqueId();
    /// The value the next `issueUniqueId` hands out (tests of the wrap).
    static void setNextUniqueId(uint32_t id);
    /// The battle state the player asks for this frame (1: in battle). Under the lock.
    void setBattleState(int32_t state);
    [[nodiscard]] int32_t getBattleState() const { return mBattleStateReq; }
    /// Whether a battle is on: the debug value `mBattle`, the event battle flag, or a
    /// spawn set on move line 1 in battle (every one is asked).
    [[nodiscard]] bool isBattle() const;

    // --- units ------------------------------------------------------------------------

    [[nodiscard]] uPlayer* getPlayer() const { return mpPlayer; }
    void setPlayer(uPlayer* player) { mpPlayer = player; }
    /// Whether the player is Solen, Kaedric or Meriel (character ids 1, 2 and 4).
    [[nodiscard]] bool isPlayerCharaSpecial() const;
    /// The current boss, null once its unit has ended.
    [[nodiscard]] cUnit* getBoss() const { return mBoss.mpUnit; }
    void setBoss(cUnit* boss) { mBoss.mpUnit = boss; }
    /// Enters an enemy of kind word 0 (native) or 1 (artificial) in its table and in the
    /// table of all enemies; a full table refuses it (counted). False when refused by all.
    bool addEnemy(cUnit* enemy, int32_t kindWord);
    [[nodiscard]] uint32_t getRefusedEnemyNum() const { return mRefusedEnemyNum; }

    // --- access to player, boss, cameras, enemies and move lines (sMediatorAccess.cpp)

    static constexpr uint32_t HUD_LINE = 25;
    /// Character ids 1 (Solen) and 0 (Ravik); false without a player.
    [[nodiscard]] bool isPlayerSolen() const;
    [[nodiscard]] bool isPlayerRavik() const;
    /// The player's position (w = 0); zero without a player.
    void getPlayerPos(ZrVector3* out) const;
    /// The player's target position; zero without a player.
    void getPlayerCenterPos(ZrVector3* out) const;
    /// The player's current and maximum hit points; 0 without a player.
    [[nodiscard]] float getPlayerHitPoint() const;
    [[nodiscard]] float getPlayerHitPointMax() const;
    /// The boss, its reserved drop reset, and its gauge opened on the HUD unless `gaugeId`
    /// is -1.
    void setBoss(cUnit* boss, int32_t gaugeId);
    /// No boss; the HUD's boss gauge closed.
    void clearBoss();
    /// The boss's position (w = 0); zero without a boss.
    void getBossPos(ZrVector3* out) const;
    /// The drop of a defeated enemy kept for `dropPendingItems`.
    void setPendingDrop(float orbRate, int32_t dropLevel, int32_t greenOrbType, int32_t whiteOrbType, int32_t enemyKind);
    void resetPendingDrop() { mPendingDrop = PendingDrop{}; }
    /// The kept drop at `pos`: no unit, no random orbs, the kept enemy kind.
    void dropPendingItems(const ZrVector3& pos);
    void setCamera(cUnit* camera) { mpCamera = camera; }
    [[nodiscard]] cUnit* getCamera() const { return mpCamera; }
    void setCameraBoss(cUnit* camera) { mpCameraBoss = camera; }
    [[nodiscard]] cUnit* getCameraBoss() const { return mpCameraBoss; }
    void clearCameras() { mpCamera = mpCameraBoss = nullptr; }
    void setAltTarget(cUnit* unit) { mpAltTarget = unit; }
    [[nodiscard]] cUnit* getAltTarget() const { return mpAltTarget; }
    void clearAltTarget() { mpAltTarget = nullptr; }
    /// The first entry of the all-enemies table for which `predicate(entry, context)` holds.
    cUnit* findEnemy(void* context, bool (*predicate)(cUnit* entry, void* context)) const;
    /// `which` 0: the artificial table, 1: the native one (else null): the entry other than
    /// `unit` whose target position is nearest to `unit`'s, strictly within `range`.
    cUnit* findNearestEnemy(int32_t which, float range, cUnit* unit) const;
    /// The first unit of move line `line` of `record`'s class (or derived) for which
    /// `predicate(user, unit)` holds (any, without a predicate).
    cUnit* findUnitOnLine(const ZrDTI* record, uint32_t line, bool (*predicate)(void* user, cUnit* unit),
                          void* user) const;
    [[nodiscard]] uint32_t countUnitsOnLine(const ZrDTI* record, uint32_t line) const;
    /// The first HUD manager on move line 25, or null.
    [[nodiscard]] uHUD_GUI_Mgr* findHudGuiMgr() const;
    /// Arms the timer event of every enemy and boss player on move lines 15 and 16 that
    /// takes broadcasts.
    void broadcastTimerEvent(int32_t type, cUnit* actor);
    /// Pauses every move line but 17, keeping their pause and draw bits for
    /// `restoreMoveLines`; nothing while paused.
    void pauseMoveLines();
    /// `isBattle`, or the player's battle request, or debug switch 5.
    [[nodiscard]] bool isBattleState() const;
    /// `unit`'s answer to the notification, under the lock; 0 for a unit that is no actor.
    int32_t sendActorMessage(cUnit* unit, int32_t kind, int32_t value, cUnit* sender, intptr_t arg0, intptr_t arg1);
    /// A death-sound slot among the first `mEnemyDeadSELimitMax` for `unit` (kept when it
    /// holds one); false when all are busy.
    bool reserveDeadSeSlot(cUnit* unit, float time);
    [[nodiscard]] bool isRenderOptionA() const { return true; }
    [[nodiscard]] bool isRenderOptionB() const { return true; }
    /// The player when it is Solen, else null.
    [[nodiscard]] uPlayerSolen* getPlayerSolen() const;
    /// Whether the player answers exactly true to `uPlayer::hasDaemarTrigger`.
    [[nodiscard]] bool isPlayerInDaemarTrigger() const;
    /// Whether the live mission plays character 1, 2 or 4, outside mission 3.
    [[nodiscard]] bool isMissionCharaSpecial() const;
    /// The player's Euler angles (w = 0); zero without a player.
    void getPlayerAngle(ZrVector3* out) const;
    /// The player's world matrix; the identity without a player.
    void getPlayerMatrix(ZrMatrix44* out) const;
    /// The Solen player's right-hand weapon point; zero for any other player.
    void getPlayerRightHandPos(ZrVector3* out) const;
    /// Under the lock: `uPlayer::restart` of the player, when there is one.
    void restartPlayer(const ZrVector3& pos, float angle, int32_t arg);
    /// The first cockpit manager on move line 25, or null.
    [[nodiscard]] uCockpitMgr* findCockpitMgr() const;
    /// The HUD manager's second screen unit (null without); mode 2 first moves it to
    /// (500, -150) in 1920 x 1080 units scaled to the screen.
    uCoord* placeHudSubScreen(int32_t mode);
    /// An enemy's shadow group bits: 0 while load control suppresses it, 1 without room
    /// defaults, else from the room's shadow switches.
    [[nodiscard]] uint32_t getEnemyShadowCast(cUnit* unit) const;
    [[nodiscard]] uint32_t getEnemyShadowRecv(cUnit* unit) const;
    /// Under the lock: the model's value array freed and, for a non-zero `count`, made
    /// anew of `count` zeros (16-byte aligned). False for a null model or a failed
    /// allocation (the array is then null).
    bool sizeModelValues(uKaldoModel* model, uint32_t count);
    /// Under the lock: one value; nothing for a null model or an index past the array.
    void setModelValue(uKaldoModel* model, uint32_t index, float value);

    // --- fades and loading screens ----------------------------------------------------

    /// A fade out over `frames`, replacing the current fade; false during a black out (kind
    /// 9, left in place) or when the fade cannot be made.
    bool fadeOut(float frames);
    /// A fade in, replacing any fade.
    bool fadeIn(float frames);
    /// A fade of `kind`, replacing any fade.
    bool startFade(uint8_t kind, float frames);
    /// True without a fade, else its end flag.
    [[nodiscard]] bool isFadeEnd() const;
    /// The fade's progress, 0 without one.
    [[nodiscard]] float getFadeProgress() const;
    /// Ends the fade and forgets it.
    void releaseFade();
    /// A now-loading screen (when none exists) that stays until ended.
    void startNowLoading(float arg);
    /// A now-loading screen (when none exists) that ends after `parent` has died.
    void startNowLoadingParent(cUnit* parent, float arg);
    void endNowLoading();
    /// A load-message unit, when none exists.
    void startLoadMessage(int32_t arg);
    void endLoadMessage();
    /// Keeps `texture` (a reference added), releasing the one held; null clears.
    void setScreenCapture(cResource* texture);
    void releaseScreenCapture();
    void requestFreezeDistortionResolve() { mFreezeDistortionResolveFlg = true; }
    [[nodiscard]] bool isFreezeDistortionResolve() const { return mFreezeDistortionResolveFlg; }

    /// Turbo speed on: requested and not suppressed.
    [[nodiscard]] bool isTurbo() const { return mTurboMode && !mTurboCancel; }
    /// The difficulty in force: 4 while the debug switch `mForceModeQMH` is set, else the
    /// debug value `mDifficulty` unless it is -1, else `mGameDifficulty`.
    [[nodiscard]] int32_t getGameDifficulty() const;

    /// Callers' notices that need no work: an area step, an area ready; the high-quality
    /// loading text is never asked for.
    void notifyAreaStep(int32_t, int32_t) {}
    void notifyAreaReady() {}
    [[nodiscard]] bool isLoadingTextHigh() const { return false; }

    // --- what the save data reads and writes ------------------------------------------

    /// The player parameters carried from one room to the next: the room flow stores the
    /// player into them before a room ends (`store`), the next room's player starts from
    /// them. Reset at mission start and after a save is loaded, partly on a continue.
    class cPlParamSave : public ZrObject {
        ZR_DTI_DECLARE(cPlParamSave)

        /// The command slots `uPlayer::getCommandSlots` fills: six commands, every other
        /// one with a second value.
        struct CommandSlot {
            uint16_t mId = 0;
            float mValue[2] = {};
        };
        /// The characters' own values, in the order the characters read them back.
        struct CharaSlots {
            float mF32First = 0.0f;
            int32_t mS32First = 0;
            int32_t mS32Second = 0;
            uint8_t mByteFirst = 0;
            float mF32Second = 0.0f;
            uint8_t mByteSecond = 0;
            int32_t mS32Third = 0;
            uint8_t mByteThird = 0;
            uint8_t mFlag[8] = {};
            uint8_t mByteLast = 0;
        };

        void createProperty(ZrPropertyList* list) override;
        /// Hit points and gauge maximum from the save's `mPlHpMax` and `mPlDaemarMax` (6000
        /// and 3000 without save data), raised by the mission's story bonus while debug
        /// switch 76 is set; the gauge value 3000; everything else 0.
        void reset();
        /// After a continue: hit points back to the maximum, the gauge to 3000 unless the
        /// difficulty in force is 3; the gauges and slots cleared; position, angles,
        /// maxima stay.
        void resetForContinue();
        /// Takes the current player's values (nothing without a player); during a secret
        /// mission only its hit points and gauges.
        void store();

        float mPlHitPointMax = 0.0f;
        float mPlHitPointNow = 0.0f;
        float mPlDaemarTrgMax = 0.0f;
        float mPlDaemarTrgNow = 0.0f;
        int32_t mGaugeStockNum = 0;
        float mPlAgGauge = 0.0f;
        float mPlKessikGauge = 0.0f;
        bool mPlDaemar = false;
        ZrVector3 mPlPos;
        float mPlAngY = 0.0f;
        float mCamAngY = 0.0f;
        bool mPlOutCtrlStart = false;
        /// From the player's action-state record: its first word, bytes 4 and 5, words 22, 23.
        float mActState = 0.0f;
        uint8_t mActStateByte[2] = {};
        int32_t mActStateWord[2] = {};
        CommandSlot mCommand[6];
        CharaSlots mChara;

    private:
        /// The gauges and every action-state, command and character slot to 0.
        void clearSlots();
    };
    /// `mPlParamSave.store()`: room flows and events call it before a room ends.
    void storePlayerParam() { mPlParamSave.store(); }

    /// Under the lock: `mOrbCount` and `mOrbCount2` = `n`.
    void setOrbCount(int32_t n);
    void setTurboMode(bool on) { mTurboMode = on; }
    /// Keeps a copy of the loaded save's achievement bits (`mAchievementCopy`), under the lock.
    void setAchievementFlag(uint64_t bits);
    [[nodiscard]] uint64_t getAchievementFlag() const { return mAchievementCopy; }
    /// As `setAchievementFlag` with the bits given as their low and high words (the
    /// title's new game passes 0 and 0).
    void setAchievementFlags(uint32_t low, uint32_t high) { setAchievementFlag((uint64_t{high} << 32) | low); }
    /// When the restore request is set: clears it and writes the saved pause bit and bit 0x4
    /// back to every move line 0 to 31 but 17 (the line pausing leaves running).
    void restoreMoveLines();

    cPlParamSave mPlParamSave;

    // --- orbs, key items, difficulty and mission progress -----------------------------

    /// The largest red-orb count kept.
    static constexpr int32_t ORB_COUNT_MAX = 9999999;

    /// Under the lock: adds `n` red orbs (a gain doubled by the save's orb bonus, but not
    /// in room 803) to `mOrbCount` (capped) and `mOrbCount2`; answers the amount added.
    int32_t addOrbCount(int32_t n);
    void clearOrbMission();
    /// Under the lock, outside a secret mission: orbs taken this mission, and the ratio.
    void addOrbMissionGet(int32_t n);
    /// Under the lock, outside a secret mission: orbs placed this mission (doubled by the
    /// orb bonus in every room), and the ratio; answers the new total.
    int32_t addOrbMissionAll(int32_t n);
    /// Red orbs gained: the count, and a positive gain (doubled as for the count) to the
    /// mission's orbs taken and the save's collected total.
    void addRedOrb(int32_t n);
    /// A collected orb: kinds 0-4 red (`mode` 4 counts without the mission totals), 5-7
    /// hit points, 8-10 the transformation gauge (a full player gets 10 red orbs instead).
    void collectOrb(int32_t kind, float amount, int32_t mode);
    /// The first pick-up of a kind: its save event bit, and the room's help message.
    void noticeFirstPickup(uint32_t bit, int32_t message);
    /// Key item `n` (0-31), held while `on` is exactly true.
    void setKeyItem(int32_t n, int32_t on);
    [[nodiscard]] bool isKeyItem(int32_t n) const;
    /// An enemy's hit points reached 0: the kill chain counts on (none while the boss is
    /// em019); the tenth kill in the window unlocks the chain achievement.
    void countKillChain();
    /// A scoring move to the style counter; a free move also fills the player's gauge.
    void addStylishPoint(intptr_t p, intptr_t kind, float b, float c, float gauge);
    /// One bit of `mActionUseMask` by action kind.
    void markActionUse(int32_t kind);
    [[nodiscard]] bool isContinueAssist() const;
    [[nodiscard]] bool isVigilspire() const { return mMissionNo == 50; }
    [[nodiscard]] bool isVigilspireDeep() const;
    /// The enemy difficulty of the mission and difficulty in force (500 outside 1-20).
    [[nodiscard]] float getEnemyDifficultyDefault() const;
    [[nodiscard]] float getCampaignValue() const;
    [[nodiscard]] int32_t getWeather() const;
    /// Word `i` (0-3) of the live game area's stage values; 0 otherwise.
    [[nodiscard]] int32_t getGameAreaValue(int32_t i) const;
    /// The map screens' state of the current room from its event flags; -1 for none.
    [[nodiscard]] int32_t getRoomMapState() const;
    [[nodiscard]] bool isPlayerInRoom405Zone() const;
    /// A mission begins: the character's abilities, carried parameters, evaluation, orb
    /// and continue counters, enemy difficulty, marks and flags start over.
    void startMission();
    /// After a game over: carried parameters, the evaluation's continue mark, one more
    /// continue (at most 99), the gold orbs back to 3.
    void continueMission();
    /// Copies the save's block of the mission's character into `mCharaAbility`; debug
    /// switch 76 grants what the story gives by the current mission.
    void loadCharaAbility();
    /// `mCharaAbility` for a character id 0-4 (all share the one copy), else null.
    [[nodiscard]] uint32_t* getCharaAbility(int32_t charId);

    // --- secret missions, survival times and clocks (times in 60-per-second frames) --

    /// The longest secret-mission time kept.
    static constexpr float SECRET_TIMER_MAX = 359999.0f;

    /// `no` >= 0: a secret mission runs (not yet started by its room event); negative: none
    /// (-1 stored, both flags cleared).
    void setSecretMission(int32_t no);
    /// The HUD's timer and counter off, the damage flags and the two counters cleared.
    void clearSecretFlags();
    /// Under the lock: the timer runs from `frames`, capped.
    void startSecretTimer(float frames);
    /// Under the lock: adds `frames`, capped.
    void addSecretTimer(float frames);
    /// The running mission's frame step: the debug switches 79 (600) and 80 (0) set the
    /// timer once; then, unless the pad system holds the game, the timer counts down by
    /// the work-rate delta (slowed time in mission 12 too), stopping at 0.
    void updateSecretTimer();
    /// Survival times, each under the lock.
    void addVigilIncrementTime(float f);
    void setVigilIncrementTime(float f);
    void addVigilStylishTime(float f);
    void setVigilStylishTime(float f);
    /// Notes `sMain`'s timer; `getSystemTimerElapsed` answers the ticks since (0 without it).
    void saveSystemTimer();
    [[nodiscard]] uint64_t getSystemTimerElapsed() const;
    /// The play clock: a reset starts it at 0; a pause discards the time from the pause to
    /// the next reading; a reading adds what ran since the last one and runs on.
    void resetPlayClock();
    void pausePlayClock();
    uint64_t readPlayClock();
    /// Both em025 blocks back to their fight start: parts 1000, cores 0, the rest zero.
    void resetEm025Status();

    // --- vibration, benchmark record, mouse pointer, debug overlays (sMediatorInput.cpp,
    //     sMediatorDebug.cpp) ---------------------------------------------------------

    static constexpr uint32_t VIBRATION_KIND_NUM = 55;
    /// One row of the vibration table: two motor ramps of 8-bit levels over `mFrames`.
    struct VibrationKind {
        int32_t mPad;
        int32_t mMotor0Start, mMotor0End;
        int32_t mMotor1Start, mMotor1End;
        float mFrames;
    };
    /// The table row of `kind`, or null from 55 on.
    [[nodiscard]] static const VibrationKind* getVibrationKind(int32_t kind);
    /// Under the lock: both motors of the row's pad ramp as the row says. Kinds 55 and above
    /// do nothing; the pad view applies its own rules (options, debug switches, focus).
    void requestVibration(int32_t kind);
    /// Under the lock: the pad view `pad` frees its ramps and stops its motors.
    void stopVibration(int32_t pad);

    /// Frame rates of up to four benchmark runs: a sample per 60 nominal frames, 75 a run,
    /// and each run's average so far.
    class cBenchmarkFpsRecord : public ZrObject {
        ZR_DTI_DECLARE(cBenchmarkFpsRecord)

        static constexpr uint32_t RUN_NUM = 4;
        static constexpr uint32_t SAMPLE_NUM = 75;

        void createProperty(ZrPropertyList* list) override;
        /// One frame of the current run (nothing unless a run 0..3 is recording).
        void update();

        float mFpsData[RUN_NUM][SAMPLE_NUM];
        float mAvgFpsData[RUN_NUM] = {};
        int32_t mCurrentData = -1;
        uint32_t mDataCtr = 0;
        float mFrameTime = 0.0f;
        uint32_t mFrameCount = 0;
        float mAvgFrameTime = 0.0f;
        uint32_t mAvgFrameCount = 0;
    };
    /// Replaces the record with a fresh one (no run recording); on a failed allocation
    /// there is none.
    void createBenchmarkRecord();
    void deleteBenchmarkRecord();
    /// Starts recording run `n`: its counters restart, earlier samples and averages stay.
    void startBenchmarkRun(int32_t n);
    /// The 75 samples of run `n`, or null without a record or for a run outside 0..3.
    [[nodiscard]] const float* getBenchmarkSamples(int32_t n) const;
    /// The average of run `n`, 0 without a record or for a run outside 0..3.
    [[nodiscard]] float getBenchmarkAverage(int32_t n) const;
    [[nodiscard]] cBenchmarkFpsRecord* getBenchmarkRecord() const { return mpBenchmarkFpsRecord; }

    /// Whether a screen asked for the mouse pointer, and how long the mouse has rested.
    class cMousePointerCtrl : public ZrObject {
        ZR_DTI_DECLARE(cMousePointerCtrl)

        static constexpr float NO_MOVE_LIMIT = 300.0f;

        void createProperty(ZrPropertyList* list) override;
        /// Once a frame: the idle timer, the mouse system's raised flag, the request moved
        /// into `mIsDispOnReqOld`.
        void update();

        bool mIsDispOnReq = false;    ///< set by screens during the frame
        bool mIsDispOnReqOld = false; ///< the request of the previous frame
        float mNoMoveTimer = 0.0f;    ///< nominal frames since the mouse last moved
    };

    /// One line of a debug overlay, as handed to the message system's debug text.
    struct DebugText {
        int32_t mX, mY, mWidth, mHeight;
        char mText[96];
    };
    static constexpr uint32_t DEBUG_TEXT_COLOR = 0xFFFFFFFF;
    static constexpr uint32_t DIP_SCORE_DEBUG = 156;
    static constexpr uint32_t DIP_MEMORY_DEBUG = 159;
    static constexpr uint32_t DIP_PAD_DEBUG = 160;
    static constexpr uint32_t DIP_FPS_DEBUG = 161;
    /// The lines each overlay draws this frame (none while its debug switch is off or the
    /// game debug system holds its pause); `draw*Debug` hands them to the message system.
    void collectScoreDebug(std::vector<DebugText>* out) const;
    void collectMemoryDebug(std::vector<DebugText>* out) const;
    void collectPadDebug(std::vector<DebugText>* out) const;
    void collectFpsDebug(std::vector<DebugText>* out) const;
    void drawScoreDebug() const;
    void drawMemoryDebug() const;
    void drawPadDebug() const;
    void drawFpsDebug() const;

    /// The title screen's hidden input: an 11-letter word on the keyboard, or, holding a
    /// two-button chord, two rounds of four buttons pressed twice in order and a final pair.
    struct SecretInput {
        static constexpr uint32_t KEY_NUM = 11;
        static constexpr uint32_t PAD_STEP_NUM = 8;
        bool mMatched = false;
        int32_t mStage = 0;
        int32_t mStep = 0;
        uint32_t mMask = 0;
        int32_t mKeyCode[KEY_NUM] = {};
    };
    /// True on the frame the keyboard word or the pad sequence completes.
    bool checkSecretInput();
    /// Clears the sequence and stores the word's key codes.
    void initSecretInput();

    // --- state ------------------------------------------------------------------------

    /// A drop of items deferred until the boss's end (enemy kind -1: none).
    struct PendingDrop {
        int32_t mEnemyKind = -1;
        float mOrbRate = 0.0f;
        int32_t mDropLevel = 0;
        int32_t mGreenOrbType = 0;
        int32_t mWhiteOrbType = 0;
    };
    /// The state of the boss em025's cores, carried from its cut-scene into later rooms.
    struct Em025Info {
        static constexpr uint32_t CORE_NUM = 9;
        float mPartValue[CORE_NUM] = {1000.0f, 1000.0f, 1000.0f, 1000.0f, 1000.0f,
                                      1000.0f, 1000.0f, 1000.0f, 1000.0f};
        int32_t mCoreStatus[CORE_NUM] = {};
        int32_t mWord[2] = {};
        ZrVector3 mVector;
        float mValue = 0.0f;
        int32_t mLast = 0;
    };
    /// Move-line pause state kept across menus.
    struct LinePause {
        bool mPaused = false;
        bool mPauseBits[31] = {};
        bool mSecondBits[31] = {true, true, true, true, true, true, true, true, true, true, true,
                                true, true, true, true, true, true, true, true, true, true, true,
                                true, true, true, true, true, true, true, true, true};
        bool mRestoreRequest = false;
    };
    /// Camera points to restore; the game camera takes them while the flag is set.
    struct CameraRestore {
        uint16_t mWord = 0;
        ZrVector4 mPos{0.0f, 0.0f, 0.0f, 0.0f};
        ZrVector4 mTarget{0.0f, 0.0f, 0.0f, 0.0f};
        uint8_t mFlag = 0;
    };
    /// A pausable play-time clock over `sMain`'s timer.
    struct PlayClock {
        uint64_t mPaused = 0; ///< 0 or 1
        uint64_t mLast = 0;   ///< the timer at the last reset, pause or reading
        uint64_t mTotal = 0;  ///< accumulated ticks
    };

    bool mInit = false;
    uPlayer* mpPlayer = nullptr;
    PendingDrop mPendingDrop;
    cUnit* mpAltTarget = nullptr;
    cUnit* mpCamera = nullptr;
    cUnit* mpCameraBoss = nullptr;
    cUnit* mpDemo = nullptr;
    uFade* mpFade = nullptr;
    int32_t mMissionNo = 0;
    int32_t mScenario = 0;    ///< play scenario: 0 Ravik and Solen, 1 Kaedric, 2 Vyra and Meriel
    bool mbNowSaving = false; ///< set while the saving screen shows; holds the title's idle count
    int32_t mRoomNo = 998;
    ZrVector3 mRoomWind;
    uint32_t mRoomWindType = 0;
    float mRoomWindTurbulence = 0.0f;
    int32_t mOrbCount = 0;
    int32_t mOrbCount2 = 0;
    int32_t mOrbMissionGet = 0;
    int32_t mOrbMissionAll = 0;
    bool mSealingFlag = false;
    bool mSealSnatchJump = false;
    bool mSnatchJumpCamera = false;
    bool mEventBattleFlag = false;
    bool mTimeSlowFlag = false;
    bool mDisableSoftReset = false;
    bool mSecretMissionFlag = false;
    bool mSecretMissionStart = false;
    int32_t mSecretMissionNo = -1;
    bool mSecretClearFlag = false;
    cUnit* mpDemoScheduler = nullptr;
    bool mFinishDemoFlag = false;
    bool mDemoFlag30FPS = false;
    float mEnemyDifficulty = 500.0f;
    int32_t mContinueCount = 0;
    int32_t mHellGoldOrbCnt = 3;
    int32_t mCampaignNo = 0;
    /// Kills within one 60-frame window.
    struct KillChain {
        int32_t mCount = 0;
        float mTimer = 60.0f;
        bool mActive = false;
        bool mDone = false;
    };
    KillChain mKillChain;
    int32_t mGameDifficulty = 1;
    int32_t mGameMode = 0;
    int32_t mFadeNo = 0;
    float mOrbMissionRatio = 0.0f;
    int32_t mResourceNameNum = -1;
    cUnit* mpNativeDaemarTbl[ENEMY_TABLE_NUM] = {};
    cUnit* mpArtificialDaemarTbl[ENEMY_TABLE_NUM] = {};
    cUnit* mpAllDaemarTbl[ENEMY_TABLE_NUM] = {};
    uint32_t NativeDaemarNum = 0;
    uint32_t ArtificialDaemarNum = 0;
    uint32_t AllDaemarNum = 0;
    uint64_t mMissionFlag = 0;
    cMissionEvaluate mMissionScore; ///< the mission evaluation (so far its survival damage byte)
    uint64_t mAchievementCopy = 0; ///< the saved achievement bits, copied when a save is loaded
    uint32_t mMissionMarks[28] = {}; ///< 112 bytes of library marks
    bool mAreaDemoDigest = false;
    bool mSecretTimerOn = true;
    bool mSecretCounterOn = true;
    bool mSecretPlayerDamage = false;
    bool mSecretEnemyDamage = false;
    float mSecretTimer = 0.0f;
    int32_t mSecretCtrNumerator = 0;
    int32_t mSecretCtrDenominator = 0;
    int32_t mSecretJustGuardCtr = 0;
    int32_t mSecretBusterCtr = 0;
    float mVigilIncrementTime = 0.0f;
    float mVigilStylishTime = 0.0f;
    uint64_t mSystemTimerSave = 0;
    PlayClock mPlayClock;
    float mDisablePowerUpTimer = 0.0f;
    Em025Info mEm025HeadDemo;
    Em025Info mEm025ZirUrir;
    int32_t mKeyItemFlag = 0;
    uint32_t mActionUseMask = 0; ///< the kinds of action used this mission
    uint32_t mCharaAbility[66] = {}; ///< the playing character's ability block of the save
    int32_t mBattleStateReq = 0;
    uint32_t mDaemarHunterPoint = 0;
    cUnit* mpNowLoading = nullptr;
    cUnit* mpParentNowLoading = nullptr;
    uint32_t mNowLoadingMode = 0;
    cUnit* mpLoadMessage = nullptr;
    bool mTurboMode = false;
    bool mTurboCancel = false;
    LinePause mLinePause;
    bool mSaveRequest = false;
    bool mProgressResetFlag = false;
    CameraRestore mCameraRestore;
    int32_t mOptTextureResolution = 1; ///< 0 to 2
    int32_t mOptQuality = 1;           ///< 0 to 3
    int32_t mOptFrameRate = 2;         ///< 0 to 2
    bool mBenchmarkLoop = false;
    const char* mResourceNameList[RESOURCE_NAME_NUM] = {};
    bool mEnemyNoDeathMode = false;
    float mEnemyDeadSETimer[DEAD_SE_NUM] = {};
    cUnit* mpEnemyDeadSEUnit[DEAD_SE_NUM] = {};
    int32_t mEnemyDeadSELimitMax = 4;
    cResource* mprScreenCapture = nullptr;
    bool mFreezeDistortionResolveFlg = false;
    bool mUseDrawPassControl = false;
    bool mTinyMode = false;
    bool mCollisionPushMulti = false;
    int32_t mRedOrbUnitNum[3] = {};
    int32_t mThunderHitNum = 0;
    int32_t mThunderBallNum = 0;
    cBenchmarkFpsRecord* mpBenchmarkFpsRecord = nullptr; ///< owned
    cMousePointerCtrl mMousePtrCtrl;
    SecretInput mSecretInput;

    // --- the player's recorded position, the cut-scene flag, the campaign's rank ----------

    /// The position the player recorded at the start of its last move (w 0); zero without
    /// a player.
    void getPlayerPosOld(ZrVector3* out) const;
    /// The player's current x and z with the height recorded at the start of its last move;
    /// zero without a player.
    void getPlayerPosOldHeight(ZrVector3* out) const;
    /// The flag byte of the running cut-scene unit (`mpDemo`); false without one.
    [[nodiscard]] bool getDemoFlag() const;
    /// In campaign 2 only: whether the mission evaluation's final grade, computed now with
    /// the clear bonus, is 2 or above. The debug value `mForcePlayCharId` 3 answers true,
    /// 4 false.
    [[nodiscard]] bool isCampaignRankPassed();

    // --- what the room script actions write for the HUD, the save and the enemies -----

    /// The enemy rate of `mission` (97-99 read as mission 2) at `difficulty` 0..4; 500
    /// outside missions 1-20 and difficulties 0-4 (`getEnemyDifficultyDefault` is this of
    /// the hub's mission and difficulty in force).
    [[nodiscard]] static float getEnemyDifficultyRate(int32_t mission, int32_t difficulty);
    /// The HUD's secret display takes place `kind` (2: the timer's corner).
    void setSecretDisplay(int32_t kind) { mSecretDisplayKind = kind; }
    /// Under the lock: bit `bit` (mod 32) of character `charId`'s flag bits (0..4; other ids
    /// change nothing).
    void setCharaFlagBit(int32_t charId, uint32_t bit, bool on);
    [[nodiscard]] bool isCharaFlagBit(int32_t charId, uint32_t bit) const;

    static constexpr uint32_t CHARA_FLAG_NUM = 5;
    int32_t mSecretDisplayKind = 0;         ///< the HUD's secret display place
    uint32_t mCharaFlagBits[CHARA_FLAG_NUM] = {}; ///< per character id, set by room scripts
    bool mHudScriptFlag = false;            ///< a room script's switch that the HUD reads
    bool mScriptEventFlag = false;          ///< set once by a room script
    uint32_t mUnlockWord = 0;               ///< what room scripts have unlocked

    // The tutorial block: a first and a second group of four bytes, then four more.
    static constexpr uint32_t TUTORIAL_GROUP = 4;
    static constexpr uint32_t TUTORIAL_BYTE_NUM = 12;
    /// Writes byte `index` of the tutorial block under the hub's lock (ignored outside it).
    void setTutorialByte(uint32_t index, uint8_t value);
    /// Clears the first and second groups under the hub's lock.
    void clearTutorialGroups();
    uint8_t mTutorial[TUTORIAL_BYTE_NUM] = {};

    /// Fills the stored camera record: eye and target as points (w 1), and its flag byte.
    void storeCamera(const ZrVector3& pos, const ZrVector3& target, uint8_t flag) {
        mCameraRestore.mPos = ZrVector4(pos, 1.0f);
        mCameraRestore.mTarget = ZrVector4(target, 1.0f);
        mCameraRestore.mFlag = flag;
    }

private:
    static uint32_t getFrameRateProperty(void* owner);
    static void setFrameRateProperty(void* owner, uint32_t value);
    static float getDemoMaxFpsProperty(void* owner);
    static void setDemoMaxFpsProperty(void* owner, float value);
    /// Ends the current fade and makes a new one of `kind` on the fade line.
    bool replaceFade(uint8_t kind, float frames);
    /// Puts `unit` on `line` of the unit system; deletes it and answers false when the
    /// unit system is missing or refuses it.
    static bool placeUnit(uint32_t line, cUnit* unit);

    cUnitWatch mBoss;
    bool mbFrameRateRequest = false;
    float mFrameRateRequest = 60.0f;
    bool mbFrameWaitRequest = false;
    bool mFrameWaitRequest = false;
    uint32_t mRefusedEnemyNum = 0;

    static sMediator* spInstance;
};
