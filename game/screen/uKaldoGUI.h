#pragma once
// The game's screen base: the two operations the flow areas poll on every screen
// they run, its end test and the result read after it.
//
// Stands in for the full base, which comes with the GUI screens: it has no GUI
// resource yet, so its end test is the subclass's to answer.

#include "engine/app/cUnit.h"

#include <cstdint>

class uKaldoGUI : public cUnit {
    ZR_DTI_DECLARE(uKaldoGUI)

    /// True once the screen has finished; the area then reads `getResult`.
    [[nodiscard]] virtual bool isEnd() { return false; }
    /// The choice made (meaning by screen).
    [[nodiscard]] virtual int32_t getResult() { return 0; }
    /// The archive-name suffix of the game language: "_eng", "_ger", "_fre", "_spa",
    /// "_ita", otherwise (Japanese) "_jpn".
    [[nodiscard]] static const char* getLanguageSuffix();
};
