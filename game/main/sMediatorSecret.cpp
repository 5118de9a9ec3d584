// The hub's secret-mission timer and counters, the survival times, the two clocks
// over the frame timer, and the carried status of the boss em025.

#include "engine/app/sMain.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/sWorkRate.h"
#include "game/main/services/sKaldoPad.h"

#include <algorithm>

namespace {

/// Debug switches that set the secret timer once: to 600 frames, and to 0.
constexpr uint32_t kSecretTimerTenSecondsSwitch = 79;
constexpr uint32_t kSecretTimerZeroSwitch = 80;
/// Work-rate groups the timer runs on: 0 and 2, and in mission 12 under slowed time 5 too.
constexpr uint32_t kSecretTimerRateMask = 0x05;
constexpr uint32_t kSecretTimerSlowRateMask = 0x25;
constexpr int32_t kSlowTimeMission = 12;

uint64_t mediatorTimer() {
    const sMain* main = sMain::getInstance();
    return main ? main->mTimer : 0;
}

} // namespace

void sMediator::setSecretMission(int32_t no) {
    if (no >= 0) {
        mSecretMissionFlag = true;
        mSecretMissionStart = false;
        mSecretMissionNo = no;
    } else {
        mSecretMissionFlag = false;
        mSecretMissionStart = false;
        mSecretMissionNo = -1;
    }
}

void sMediator::clearSecretFlags() {
    mSecretTimerOn = false;
    mSecretCounterOn = false;
    mSecretPlayerDamage = false;
    mSecretEnemyDamage = false;
    mSecretJustGuardCtr = 0;
    mSecretBusterCtr = 0;
}

void sMediator::startSecretTimer(float frames) {
    lock();
    mSecretTimerOn = true;
    mSecretTimer = std::min(frames, SECRET_TIMER_MAX);
    unlock();
}

void sMediator::addSecretTimer(float frames) {
    lock();
    mSecretTimer = std::min(mSecretTimer + frames, SECRET_TIMER_MAX);
    unlock();
}

void sMediator::updateSecretTimer() {
    if (sDip* dip = sDip::getInstance()) {
        if (dip->isOn(kSecretTimerTenSecondsSwitch)) {
            mSecretTimer = 600.0f;
            dip->mData.mDipSw[kSecretTimerTenSecondsSwitch] = false;
        } else if (dip->isOn(kSecretTimerZeroSwitch)) {
            mSecretTimer = 0.0f;
            dip->mData.mDipSw[kSecretTimerZeroSwitch] = false;
        }
    }
    if (const sKaldoPad* pads = sKaldoPad::getInstance(); pads && pads->isGameHold()) return;
    if (mSecretTimer <= 0.0f) return;
    float delta = 1.0f;
    if (const sWorkRate* rates = sWorkRate::getInstance()) {
        const bool slowed = mMissionNo == kSlowTimeMission && mTimeSlowFlag;
        delta = rates->getDeltaTime(slowed ? kSecretTimerSlowRateMask : kSecretTimerRateMask);
    }
    mSecretTimer = std::max(mSecretTimer - delta, 0.0f);
}

void sMediator::addVigilIncrementTime(float f) {
    lock();
    mVigilIncrementTime += f;
    unlock();
}

void sMediator::setVigilIncrementTime(float f) {
    lock();
    mVigilIncrementTime = f;
    unlock();
}

void sMediator::addVigilStylishTime(float f) {
    lock();
    mVigilStylishTime += f;
    unlock();
}

void sMediator::setVigilStylishTime(float f) {
    lock();
    mVigilStylishTime = f;
    unlock();
}

void sMediator::saveSystemTimer() { mSystemTimerSave = mediatorTimer(); }

uint64_t sMediator::getSystemTimerElapsed() const {
    return sMain::getInstance() ? mediatorTimer() - mSystemTimerSave : 0;
}

void sMediator::resetPlayClock() {
    mPlayClock.mLast = mediatorTimer();
    mPlayClock.mTotal = 0;
    mPlayClock.mPaused = 0;
}

void sMediator::pausePlayClock() {
    mPlayClock.mLast = mediatorTimer();
    mPlayClock.mPaused = 1;
}

uint64_t sMediator::readPlayClock() {
    if (!sMain::getInstance()) return 0;
    const uint64_t now = mediatorTimer();
    if (!mPlayClock.mPaused) mPlayClock.mTotal += now - mPlayClock.mLast;
    mPlayClock.mLast = now;
    mPlayClock.mPaused = 0;
    return mPlayClock.mTotal;
}

void sMediator::resetEm025Status() {
    mEm025HeadDemo = Em025Info{};
    mEm025ZirUrir = Em025Info{};
}
