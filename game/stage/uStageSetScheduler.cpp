// The stage set that plays a schedule through a schedule player of its own.

#include "engine/app/rScheduler.h"
#include "engine/app/uScheduler.h"
#include "game/main/flow/aRoom.h"
#include "game/stage/uStageSet.h"
#include "game/stage/uStageSetTimeSlow.h"

ZR_DTI_DEFINE(uStageSetScheduler, uStageSet, 0)

namespace {

/// Kills and deletes `player` (on no move line, so nothing else deletes it).
void stageSchedulerDrop(uScheduler*& player) {
    if (!player) return;
    player->die();
    delete player;
    player = nullptr;
}

} // namespace

uStageSetScheduler::uStageSetScheduler(rScheduler* schedule) : mpSdlRes(schedule) {
    if (mpSdlRes) mpSdlRes->addRef();
}

uStageSetScheduler::~uStageSetScheduler() {
    // A set that still holds its player here did not die first: the unit system is
    // clearing every line, and the track units on lower lines may already be deleted,
    // so the player lets go of them without ending them. It holds its own reference of
    // the schedule, so it goes first.
    if (mpSdlUnit) mpSdlUnit->mbKillUnits = false;
    stageSchedulerDrop(mpSdlUnit);
    if (mpSdlRes) mpSdlRes->release();
    if (mOwnedByTimeSlow) uStageSetTimeSlow::forgetEffect(this);
}

void uStageSetScheduler::die() {
    cUnit::die();
    if (isAlive()) return; // the fix bit: it plays on
    stageSchedulerDrop(mpSdlUnit);
    if (mOwnedByTimeSlow) {
        uStageSetTimeSlow::forgetEffect(this);
        mOwnedByTimeSlow = false;
    }
}

void uStageSetScheduler::move() {
    mWorkRate.update();
    if (!mpSdlRes) return;
    if (!mpSdlUnit) {
        mpSdlUnit = new uScheduler();
        mpSdlUnit->startup();
        mpSdlUnit->setResource(mpSdlRes);
        (void)mpSdlUnit->setPause(mPause);
        mpSdlUnit->mLoop = mLoop;
        if (mpSdlUnit->getResource()) mpSdlUnit->setFrame(mStartFrame);
    }

    // The clock. The system-time clock is not built: such a set plays by frame time.
    const uint32_t length = mpSdlUnit->getLength();
    if (mpSdlUnit->getFrame() >= mStopFrame) {
        (void)mpSdlUnit->setPause(true);
        mStopFrame = 0xFFFFFFFF;
    }
    if (mpSdlUnit->getFrame() >= length) {
        if (mRoomFlag >= 0)
            if (aRoom* room = aRoom::getLiveRoom()) room->setEventFlag(static_cast<uint32_t>(mRoomFlag));
        if (mFinish) {
            die();
            return;
        }
    }

    const float before = mpSdlUnit->getFrameF();
    mpSdlUnit->mDeltaTime = mDeltaTime;
    mpSdlUnit->move();

    // Its own looping keeps the part of the step beyond the end, where the player's own
    // wrap would start again at 0.
    if (!mpSdlUnit->mPause && mLoop && length > 0) {
        float frame = before + mpSdlUnit->mSpeed * mDeltaTime;
        while (frame >= static_cast<float>(length)) frame -= static_cast<float>(length);
        mpSdlUnit->setFrameF(frame);
    }
}

void uStageSetScheduler::setPause(bool pause) {
    mPause = pause;
    if (mpSdlUnit) (void)mpSdlUnit->setPause(pause);
}

void uStageSetScheduler::setFrame(uint32_t frame) {
    if (mpSdlUnit)
        mpSdlUnit->setFrame(frame);
    else
        mStartFrame = frame;
}

uint32_t uStageSetScheduler::getFrame() const { return mpSdlUnit ? mpSdlUnit->getFrame() : mStartFrame; }

void uStageSetScheduler::showAllTracks(bool flag) {
    if (!mpSdlUnit) return;
    for (uint32_t i = 0; i < mpSdlUnit->getUnitTrackCount(); ++i)
        if (cUnit* unit = mpSdlUnit->getTrackUnit(i)) unit->setFlag(cUnit::BE_DRAW, flag);
}

void uStageSetScheduler::showTrack(const char* name, bool flag) { (void)showTrackOf(mpSdlUnit, name, flag); }

cUnit* uStageSetScheduler::findTrackUnit(const uScheduler* player, const char* name) {
    if (!player || !name) return nullptr;
    const int32_t track = player->findTrack(&cUnit::DTI, name);
    return track < 0 ? nullptr : player->getTrackUnit(static_cast<uint32_t>(track));
}

bool uStageSetScheduler::showTrackOf(const uScheduler* player, const char* name, bool flag) {
    cUnit* track = findTrackUnit(player, name);
    if (!track) return false;
    track->setFlag(cUnit::BE_DRAW, flag);
    eachSubUnit(track, [flag](cUnit* child) { child->setFlag(cUnit::BE_DRAW, flag); });
    return true;
}
