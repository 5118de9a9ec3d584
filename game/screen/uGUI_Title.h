#pragma once
// The title screen: new game (result 1), benchmark (2) or quit (3).
//
// Stands in for the full screen, which comes with the GUI screens: it waits for
// the player (waiting byte 1) until Start is pressed on the user's pad, then
// has finished with result 1. It opens no child window. Every frame it runs the
// hub's hidden-input check; a completed sequence marks the information screen
// as asked for (the screen itself comes with the GUI screens).

#include "game/screen/uKaldoGUI.h"

class uGUI_Title : public uKaldoGUI {
    ZR_DTI_DECLARE(uGUI_Title)

    /// The title's GUI path ("gui\title\title_00"); kept, not loaded yet.
    explicit uGUI_Title(const char* path = "");

    void move() override;
    bool isEnd() override { return mResult != 0; }
    int32_t getResult() override { return mResult; }

    const char* mpPath = "";
    int32_t mResult = 0;      ///< 0 while the player has not chosen
    uint8_t mWaiting = 1;     ///< 1 while it waits for the player
    cUnit* mpChildWindow = nullptr; ///< an open child window (option, save), or null
    bool mbInfoScreen = false;      ///< the hidden input asked for the information screen
};
