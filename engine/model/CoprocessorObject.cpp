#include "engine/model/CoprocessorObject.h"

#include "engine/core/ZrPropertyList.h"

ZR_DTI_DEFINE(CoprocessorObject, ZrObject, 0)

void CoprocessorObject::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("mBehavior", ZrProperty::TYPE_U32, 0, this, &mBehavior);
    list->addField("mSizeLS", ZrProperty::TYPE_U32, 0, this, &mSizeLS);
}
