#pragma once
// The area message screen: shows one message of the room's message window and
// ends once the player has read it through.
//
// Stands in for the full screen, which comes with the GUI screens: it queues the
// message on the room's message window (3), or on the game's common window (2)
// when the room has none open, and its end test is the window's dialogue
// having shown every queued page. Without an open window there is nothing to
// show: the screen has ended at once.
//
//   auto* s = new uGUI_AreaMessage(stageNo);   // -1: shown without a stage number
//   ...put on move line 26...
//   s->open(messageNo);                        // then poll isEnd()

#include "game/screen/uKaldoGUI.h"

#include <cstdint>

class uGUI_AreaMessage : public uKaldoGUI {
    ZR_DTI_DECLARE(uGUI_AreaMessage)

    static constexpr uint32_t ROOM_WINDOW = 3;
    static constexpr uint32_t COMMON_WINDOW = 2;

    explicit uGUI_AreaMessage(int32_t stageNo = -1) : mStageNo(stageNo) {}
    /// A message still showing is taken off its window.
    ~uGUI_AreaMessage() override;

    /// Queues message `messageNo` on the first open window; false (and the screen ended)
    /// when no window is open or the window refuses the number.
    bool open(int32_t messageNo);
    /// True once the window has shown the message, or when nothing could be shown.
    [[nodiscard]] bool isEnd() override;

    int32_t mStageNo = -1;   ///< stage of the message; -1 without a stage number
    int32_t mMessageNo = -1; ///< the message shown
    int32_t mWindow = -1;    ///< the window it shows on; -1 none
};
