#pragma once
// A game controller whose inputs come from the program rather than a hand: an SDL
// virtual controller that the pad layer finds like any other (user index, button
// word, sticks, triggers). Two uses:
//   - a headless run presses buttons by a script of frames, given in the
//     environment variable ZR_PAD_SCRIPT. The pad layer's first `init` attaches
//     the pad ("Scripted Pad") and every `ZrPlatformPad::update` plays one frame
//     of the script; the last `shutdown` detaches it. Without the variable nothing
//     is attached and nothing changes.
//   - tests attach one and set its buttons and axes by hand.
//
// Script text: steps separated by commas, semicolons or blanks, each
// "FRAME:BUTTONS" — from frame FRAME (0 = the first update) on, BUTTONS are held,
// until the next step. BUTTONS are names joined by '+' (up, down, left, right,
// start, back, l3, r3, l1, r1, a, b, x, y; any case) or "none" or nothing for no
// button. Frames grow strictly from step to step. A last step "repeat:PERIOD"
// plays the steps again every PERIOD frames (PERIOD above the last step's frame).
//   ZR_PAD_SCRIPT="0:none 2:start 4:none repeat:30"   taps Start every 30 frames
//
// Threads: attach and detach on the thread that takes the pad layer's first
// `init` (the one pumping SDL's events); the inputs may be set from the game
// thread, which runs `update`.

#include <cstdint>
#include <string>
#include <vector>

class ZrPlatformPadScript {
public:
    /// The environment variable the pad layer reads its script from.
    static constexpr const char* ENV_NAME = "ZR_PAD_SCRIPT";
    /// The name the pad of the environment script has.
    static constexpr const char* ENV_PAD_NAME = "Scripted Pad";
    /// Longest script, in steps.
    static constexpr uint32_t STEP_MAX = 4096;

    /// Sticks and triggers in SDL's controller order and sense (stick y grows
    /// downwards; triggers 0 to 32767).
    enum Axis : uint32_t {
        AXIS_LEFT_X,
        AXIS_LEFT_Y,
        AXIS_RIGHT_X,
        AXIS_RIGHT_Y,
        AXIS_LEFT_TRIGGER,
        AXIS_RIGHT_TRIGGER,
        AXIS_NUM,
    };

    /// From `mFrame` on, `mButtons` (`ZrPlatformPad::Button` bits) are held.
    struct Step {
        uint32_t mFrame = 0;
        uint16_t mButtons = 0;
    };
    struct Script {
        std::vector<Step> mSteps;
        uint32_t mRepeat = 0; ///< period in frames; 0 plays the steps once
    };

    /// Reads a script text into `out`; false with the reason in `error` (`out` then
    /// empty) for an unknown button, a frame that does not grow, a bad number, a
    /// repeat that is not last or not above the last frame, or more than STEP_MAX steps.
    [[nodiscard]] static bool parse(const char* text, Script* out, std::string* error);
    /// The buttons the script holds at frame `frame`.
    [[nodiscard]] static uint16_t buttonsAt(const Script& script, uint32_t frame);

    ZrPlatformPadScript() = default;
    ~ZrPlatformPadScript();
    ZrPlatformPadScript(const ZrPlatformPadScript&) = delete;
    ZrPlatformPadScript& operator=(const ZrPlatformPadScript&) = delete;

    /// Attaches the virtual controller, named `name`, no button held. Needs the pad
    /// layer's `init`; false when SDL refuses (its reason on stderr) or one is attached.
    [[nodiscard]] bool attach(const char* name);
    /// Unplugs it; nothing when none is attached.
    void detach();
    [[nodiscard]] bool isAttached() const { return mpJoystick != nullptr; }

    /// Holds exactly `buttons` (`ZrPlatformPad::Button` bits) from now on.
    void setButtons(uint16_t buttons);
    /// Presses or releases the buttons of `mask`, the others as they are.
    void setButton(uint16_t mask, bool down);
    [[nodiscard]] uint16_t getButtons() const { return mButtons; }
    void setAxis(Axis axis, int16_t value);

    /// Gives the pad a script; its frame counter starts at 0.
    void setScript(const Script& script);
    /// One frame of the script: holds its buttons of the current frame, then counts the
    /// frame. Without a script nothing changes.
    void advance();
    [[nodiscard]] uint32_t getFrame() const { return mFrame; }

    // --- the environment's pad, run by ZrPlatformPad ------------------------------

    /// Attaches the pad of ZR_PAD_SCRIPT when the variable is set and its script reads;
    /// a bad script is reported on stderr and attaches nothing.
    static void startEnvironmentPad();
    static void stopEnvironmentPad();
    static void advanceEnvironmentPad();
    /// The pad of the environment script; null without one.
    [[nodiscard]] static ZrPlatformPadScript* getEnvironmentPad();

private:
    void applyButtons(uint16_t buttons);

    void* mpJoystick = nullptr; ///< the opened SDL joystick of the virtual device
    uint16_t mButtons = 0;
    Script mScript;
    bool mbScripted = false;
    uint32_t mFrame = 0;
};
