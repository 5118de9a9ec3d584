#include "engine/gui/sGUI.h"

#include "engine/core/ZrFixedCount.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrStandIn.h"
#include "engine/core/ZrPropertyAccess.h"
#include "engine/io/cResource.h"

ZR_DTI_DEFINE(sGUI, cSystem, 0)

sGUI* sGUI::spInstance = nullptr;

namespace {

using P = ZrProperty;

sGUI* guiSelf(void* owner) { return static_cast<sGUI*>(owner); }
uint32_t guiGetLanguage(void* owner, uint32_t i) {
    return i < sGUI::LANGUAGE_NUM ? guiSelf(owner)->mLanguageTable[i] : 0;
}
uint32_t guiGetLanguageNum(void*) { return sGUI::LANGUAGE_NUM; }
ZrObject* guiGetFontSlot(void* owner, uint32_t i) {
    return i < sGUI::FONT_SLOT_NUM ? guiSelf(owner)->mpFontSlot[i] : nullptr;
}
static_assert(sGUI::FONT_SLOT_NUM == 8, "the font slots are counted by the engine's fixed count");

} // namespace

void sGUI::createProperty(ZrPropertyList* list) {
    cSystem::createProperty(list);
    ZrProperty language = ZrProperty::accessor("Language", P::TYPE_U32, P::ATTR_ARRAY, this, &guiGetLanguage, nullptr);
    language.mpCountFunction = P::fn(&guiGetLanguageNum);
    list->addCopy(language);
    ZrProperty slot;
    slot.initCustomAccessor(this, "FontSlot", "resource", P::fn(&guiGetFontSlot), nullptr,
                            P::ATTR_ARRAY | P::ATTR_ACCESSOR, P::fn(&getFixedCount8), nullptr);
    list->addCopy(slot);
    list->addAccessor("UseSystemFont", P::TYPE_BOOL, 0, this, &ZrPropertyAccess::getFlag<&sGUI::mFontFlag, 1>, nullptr);
    list->addAccessor("UseIconFontFilter", P::TYPE_BOOL, 0, this, &ZrPropertyAccess::getFlag<&sGUI::mFontFlag, 0>, nullptr);
}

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
