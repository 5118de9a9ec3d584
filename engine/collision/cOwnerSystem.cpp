#include "engine/collision/cOwnerSystem.h"

#include "engine/app/cUnit.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"

ZR_DTI_DEFINE(nCollisionUtil::cOwnerSystem, ZrObject, 0)

namespace nCollisionUtil {

void cOwnerSystem::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("RegistOwner", ZrProperty::TYPE_BOOL, 0, this, &mbRegistered);
}

void cOwnerSystem::registOwner(ZrObject* object) {
    if (!object) return;
    mpOwner = object;
    mbRegistered = 1;
    mbUnit = object->getDTI()->isKindOf(&cUnit::DTI) ? 1 : 0;
}

bool cOwnerSystem::isValid() const {
    if (!mbRegistered) return true;
    if (!mpOwner || !mpOwner->isAlive()) return false;
    if (!mbUnit) return true;
    const auto* unit = static_cast<const cUnit*>(mpOwner);
    // Every move-line bit set: a unit on no line; otherwise one that is made or runs.
    return (unit->mBeFlag & cUnit::BE_LINE_MASK) == cUnit::BE_LINE_MASK || unit->getState() < cUnit::STATE_DYING;
}

} // namespace nCollisionUtil
