// The areas around a mission: opening and closing demos, title and result.
#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "engine/core/ZrLog.h"
#include "engine/io/cResource.h"
#include "engine/io/rArchive.h"
#include "engine/io/sResource.h"
#include "engine/render/sRender.h"
#include "game/main/flow/aMission.h"
#include "game/main/flow/aMissionBeginDemo.h"
#include "game/main/flow/aMissionEndDemo.h"
#include "game/main/flow/aMissionResult.h"
#include "game/main/flow/aMissionTitle.h"
#include "game/main/flow/nFlowArea.h"
#include "game/main/save/sSave.h"
#include "game/main/sMediator.h"
#include "game/main/services/sKaldoResource.h"
#include "game/screen/getLanguage.h"

#include <cstdio>
#include <string>

ZR_DTI_DEFINE(aMissionBeginDemo, cArea, 0)
ZR_DTI_DEFINE(aMissionTitle, cArea, 0)
ZR_DTI_DEFINE(aMissionEndDemo, cArea, 0)
ZR_DTI_DEFINE(aMissionResult, cArea, 0)

namespace {

ZrDTI* missionAreasGameDTI() {
    ZrDTI* game = ZrDTI::findByName("aGame");
    return game ? game : &cArea::DTI;
}

/// Requests the area named `name`; one line when there is no such class.
void missionAreasRequest(const char* from, const char* name) {
    if (!aMission::requestAreaByName(name)) ZrLog::print("%s: no area %s to request\n", from, name);
}

int32_t missionAreasScenario() {
    const sMediator* hub = sMediator::getInstance();
    return hub ? hub->mScenario : 0;
}
int32_t missionAreasMission() {
    const sMediator* hub = sMediator::getInstance();
    return hub ? hub->mMissionNo : 0;
}

/// The end of a demo list: the fade released, 60 frames a second asked for again, the
/// renderer out of its cut-scene mode.
void missionAreasDemoEnd() {
    if (sMediator* hub = sMediator::getInstance()) {
        hub->releaseFade();
        (void)hub->requestFrameRate(60.0f);
    }
    if (sRender* render = sRender::getInstance()) {
        render->mCutSceneFlag = 0;
        render->setModeWord(2);
    }
}

bool missionAreasSettled(const cResource* r) {
    return !r || (r->getState() & (cResource::STATE_LOADED | cResource::STATE_FAILED)) != 0;
}

} // namespace

// --- begin demo -------------------------------------------------------------------------

ZrDTI* aMissionBeginDemo::getParentDTI() { return missionAreasGameDTI(); }

const char* aMissionBeginDemo::getMissionAreaName(int32_t no, char* buffer, size_t size) {
    if (no >= 0 && no <= 20) {
        std::snprintf(buffer, size, "aMission%02d", no);
        return buffer;
    }
    switch (no) {
    case 50: return "aVigilspire";
    case 97: return "aMissionLeipzig";
    case 98: return "aMissionVegas";
    case 99: return "aMissionTGS";
    default: return "aMissionSelect";
    }
}

void aMissionBeginDemo::requestNextArea() {
    char buffer[16];
    missionAreasRequest(getName(), getMissionAreaName(missionAreasMission(), buffer, sizeof(buffer)));
}

void aMissionBeginDemo::move() {
    if (mSteps.step(mRno, missionAreasScenario(), missionAreasMission())) {
        missionAreasDemoEnd();
        requestNextArea();
    }
}

// --- end demo ---------------------------------------------------------------------------

ZrDTI* aMissionEndDemo::getParentDTI() { return missionAreasGameDTI(); }

void aMissionEndDemo::requestNextArea() { missionAreasRequest(getName(), "aMissionResult"); }

void aMissionEndDemo::move() {
    if (mSteps.step(mRno, missionAreasScenario(), missionAreasMission())) {
        missionAreasDemoEnd();
        requestNextArea();
    }
}

// --- title ------------------------------------------------------------------------------

ZrDTI* aMissionTitle::getParentDTI() { return &aMission::DTI; }

bool aMissionTitle::load() {
    nFlowArea::clearToBlack();
    return true;
}

void aMissionTitle::start() { mFirstTutorial = false; }

void aMissionTitle::move() {
    // Steps 0-2 show the pages and the start screen; without them the answer is 0 (start).
    const uint32_t step = (mRno >> 8) & 0xFF;
    if (step < 3) {
        mRno = (mRno & 0xFFFF00FFu) | ((step + 1) << 8);
        return;
    }
    if (step == 3) {
        requestNextArea();
        mRno = (mRno & 0xFFFF00FFu) | (4u << 8);
    }
}

void aMissionTitle::leave() {
    if (sUnit* units = sUnit::getInstance()) units->killAll();
}

void aMissionTitle::requestNextArea() {
    if (aMission* mission = aMission::getLiveMission()) mission->gotoNextArea();
}

// --- result -----------------------------------------------------------------------------

aMissionResult::~aMissionResult() {
    aMission::releaseArchive(mpResultGuiArc);
    aMission::releaseArchive(mpClearArc);
}

ZrDTI* aMissionResult::getParentDTI() { return missionAreasGameDTI(); }

bool aMissionResult::load() {
    static const char* const kLanguage[] = {"jpn", "eng", "ger", "fre", "spa", "ita"};
    const uint32_t step = mRno & 0xFF;
    auto set = [this](uint32_t s) { mRno = (mRno & ~0xFFu) | s; };
    sKaldoResource* res = sKaldoResource::getInstance();
    switch (step) {
    case 0:
        if (sResource* r = sResource::getInstance(); r && r->isLoading()) return false;
        set(1);
        return false;
    case 1: {
        const int32_t lang = getLanguage();
        const char* suffix = lang >= 0 && lang < 6 ? kLanguage[lang] : "eng";
        const int32_t mission = missionAreasMission();
        std::string path;
        if (mission == 50) path = std::string("rom\\gui\\qv\\qv_result_00_") + suffix;
        if (mission == sMediator::BENCHMARK_MISSION) path = std::string("rom_pc\\gui\\bench_result_") + suffix;
        if (res && !path.empty()) mpResultGuiArc = res->loadResource(&rArchive::DTI, path.c_str(), 2);
        set(2);
        return false;
    }
    case 2:
        if (!missionAreasSettled(mpResultGuiArc)) return false;
        if (res) mpClearArc = res->loadResource(&rArchive::DTI, "rom\\id\\mclear_etc", 2);
        set(3);
        return false;
    case 3:
        if (!missionAreasSettled(mpClearArc)) return false;
        set(0);
        return true;
    default:
        return false;
    }
}

void aMissionResult::start() {
    const sMediator* hub = sMediator::getInstance();
    sSave* save = sSave::getInstance();
    if (!hub || !save) return;
    const int32_t mission = hub->mMissionNo;
    if (mission < 1 || mission > 20) return;
    int32_t difficulty = hub->mGameDifficulty;
    if (hub->mGameMode == 1) difficulty = 5;
    else if (hub->mGameMode == 2) difficulty = 6;
    else if (hub->mGameMode != 0) return;
    if (static_cast<uint32_t>(mission) >= save->getClearMission(static_cast<uint32_t>(difficulty), hub->mScenario))
        save->setClearMission(static_cast<uint32_t>(mission), static_cast<uint32_t>(difficulty), hub->mScenario);
}

void aMissionResult::move() {
    // The result screens answer nothing until they exist: the result leaves at once.
    if (((mRno >> 8) & 0xFF) != 0) return;
    mRno |= 1u << 8;
    if (missionAreasMission() == sMediator::BENCHMARK_MISSION)
        missionAreasRequest(getName(), "aTitle");
    else
        requestNextArea();
}

void aMissionResult::requestNextArea() { missionAreasRequest(getName(), "aMissionSelect"); }
