#pragma once
// One attack-permission group: a spawn set's ten tokens, of which the first
// `mPermissionNumber` are in use. An enemy may start an attack only while it
// holds a token; a token runs out after the time the enemy chose when it took it.
//
//   group.init(3);                       // three enemies at most attack at once
//   if (group.request(30.0f, enemy)) ... // a token for 30 frames
//   group.release(enemy);                // the attack ended early
//
// Threads: the enemy control system serialises the calls under its lock.

#include "engine/core/ZrObject.h"

#include <cstdint>

class cUnit;

class cPermitAttack : public ZrObject {
    ZR_DTI_DECLARE(cPermitAttack)

    static constexpr int32_t TOKEN_NUM = 10;

    /// Ten tokens in use, all free.
    cPermitAttack();

    /// Uses the first `count` tokens (a count above ten keeps the current number; zero
    /// or less uses none) and frees them.
    void init(int32_t count);
    /// Whether a token in use is free.
    [[nodiscard]] bool hasFree() const;
    /// Takes the first free token for `enemy` with `time` frames; false when none is free.
    bool request(float time, cUnit* enemy);
    /// Frees the first token `enemy` holds; nothing when it holds none.
    void release(const cUnit* enemy);
    /// Frames left on the first token `enemy` holds; 0 when it holds none.
    [[nodiscard]] float getTime(const cUnit* enemy) const;
    /// Runs the held tokens' times down by `delta`; a token below 0 is freed (a token at
    /// exactly 0 is kept one more frame).
    void update(float delta);

    int32_t mPermissionNumber = TOKEN_NUM;
    bool mPermit[TOKEN_NUM] = {};
    float mTimer[TOKEN_NUM] = {};
    cUnit* mEnemy[TOKEN_NUM] = {};

private:
    [[nodiscard]] int32_t getUsed() const;
    void freeToken(int32_t i);
};
