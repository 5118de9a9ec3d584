#include "engine/gui/cGUIVariable.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrPropertyAccess.h"

ZR_DTI_DEFINE_ABSTRACT(cGUIVariable, ZrObject, 0)
ZR_DTI_DEFINE(cGUIVarInt, cGUIVariable, 0)
ZR_DTI_DEFINE(cGUIVarFloat, cGUIVariable, 0)

namespace {
using P = ZrProperty;
} // namespace

void cGUIVarInt::createProperty(ZrPropertyList* list) {
    cGUIVariable::createProperty(list);
    using C = cGUIVarInt;
    list->addAccessor("InitValue", P::TYPE_S32, 0, this, P::Function(nullptr), &ZrPropertyAccess::setValue<uint32_t, &C::mInitValue>);
    list->addAccessor("MaxValue", P::TYPE_S32, 0, this, P::Function(nullptr), &ZrPropertyAccess::setValue<uint32_t, &C::mMaxValue>);
}

void cGUIVarFloat::createProperty(ZrPropertyList* list) {
    cGUIVariable::createProperty(list);
    using C = cGUIVarFloat;
    list->addAccessor("Value", P::TYPE_F32, 0, this, &ZrPropertyAccess::getValue<float, &C::mValue>, nullptr);
    list->addAccessor("InitValue", P::TYPE_F32, 0, this, P::Function(nullptr), &ZrPropertyAccess::setValue<float, &C::mInitValue>);
    list->addAccessor("MaxValue", P::TYPE_F32, 0, this, P::Function(nullptr), &ZrPropertyAccess::setValue<float, &C::mMaxValue>);
    list->addAccessor("MinValue", P::TYPE_F32, 0, this, P::Function(nullptr), &ZrPropertyAccess::setValue<float, &C::mMinValue>);
}
