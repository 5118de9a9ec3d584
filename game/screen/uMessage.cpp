#include "game/screen/uMessage.h"

#include "engine/app/sUnit.h"
#include "game/main/services/sMessage.h"

ZR_DTI_DEFINE(uMessage, cUnit, 0)

bool uMessage::open(uint32_t slot) {
    mSlot = slot;
    sUnit* units = sUnit::getInstance();
    return units && units->addUnit(sMessage::MESSAGE_UNIT_LINE, this, 0);
}

void uMessage::draw(cDraw* context) {
    if (sMessage* m = sMessage::getInstance()) m->drawList(context, this, mSlot);
}
