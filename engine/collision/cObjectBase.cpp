#include "engine/collision/cObjectBase.h"

#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"

ZR_DTI_DEFINE(nCollision::cObjectBase, ZrObject, 0)

namespace nCollision {

void cObjectBase::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("Active", ZrProperty::TYPE_BOOL, 0, this, &mActive);
}

} // namespace nCollision
