#include "game/main/services/sMessage.h"

#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(sMessage, cSystem, 0)

sMessage* sMessage::spInstance = nullptr;

sMessage::sMessage() {
    spInstance = this;
    ZR_STAND_IN("sMessage::sMessage");
}

sMessage::~sMessage() {
    if (spInstance == this) spInstance = nullptr;
}

void sMessage::clearRequests() {
    ZR_STAND_IN("sMessage::clearRequests");
}

void sMessage::move() {
    ZR_STAND_IN("sMessage::move");
}

void sMessage::clear() {
    ZR_STAND_IN("sMessage::clear");
}
