#pragma once
// The game's pad system, in the least form the save system needs so far: the
// enable byte of both pads, through which the vibration option is passed.
// The game's pad records, sticks and vibration requests come with the pad
// system itself.
//
// Threads: game thread.

#include "engine/app/sPad.h"

#include <cstdint>

class sKaldoPad : public sPad {
    ZR_DTI_DECLARE(sKaldoPad)

    sKaldoPad();
    ~sKaldoPad() override;

    [[nodiscard]] static sKaldoPad* getInstance() { return spInstance; }

    /// Sets the enable byte of both pads.
    void setEnable(bool on) {
        for (uint8_t& e : mEnable) e = on ? 1 : 0;
    }

    uint8_t mEnable[2] = {1, 1};

private:
    static sKaldoPad* spInstance;
};
