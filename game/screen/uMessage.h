#pragma once
// The companion unit of a message window: it lives on move line 26 while its
// window has something to show and draws the window's draw list (glyph and
// icon records; frame records are not drawn) in its draw phase.

#include "engine/app/cUnit.h"

#include <cstdint>

class uMessage : public cUnit {
    ZR_DTI_DECLARE(uMessage)

    uMessage() = default;
    ~uMessage() override = default;

    /// Keeps `slot` and joins move line 26; false (not on a line) without the unit system
    /// or when the line refuses it.
    [[nodiscard]] bool open(uint32_t slot);
    /// Draws the window's list through the message system.
    void draw(cDraw* context) override;

    uint32_t mSlot = 0xFF; ///< the window drawn, 0xFF none
};
