#include "game/stage/uStageSet.h"

#include "engine/app/sUnit.h"

ZR_DTI_DEFINE(uStageSet, uCoord, 0)
ZR_DTI_DEFINE(uStageSetSwitch, uStageSet, 0)
ZR_DTI_DEFINE(uStageSetSnatch, uStageSet, 0)
ZR_DTI_DEFINE(uStageSetMoveFloor, uStageSet, 0)
ZR_DTI_DEFINE(uStageSetCatapult, uStageSet, 0)
ZR_DTI_DEFINE(uStageSetMob, uStageSet, 0)
ZR_DTI_DEFINE(uStageSetVib, uStageSet, 0)
ZR_DTI_DEFINE(uStageSetThalmund, uStageSet, 0)
ZR_DTI_DEFINE(uStageSetSnatchBase, uStageSet, 0)
ZR_DTI_DEFINE(uHugeStatue, uStageSet, 0)

uint8_t uStageSetMob::sFlag = 0;
int32_t uStageSetThalmund::sRoomNo = -1;
int32_t uStageSetThalmund::sEnterDoor = -1;

uStageSet* uStageSet::findBySetNo(int32_t setNo) {
    sUnit* units = sUnit::getInstance();
    if (!units) return nullptr;
    for (uint32_t line = 0; line < units->getLineNum(); ++line) {
        const sUnit::MoveLine& l = units->getLine(line);
        for (uint32_t i = 0, n = l.countUnits(); i < n; ++i) {
            cUnit* unit = l.getUnitAt(i);
            if (unit && unit->isAlive() && unit->isKindOf(&uStageSet::DTI) && static_cast<uStageSet*>(unit)->mSetNo == setNo)
                return static_cast<uStageSet*>(unit);
        }
    }
    return nullptr;
}

void uStageSetSnatchBase::finish() {
    mEnd = 1;
    if (mpHold && mpHold->isAlive()) mpHold->die();
    mpHold = nullptr;
}

void uHugeStatue::requestStopAt(const ZrVector3& pos, float rotY) {
    mStopPos = pos;
    mStopRotY = rotY;
    mIsMoveStopReq = true;
}

void uHugeStatue::placeAt(const ZrVector3& pos, float rotY) {
    mPos = pos;
    mRotY = rotY;
    setAngleY(rotY);
    mIsMoveStartReq = false;
    mActPhase = 0;
}
