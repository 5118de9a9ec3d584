#pragma once
// The cut-scene unit the game-state hub names while a cut-scene plays
// (`sMediator::mpDemo`). So far the flag byte it shows the game: the hub's
// `getDemoFlag` answers it; the cut-scene's own playback comes with the
// cut-scene units.

#include "engine/app/cUnit.h"

#include <cstdint>

class uKaldoDemo : public cUnit {
    ZR_DTI_DECLARE(uKaldoDemo)

    /// The flag byte the running cut-scene shows (0 off).
    [[nodiscard]] uint8_t getDemoFlag() const { return mDemoFlag; }

    uint8_t mDemoFlag = 0;
};
