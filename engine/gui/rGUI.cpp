#include "engine/gui/rGUI.h"

#include "engine/core/ZrPropertyList.h"

ZR_DTI_DEFINE(rGUI, cResource, 0)

namespace {

using P = ZrProperty;

uint32_t guiGetWord(void* owner, uint32_t i) { return static_cast<rGUI*>(owner)->mAttribute[i]; }
uint8_t guiUseAlphaMask(void* owner) { return guiGetWord(owner, 0) & 1; }
uint8_t gui3D(void* owner) { return (guiGetWord(owner, 0) >> 1) & 1; }
uint32_t guiBaseZ(void* owner) { return (guiGetWord(owner, 1) >> 1) & 3; }
uint32_t guiFrameRateMode(void* owner) { return (guiGetWord(owner, 1) >> 3) & 1; }
uint32_t guiLanguageSettingNo(void* owner) { return (guiGetWord(owner, 1) >> 4) & 3; }

} // namespace

void rGUI::createProperty(ZrPropertyList* list) {
    cResource::createProperty(list);
    // The setters come with the layouts' loader; until then the entries only read.
    list->addAccessor("UseAlphaMask", P::TYPE_BOOL, 0, this, &guiUseAlphaMask, nullptr);
    list->addAccessor("BaseZ", P::TYPE_U32, 0, this, &guiBaseZ, nullptr);
    list->addAccessor("FrameRateMode", P::TYPE_U32, 0, this, &guiFrameRateMode, nullptr);
    list->addAccessor("LanguageSettingNo", P::TYPE_U32, 0, this, &guiLanguageSettingNo, nullptr);
    list->addAccessor("3D", P::TYPE_BOOL, P::ATTR_READONLY, this, &gui3D, nullptr);
}
