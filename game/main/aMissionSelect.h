#pragma once
// The mission select area, below the game area: the hub between missions and
// the first area when a save file is named on the command line. It runs the
// mission select screen and turns its answer into the next mission's state
// (mission number, difficulty, game mode, the survival character), then asks
// for the mission's opening demo, the survival mode, free room play (mission
// 0) or the demo digest. Byte 0 of `mRno` is its step.
//
// Threads: the game thread, from the area manager's frame step.

#include "engine/render/cArea.h"

#include <cstdint>

class uGUI_MissionSelect;

class aMissionSelect : public cArea {
    ZR_DTI_DECLARE(aMissionSelect)

    static constexpr uint32_t SCREEN_LINE = 1;

    /// Clears the camera system's colour to opaque black and the step; done at once.
    bool load() override;
    /// The frame timing reset; the default cube texture asked for and released.
    void start() override;
    void move() override;
    /// Kills every unit.
    void leave() override;
    ZrDTI* getParentDTI() override;
    const char* getName() override { return "MissionSelect"; }

    /// True when the select screen is of class `dti` or derives from it.
    [[nodiscard]] bool isScreenKindOf(const ZrDTI* dti) const;
    /// Applies the screen's answer: result `r`, value `v`, scenario `scenario`.
    void applyChoice(int32_t r, int32_t v, uint8_t scenario);

    [[nodiscard]] uint8_t getStep() const { return static_cast<uint8_t>(mRno); }

    uint32_t mRno = 0;
    int32_t mSelMissionNo = 0;
    int32_t mSelDifficulty = 1;
    int32_t mReserved = 0;
    uGUI_MissionSelect* mpSelectScreen = nullptr;
};
