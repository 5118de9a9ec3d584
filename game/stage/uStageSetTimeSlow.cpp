#include "game/stage/uStageSetTimeSlow.h"

#include "engine/app/rScheduler.h"
#include "engine/app/sUnit.h"
#include "game/main/flow/aRoom.h"
#include "game/main/sMediator.h"
#include "game/main/sWorkRate.h"
#include "game/main/services/sKaldoSound.h"

ZR_DTI_DEFINE(uStageSetTimeSlow, uStageSet, 0)

uStageSetTimeSlow* uStageSetTimeSlow::sCurrentTimeSlow = nullptr;
uStageSetScheduler* uStageSetTimeSlow::sTimeSlowEffect = nullptr;

namespace {

constexpr uint32_t TIME_SLOW_RATE_ENEMY = 4;
constexpr uint32_t TIME_SLOW_RATE_GIMMICK = 5;
constexpr float TIME_SLOW_EQ_FRAMES = 60.0f;

/// The hub's flag and the sound mix of the slow-down.
void timeSlowSignal(bool on) {
    if (sMediator* hub = sMediator::getInstance()) {
        hub->mTimeSlowFlag = on;
        if (sKaldoSound* sound = sKaldoSound::getInstance())
            sound->applyEq(on ? sKaldoSound::EQ_PAUSE : sKaldoSound::EQ_NORMAL, true, TIME_SLOW_EQ_FRAMES);
    }
}

} // namespace

uStageSetTimeSlow::uStageSetTimeSlow() { mWorkRate.mGroupFlags = OWN_WORK_RATE_GROUPS; }

uStageSetTimeSlow::~uStageSetTimeSlow() {
    if (sCurrentTimeSlow == this) sCurrentTimeSlow = nullptr;
    holdSchedule(mpEffectSdl, nullptr);
    holdSchedule(mpEfcEndSdl, nullptr);
}

void uStageSetTimeSlow::holdSchedule(rScheduler*& slot, rScheduler* schedule) {
    if (schedule) schedule->addRef();
    if (slot) slot->release();
    slot = schedule;
}

void uStageSetTimeSlow::startup() {
    mRno = 0;
    if (mOffStart) return;
    if (sCurrentTimeSlow && sCurrentTimeSlow != this) {
        // The same set placed again only renews the running one's time.
        if (sCurrentTimeSlow->mSetNo == mSetNo) {
            sCurrentTimeSlow->restart();
            die();
            return;
        }
        sCurrentTimeSlow->mIsActive = false;
    }
    restart();
    start();
}

void uStageSetTimeSlow::start() {
    if (!sWorkRate::getInstance()) return; // without the rates it never holds the slow-down
    sCurrentTimeSlow = this;
    timeSlowSignal(true);
    sWorkRate::getInstance()->setRate(TIME_SLOW_RATE_ENEMY, mSpeedEnemy);
    sWorkRate::getInstance()->setRate(TIME_SLOW_RATE_GIMMICK, mSpeedGimmick);
    mIsActive = true;
}

void uStageSetTimeSlow::stop() {
    if (!mIsActive) return;
    if (sCurrentTimeSlow == this) sCurrentTimeSlow = nullptr;
    timeSlowSignal(false);
    if (sWorkRate* rates = sWorkRate::getInstance()) {
        rates->setRate(TIME_SLOW_RATE_ENEMY, 1.0f);
        rates->setRate(TIME_SLOW_RATE_GIMMICK, 1.0f);
    }
    mIsActive = false;
}

void uStageSetTimeSlow::restart() {
    mTimer = mSlowTime;
    if (sTimeSlowEffect && sTimeSlowEffect->mLoop) return;
    if (sTimeSlowEffect) sTimeSlowEffect->die();
    sTimeSlowEffect = makeEffect(mpEffectSdl, 0, true);
}

void uStageSetTimeSlow::endCurrent() {
    uStageSetTimeSlow* current = sCurrentTimeSlow;
    if (!current) return;
    current->mTimer = 0.0f;
    if (sTimeSlowEffect) sTimeSlowEffect->die();
    sTimeSlowEffect = nullptr;
    if (current->mpEfcEndSdl) sTimeSlowEffect = makeEffect(current->mpEfcEndSdl, END_EFFECT_START_FRAME, false);
}

uStageSetScheduler* uStageSetTimeSlow::makeEffect(rScheduler* schedule, uint32_t startFrame, bool loop) {
    sUnit* units = sUnit::getInstance();
    if (!units) return nullptr;
    auto* effect = new uStageSetScheduler(schedule);
    effect->mOwnedByTimeSlow = true;
    effect->mWorkRate.mGroupFlags = OWN_WORK_RATE_GROUPS;
    effect->mStartFrame = startFrame;
    effect->mPause = false;
    if (loop) {
        effect->mLoop = true;
        effect->mFinish = false;
    }
    if (units->addUnit(EFFECT_LINE, effect, 0)) return effect;
    effect->mOwnedByTimeSlow = false; // not the effect: its deletion forgets nothing
    delete effect;
    return nullptr;
}

void uStageSetTimeSlow::forgetEffect(const uStageSetScheduler* effect) {
    if (effect && sTimeSlowEffect == effect) sTimeSlowEffect = nullptr;
}

void uStageSetTimeSlow::resetShared() {
    sCurrentTimeSlow = nullptr;
    sTimeSlowEffect = nullptr;
}

void uStageSetTimeSlow::move() {
    mWorkRate.update();
    if (sCurrentTimeSlow != this) mIsActive = false;
    if (!sWorkRate::getInstance() || !mIsActive) return;
    mTimer -= mDeltaTime;
    if (mTimer > 0.0f) return;
    if (mRoomFlag >= 0)
        if (aRoom* room = aRoom::getLiveRoom()) room->setEventFlag(static_cast<uint32_t>(mRoomFlag));
    stop();
}

void uStageSetTimeSlow::die() {
    cUnit::die();
    stop();
}
