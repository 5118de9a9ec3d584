#include "engine/app/sTool.h"

#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(sTool, cSystem, 0)

sTool* sTool::spInstance = nullptr;

sTool::sTool(uint32_t workSize) : mWorkSize(workSize) {
    spInstance = this;
    ZR_STAND_IN("sTool::sTool");
}

sTool::~sTool() {
    if (spInstance == this) spInstance = nullptr;
}

void sTool::beginFrame() {}

void sTool::move() {
    ZR_STAND_IN("sTool::move");
}

void sTool::createMenu(ZrPropertyList*) {
    ZR_STAND_IN("sTool::createMenu");
}
