#include "game/stage/uStageSet.h"

#include "engine/app/rScheduler.h"
#include "engine/app/sUnit.h"

ZR_DTI_DEFINE(uStageSet, cUnit, 0)
ZR_DTI_DEFINE(uStageSetScheduler, uStageSet, 0)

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

uStageSetScheduler::uStageSetScheduler(rScheduler* schedule) : mpSdlRes(schedule) {
    if (mpSdlRes) mpSdlRes->addRef();
}

uStageSetScheduler::~uStageSetScheduler() {
    if (mpSdlRes) mpSdlRes->release();
}
