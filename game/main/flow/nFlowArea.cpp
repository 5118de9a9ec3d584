#include "game/main/flow/nFlowArea.h"

#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "engine/core/ZrDTI.h"
#include "engine/core/ZrLog.h"

void nFlowArea::killAllUnits() {
    if (sUnit* units = sUnit::getInstance()) units->killAll();
}

void nFlowArea::requestArea(const char* name) {
    sArea* areas = sArea::getInstance();
    if (!areas) return;
    if (ZrDTI* dti = ZrDTI::findByName(name)) {
        areas->requestArea(dti);
    } else {
        ZrLog::print("Flow: no area class %s\n", name);
    }
}
