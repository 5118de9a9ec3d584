#pragma once
// The damage shell the Kaedric character's area finisher leaves on every enemy it
// hits. Only its class so far: load control recognises its hits by it.

#include "engine/app/cUnit.h"

class uPlKaedricShell_ZettoDamage : public cUnit {
    ZR_DTI_DECLARE(uPlKaedricShell_ZettoDamage)
};
