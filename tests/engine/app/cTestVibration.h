#pragma once
// A vibration system on a clock the test moves: the vibration and camera tests share it.

#include "engine/app/sVibration.h"

#include <cstdint>

class cTestVibration : public sVibration {
public:
    uint64_t getClock() override { return mNow; }
    void frame(uint32_t ms) {
        mNow += ms;
        move();
    }
    uint64_t mNow = 1000;
};
