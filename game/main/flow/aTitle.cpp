#include "game/main/flow/aTitle.h"

#include "engine/app/sArea.h"
#include "engine/app/sMain.h"
#include "engine/app/sUnit.h"
#include "engine/app/sVibration.h"
#include "engine/io/rArchive.h"
#include "engine/io/sResource.h"
#include "engine/render/sRender.h"
#include "game/main/flow/aKaldo.h"
#include "game/main/flow/nFlowArea.h"
#include "game/main/flow/refreshUnitRef.h"
#include "game/main/sMediator.h"
#include "game/main/sWorkRate.h"
#include "game/main/save/sSave.h"
#include "game/main/services/sKaldoPad.h"
#include "game/screen/isAllUnitsGone.h"
#include "game/screen/uGUI_Title.h"

#include <cstdio>

ZR_DTI_DEFINE(aTitle, cArea, 0)

namespace {

constexpr uint32_t kTitleScreenLine = 6;

} // namespace

ZrDTI* aTitle::getParentDTI() { return &aKaldo::DTI; }

bool aTitle::load() {
    const char* name = getName();
    switch (getStep()) {
    case 0:
        if (sRender* render = sRender::getInstance()) render->setModeWord(2);
        if (sKaldoPad* pads = sKaldoPad::getInstance()) pads->mPadInfo[0].vibStop();
        if (sVibration* vibration = sVibration::getInstance()) vibration->stopAll();
        nFlowArea::killAllUnits();
        setStep(1);
        return false;
    case 1: {
        sResource* resources = sResource::getInstance();
        if ((!resources || !resources->isLoading()) && isAllUnitsGone()) setStep(2);
        return false;
    }
    case 2:
        if (!mTitleArc.isRequested()) {
            sMediator* hub = sMediator::getInstance();
            if (hub) hub->releaseFade();
            nFlowArea::killAllUnits();
            if (hub) hub->startNowLoading(0.0f);
            nFlowArea::clearToBlack();
            static char path[64];
            std::snprintf(path, sizeof(path), "rom_pc\\gui\\title_00_win%s", uKaldoGUI::getLanguageSuffix());
            mTitleArc.request(&rArchive::DTI, path, 2);
        }
        if (!mTitleArc.isReady(name)) return false;
        mPauseArc.request(&rArchive::DTI, "rom_pc\\id\\pause", 2);
        setStep(3);
        return false;
    case 3:
        if (!mPauseArc.isReady(name)) return false;
        mSoundArc.request(&rArchive::DTI, "rom\\id\\title\\title_sound", 2);
        setStep(4);
        return false;
    case 4:
        if (!mSoundArc.isReady(name)) return false;
        if (sMediator* hub = sMediator::getInstance()) hub->endNowLoading();
        setStep(0);
        return true;
    default:
        return false;
    }
}

void aTitle::start() {
    if (sMediator* hub = sMediator::getInstance()) {
        hub->resetMaxFrameRate();
        hub->mMissionNo = 0;
    }
}

void aTitle::move() {
    switch (getStep()) {
    case 0:
        setStep(1);
        setSubStep(0);
        break;
    case 1:
        setStep(2);
        break;
    case 2:
        moveTitleScreen();
        break;
    case 4: {
        // A new game: the first mission's opening demo (with the game area as its
        // parent) when the title screen chose mission 1, else the game area.
        nFlowArea::killAllUnits();
        sMediator* hub = sMediator::getInstance();
        if (hub && hub->mMissionNo == 1) {
            nFlowArea::requestArea("aMissionBeginDemo");
            if (sSave* save = sSave::getInstance()) hub->setOrbCount(save->mRedOrbCnt);
            hub->setAchievementFlags(0, 0);
        } else {
            nFlowArea::requestArea("aGame");
        }
        // (The mission menu's re-entry flag, cleared here, comes with the mission menu.)
        break;
    }
    case 5:
        nFlowArea::killAllUnits();
        nFlowArea::requestArea("aBmRoom012");
        break;
    case 6: {
        const sWorkRate* rates = sWorkRate::getInstance();
        mQuitCount -= rates ? rates->getDeltaTime(1) : 1.0f;
        if (mQuitCount <= 0.0f)
            if (sMain* main = sMain::getInstance()) main->requestQuit();
        break;
    }
    default:
        break;
    }
}

void aTitle::moveTitleScreen() {
    switch (getSubStep()) {
    case 0:
        mpTitle = nullptr;
        if (sUnit* units = sUnit::getInstance()) {
            mpTitle = new uGUI_Title("gui\\title\\title_00");
            (void)units->addUnit(kTitleScreenLine, mpTitle, 0);
        }
        setSubStep(1);
        break;
    case 1: {
        (void)refreshUnitRef(mpTitle);
        if (!mpTitle) {
            setSubStep(2);
            break;
        }
        if (mpTitle->isEnd()) {
            const int32_t result = mpTitle->getResult();
            mpTitle->die();
            switch (result) {
            case 1: setStep(4); break;
            case 2: setStep(5); break;
            case 3:
                setStep(6);
                mQuitCount = QUIT_DELAY;
                break;
            default:
                setSubStep(2);
                mRno &= ~0xFF0000u;
                break;
            }
            break;
        }
        // The idle rule: only while the screen waits for the player and nothing holds it.
        if (mpTitle->mWaiting == 1) {
            const sMediator* hub = sMediator::getInstance();
            const sKaldoPad* pads = sKaldoPad::getInstance();
            const bool held = (hub && hub->mbNowSaving) || (pads && pads->isGameHold()) || mpTitle->mpChildWindow;
            if (!held && ++mIdleCount > IDLE_LIMIT) {
                mIdleCount = 0;
                setSubStep(2);
            }
        } else {
            mIdleCount = 0;
        }
        break;
    }
    case 2:
        (void)refreshUnitRef(mpTitle);
        nFlowArea::requestArea("aAdvertise");
        break;
    default:
        break;
    }
}

void aTitle::leave() { nFlowArea::killAllUnits(); }
