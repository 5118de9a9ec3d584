#pragma once
// The lock-on target record of an actor (an enemy, an enemy part, a gimmick):
// where it is, how far it is from the player, what kind of target it is and
// its flags. Its owner registers it with the lock-on target manager when it
// starts and removes it when it dies; the manager keeps the records in its
// lists through `mpNext`. The record decides whether it can be locked on to and
// how the lists are ordered and chosen from.
//
// Threads: the manager's lock guards the lists; the tests here read the record
// and the hub on the game thread.

#include "engine/core/ZrVector.h"

#include <cstdint>

class cUnit;

class cLockOnTarget {
public:
    /// Which of the manager's lists `sortAndSelect` orders.
    enum List : int32_t { LIST_PRIORITY = 0, LIST_TARGET = 1 };
    /// Never in range from this far on.
    static constexpr float FAR_LENGTH = 100000.0f;

    /// Whether the player is close enough for the record's `mType` (debug switch 141:
    /// always).
    [[nodiscard]] bool isInRange() const;
    /// In range, not marked `mIsNoTarget`, and its owner active (moving).
    [[nodiscard]] bool isLockable() const;
    /// Whether `other` should replace this record as the best target.
    [[nodiscard]] bool isBetterThan(const cLockOnTarget& other) const;
    /// The next lockable record after `record` in the manager's list in use, wrapping
    /// around; `record` itself when no other is.
    [[nodiscard]] static cLockOnTarget* getNextLockable(cLockOnTarget* record);
    /// Orders list `list` (those in the camera first, then nearer first, a stable order)
    /// and moves the record `mode` picks to the head of its list: 1 the first with
    /// `mIsTarget`, 2 the first lockable record of type 1 (else the automatic choice),
    /// any other mode the automatic choice among the list in use.
    static void sortAndSelect(int32_t mode, int32_t list);
    /// The automatic choice among the lockable records of the list in use; null when none.
    [[nodiscard]] static cLockOnTarget* chooseAutomatic();

    cLockOnTarget* mpNext = nullptr;
    cUnit* mpOwner = nullptr;
    ZrVector3 mPos;
    int32_t mType = 0;
    float mPlLength = 0.0f; ///< distance to the player
    float mMaxHp = 0.0f;
    float mHp = 0.0f;
    float mRange = 0.0f;
    bool mIsIn = false;
    bool mIsTarget = false;
    bool mIsCatch = false;
    bool mIsCameraIn = false;
    bool mIsNoTarget = false;
    bool mIsInterTarget = false;
    bool mIsNoInterTarget = false;
    ZrVector3 mNearPos;
};
