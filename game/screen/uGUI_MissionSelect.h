#pragma once
// The mission select screen: when it has finished it answers a result (0-9: a
// difficulty for a mission, the survival mode, the demo digest), a selected
// value (a mission number, or the survival character) and a scenario byte.
//
// Stands in for the full screen, which comes with the GUI screens: it shows no
// pages; Start on the user's pad chooses mission 1 at the default difficulty
// (result 2) in scenario 0.

#include "game/screen/uKaldoGUI.h"

#include <cstdint>

class uGUI_MissionSelect : public uKaldoGUI {
    ZR_DTI_DECLARE(uGUI_MissionSelect)

    void move() override;
    bool isEnd() override { return mbEnd; }
    int32_t getResult() override { return mResult; }
    [[nodiscard]] virtual int32_t getSelectValue() { return mSelectValue; }
    [[nodiscard]] virtual uint8_t getScenario() { return mScenario; }

    bool mbEnd = false;
    int32_t mResult = 0;
    int32_t mSelectValue = 0;
    uint8_t mScenario = 0;
};
