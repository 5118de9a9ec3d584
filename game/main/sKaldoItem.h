#pragma once
// The item system: turns a defeated enemy or a gimmick's reward into orb pick-ups
// (`uOrb00`), thrown with a launch velocity, gravity and bounce, and adds the survival
// mission's per-kill bonus time. It also keeps the pick-up effect's cool-down per orb
// colour, which the orbs set and `move` counts down.
//
// Red-orb amounts are broken into pieces of 1000, 100, 20, 10 and 1; when fewer than
// `mOrbExchange` pieces come out, the largest pieces are broken further:
//
//   sKaldoItem::splitRedOrbs(35, 10)   // {0, 0, 0, 2, 15}: two 10s and fifteen 1s
//
// Threads: the drops run on the caller's thread (unit updates) without a lock; the unit
// system's `addUnit` guards its lines.

#include "engine/app/cSystem.h"
#include "engine/core/ZrVector.h"

#include <cstdint>

class cUnit;
class uModel;

class sKaldoItem : public cSystem {
    ZR_DTI_DECLARE(sKaldoItem)

    /// Red pieces by size, largest first: kinds 4 (1000), 3 (100), 2 (20), 1 (10), 0 (1).
    struct RedOrbSplit {
        uint32_t mCount[5] = {}; ///< pieces of 1000, 100, 20, 10 and 1
        [[nodiscard]] uint32_t total() const { return mCount[0] + mCount[1] + mCount[2] + mCount[3] + mCount[4]; }
    };

    /// The highest drop level of the red-orb factors (the random green and white orbs
    /// have rows for 0-7).
    static constexpr int32_t DROP_LEVEL_MAX = 8;
    /// Frames a colour's pick-up effect waits after playing.
    static constexpr float COOL_TIME = 30.0f;
    static constexpr uint32_t ORB_LINE_PLAIN = 16; ///< move type 0
    static constexpr uint32_t ORB_LINE_MOVING = 9; ///< any other move type

    /// Publishes the instance.
    sKaldoItem();
    ~sKaldoItem() override;

    /// The one instance, or null.
    [[nodiscard]] static sKaldoItem* getInstance() { return spInstance; }

    /// The "Orb" page: the orb parameters (not the cool-down timers).
    void createProperty(ZrPropertyList* list) override;

    /// One orb of `kind` (0-10) at `pos` with a random heading, showing up after `delay`
    /// frames. False when the kind is unknown or the orb cannot be made or placed.
    bool throwOrb(const ZrVector3& pos, uint8_t kind, uint8_t moveType, float delay);
    /// As `throwOrb`, thrown along `dir` turned sideways by up to 29 degrees.
    bool throwOrbToward(const ZrVector3& pos, const ZrVector3& dir, uint8_t kind, uint8_t moveType, float delay);
    /// `count` orbs of `kind`, three at a time every 5 frames.
    void dropOrbs(uint32_t count, const ZrVector3& pos, uint8_t kind, uint8_t moveType);
    /// `count` green orbs (kinds 5-7) along `dir`; other kinds throw nothing.
    void throwItemsToward(cUnit* owner, const ZrVector3& pos, const ZrVector3& dir, uint32_t count, int32_t kind);
    /// Breaks `amount` into red orbs thrown at random headings.
    void dropRedOrbs(cUnit* unit, const ZrVector3& pos, int32_t amount);
    /// Adds `amount` to the mission's orb total and throws it broken into red orbs along `dir`.
    void dropRedOrbsToward(cUnit* owner, const ZrVector3& pos, const ZrVector3& dir, int32_t amount);
    /// Everything a defeated enemy leaves: survival time, red orbs, random and fixed green
    /// and white orbs; with `deferred`, an enemy's drop is handed to the hub instead.
    void dropItem(cUnit* unit, const ZrVector3& pos, float orbRate, int32_t dropLevel, bool deferred,
                  int32_t greenOrbType, int32_t whiteOrbType, bool noRandomOrbs, int32_t enemyKind);
    /// `dropItem` at the world position of joint `joint` of `unit`'s model.
    void dropItemAtJoint(uModel* unit, int32_t joint, float orbRate, int32_t dropLevel, bool deferred,
                         int32_t greenOrbType, int32_t whiteOrbType, bool noRandomOrbs);

    /// The pieces of `amount` (nothing for 0 or less), broken further while fewer than
    /// `exchange` pieces and a piece above 1 remain.
    [[nodiscard]] static RedOrbSplit splitRedOrbs(int32_t amount, uint32_t exchange);
    /// Breaks one piece of the largest size present at a time until `split` holds at
    /// least `exchange` pieces or only 1s.
    static void exchangeOrbs(RedOrbSplit& split, uint32_t exchange);
    /// A defeated enemy's red orbs: the drop level's factor times `orbRate` and
    /// `mOrbParam`, plus the bonus of some enemy kinds; nothing above level 8.
    void dropEnemyRedOrbs(cUnit* unit, const ZrVector3& pos, float orbRate, int32_t dropLevel, int32_t enemyKind);
    /// Random green orbs by the player's health; nothing without a player or above level 7.
    void dropGreenOrbs(cUnit* unit, const ZrVector3& pos, float orbRate, int32_t dropLevel);
    /// Random white orbs by the player's health and gauge; as `dropGreenOrbs`.
    void dropWhiteOrbs(cUnit* unit, const ZrVector3& pos, float orbRate, int32_t dropLevel);
    /// The survival mission's bonus time for a kill.
    void addSurvivalBonusTime(cUnit* unit, int32_t dropLevel);

    /// Counts the three cool-down timers down by the work-rate delta of group bit 0.
    void move() override;

    /// The colour's cool-down timer of an orb kind: 0 red, 1 green, 2 white.
    [[nodiscard]] static uint32_t coolTimerOf(uint8_t kind) { return kind < 5 ? 0u : (kind < 8 ? 1u : 2u); }

    float mOrbParam = 0.023f;
    uint32_t mOrbExchange = 10;
    float mOrbSpeed = 600.0f;
    float mOrbSpeedMax = 700.0f;
    float mOrbReflect = 0.825f;
    float mOrbThrowDeg = 70.0f;
    float mOrbThrowDegMax = 80.0f;
    float mOrbG = -2000.0f;
    float mCoolTime[3] = {}; ///< red, green, white: frames until the pick-up effect may play
    float mOrbSpringRatio = 0.9f;
    float mOrbDumperRatio = 0.95f;

private:
    /// Makes, sets up and places one orb with the velocity `velocity`.
    bool launchOrb(const ZrVector3& pos, const ZrVector3& velocity, uint8_t kind, uint8_t moveType, float delay);
    /// A random launch speed.
    float drawSpeed();
    /// Throws `split`, largest first, with delays by running index; `dir` null: random
    /// headings and the many-enemy rule for the 1s.
    void throwSplit(const RedOrbSplit& split, const ZrVector3& pos, const ZrVector3* dir);
    /// Throws `count` orbs of `kind` at `pos` with no delay.
    void throwFixed(uint32_t count, const ZrVector3& pos, uint8_t kind);

    static sKaldoItem* spInstance;
};
