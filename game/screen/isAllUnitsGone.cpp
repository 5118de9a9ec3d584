#include "game/screen/isAllUnitsGone.h"

#include "engine/app/cUnit.h"
#include "engine/app/sUnit.h"

bool isAllUnitsGone() {
    sUnit* units = sUnit::getInstance();
    if (!units) return true;
    for (uint32_t line = 0; line < units->getLineNum(); ++line)
        for (const cUnit* u = units->getLine(line).mpHead; u; u = u->mpNext)
            if (!(u->mBeFlag & cUnit::BE_FIX)) return false;
    return true;
}
