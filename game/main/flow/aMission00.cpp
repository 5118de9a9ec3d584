#include "game/main/flow/aMission00.h"

#include "game/main/flow/aMissionClasses.h"
#include "game/main/sMediator.h"

ZR_DTI_DEFINE(aMission00, aMission, 0)

void aMission00::startMission() {
    if (sMediator* hub = sMediator::getInstance()) hub->mMissionNo = 0;
    aMission::startMission();
}

const uint8_t* aMission00::getMissionScript() { return nMissionData::getMissionScript(0, 0); }
