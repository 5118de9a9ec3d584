#pragma once
// The game-over area, below the mission: after the player's death it shows the
// game-over screen and carries out its choice (continue from the checkpoint,
// restart the mission, mission select, or the title).
//
// Steps (byte 0 of `mRno`, sub-step byte 1): 0 takes `mNextRno` (2 unless the
// property list set 1) as the step; 1 shows the death notice (`uYouDied`) and
// waits for its choice; 2 shows the game-over screen (`uGUI_GameOver`) and reads
// its result. After each step the shared `Status` is carried out: 1 the step of
// `mNextRno`, 2 `aTitle`, 3 continue from the checkpoint, 4 restart the mission.
//
// The screens are made through their type records; a screen that cannot be made
// or disappears leads to mission select, a death notice that cannot be made to
// the game-over screen.
//
// Threads: the game thread, from the area manager's frame step.

#include "engine/render/cArea.h"

#include <cstdint>

class cUnit;
class uKaldoGUI;

class aGameOver : public cArea {
    ZR_DTI_DECLARE(aGameOver)

    static constexpr uint32_t NOTICE_LINE = 10;
    static constexpr uint32_t SCREEN_LINE = 24;
    /// Values of `Status`.
    enum : uint32_t { STATUS_NONE = 0, STATUS_NEXT = 1, STATUS_TITLE = 2, STATUS_CONTINUE = 3, STATUS_RESTART = 4 };

    /// `Status` cleared.
    aGameOver();
    ~aGameOver() override = default;

    /// `mNextRno` "u8" and the shared `Status` "u32".
    void createProperty(ZrPropertyList* list) override;
    /// Every unit asked to die and the frame wait released.
    void start() override;
    /// One step, then the `Status` in hand.
    void move() override;
    /// The hub's screen capture released and every unit asked to die.
    void leave() override;
    ZrDTI* getParentDTI() override;
    const char* getName() override { return "GameOver"; }

    [[nodiscard]] uint8_t getStep() const { return static_cast<uint8_t>(mRno); }
    [[nodiscard]] uint8_t getSubStep() const { return static_cast<uint8_t>(mRno >> 8); }

    /// Shared by every game-over area; the death notice and the older game-over screen
    /// write it too.
    static uint32_t Status;

    uint32_t mRno = 0;
    uint8_t mNextRno = 0;
    cUnit* mpYouDied = nullptr;
    uKaldoGUI* mpScreen = nullptr; ///< `uGUI_GameOver`

private:
    void setStep(uint8_t step) { mRno = (mRno & ~0xFFu) | step; }
    void setSubStep(uint8_t sub) { mRno = (mRno & ~0xFF00u) | (uint32_t{sub} << 8); }
    void moveNotice();
    void moveScreen();
};
