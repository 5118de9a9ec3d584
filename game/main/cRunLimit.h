#pragma once
// A bounded run of the program, for headless runs and the tests that start the
// program: the switches "-frames N" (end after N frames) and "-until NAME" (end
// once an area of that name is live and has started; names as `cArea::getName`
// or the type record give them, "Room998", "aKaldo"). With either switch the main system
// also logs the chain of live areas whenever it changes:
//   run: areas aKaldo > Game > Mission00 > Room998 (frame 212)
// and one line when it ends the run. Without them nothing is logged and the
// program runs until its window closes.
//
//   cRunLimit limit;
//   limit.parse(argc, argv);                    // once, from the command line
//   if (limit.step(areas)) requestQuit();       // after every frame
//
// Threads: the game thread.

#include <cstdint>
#include <string>

class sArea;

class cRunLimit {
public:
    /// Reads the switches ('-' or '/', any case) from the arguments; a switch without a
    /// usable value is logged and ignored. False when one was refused.
    bool parse(int32_t argc, const char* const* argv);
    /// True when a switch was given.
    [[nodiscard]] bool isActive() const { return mFrameMax != 0 || !mUntil.empty(); }
    /// Counts one frame of the areas `areas` (null: none live); logs a changed chain.
    /// True once, on the frame that ends the run.
    [[nodiscard]] bool step(const sArea* areas);
    /// The live areas by name, position 0 first, joined by " > ".
    [[nodiscard]] static std::string describe(const sArea* areas);

    uint32_t mFrameMax = 0; ///< 0: no frame limit
    std::string mUntil;     ///< empty: no area awaited
    uint32_t mFrames = 0;   ///< frames counted so far
    bool mbDone = false;    ///< the run was ended

private:
    std::string mLastChain;
};
