#include "game/screen/uLoadMessage.h"

#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(uLoadMessage, cUnit, 0)

uLoadMessage::uLoadMessage(int32_t arg) : mArg(arg) {
    ZR_STAND_IN("uLoadMessage::uLoadMessage");
}

uLoadMessage::~uLoadMessage() = default;
