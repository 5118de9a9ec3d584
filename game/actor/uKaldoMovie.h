#pragma once
// The game's movie unit: a movie unit that also carries the command the game
// movie system (sKaldoMovie.h) last asked of it. So far only those bytes; its
// own command handling comes with the cut-scene units.

#include "engine/gui/uMovie.h"

#include <cstdint>

class uKaldoMovie : public uMovie {
    ZR_DTI_DECLARE(uKaldoMovie)

    /// Values of `mCommand`.
    enum Command : uint8_t { CMD_PAUSE = 0, CMD_PLAY = 1, CMD_STOP = 2, CMD_RESUME = 3, CMD_NONE = 0xFF };

    uint8_t mCommand = CMD_NONE;     ///< the requested command
    uint8_t mLastCommand = CMD_NONE; ///< the command last carried out; 0xFF none
};
