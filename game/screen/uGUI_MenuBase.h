#pragma once
// The base of the menu screens: a horizontal cursor index moved by the direction
// tests, with wrap-around or clamping and the cursor sound.
//
//   if (moveCursorRL(0, 2, true) != 0) ...   // m_IndexRL moved between 0 and 1
//
// Stands in for the full base, which comes with the GUI screens: so far the
// horizontal cursor of the choice prompts.

#include "game/screen/uKaldoGUI.h"

#include <cstdint>

class uGUI_MenuBase : public uKaldoGUI {
    ZR_DTI_DECLARE(uGUI_MenuBase)

    /// What `moveCursorRL` reports.
    enum CursorMove : int32_t { CURSOR_NONE = 0, CURSOR_RIGHT = 3, CURSOR_LEFT = 4 };

    /// One step of `m_IndexRL` over the entries first .. end − 1: right (tested first)
    /// raises it, left lowers it, then `clampIndex`. When the index changed: system sound 2
    /// and `CURSOR_RIGHT` or `CURSOR_LEFT`; otherwise (and always for an empty range, whose
    /// input is not read) `CURSOR_NONE`.
    virtual int32_t moveCursorRL(int32_t first, int32_t end, bool wrap);
    /// `value` brought into first .. end − 1: with wrap, end and above lose `end` and values
    /// below first gain `end`; without, they stop at the bounds.
    [[nodiscard]] static int32_t clampIndex(int32_t value, int32_t first, int32_t end, bool wrap);

    int32_t m_IndexRL = 0; ///< the horizontal cursor index
};
