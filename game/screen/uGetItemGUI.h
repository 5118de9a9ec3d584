#pragma once
// The item-get screen: shows the item just obtained until the player closes it.
//
// Stands in for the full screen, which comes with the GUI screens: it keeps the
// item it shows and ends once closed (the confirm press of the full screen).

#include "game/screen/uKaldoGUI.h"

#include <cstdint>

class uGetItemGUI : public uKaldoGUI {
    ZR_DTI_DECLARE(uGetItemGUI)

    explicit uGetItemGUI(int32_t itemId = -1) : mItemID(itemId) {}

    [[nodiscard]] bool isEnd() override { return mClosed; }
    /// The player's confirm: the screen has finished.
    void close() { mClosed = true; }

    int32_t mItemID = -1; ///< the item shown
    bool mClosed = false;
};
