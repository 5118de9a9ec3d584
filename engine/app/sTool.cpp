#include "engine/app/sTool.h"

ZR_DTI_DEFINE(sTool, sToolBase, 0)

sTool* sTool::spInstance = nullptr;

sTool::sTool(uint32_t workSize) : mWorkSize(workSize) { spInstance = this; }

sTool::~sTool() {
    if (spInstance == this) spInstance = nullptr;
}

void sTool::beginFrame() {}

void sTool::move() { sToolBase::move(); }

void sTool::createMenu(ZrPropertyList*) {}
