#include "game/main/aMissionSelect.h"

#include "engine/app/sUnit.h"
#include "game/main/flow/aGame.h"
#include "game/main/flow/aMission.h"
#include "game/main/flow/nFlowArea.h"
#include "game/main/flow/refreshUnitRef.h"
#include "game/main/sMediator.h"
#include "game/main/save/sSave.h"
#include "game/screen/uGUI_MissionSelect.h"

ZR_DTI_DEFINE(aMissionSelect, cArea, 0)

ZrDTI* aMissionSelect::getParentDTI() { return &aGame::DTI; }

bool aMissionSelect::load() {
    nFlowArea::clearToBlack();
    mRno &= ~0xFFu;
    return true;
}

void aMissionSelect::start() {
    mRno = 0;
    mpSelectScreen = nullptr;
    if (sMediator* hub = sMediator::getInstance()) hub->resetMaxFrameRate();
    nFlowArea::touchDefaultCube();
}

void aMissionSelect::leave() { nFlowArea::killAllUnits(); }

bool aMissionSelect::isScreenKindOf(const ZrDTI* dti) const {
    return mpSelectScreen && dti && mpSelectScreen->getDTI()->isKindOf(dti);
}

void aMissionSelect::move() {
    switch (getStep()) {
    case 0:
        mpSelectScreen = nullptr;
        if (sUnit* units = sUnit::getInstance()) {
            auto* screen = new uGUI_MissionSelect;
            if (screen && units->addUnit(SCREEN_LINE, screen, 0)) {
                mpSelectScreen = screen;
            } else {
                delete screen;
            }
        }
        mRno = (mRno & ~0xFFu) | 1u;
        break;
    case 1: {
        (void)refreshUnitRef(mpSelectScreen);
        int32_t r = 1, v = 0;
        uint8_t scenario = 0;
        if (mpSelectScreen) {
            if (!mpSelectScreen->isEnd()) break;
            r = mpSelectScreen->getResult();
            v = mpSelectScreen->getSelectValue();
            scenario = mpSelectScreen->getScenario();
            mpSelectScreen->die();
            mpSelectScreen = nullptr;
        }
        applyChoice(r, v, scenario);
        break;
    }
    default:
        break;
    }
}

void aMissionSelect::applyChoice(int32_t r, int32_t v, uint8_t scenario) {
    sMediator* hub = sMediator::getInstance();
    if (r >= 1 && r <= 7) {
        int32_t mode = 0;
        if (r <= 5) {
            mSelDifficulty = r - 1;
        } else {
            mSelDifficulty = 2;
            mode = r == 6 ? 1 : 2;
        }
        mSelMissionNo = v;
        if (hub) {
            hub->mGameMode = mode;
            hub->mMissionNo = v;
            hub->mGameDifficulty = mSelDifficulty;
        }
        if (sSave* save = sSave::getInstance()) save->setMissionMode(r - 1, scenario);
        if ((v >= 1 && v <= 20) || (v >= 97 && v <= 99)) {
            nFlowArea::requestArea("aMissionBeginDemo");
        } else {
            // Free room play; the benchmark and the survival mode cannot start from here.
            mSelMissionNo = 0;
            nFlowArea::requestArea("aMission00");
        }
    } else if (r == 8) {
        cArea* game = aMission::getGameArea();
        // The survival character: the first or the second of the scenario.
        if (game && game->isKindOf(&aGame::DTI)) static_cast<aGame*>(game)->mSecondChar = v != 0;
        if (hub) {
            hub->mGameDifficulty = 2;
            hub->mGameMode = 0;
            hub->mMissionNo = 50;
        }
        nFlowArea::requestArea("aMissionBeginDemo");
    } else if (r == 9) {
        nFlowArea::requestArea("aDemoDigest");
    }
    // Any other result asks for nothing: the next frame, without a screen, takes result 1
    // and value 0 (free room play).
}
