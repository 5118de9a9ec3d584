#include "game/main/services/nKaldoServiceState.h"

#include "engine/app/sApp.h"

namespace nKaldoServiceState {

namespace {
Values gServiceStateValues;
} // namespace

Values& values() { return gServiceStateValues; }

void reset() {
    Values& v = gServiceStateValues;
    v.mWindowActive = true;
    for (bool& s : v.mDipSw) s = false;
    v.mCtrlVibrationOff = false;
    v.mIsVibration = true;
    for (float& r : v.mSoundRatio) r = 1.0f;
    v.mTimeSlowFlag.store(false, std::memory_order_relaxed);
    v.mGameDifficulty = 0;
    v.mHoldTimer = 0;
    v.mHoldTimingFlag = false;
}

bool isWindowActive() {
    if (const sApp* app = sApp::getInstance()) return app->isActive();
    return gServiceStateValues.mWindowActive;
}

bool isDipSw(uint32_t n) { return n < DIP_NUM && gServiceStateValues.mDipSw[n]; }

} // namespace nKaldoServiceState
