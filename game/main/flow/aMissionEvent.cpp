#include "game/main/flow/aMissionEvent.h"

#include "engine/app/rScheduler.h"
#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "engine/app/uScheduler.h"
#include "engine/core/ZrLog.h"
#include "engine/io/cResource.h"
#include "engine/io/rArchive.h"
#include "game/main/flow/aMissionClasses.h"
#include "game/main/flow/nFlowArea.h"
#include "game/main/flow/refreshUnitRef.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/services/sKaldoPad.h"
#include "game/main/services/sKaldoResource.h"
#include "game/screen/uGUI_NowLoading.h"

ZR_DTI_DEFINE(aMissionLeipzig, aMission, 0)
ZR_DTI_DEFINE(aMlpzResult, aMissionResult, 0)
ZR_DTI_DEFINE(aMissionTGS, aMission, 0)
ZR_DTI_DEFINE(aMTGSEndDemo, cArea, 0)
ZR_DTI_DEFINE(aMTGSResult, aMissionResult, 0)
ZR_DTI_DEFINE(aMissionVegas, aMission, 0)
ZR_DTI_DEFINE(aMvgsResult, aMissionResult, 0)

namespace {

constexpr uint32_t DIP_TIME_LIMIT_OFF = 78;
constexpr uint32_t DIP_LAST_10_SECONDS = 79;
constexpr uint32_t DIP_LAST_0_SECOND = 80;

} // namespace

// --- Leipzig ------------------------------------------------------------------------------------

const uint8_t* aMissionLeipzig::getRoomScript() { return nMissionData::getRoomScript(MISSION_NO, nMissionData::getScenario()); }
const uint8_t* aMissionLeipzig::getMissionScript() {
    return nMissionData::getMissionScript(MISSION_NO, nMissionData::getScenario());
}
const char* aMissionLeipzig::getDemoArchiveName(uint32_t index) { return nMissionData::getDemo(MISSION_NO, index).mArchive; }
const char* aMissionLeipzig::getDemoSceneName(uint32_t index) { return nMissionData::getDemo(MISSION_NO, index).mScene; }
void aMissionLeipzig::finish() { nMissionData::requestArea(*this, "aMlpzResult"); }
void aMissionLeipzig::toMissionSelect() { nMissionData::requestArea(*this, "aTitle"); }

void aMissionLeipzig::startMission() {
    if (getGameInt("mEventWork", 0, 0) == 0) {
        nMissionData::startMissionAtFirstRoom(*this, MISSION_NO);
        if (sMediator* hub = sMediator::getInstance()) hub->startSecretTimer(COUNTDOWN_FRAMES);
        return;
    }
    nMissionData::startMission(*this, MISSION_NO, "aRoom105", 0);
    setEventFlag(NO_COUNTDOWN_FLAG);
}

void aMissionLeipzig::updateMissionScript() {
    aMission::updateMissionScript();
    sMediator* hub = sMediator::getInstance();
    if (isEventFlag(NO_COUNTDOWN_FLAG) || !hub) return;
    hub->updateSecretTimer();
    if (sDip::isSwitchOn(DIP_TIME_LIMIT_OFF)) return;
    if (sDip* dip = sDip::getInstance()) {
        if (dip->isOn(DIP_LAST_10_SECONDS)) {
            hub->startSecretTimer(600.0f);
            (void)dip->setSwitch(DIP_LAST_10_SECONDS, false);
        } else if (dip->isOn(DIP_LAST_0_SECOND)) {
            hub->startSecretTimer(0.0f);
            (void)dip->setSwitch(DIP_LAST_0_SECOND, false);
        }
    }
    hub->mSecretTimerOn = true;
    if (hub->mSecretTimer > 0.0f) return;
    // Time is up: the room leaves the mission as after its last room.
    setGameInt("mRoomChgFlg", 1);
    setGameInt("mRoomChgNo", 0xFFF1);
    setGameInt("mEnterDoor", 0);
    setGameInt("mPlPosSetFlg", 1);
}

// --- Vegas --------------------------------------------------------------------------------------

const uint8_t* aMissionVegas::getMissionScript() {
    return nMissionData::getMissionScript(MISSION_NO, nMissionData::getScenario());
}
const char* aMissionVegas::getDemoArchiveName(uint32_t index) { return nMissionData::getDemo(MISSION_NO, index).mArchive; }
const char* aMissionVegas::getDemoSceneName(uint32_t index) { return nMissionData::getDemo(MISSION_NO, index).mScene; }
void aMissionVegas::finish() { nMissionData::requestArea(*this, "aMvgsResult"); }
void aMissionVegas::toMissionSelect() { nMissionData::requestArea(*this, "aTitle"); }
void aMissionVegas::startMission() { nMissionData::startMissionAtFirstRoom(*this, MISSION_NO); }

void aMissionVegas::openTitle() {
    const sKaldoPad* pads = sKaldoPad::getInstance();
    const uint32_t held = pads ? pads->mPadInfo[0].mBtn.on : 0;
    if ((held & SHORTCUT_BUTTONS) != SHORTCUT_BUTTONS) {
        aMission::openTitle();
        return;
    }
    ZrDTI* room = ZrDTI::findByName("aRoom009");
    setNextArea(room, 0);
    setGameInt("mEnterDoor", 0);
    setGameInt("mPlPosSetFlg", 1);
    sArea* areas = sArea::getInstance();
    if (room && areas) areas->requestArea(room);
    else ZrLog::print("%s: no area aRoom009 to request\n", getName());
}

// --- TGS ----------------------------------------------------------------------------------------

const uint8_t* aMissionTGS::getMissionScript() {
    return nMissionData::getMissionScript(MISSION_NO, nMissionData::getScenario());
}
const char* aMissionTGS::getDemoArchiveName(uint32_t index) { return nMissionData::getDemo(MISSION_NO, index).mArchive; }
const char* aMissionTGS::getDemoSceneName(uint32_t index) { return nMissionData::getDemo(MISSION_NO, index).mScene; }
void aMissionTGS::finish() { nMissionData::requestArea(*this, "aMTGSEndDemo"); }
void aMissionTGS::toMissionSelect() { nMissionData::requestArea(*this, "aMTGSResult"); }
void aMissionTGS::startMission() { nMissionData::startMissionAtFirstRoom(*this, MISSION_NO); }

void aMissionTGS::openTitle() {
    aMission* live = getLiveMission();
    (live ? live : this)->gotoNextArea();
}

// --- the coming-soon demo -----------------------------------------------------------------------

aMTGSEndDemo::~aMTGSEndDemo() {
    aMission::releaseArchive(mpArchive);
    aMission::releaseArchive(mpSchedule);
    sMediator* hub = sMediator::getInstance();
    if (hub && mpScheduler && hub->mpDemoScheduler == mpScheduler) hub->mpDemoScheduler = nullptr;
}

ZrDTI* aMTGSEndDemo::getParentDTI() {
    ZrDTI* game = ZrDTI::findByName("aGame");
    return game ? game : &cArea::DTI;
}

bool aMTGSEndDemo::load() {
    sUnit* units = sUnit::getInstance();
    if (!mArchiveRequested) {
        mArchiveRequested = true;
        nFlowArea::clearToBlack();
        if (sMediator* hub = sMediator::getInstance()) hub->releaseFade();
        if (units) units->killAll();
        const char* path = getArchivePath();
        if (!path) return true;
        sKaldoResource* res = sKaldoResource::getInstance();
        mpArchive = res ? res->loadResource(&rArchive::DTI, path, 2) : nullptr;
        if (!mpArchive) {
            ZrLog::print("%s: can't load %s\n", getName(), path);
            return true;
        }
        if (units) {
            cUnit* loading = new uGUI_NowLoading(0.0f);
            if (!units->addUnit(SCREEN_LINE, loading, 0)) delete loading;
        }
        return false;
    }
    if (!mpArchive) return true;
    const uint32_t state = mpArchive->getState();
    if ((state & cResource::STATE_FAILED) != 0) {
        // A demo that cannot load would hold this area in its load step for ever: it is
        // reported, dropped, and the demo is over before it began.
        ZrLog::print("%s: can't load %s\n", getName(), mpArchive->getPath());
        aMission::releaseArchive(mpArchive);
        if (units) units->killAll();
        return true;
    }
    if ((state & cResource::STATE_LOADED) == 0) return false;
    if (units) units->killAll();
    return true;
}

void aMTGSEndDemo::start() {
    sKaldoResource* res = sKaldoResource::getInstance();
    const char* path = getSchedulePath();
    if (path && res) mpSchedule = res->loadResource(&rScheduler::DTI, path, 1);
    sMediator* hub = sMediator::getInstance();
    if (mpSchedule && mpSchedule->isKindOf(&rScheduler::DTI) && (mpSchedule->getState() & cResource::STATE_LOADED) != 0) {
        auto* scheduler = new uScheduler();
        scheduler->setResource(static_cast<rScheduler*>(mpSchedule));
        scheduler->setFrame(0);
        (void)scheduler->setPause(false);
        scheduler->mLoop = false;
        sUnit* units = sUnit::getInstance();
        if (units && units->addUnit(SCHEDULER_LINE, scheduler, 0)) {
            mpScheduler = scheduler;
            if (hub) hub->mpDemoScheduler = scheduler;
        } else {
            delete scheduler;
        }
        if (mpScheduler) (void)nFlowArea::createUnit("uCinemaScope", cUnit::DTI, SCREEN_LINE);
        if (hub) {
            (void)hub->requestFrameRate(30.0f);
            (void)hub->requestFrameWait(false, false);
        }
    }
    aMission::releaseArchive(mpSchedule);
}

void aMTGSEndDemo::move() {
    if (mDone) return;
    refreshUnitRef(mpScheduler);
    if (mpScheduler && mpScheduler->isKindOf(&uScheduler::DTI)) {
        const auto* scheduler = static_cast<const uScheduler*>(mpScheduler);
        const sKaldoPad* pads = sKaldoPad::getInstance();
        const bool startReleased = pads && (pads->mPadInfo[0].mBtn.rel & START_BUTTON) != 0;
        if (scheduler->getFrame() < scheduler->getLength() && !startReleased) return;
    }
    mDone = true;
    aMission::releaseArchive(mpArchive);
    if (sUnit* units = sUnit::getInstance()) units->killAll();
    if (sMediator* hub = sMediator::getInstance()) {
        hub->mpDemoScheduler = nullptr;
        (void)hub->requestFrameRate(60.0f);
        (void)hub->requestFrameWait(true, false);
    }
    mpScheduler = nullptr;
    requestNextArea();
}

void aMTGSEndDemo::requestNextArea() {
    if (!aMission::requestAreaByName("aMTGSResult")) ZrLog::print("%s: no area aMTGSResult to request\n", getName());
}

// --- the trade-show result ----------------------------------------------------------------------

void aMTGSResult::move() { requestNextArea(); }

void aMTGSResult::requestNextArea() {
    if (!aMission::requestAreaByName("aTitle")) ZrLog::print("%s: no area aTitle to request\n", getName());
}
