#pragma once
// The game's effect unit: an effect that may follow an actor. So far the actor it
// follows (`mpParentActor`, null for an effect left in the world), which room scripts
// read to clear the free-standing effects; following it comes with the effects.

#include "engine/effect/uEffect.h"

class uKaldoEffect : public uEffect {
    ZR_DTI_DECLARE(uKaldoEffect)

    uKaldoEffect() = default;

    cUnit* mpParentActor = nullptr; ///< the actor followed (not owned), or null
};
