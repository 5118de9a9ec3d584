#pragma once
// The draw-command recorder of one draw context, as far as the unit, camera
// and profile systems read and set it: the pass and sort priority of the
// commands that follow, the viewport being drawn and its rectangle, the masks
// that choose which units a draw pass draws, and the region key.

#include "engine/core/ZrObject.h"

#include <cstdint>

class cDraw : public ZrObject {
    ZR_DTI_DECLARE(cDraw)

    /// Bits 0-4 of `mPassPriority`: the draw pass.
    static constexpr uint32_t PASS_MASK = 0x1F;
    /// Bits 5 and up: the sort priority of the commands that follow.
    static constexpr uint32_t PRIORITY_SHIFT = 5;

    /// An empty recorder.
    cDraw() = default;
    ~cDraw() override = default;

    [[nodiscard]] uint32_t getPass() const { return mPassPriority & PASS_MASK; }
    [[nodiscard]] uint32_t getPriority() const { return mPassPriority >> PRIORITY_SHIFT; }
    void setPriority(uint32_t priority) { mPassPriority = (mPassPriority & PASS_MASK) | (priority << PRIORITY_SHIFT); }
    /// True when a unit of draw mode `drawMode` is drawn by this pass: it shares a bit with
    /// the draw-mode mask and its bits under the select mask equal the select value.
    [[nodiscard]] bool isDrawMode(uint16_t drawMode) const {
        return (drawMode & mDrawModeMask) != 0 && (drawMode & mSelectMask) == mSelectValue;
    }

    uint32_t mPassPriority = 0;  ///< the pass (bits 0-4) and the sort priority (bits 5 and up)
    uint8_t mViewportNo = 0;     ///< the viewport being drawn, 0 to 7
    uint16_t mDrawModeMask = 0;
    uint16_t mSelectMask = 0;
    uint16_t mSelectValue = 0;
    uint32_t mRegionKey = 0;     ///< the checksum of the viewport's region
    int32_t mViewport[4] = {};   ///< left, top, right, bottom of the viewport, in pixels
};
