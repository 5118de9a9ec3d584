#pragma once
// The game's screen base: the two operations the flow areas poll on every screen
// they run, its end test and the result read after it, and the input tests the
// screens answer the player with.
//
// Stands in for the full base, which comes with the GUI screens: it has no GUI
// resource yet, so its end test is the subclass's to answer. The input tests read
// pad 0 and the keyboard; the mouse areas come with the layouts.

#include "engine/app/cUnit.h"

#include <cstdint>

class uKaldoGUI : public cUnit {
    ZR_DTI_DECLARE(uKaldoGUI)

    /// The directions of `isDirection`.
    enum Direction : int32_t { DIR_UP = 0, DIR_DOWN = 1, DIR_RIGHT = 2, DIR_LEFT = 3 };

    /// True once the screen has finished; the area then reads `getResult`.
    [[nodiscard]] virtual bool isEnd() { return false; }
    /// The choice made (meaning by screen).
    [[nodiscard]] virtual int32_t getResult() { return 0; }
    /// Decide this frame: pad 0's trigger mask has the pad system's decide button, or
    /// 'A' or Enter was pressed. False without a pad or keyboard system.
    [[nodiscard]] virtual bool isDecide();
    /// Direction `dir` (`Direction`) this frame, with key repeat: pad 0's repeat mask
    /// (either stick's or pad's bit) or the arrow key's repeat bit. Any other value: false.
    [[nodiscard]] virtual bool isDirection(int32_t dir);
    /// Empty hooks: the per-frame logic of screens that run their own `move`, and their
    /// closing state.
    virtual void moveMain() {}
    virtual void moveEnd() {}
    /// The archive-name suffix of the game language: "_eng", "_ger", "_fre", "_spa",
    /// "_ita", otherwise (Japanese) "_jpn".
    [[nodiscard]] static const char* getLanguageSuffix();
    /// Plays system sound `number` through the root area; nothing while there is none.
    static void requestSystemSe(int32_t number);

    bool m_isEndFlg = false; ///< the screen has finished (the subclass's end test reads it)
};
