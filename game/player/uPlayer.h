#pragma once
// The player base: every playable character derives from it.
//
// Stands in for the full class, which comes with the player core: so far its
// class and type record, so that the game-state hub can hold the current
// player and move it (its position is the model's coordinate frame), the
// values the hub carries between rooms, and the start of an attack as far as
// the enemies hear of it.

#include "game/actor/uActor.h"
#include "game/actor/uDamage.h"
#include "game/main/sMediator.h"

class uPlayer : public uActor {
    ZR_DTI_DECLARE(uPlayer)

    /// The action number of the taunt.
    static constexpr int32_t ACTION_TAUNT = 23;
    static constexpr uint32_t STYLE_RANK_NUM = 8;

    /// The style rank values of the character's parameter record.
    struct StyleRankParam {
        float mRankUp[STYLE_RANK_NUM] = {};   ///< points that fill each rank
        float mRankDown[STYLE_RANK_NUM] = {}; ///< gauge drain per frame at each rank
    };

    /// The character's own test that holds the style rank; false for the base.
    [[nodiscard]] virtual bool isStyleRankHold() const { return false; }

    /// Clears every lock-on and target link of the player that points to `unit`.
    virtual void forgetTarget(cUnit* /*unit*/) {}

    /// Adds to the transformation gauge, held to 0 .. `mDaemarGaugeMax`. `flag` is the
    /// caller's kind of gain (1 a pick-up, 0 a scoring move).
    void addDaemarGauge(float amount, int32_t flag);
    [[nodiscard]] bool isDying() const { return mbDying; }
    /// Starts the player again at `pos` facing `angle`; the base keeps nothing.
    virtual void restart(const ZrVector3& /*pos*/, float /*angle*/, int32_t /*arg*/) {}
    /// Whether the character can use the gauge-powered transformation: no for the base
    /// (and Meriel) unless debug switch 27 forces it.
    [[nodiscard]] virtual bool hasDaemarTrigger() const;
    /// Fills the six command slots carried to the next room; the base has no commands.
    virtual void getCommandSlots(sMediator::cPlParamSave::CommandSlot* /*slots*/) const {}
    /// Writes the character's own values into the carried parameters (`full` false during a
    /// secret mission: only what the character keeps then); the base has none.
    virtual void storeCharaParam(sMediator::cPlParamSave& /*param*/, bool /*full*/) const {}
    /// A state word as the carried parameters keep it: 1 (a state that does not outlast its
    /// room) is kept as 0, every other value as it is.
    [[nodiscard]] static int32_t carriedState(int32_t value) { return value == 1 ? 0 : value; }
    /// An index as the carried parameters keep it: one less, 0 staying 0.
    [[nodiscard]] static int32_t carriedIndex(int32_t value) { return value == 0 ? 0 : value - 1; }

    int32_t mPlayerCharId = 0; ///< `PlayerCharId`: 0 Ravik, 1 Solen, 2 Kaedric, 3 Vyra, 4 Meriel
    int32_t mLockOnState = 0;  ///< the player's lock-on state value
    int32_t mActionNo = 0;
    /// Set when a taunt starts with a taunt target present: the taunt holds the rank.
    bool mTauntScore = false;
    StyleRankParam mStyleRankParam;
    float mHitPoint = 0.0f;       ///< the damage record's current hit points
    float mHitPointMax = 0.0f;    ///< and its maximum
    float mDaemarGauge = 0.0f;    ///< the transformation gauge
    float mDaemarGaugeMax = 0.0f; ///< its maximum ("max" of "Daemar Trg")
    bool mbDying = false;
    /// The action-state record: its first word is a float, the rest the action's words.
    uint32_t mActionState[24] = {};

    // --- what the room's routines and script actions use --------------------------------
    /// Whether the death has played out: its death action ended, or in mission 18, room 510,
    /// the player fell below -15000.
    [[nodiscard]] bool isDeathFinished() const;
    /// Hooks around a cut-scene; the base has nothing to prepare.
    virtual void prepareDemo() {}
    virtual void afterDemo() {}
    uint8_t mItemGetPermit = 1;    ///< item-get screens may open
    uint8_t mItemGetPermit2 = 1;   ///< the byte after it
    bool mReviveGo = false;        ///< the continue asked the player to come back
    bool mDeathActionEnd = false;  ///< the death action has ended
    bool mFalling = false;         ///< flagged as falling out of the stage
    ZrVector3 mRestartPos;         ///< the kept start position for restarts
    uDamage mDamage;               ///< the damage record
    uint32_t mActionRequest = 0;   ///< actions asked of the action machine, bit per kind
    /// Starts action `no`; the base only records its number, the characters' action
    /// machines take it up.
    virtual void startAction(int32_t no) { mActionNo = no; }

    // --- the start of an attack -------------------------------------------------------
    /// Starts attack `attackId`: the ids move on (`setAtckIdRaw`), and the controlled player
    /// (the hub's current one) announces the attack's class to the enemies through the
    /// hub's timer-event broadcast; then `onAttackStart`. `setBody` asks for the body
    /// action of an attack, which the player core's action machine takes up.
    void setAtckId(int32_t attackId, bool setBody);
    /// Moves `mAtckId` to the old id and stores `attackId`, starting nothing; non-zero ids
    /// are also kept in the `_Enable` copies.
    void setAtckIdRaw(int32_t attackId);
    /// Which weapon the current attack uses (0 the first, 1 the second, 3 and 4 the
    /// characters' further kinds); the base answers 0.
    [[nodiscard]] virtual int32_t getAttackWeapon(int32_t /*query*/) const { return 0; }
    /// The last step of `setAtckId`; the base does nothing.
    virtual void onAttackStart() {}

    int32_t mAtckId = 0;
    int32_t mAtckIdOld = 0;
    int32_t mAtckId_Enable = 0;
    int32_t mAtckIdOld_Enable = 0;
};
