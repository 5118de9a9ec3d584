#pragma once
// What the game services read of the rest of the game: the window focus, the
// debug switches and debug values, the save data's options and the few
// game-state hub words the services read or write.
//
// The window focus is the application system's when one exists. The debug
// switch table, the save data and the hub are other systems of the game main
// subsystem that this branch does not hold yet: until they are joined here,
// their values live in this one table (defaults as those systems start), and
// every service reads them through the functions below only, so that joining
// them changes this file alone.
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
/// The window focus rule: the window is active or "Background Active" is on.
[[nodiscard]] inline bool hasFocus() { return isWindowActive() || isDipSw(DIP_BACKGROUND_ACTIVE); }
[[nodiscard]] inline bool isTimeSlow() { return values().mTimeSlowFlag.load(std::memory_order_relaxed); }

} // namespace nKaldoServiceState
