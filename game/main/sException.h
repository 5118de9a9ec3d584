#pragma once
// The game's exception system: a registered system class with no behaviour of
// its own. Nothing in the program creates one; it exists so that the game's
// type table can make it by name or id.

#include "engine/app/cSystem.h"

class sException : public cSystem {
    ZR_DTI_DECLARE(sException)

    sException() = default;
    ~sException() override;
};
