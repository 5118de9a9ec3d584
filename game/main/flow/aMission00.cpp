#include "game/main/flow/aMission00.h"

#include "game/main/sMediator.h"

ZR_DTI_DEFINE(aMission00, aMission, 0)

void aMission00::startMission() {
    if (sMediator* hub = sMediator::getInstance()) hub->mMissionNo = 0;
    aMission::startMission();
}
