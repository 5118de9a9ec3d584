#include "game/main/flow/aGameOver.h"

#include "engine/app/cUnit.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "game/main/flow/aMission.h"
#include "game/main/flow/nFlowArea.h"
#include "game/main/flow/refreshUnitRef.h"
#include "game/main/sMediator.h"
#include "game/screen/uKaldoGUI.h"

ZR_DTI_DEFINE(aGameOver, cArea, 0)

uint32_t aGameOver::Status = 0;

namespace {

void gameOverToMissionSelect() {
    if (aMission* mission = aMission::getLiveMission()) mission->toMissionSelect();
}

} // namespace

aGameOver::aGameOver() { Status = STATUS_NONE; }

ZrDTI* aGameOver::getParentDTI() { return &aMission::DTI; }

void aGameOver::createProperty(ZrPropertyList* list) {
    cArea::createProperty(list);
    using P = ZrProperty;
    list->addField("mNextRno", P::TYPE_U8, 0, this, &mNextRno);
    list->addField("Status", P::TYPE_U32, 0, this, &Status);
}

void aGameOver::start() {
    nFlowArea::killAllUnits();
    if (sMediator* hub = sMediator::getInstance()) hub->resetMaxFrameRate();
}

void aGameOver::leave() {
    if (sMediator* hub = sMediator::getInstance()) hub->releaseScreenCapture();
    nFlowArea::killAllUnits();
}

void aGameOver::moveNotice() {
    if (getSubStep() == 0) {
        mpYouDied = nFlowArea::createUnit("uYouDied", cUnit::DTI, NOTICE_LINE);
        mNextRno = 2;
        setSubStep(1);
        if (mpYouDied) return;
    }
    // A notice that could not be made, or ended without a choice, would leave the area
    // waiting for ever: the game-over screen follows, as for its second entry.
    (void)refreshUnitRef(mpYouDied);
    if (!mpYouDied && Status == STATUS_NONE) Status = STATUS_NEXT;
}

void aGameOver::moveScreen() {
    if (getSubStep() == 0) {
        mpScreen = static_cast<uKaldoGUI*>(nFlowArea::createUnit("uGUI_GameOver", uKaldoGUI::DTI, SCREEN_LINE));
        setSubStep(1);
        return;
    }
    (void)refreshUnitRef(mpScreen);
    if (!mpScreen) {
        gameOverToMissionSelect();
        return;
    }
    if (!mpScreen->isEnd()) return;
    switch (mpScreen->getResult()) {
    case 0: Status = STATUS_CONTINUE; break;
    case 1: Status = STATUS_RESTART; break;
    case 4: Status = STATUS_TITLE; break;
    default: gameOverToMissionSelect(); break;
    }
    mpScreen->die();
    mpScreen = nullptr;
}

void aGameOver::move() {
    switch (getStep()) {
    case 0:
        if (getSubStep() == 0) {
            mNextRno = 2;
            setSubStep(1);
        } else {
            Status = STATUS_NONE;
            setStep(mNextRno);
            setSubStep(0);
        }
        break;
    case 1:
        moveNotice();
        break;
    case 2:
        moveScreen();
        break;
    default:
        break;
    }
    switch (Status) {
    case STATUS_NEXT:
        Status = STATUS_NONE;
        setStep(mNextRno);
        setSubStep(0);
        break;
    case STATUS_CONTINUE:
        if (aMission* mission = aMission::getLiveMission()) mission->continueFromCheckpoint();
        break;
    case STATUS_RESTART:
        if (aMission* mission = aMission::getLiveMission()) mission->restartMission();
        break;
    case STATUS_TITLE:
        nFlowArea::requestArea("aTitle");
        break;
    default:
        break;
    }
}
