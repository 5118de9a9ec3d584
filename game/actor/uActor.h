#pragma once
// The base of the game's actors (players, enemies, their weapons and props).
// So far what the sound front end and the game-state hub use: the flag an actor
// keeps when the hub's enemy table had no place for it, its target position, its
// typed notifications, its event timer and the position history of its moves.

#include "game/actor/uKaldoModel.h"

class uActor : public uKaldoModel {
    ZR_DTI_DECLARE(uActor)

    /// Set when the actor's registration in the hub's enemy table found no free place;
    /// on difficulty 4 such an actor makes no positioned sounds.
    bool mIsEnemyTableOverflow = false;

    /// Flag bit: the actor takes no timer events of the hub's broadcast.
    static constexpr uint8_t FLAG_NO_TIMER_EVENT = 0x80;

    /// The world position of the actor's target joint; the base answers its own world
    /// position.
    [[nodiscard]] virtual ZrVector3 getTargetPos() const;
    /// The joint number of the actor's target point; -1 (none) in the base.
    [[nodiscard]] virtual int32_t getTargetJointNo() const { return -1; }
    /// A typed notification (kind, value, sender, two arguments); the base takes none
    /// and answers 0.
    virtual int32_t receiveEvent(int32_t kind, int32_t value, cUnit* sender, intptr_t arg0, intptr_t arg1);
    /// Takes a death-sound slot of the hub for `time` frames before a death sound;
    /// `mIsEnemyTableOverflow` keeps whether none was free. True when one was taken.
    bool registerEnemyTable(float time);
    /// Arms the actor's event timer with `type` from `actor`.
    void setTimerEvent(int32_t type, cUnit* actor) {
        mTimerEventType = type;
        mpTimerEventActor = actor;
    }

    /// The step run before the units' move while the room holds the world (event pauses,
    /// cut-scenes); the base has none.
    virtual void updatePre() {}

    /// Once a frame: the position history (`mPosOld` takes `mPosNow`, `mPosNow` the
    /// position the move starts from, w 0), then the model's move.
    void move() override;

    uint8_t mActorFlag = 0;
    int32_t mTimerEventType = -1;       ///< the armed timer event, -1 none
    cUnit* mpTimerEventActor = nullptr; ///< the actor that armed it
    ZrVector3 mPosNow; ///< the position at the start of this (the last) move
    ZrVector3 mPosOld; ///< the position at the start of the move before it
};
