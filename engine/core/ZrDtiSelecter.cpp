#include "engine/core/ZrDtiSelecter.h"

#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrString.h"

ZR_DTI_DEFINE(ZrDtiSelecter, ZrObject, 0)

namespace {

using P = ZrProperty;

const char* getNameProperty(void* owner) { return static_cast<ZrDtiSelecter*>(owner)->getDtiName(); }
void setNameProperty(void* owner, const ZrString* name) { static_cast<ZrDtiSelecter*>(owner)->setDtiName(name); }
uint32_t getIdProperty(void* owner) { return static_cast<ZrDtiSelecter*>(owner)->getDtiID(); }
void setIdProperty(void* owner, uint32_t id) { static_cast<ZrDtiSelecter*>(owner)->setDtiID(id); }

}  // namespace

const char* ZrDtiSelecter::getDtiName() const { return mpSelected ? mpSelected->getName() : "-"; }

void ZrDtiSelecter::setDtiName(const ZrString* name) {
    setDTI(ZrDTI::findByName(name ? name->getText() : "", &ZrDTI::sRoot));
}

uint32_t ZrDtiSelecter::getDtiID() const { return mpSelected ? mpSelected->getId() : 0; }

void ZrDtiSelecter::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    // The drop-down list and the id field both edit the id; only the name field is
    // ever stored, so a file keeps the class by name.
    list->addAccessor("DtiDropDownList", P::TYPE_U32, P::ATTR_NOSTORE, this, &getIdProperty, &setIdProperty);
    list->addField("EditDTIInfo", P::TYPE_GROUP, P::ATTR_HEADER | P::ATTR_NOSTORE, this, nullptr);
    list->addAccessor("EditDtiName", P::TYPE_STRING, P::ATTR_READONLY, this, &getNameProperty, &setNameProperty);
    list->addAccessor("EditDtiID", P::TYPE_U32, P::ATTR_NOSTORE | P::ATTR_READONLY, this, &getIdProperty,
                      &setIdProperty);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
}
