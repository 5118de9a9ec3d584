#pragma once
// The attract mode, below the root: it plays the advertisement movie with its
// stream schedule until the player presses something or the movie ends, fades
// out and returns to the title.
//
// Steps (byte 0 of `mRno`; byte 1 the fade sub-step):
//   0  -> 1
//   1  counts `mCountdown` down, then loads the movie archive and the schedule at
//      once and makes the movie and scheduler units; with both units and both
//      loads, 10 frames of countdown and step 2, else step 4
//   2  plays: the movie stopping or ending leads to 4; once the scheduler has
//      started and the countdown ran out, any input leads to 3
//   3  a 60-frame fade out (refused: 4 at once), then 4
//   4  both units asked to die, 5
//   5  every unit asked to die and `aTitle` requested (every frame until the switch)
//
// The movie unit (`uAdvMovie`, a movie unit) and the scheduler (`uStreamScheduler`,
// a schedule player) are made through their type records; where a class is not in
// the program, the area takes the road of a movie that does not load and goes
// back to the title. The scheduler's start is its property "mStarted".
//
// Threads: the game thread, from the area manager's frame step.

#include "engine/render/cArea.h"
#include "game/main/flow/cFlowRef.h"

#include <cstdint>

class uMovie;
class uScheduler;

class aAdvertise : public cArea {
    ZR_DTI_DECLARE(aAdvertise)

    static constexpr uint32_t MOVIE_LINE = 2;
    /// Frames of play before input is taken.
    static constexpr float INPUT_DELAY = 10.0f;
    static constexpr float FADE_FRAMES = 60.0f;

    aAdvertise() = default;
    ~aAdvertise() override = default;

    /// 30 frames per second without fixed steps, and every unit asked to die.
    void start() override;
    /// One step of the table above.
    void move() override;
    /// Every unit asked to die; 60 frames per second in fixed steps again; the movie
    /// archive and the schedule released.
    void leave() override;
    ZrDTI* getParentDTI() override;
    const char* getName() override { return "Advertise"; }

    [[nodiscard]] uint8_t getStep() const { return static_cast<uint8_t>(mRno); }
    [[nodiscard]] uint8_t getSubStep() const { return static_cast<uint8_t>(mRno >> 8); }
    /// True when the movie has stopped (no movie, or state 0 or 8) or played to its end.
    [[nodiscard]] static bool isMovieOver(const uMovie* movie);
    /// True when pad 0's Start or decide button was pressed this frame, or the left
    /// button clicked inside the window.
    [[nodiscard]] static bool isAnyInput();

    uint32_t mRno = 0;
    float mCountdown = 0.0f;         ///< frames of work-rate group 1
    bool mStarted = false;           ///< the scheduler has reported its start
    uMovie* mpMovie = nullptr;       ///< `uAdvMovie`
    uScheduler* mpScheduler = nullptr; ///< `uStreamScheduler`
    cFlowRef mMovieArc;              ///< "rom\movie\adv_for"
    cFlowRef mSchedule;              ///< "movie\adv_for\adv_for"

private:
    void setStep(uint8_t step) { mRno = (mRno & ~0xFFu) | step; }
    void setSubStep(uint8_t sub) { mRno = (mRno & ~0xFF00u) | (uint32_t{sub} << 8); }
    /// Step 1's loads and units; true when all four are there.
    bool startMovie();
};
