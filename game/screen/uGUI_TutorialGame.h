#pragma once
// The in-game tutorial screen of one tutorial type (0 to 10), shown on move line 26
// while the player plays on.
//
// Stands in for the full screen, which comes with the GUI screens: it keeps the type
// it shows, clamped to 0..10, and ends once closed.

#include "game/screen/uKaldoGUI.h"

#include <cstdint>

class uGUI_TutorialGame : public uKaldoGUI {
    ZR_DTI_DECLARE(uGUI_TutorialGame)

    static constexpr uint32_t LINE = 26;
    static constexpr int32_t TYPE_MAX = 10;

    explicit uGUI_TutorialGame(int32_t type = 0);

    [[nodiscard]] bool isEnd() override { return mClosed; }
    void close() { mClosed = true; }

    int32_t mType = 0; ///< the tutorial shown, 0..10
    bool mClosed = false;
};
