#include "game/main/flow/aAdvertise.h"

#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "game/main/flow/aKaldo.h"
#include "game/main/flow/nFlowArea.h"
#include "game/main/flow/aTitle.h"
#include "game/main/sMediator.h"

ZR_DTI_DEFINE(aAdvertise, cArea, 0)

ZrDTI* aAdvertise::getParentDTI() { return &aKaldo::DTI; }

void aAdvertise::start() {
    if (sMediator* hub = sMediator::getInstance()) {
        (void)hub->requestFrameRate(30.0f);
        (void)hub->requestFrameWait(false, false);
    }
    nFlowArea::killAllUnits();
}

void aAdvertise::move() {
    switch (mRno & 0xFF) {
    case 0: mRno = (mRno & ~0xFFu) | 1; break;
    case 1: mRno = (mRno & ~0xFFu) | 4; break; // the movie cannot be made: back to the title
    case 4: mRno = (mRno & ~0xFFu) | 5; break;
    case 5:
        nFlowArea::killAllUnits();
        if (sArea* areas = sArea::getInstance()) areas->requestArea(&aTitle::DTI);
        break;
    default: break;
    }
}

void aAdvertise::leave() {
    nFlowArea::killAllUnits();
    if (sMediator* hub = sMediator::getInstance()) {
        (void)hub->requestFrameRate(60.0f);
        (void)hub->requestFrameWait(true, false);
    }
}
