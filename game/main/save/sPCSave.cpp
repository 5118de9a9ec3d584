#include "game/main/save/sPCSave.h"

#include "engine/core/ZrStandIn.h"
#include "platform/window/ZrPlatformWindow.h"

ZR_DTI_DEFINE(sPCSave, cSystem, 0)

sPCSave* sPCSave::spInstance = nullptr;

sPCSave::sPCSave() {
    spInstance = this;
    ZR_STAND_IN("sPCSave::sPCSave");
}

sPCSave::~sPCSave() {
    if (spInstance == this) spInstance = nullptr;
}

int32_t sPCSave::loadFromCommandLine(const char*) {
    ZR_STAND_IN("sPCSave::loadFromCommandLine");
    // No save file can be read yet: a named one fails to load.
    return -1;
}

void sPCSave::showLoadFailed() {
    ZrLog::print("Load failed.\n");
    ZrPlatformWindow::showMessageBox("", "Load failed.", nullptr);
}
