#include "game/main/services/nKaldoServiceState.h"

#include "engine/app/sApp.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/save/sSave.h"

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

bool isDipSw(uint32_t n) {
    if (sDip::getInstance()) return sDip::isSwitchOn(n);
    return n < DIP_NUM && gServiceStateValues.mDipSw[n];
}

bool isCtrlVibrationOff() {
    if (const sDip* dip = sDip::getInstance()) return dip->mData.mCtrl_VibrationOff;
    return gServiceStateValues.mCtrlVibrationOff;
}

bool isVibrationOption() {
    if (const sSave* save = sSave::getInstance()) return save->mIsVibration;
    return gServiceStateValues.mIsVibration;
}

float getSoundRatio(uint32_t c) {
    if (c >= 4) return 1.0f;
    if (const sSave* save = sSave::getInstance()) {
        const float ratios[4] = {save->mSoundSeRatio, save->mSoundBgmRatio, save->mSoundEnvRatio,
                                 save->mSoundVoiceRatio};
        return ratios[c];
    }
    return gServiceStateValues.mSoundRatio[c];
}

int32_t getGameDifficulty() {
    if (const sMediator* hub = sMediator::getInstance()) return hub->mGameDifficulty;
    return gServiceStateValues.mGameDifficulty;
}

bool isTimeSlow() {
    if (const sMediator* hub = sMediator::getInstance()) return hub->mTimeSlowFlag;
    return gServiceStateValues.mTimeSlowFlag.load(std::memory_order_relaxed);
}

} // namespace nKaldoServiceState
