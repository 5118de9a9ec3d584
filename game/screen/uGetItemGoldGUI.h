#pragma once
// The gold-orb prompt: the item-get notice of the gold orb (kind 7), asking
// whether to use one to continue. The owner polls `isEnd` and reads
// `getResult`: 1 when a gold orb was used, 0 when declined.
//
//   cUnit* u = nFlowArea::createUnit("uGetItemGoldGUI", uKaldoGUI::DTI, 26);
//   ... static_cast<uKaldoGUI*>(u)->getResult() == 1 ...
//
// Prompt states (byte 2 of `mRno`): 0 asking (left/right move `m_IndexRL`,
// decide on 1 uses an orb and goes to 1, on 0 goes to 2), 1 used (one frame,
// then 2 with 30 frames to wait), 2 closing (ends once the wait has run out).
// The orb comes from the save while the hub's game mode is 0, otherwise from
// the hub's own count; debug switch 138 keeps both counts.
//
// Stands in for the full screen (see `uGetItemGUI`): the layout with the count
// and the cursor, and its mouse areas, are not built.

#include "game/screen/uGetItemGUI.h"

#include <cstdint>

class uGetItemGoldGUI : public uGetItemGUI {
    ZR_DTI_DECLARE(uGetItemGoldGUI)

    /// The prompt states.
    enum Prompt : uint8_t { PROMPT_ASK = 0, PROMPT_USED = 1, PROMPT_CLOSE = 2 };
    static constexpr uint32_t DIP_ITEM_CNT_NO_DOWN = 138;
    static constexpr float CLOSE_WAIT = 30.0f; ///< frames from the use to the end

    /// Always kind 7; the cursor on 0 (decline), the prompt asking.
    uGetItemGoldGUI();

    /// The prompt, every frame of the main phase's last sub-step.
    void moveEnd() override;
    [[nodiscard]] bool isEnd() override { return m_isEndFlg; }
    /// `m_IndexRL`: 1 a gold orb was used, 0 declined.
    [[nodiscard]] int32_t getResult() override { return m_IndexRL; }

private:
    /// Takes one gold orb from the count of the game mode (none with debug switch 138) and
    /// marks the mission evaluation.
    static void useGoldOrb();
};
