#pragma once
// The first area of a normal start, below the root: it loads the common GUI
// archives, shows the maker's logo screen and hands over to the attract area.
//
// Its steps live in `mRno`: byte 0 the step, byte 1 the logo sub-step, byte 2 a
// spare byte cleared when the logo step is entered.
//
// Threads: the game thread, from the area manager's frame step.

#include "engine/render/cArea.h"
#include "game/main/flow/cFlowRef.h"

#include <cstdint>

class uKaldoGUI;

class aInit : public cArea {
    ZR_DTI_DECLARE(aInit)

    /// Seeds the engine's random generator with the seconds of the local time.
    aInit();
    ~aInit() override = default;

    /// Kills every unit, waits for them, then the common GUI archive and the one of the
    /// language, each in the background; true once both are in.
    bool load() override;
    /// The highest texture detail, and the frame wait released.
    void start() override;
    /// The logo screen, then `aAdvertise` (requested every frame until the switch).
    void move() override;
    /// Kills every unit.
    void leave() override;
    ZrDTI* getParentDTI() override;

    [[nodiscard]] uint8_t getStep() const { return static_cast<uint8_t>(mRno); }
    [[nodiscard]] uint8_t getSubStep() const { return static_cast<uint8_t>(mRno >> 8); }

    uint32_t mRno = 0;
    cFlowRef mCommonArc;   ///< "rom_pc\gui\common"
    cFlowRef mLanguageArc; ///< "rom\gui\common\common_<language>"
    uKaldoGUI* mpLogo = nullptr;

private:
    void setStep(uint8_t step) { mRno = (mRno & ~0xFFu) | step; }
    void setSubStep(uint8_t sub) { mRno = (mRno & ~0xFF00u) | (uint32_t{sub} << 8); }
};
