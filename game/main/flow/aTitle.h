#pragma once
// The title area, below the root: it loads the title, pause and title-sound
// archives, runs the title screen and leaves by the player's choice: a new game
// (`aGame`, or straight to the first mission's opening demo), the benchmark
// room, or quitting 150 work-rate frames later. A title left idle for 10,800
// frames returns to the attract area.
//
// Its steps live in `mRno`: byte 0 the step, byte 1 the title-screen sub-step,
// byte 2 a spare byte.
//
// Threads: the game thread, from the area manager's frame step.

#include "engine/render/cArea.h"
#include "game/main/flow/cFlowRef.h"

#include <cstdint>

class uGUI_Title;

class aTitle : public cArea {
    ZR_DTI_DECLARE(aTitle)

    static constexpr int32_t IDLE_LIMIT = 10800; ///< frames the title may wait for the player
    static constexpr float QUIT_DELAY = 150.0f;  ///< work-rate frames between "quit" and the end

    aTitle() = default;
    ~aTitle() override = default;

    bool load() override;
    /// The frame wait released and the hub's mission number 0.
    void start() override;
    void move() override;
    /// Kills every unit.
    void leave() override;
    ZrDTI* getParentDTI() override;
    const char* getName() override { return "Title"; }

    [[nodiscard]] uint8_t getStep() const { return static_cast<uint8_t>(mRno); }
    [[nodiscard]] uint8_t getSubStep() const { return static_cast<uint8_t>(mRno >> 8); }

    uint32_t mRno = 0;
    cFlowRef mTitleArc;  ///< "rom_pc\gui\title_00_win<language suffix>"
    cFlowRef mPauseArc;  ///< "rom_pc\id\pause"
    cFlowRef mSoundArc;  ///< "rom\id\title\title_sound"
    uGUI_Title* mpTitle = nullptr;
    int32_t mIdleCount = 0;
    float mQuitCount = 0.0f;

private:
    void setStep(uint8_t step) { mRno = (mRno & ~0xFFu) | step; }
    void setSubStep(uint8_t sub) { mRno = (mRno & ~0xFF00u) | (uint32_t{sub} << 8); }
    void moveTitleScreen();
};
