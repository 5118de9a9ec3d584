#include "game/main/save/PlayTimeCounter.h"

#include "engine/core/ZrAllocator.h"
#include "game/main/sWorkRate.h"

void* PlayTimeCounter::operator new(size_t size) noexcept { return ZrAllocator::globalNew(size, 16); }

void PlayTimeCounter::operator delete(void* p) noexcept { ZrAllocator::globalDelete(p); }

void PlayTimeCounter::tick() {
    if (mState == 0) {
        mState = 1;
    } else if (mState == 1) {
        advance();
    }
}

void PlayTimeCounter::advance() {
    const sWorkRate* rates = sWorkRate::getInstance();
    mFrames += rates ? rates->getDeltaTime(1) : 1.0f;
    if (mFrames < 60.0f) return;
    mFrames -= 60.0f;
    mSeconds += 1.0f;
    if (mSeconds < 60.0f) return;
    mSeconds -= 60.0f;
    mMinutes += 1.0f;
    if (mMinutes < 60.0f) return;
    mMinutes -= 60.0f;
    mHours += 1.0f;
    if (mHours >= 1000.0f) set(999.0f, 59.0f, 59.0f, 0.0f);
}

void PlayTimeCounter::reset() { set(0.0f, 0.0f, 0.0f, 0.0f); }

void PlayTimeCounter::setSeconds(int32_t seconds) {
    // A value from a save file may lie outside what the counter can show: below 0 reads as
    // 0, above 999:59:59 as 999:59:59 (so the total always fits its 32 bits).
    if (seconds < 0) seconds = 0;
    if (seconds > MAX_SECONDS) seconds = MAX_SECONDS;
    set(float(seconds / 3600), float((seconds % 3600) / 60), float(seconds % 60), 0.0f);
}

void PlayTimeCounter::set(float hours, float minutes, float seconds, float frames) {
    mHours = hours;
    mMinutes = minutes;
    mSeconds = seconds;
    mFrames = frames;
}

int32_t PlayTimeCounter::getTotalSeconds() const {
    return int32_t(mHours) * 3600 + int32_t(mMinutes) * 60 + int32_t(mSeconds);
}
