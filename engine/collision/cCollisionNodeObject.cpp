#include "engine/collision/cCollisionNodeObject.h"

#include "engine/collision/cGeometryExpansion.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"

#include <cstdint>

ZR_DTI_DEFINE(nCollision::cCollisionNodeObject, nCollision::cCollisionNode, 0)

namespace nCollision {

namespace {

using P = ZrProperty;

cCollisionNodeObject* self(void* owner) {
    return static_cast<cCollisionNodeObject*>(owner);
}

uint8_t getSetup(void* owner) {
    return self(owner)->isSetup() ? 1 : 0;
}
// The callback is registered in code only; the entry just shows whether it is.
void setSetup(void*, uint8_t) {}

// The user object's address for display; the entry's type holds its low 32 bits.
uint32_t getUserDataAddress(void* owner) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(self(owner)->mpUserDataPtr));
}

} // namespace

cCollisionNodeObject::cCollisionNodeObject() : cCollisionNode(&cGeometryExpansion::DTI) {}

cCollisionNodeObject::~cCollisionNodeObject() {
    if (AutoDelete)
        delete mpUserDataPtr;
}

void cCollisionNodeObject::addCallbackProperty(ZrPropertyList*) {}

void cCollisionNodeObject::createProperty(ZrPropertyList* list) {
    cCollisionNode::createProperty(list);
    list->addField("Owner", P::TYPE_CLASSREF, P::ATTR_REFERENCE, this, &Owner);
    list->addField("CallbackRegist", P::TYPE_GROUP, 0, this, nullptr);
    list->addAccessor("setup", P::TYPE_BOOL, P::ATTR_NOSTORE, this, &getSetup, &setSetup);
    addCallbackProperty(list);
    list->addField("FilterParam[Group]", P::TYPE_GROUP, 0, this, nullptr);
    list->addField("Group", P::TYPE_U32, 0, this, &Group);
    list->addField("Group(Bit)", P::TYPE_U32, P::ATTR_NOSTORE, this, &Group);
    list->addField("FilterParam[Attribute]", P::TYPE_GROUP, 0, this, nullptr);
    list->addField("Attribute", P::TYPE_U32, 0, this, &Attribute);
    list->addField("Attribute(Bit)", P::TYPE_U32, P::ATTR_NOSTORE, this, &Attribute);
    list->addField("UserData", P::TYPE_GROUP, 0, this, nullptr);
    list->addAccessor("ZrObject* ", P::TYPE_U32, P::ATTR_NOSTORE | P::ATTR_REFERENCE, this,
                      &getUserDataAddress, nullptr);
    list->addField("mpUserDataPtr", P::TYPE_CLASSREF, 0, this, &mpUserDataPtr);
    list->addField("u32 ", P::TYPE_U32, 0, this, &mUserValue);
    list->addField("AutoDelete", P::TYPE_BOOL, 0, this, &AutoDelete);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
}

} // namespace nCollision
