#include "game/main/flow/nFlowMessage.h"

#include "engine/core/ZrLog.h"
#include "engine/io/cResource.h"
#include "engine/render/scene/rTexture.h"
#include "game/main/services/sKaldoResource.h"
#include "game/main/services/sMessage.h"

cResource* nFlowMessage::loadFont(const char* areaName, const char* path) {
    sKaldoResource* resources = sKaldoResource::getInstance();
    cResource* font = resources ? resources->loadResource(&rTexture::DTI, path, 1) : nullptr;
    // A copy another request still loads is not ready to be drawn with either.
    if (font && !(font->getState() & cResource::STATE_LOADED)) {
        font->release();
        font = nullptr;
    }
    if (!font) ZrLog::print("%s: can't load font %s\n", areaName, path);
    return font;
}

bool nFlowMessage::openWindow(const char* areaName, uint32_t slot, const char* path, cResource* font) {
    sMessage* messages = sMessage::getInstance();
    if (!messages) return false;
    if (messages->openWindow(path, slot, font)) return true;
    ZrLog::print("%s: can't load %s\n", areaName, path);
    return false;
}
