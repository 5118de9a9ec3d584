#pragma once
// The maker's logo screen that the start area shows before the attract mode.
//
// Stands in for the full screen, which comes with the GUI screens: it shows
// nothing and has finished after its first move. Its result is always 0.

#include "game/screen/uKaldoGUI.h"

class uGUI_Tarnlogo_License : public uKaldoGUI {
    ZR_DTI_DECLARE(uGUI_Tarnlogo_License)

    void move() override { mFinished = 1; }
    bool isEnd() override { return mFinished != 0; }
    int32_t getResult() override { return 0; }

    uint8_t mFinished = 0; ///< set once the logo has run
};
