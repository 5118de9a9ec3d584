#include "engine/gui/sGUI.h"

#include "engine/core/ZrStandIn.h"

ZR_DTI_DEFINE(sGUI, cSystem, 0)

sGUI* sGUI::spInstance = nullptr;

sGUI::sGUI() : sGUI(SetupParam{}) {}

sGUI::sGUI(const SetupParam& param) {
    spInstance = this;
    mSetup = param;
    ZR_STAND_IN("sGUI::sGUI");
}

sGUI::~sGUI() {
    if (spInstance == this) spInstance = nullptr;
}

void sGUI::beginFrame() {
    ZR_STAND_IN("sGUI::beginFrame");
}

void sGUI::move() {
    ZR_STAND_IN("sGUI::move");
}

void sGUI::submit() {
    ZR_STAND_IN("sGUI::submit");
}

void sGUI::popFinished() {
    ZR_STAND_IN("sGUI::popFinished");
}

void sGUI::clear() {
    ZR_STAND_IN("sGUI::clear");
}
