#include "engine/gui/uGUI.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/gui/cGUIInstance.h"
#include "engine/core/ZrPropertyAccess.h"

ZR_DTI_DEFINE(uGUI, uCoord, 0)
ZR_DTI_DEFINE(uGUIScheduler, uGUI, 0)
ZR_DTI_DEFINE(uGUISubtitles::Subtitles, ZrObject, 0)
ZR_DTI_DEFINE(uGUISubtitles, uGUI, 0)

namespace {

using P = ZrProperty;
using U = uGUI;

const char* subtitlesGetPath(void* owner) { return static_cast<uGUISubtitles*>(owner)->mMessageResourcePath; }
const char* subtitlesGetIndexName(void* owner) { return static_cast<uGUISubtitles::Subtitles*>(owner)->mIndexName; }

} // namespace

uGUI::~uGUI() {
    delete mpOneFrameHead;
}

void uGUI::move() {
    // The root deletes what hangs below it.
    delete mpOneFrameHead;
    mpOneFrameHead = nullptr;
    mpOneFrameTail = nullptr;
}

void uGUI::createProperty(ZrPropertyList* list) {
    uCoord::createProperty(list);
    list->addField("GUI", P::TYPE_GROUP, P::ATTR_NOSTORE | P::ATTR_HEADER, this, nullptr);
    list->addAccessor("Wait", P::TYPE_BOOL, 0, this, &ZrPropertyAccess::getFlag<&U::mGUIFlag, 1>, &ZrPropertyAccess::setFlag<&U::mGUIFlag, 1>);
    list->addAccessor("VirtualScreen", P::TYPE_BOOL, 0, this, &ZrPropertyAccess::getFlag<&U::mGUIFlag, 2>,
                      &ZrPropertyAccess::setFlag<&U::mGUIFlag, 2>);
    list->addAccessor("UseViewInstance", P::TYPE_BOOL, 0, this, &ZrPropertyAccess::getFlag<&U::mGUIFlag, 3>,
                      &ZrPropertyAccess::setFlag<&U::mGUIFlag, 3>);
    list->addAccessor("DrawStencil", P::TYPE_BOOL, 0, this, &ZrPropertyAccess::getFlag<&U::mGUIFlag, 4>,
                      &ZrPropertyAccess::setFlag<&U::mGUIFlag, 4>);
    list->addAccessor("Manual3DPriority", P::TYPE_BOOL, 0, this, P::Function(nullptr),
                      &ZrPropertyAccess::setFlag<&U::mGUIFlag, 20>);
    list->addAccessor("StencilRef", P::TYPE_U8, 0, this, &ZrPropertyAccess::getValue<uint8_t, &U::mStencilRef>,
                      &ZrPropertyAccess::setValue<uint8_t, &U::mStencilRef>);
    list->addAccessor("ScreenLayer", P::TYPE_U32, 0, this, &ZrPropertyAccess::getValue<uint32_t, &U::mScreenLayer>, nullptr);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
}

void uGUISubtitles::createProperty(ZrPropertyList* list) {
    uGUI::createProperty(list);
    list->addAccessor("MessageResourcePath", P::TYPE_CSTRING, P::ATTR_READONLY, this, &subtitlesGetPath, nullptr);
}

void uGUISubtitles::Subtitles::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addAccessor("IndexName", P::TYPE_CSTRING, P::ATTR_READONLY, this, &subtitlesGetIndexName, nullptr);
}
