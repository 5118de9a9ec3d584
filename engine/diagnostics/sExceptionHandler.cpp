#include "engine/diagnostics/sExceptionHandler.h"

#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(sExceptionHandler, ZrObject, 0)

sExceptionHandler* sExceptionHandler::spInstance = nullptr;

sExceptionHandler::sExceptionHandler() {
    spInstance = this;
    ZR_STAND_IN("sExceptionHandler::sExceptionHandler");
}

sExceptionHandler::~sExceptionHandler() {
    if (spInstance == this) spInstance = nullptr;
}

void sExceptionHandler::install(uint32_t, uint32_t, uint32_t) {
    ZR_STAND_IN("sExceptionHandler::install");
}

void sExceptionHandler::clear() {
    ZR_STAND_IN("sExceptionHandler::clear");
}

void sExceptionHandler::createMenu(ZrPropertyList*) {
    ZR_STAND_IN("sExceptionHandler::createMenu");
}
