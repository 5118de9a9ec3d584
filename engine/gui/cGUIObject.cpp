#include "engine/gui/cGUIObject.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrPropertyAccess.h"

ZR_DTI_DEFINE_ABSTRACT(cGUIObject, ZrObject, 0)
ZR_DTI_DEFINE(cGUIObjRoot, cGUIObject, ZrDTI::FLAG_HIDDEN)
ZR_DTI_DEFINE(cGUIObjColorAdjust, cGUIObject, 0)
ZR_DTI_DEFINE_ABSTRACT(cGUIObj2D, cGUIObject, 0)
ZR_DTI_DEFINE(cGUIObjScissorMask, cGUIObj2D, 0)
ZR_DTI_DEFINE(cGUIObjNull, cGUIObj2D, 0)
ZR_DTI_DEFINE(cGUIObjChildAnimationRoot, cGUIObjNull, ZrDTI::FLAG_HIDDEN)
ZR_DTI_DEFINE(cGUIObjPolygon, cGUIObj2D, 0)
ZR_DTI_DEFINE(cGUIObjTexture, cGUIObjPolygon, 0)
ZR_DTI_DEFINE(cGUIObjTextureSet, cGUIObjTexture, 0)
ZR_DTI_DEFINE(cGUIObjMessage, cGUIObj2D, 0)
ZR_DTI_DEFINE(cGUIObjText, cGUIObjMessage, 0)

namespace {

using P = ZrProperty;
using O = cGUIObject;

uint32_t objGetFontFilter1(void* owner) { return static_cast<cGUIObjMessage*>(owner)->mFontFilter[1]; }

} // namespace

void cGUIObject::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("Object Property", P::TYPE_PAGEBEGIN, P::ATTR_NOSTORE | P::ATTR_HEADER, this, nullptr);
    list->addAccessor("Visible", P::TYPE_BOOL, 0, this, &ZrPropertyAccess::getFlag<&O::mFlag, 0>, nullptr);
    list->addAccessor("Loop", P::TYPE_BOOL, 0, this, &ZrPropertyAccess::getFlag<&O::mFlag, 2>, &ZrPropertyAccess::setFlag<&O::mFlag, 2>);
    list->addAccessor("FixFrame", P::TYPE_BOOL, 0, this, &ZrPropertyAccess::getFlag<&O::mFlag, 3>,
                      &ZrPropertyAccess::setFlag<&O::mFlag, 3>);
    list->addAccessor("Priority", P::TYPE_U32, 0, this, &ZrPropertyAccess::getValue<uint32_t, &O::mPriority>, nullptr);
    list->addAccessor("LoopStartFrame", P::TYPE_U32, 0, this, &ZrPropertyAccess::getValue<uint32_t, &O::mLoopStartFrame>,
                      &ZrPropertyAccess::setValue<uint32_t, &O::mLoopStartFrame>);
    list->addField("", P::TYPE_PAGEEND, P::ATTR_NOSTORE, this, nullptr);
}

void cGUIObjColorAdjust::createProperty(ZrPropertyList* list) {
    cGUIObject::createProperty(list);
    using C = cGUIObjColorAdjust;
    list->addAccessor("AmbientColor", P::TYPE_COLOR, 0, this, P::Function(nullptr), &ZrPropertyAccess::setColor<&C::mAmbientColor>);
    list->addAccessor("Saturation", P::TYPE_F32, 0, this, P::Function(nullptr), &ZrPropertyAccess::setValue<float, &C::mSaturation>);
}

void cGUIObjNull::createProperty(ZrPropertyList* list) {
    cGUIObject::createProperty(list);
    using C = cGUIObjNull;
    list->addAccessor("SclX", P::TYPE_F32, 0, this, &ZrPropertyAccess::getValue<float, &C::mSclX>, nullptr);
    list->addAccessor("SclY", P::TYPE_F32, 0, this, &ZrPropertyAccess::getValue<float, &C::mSclY>, nullptr);
}

void cGUIObjMessage::createProperty(ZrPropertyList* list) {
    cGUIObject::createProperty(list);
    using C = cGUIObjMessage;
    list->addAccessor("Font", P::TYPE_U32, 0, this, &ZrPropertyAccess::getValue<uint32_t, &C::mFont>, nullptr);
    list->addAccessor("FontFilter1", P::TYPE_U32, 0, this, &objGetFontFilter1, nullptr);
}
