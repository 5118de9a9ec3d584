#include "game/main/flow/aAdvertise.h"

#include "engine/app/cUnit.h"
#include "engine/app/rScheduler.h"
#include "engine/app/sMouse.h"
#include "engine/app/sUnit.h"
#include "engine/app/uScheduler.h"
#include "engine/core/ZrDTI.h"
#include "engine/core/ZrLog.h"
#include "engine/gui/uMovie.h"
#include "engine/io/cResource.h"
#include "engine/io/rArchive.h"
#include "engine/render/sRender.h"
#include "game/main/flow/aKaldo.h"
#include "game/main/flow/nFlowArea.h"
#include "game/main/flow/refreshUnitRef.h"
#include "game/main/sMediator.h"
#include "game/main/sWorkRate.h"
#include "game/main/services/sKaldoPad.h"

ZR_DTI_DEFINE(aAdvertise, cArea, 0)

ZrDTI* aAdvertise::getParentDTI() { return &aKaldo::DTI; }

void aAdvertise::start() {
    if (sMediator* hub = sMediator::getInstance()) {
        (void)hub->requestFrameRate(30.0f);
        (void)hub->requestFrameWait(false, false);
    }
    nFlowArea::killAllUnits();
}

bool aAdvertise::isMovieOver(const uMovie* movie) {
    if (!movie) return true;
    return movie->mStatus == uMovie::STATUS_NONE || movie->mStatus == uMovie::STATUS_STOP ||
           movie->mStatus == uMovie::STATUS_END;
}

bool aAdvertise::isAnyInput() {
    if (const sKaldoPad* pads = sKaldoPad::getInstance()) {
        const uint32_t mask = sKaldoPad::BTN_START | pads->mPadInfo[0].mDecideBtn;
        if (pads->getTrg(0) & mask) return true;
    }
    sMouse* mouse = sMouse::getInstance();
    return mouse && mouse->isClickOnScreen();
}

bool aAdvertise::startMovie() {
    mMovieArc.request(&rArchive::DTI, "rom\\movie\\adv_for", 1);
    // The schedule is a stream schedule; without that class in the program there is
    // nothing to ask for (one line says so, not a missing file).
    if (const ZrDTI* scheduleClass = ZrDTI::findByName("rStreamScheduler")) {
        mSchedule.request(scheduleClass, "movie\\adv_for\\adv_for", 1);
    } else {
        ZrLog::print("%s: no class rStreamScheduler\n", getName());
    }
    const bool archiveIn = mMovieArc.isReady(getName()) && mMovieArc.get();
    const bool scheduleIn = mSchedule.isReady(getName()) && mSchedule.get();

    mpMovie = static_cast<uMovie*>(nFlowArea::createUnit("uAdvMovie", uMovie::DTI, MOVIE_LINE));
    if (scheduleIn && mSchedule.get()->getDTI()->isKindOf(&rScheduler::DTI)) {
        mpScheduler = static_cast<uScheduler*>(nFlowArea::createUnit("uStreamScheduler", uScheduler::DTI, MOVIE_LINE));
        if (mpScheduler) {
            mpScheduler->setResource(static_cast<rScheduler*>(mSchedule.get()));
            mpScheduler->setFrame(0);
            (void)mpScheduler->setPause(false);
        }
    }
    return mpMovie && mpScheduler && archiveIn && scheduleIn;
}

void aAdvertise::move() {
    (void)refreshUnitRef(mpMovie);
    (void)refreshUnitRef(mpScheduler);
    switch (getStep()) {
    case 0:
        setStep(1);
        break;
    case 1: {
        if (mCountdown > 0.0f) {
            const sWorkRate* rates = sWorkRate::getInstance();
            mCountdown -= rates ? rates->getDeltaTime(1) : 1.0f;
            break;
        }
        setStep(2);
        if (sRender* render = sRender::getInstance()) render->setModeWord(0);
        if (startMovie()) {
            mCountdown = INPUT_DELAY;
        } else {
            setStep(4);
        }
        break;
    }
    case 2: {
        // A scheduler that ended under the area would leave it waiting for ever: the
        // movie counts as over.
        if (!mpScheduler || isMovieOver(mpMovie)) {
            setStep(4);
            break;
        }
        // Nothing until the scheduler reports its start.
        if (!mStarted) {
            if (nFlowArea::getValue(mpScheduler, "mStarted", 0) == 0) break;
            mStarted = true;
        }
        if (mCountdown > 0.0f) {
            const sWorkRate* rates = sWorkRate::getInstance();
            mCountdown -= rates ? rates->getDeltaTime(1) : 1.0f;
            break;
        }
        if (isAnyInput()) {
            setStep(3);
            setSubStep(0);
        }
        break;
    }
    case 3: {
        sMediator* hub = sMediator::getInstance();
        if (getSubStep() == 0) {
            if (!hub || !hub->fadeOut(FADE_FRAMES)) {
                setStep(4); // the fade was refused
                break;
            }
            setSubStep(1);
            break;
        }
        if (!hub || hub->isFadeEnd()) setStep(4);
        break;
    }
    case 4:
        if (mpMovie) mpMovie->die();
        if (mpScheduler) mpScheduler->die();
        mpMovie = nullptr;
        mpScheduler = nullptr;
        setStep(5);
        break;
    case 5:
        nFlowArea::killAllUnits();
        nFlowArea::requestArea("aTitle");
        if (sRender* render = sRender::getInstance()) render->setModeWord(2);
        break;
    default:
        break;
    }
}

void aAdvertise::leave() {
    nFlowArea::killAllUnits();
    if (sMediator* hub = sMediator::getInstance()) {
        (void)hub->requestFrameRate(60.0f);
        (void)hub->requestFrameWait(true, false);
    }
    mMovieArc.release();
    mSchedule.release();
}
