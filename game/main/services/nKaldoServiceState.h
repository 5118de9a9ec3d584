#pragma once
// What the game services read of the rest of the game: the window focus, the
// debug switches and debug values, the save data's options and the few
// game-state hub words the services read or write.
//
// Each value is read from its owner when the owner exists: the window focus
// from the application system, switches and `mCtrl_VibrationOff` from the
// debug switches (`sDip`), the vibration option and the volume ratios from the
// save data (`sSave`), the difficulty and the slow-time flag from the hub
// (`sMediator`). Without its owner (the services' own tests, a tool) a value
// comes from the table below, whose defaults are those the owners start with.
// The hub keeps no hold-timing words yet: those live in the table alone.
//
// Threads: the game thread; the sound front end's voice callback reads
// `isTimeSlow` from the sound thread (a relaxed read of one byte).

#include <atomic>
#include <cstdint>

namespace nKaldoServiceState {

/// Debug switch numbers the services read.
enum DipSwitch : uint32_t {
    DIP_SE_MUTE = 122,
    DIP_BGM_MUTE = 123,
    DIP_ENV_MUTE = 124,
    DIP_VOICE_MUTE = 125,
    DIP_SE_NO_REQUEST = 126,
    DIP_BGM_NO_REQUEST = 127,
    DIP_BACKGROUND_ACTIVE = 199,
    DIP_NUM = 200,
};

/// The values held here until their owners are joined.
struct Values {
    bool mWindowActive = true;          ///< focus when no application system exists (headless)
    bool mDipSw[DIP_NUM] = {};          ///< debug switches, all off
    bool mCtrlVibrationOff = false;     ///< debug value `mCtrl_VibrationOff`
    bool mIsVibration = true;           ///< save option: pad vibration
    float mSoundRatio[4] = {1, 1, 1, 1}; ///< save options `mSoundSeRatio` .. `mSoundVoiceRatio`
    std::atomic<bool> mTimeSlowFlag{false}; ///< hub `mTimeSlowFlag`
    int32_t mGameDifficulty = 0;        ///< hub `getGameDifficulty`
    uint64_t mHoldTimer = 0;            ///< hub hold-timing words: the timer copy
    bool mHoldTimingFlag = false;       ///< hub hold-timing flag
};

/// The table; tests set what they need and `reset` it afterwards.
Values& values();
/// Every value back to its default.
void reset();

/// True while the application window has the focus (headless: `mWindowActive`).
[[nodiscard]] bool isWindowActive();
/// Debug switch `n`; false beyond the table.
[[nodiscard]] bool isDipSw(uint32_t n);
/// The debug value that keeps the pads' motors off.
[[nodiscard]] bool isCtrlVibrationOff();
/// The save option: pad vibration.
[[nodiscard]] bool isVibrationOption();
/// The save option's volume ratio of category `c` (0 effects, 1 music, 2 ambience, 3 voices).
[[nodiscard]] float getSoundRatio(uint32_t c);
/// The hub's difficulty.
[[nodiscard]] int32_t getGameDifficulty();
/// The hub's slow-time flag.
[[nodiscard]] bool isTimeSlow();
/// The window focus rule: the window is active or "Background Active" is on.
[[nodiscard]] inline bool hasFocus() { return isWindowActive() || isDipSw(DIP_BACKGROUND_ACTIVE); }

} // namespace nKaldoServiceState
