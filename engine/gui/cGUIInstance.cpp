#include "engine/gui/cGUIInstance.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrPropertyAccess.h"

ZR_DTI_DEFINE_ABSTRACT(cGUIInstance, ZrObject, 0)
ZR_DTI_DEFINE(cGUIInstRoot, cGUIInstance, ZrDTI::FLAG_HIDDEN)
ZR_DTI_DEFINE(cGUIInstNull, cGUIInstance, 0)
ZR_DTI_DEFINE(cGUIInstScissorMask, cGUIInstNull, 0)
ZR_DTI_DEFINE(cGUIInstAnimation, cGUIInstNull, 0)
ZR_DTI_DEFINE(cGUIInstAnimVariable, cGUIInstAnimation, 0)
ZR_DTI_DEFINE(cGUIInstAnimControl, cGUIInstAnimVariable, 0)
ZR_DTI_DEFINE(cGUIInstMessage, cGUIInstNull, 0)
ZR_DTI_DEFINE(cGUIInstText, cGUIInstMessage, 0)

namespace {

using P = ZrProperty;
using I = cGUIInstance;
using N = cGUIInstNull;

/// Radians as degrees, as the editor shows angles.
constexpr float kDegree = 57.29578f;
float instGetRotationX(void* owner) { return static_cast<N*>(owner)->mRotationX * kDegree; }
float instGetRotationY(void* owner) { return static_cast<N*>(owner)->mRotationY * kDegree; }

} // namespace

void cGUIInstance::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("Instance Property", P::TYPE_PAGEBEGIN, P::ATTR_NOSTORE | P::ATTR_HEADER, this, nullptr);
    list->addAccessor("Visible", P::TYPE_BOOL, 0, this, &ZrPropertyAccess::getFlag<&I::mFlag, 0>, nullptr);
    list->addAccessor("Play", P::TYPE_BOOL, 0, this, &ZrPropertyAccess::getFlag<&I::mFlag, 1>, nullptr);
    list->addAccessor("Mouse Reaction", P::TYPE_BOOL, 0, this, &ZrPropertyAccess::getFlag<&I::mFlag, 2>,
                      &ZrPropertyAccess::setFlag<&I::mFlag, 2>);
    list->addField("", P::TYPE_PAGEEND, P::ATTR_NOSTORE, this, nullptr);
}

void cGUIInstNull::createProperty(ZrPropertyList* list) {
    cGUIInstance::createProperty(list);
    list->addField("Null Property", P::TYPE_PAGEBEGIN, P::ATTR_NOSTORE | P::ATTR_HEADER, this, nullptr);
    list->addAccessor("DrawPass", P::TYPE_U32, 0, this, &ZrPropertyAccess::getBits<&N::mSetting, 0, 4>, nullptr);
    list->addAccessor("DepthState", P::TYPE_U32, 0, this, &ZrPropertyAccess::getBits<&N::mSetting, 4, 4>, nullptr);
    list->addAccessor("Alignment", P::TYPE_U32, 0, this, &ZrPropertyAccess::getBits<&N::mSetting, 8, 4>, nullptr);
    list->addAccessor("ColorControl", P::TYPE_U32, 0, this, &ZrPropertyAccess::getBits<&N::mSetting, 12, 4>, nullptr);
    list->addAccessor("ResolutionAdjust", P::TYPE_U32, 0, this, &ZrPropertyAccess::getBits<&N::mSetting, 16, 4>, nullptr);
    list->addAccessor("ReferencePosition", P::TYPE_BOOL, 0, this, &ZrPropertyAccess::getFlag<&N::mSetting, 24>, nullptr);
    list->addAccessor("ReferenceRotation", P::TYPE_BOOL, 0, this, &ZrPropertyAccess::getFlag<&N::mSetting, 25>, nullptr);
    list->addAccessor("ReferenceScaleX", P::TYPE_U32, 0, this, &ZrPropertyAccess::getBits<&N::mSetting, 26, 2>, nullptr);
    list->addAccessor("ReferenceScaleY", P::TYPE_U32, 0, this, &ZrPropertyAccess::getBits<&N::mSetting, 28, 2>, nullptr);
    list->addAccessor("ReferenceScaleZ", P::TYPE_U32, 0, this, &ZrPropertyAccess::getBits<&N::mSetting, 30, 2>, nullptr);
    list->addAccessor("PosZ", P::TYPE_F32, 0, this, &ZrPropertyAccess::getValue<float, &N::mPosZ>, nullptr);
    list->addAccessor("SclX", P::TYPE_F32, 0, this, &ZrPropertyAccess::getValue<float, &N::mSclX>, nullptr);
    list->addAccessor("SclY", P::TYPE_F32, 0, this, &ZrPropertyAccess::getValue<float, &N::mSclY>, nullptr);
    list->addAccessor("RotationX", P::TYPE_F32, 0, this, &instGetRotationX, nullptr);
    list->addAccessor("RotationY", P::TYPE_F32, 0, this, &instGetRotationY, nullptr);
    list->addAccessor("AmbientColor", P::TYPE_COLOR, 0, this, P::Function(nullptr), &ZrPropertyAccess::setColor<&N::mAmbientColor>);
    list->addAccessor("Saturation", P::TYPE_F32, 0, this, P::Function(nullptr), &ZrPropertyAccess::setValue<float, &N::mSaturation>);
    list->addField("", P::TYPE_PAGEEND, P::ATTR_NOSTORE, this, nullptr);
}
