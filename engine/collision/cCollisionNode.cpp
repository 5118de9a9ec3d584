#include "engine/collision/cCollisionNode.h"

#include "engine/collision/cGeometry.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"

ZR_DTI_DEFINE(nCollision::cCollisionNode, nCollision::cObjectBase, 0)

namespace nCollision {

namespace {

using P = ZrProperty;

const char* getElementClassName(void* owner) {
    const ZrDTI* record = static_cast<cCollisionNode*>(owner)->getElementDTI();
    return record ? record->getName() : "NoRegist";
}

} // namespace

uint32_t cCollisionNode::sDefaultColor = 0x00FF00FF;

cCollisionNode::cCollisionNode(ZrDTI* elementClass)
    : mpElementDTI(elementClass && elementClass->isKindOf(&cGeometry::DTI) ? elementClass
                                                                           : nullptr),
      mBoundingAABB{ZrVector3(0, 0, 0), ZrVector3(1, 1, 1)}, mColor(sDefaultColor) {
    mGeometryArray.mAutoDelete = true;
}

cCollisionNode::cCollisionNode() : cCollisionNode(&cGeometry::DTI) {}

void cCollisionNode::createProperty(ZrPropertyList* list) {
    cObjectBase::createProperty(list);
    list->addAccessor("EditDTI", P::TYPE_STRING, P::ATTR_NOSTORE | P::ATTR_READONLY, this,
                      &getElementClassName, nullptr);
    list->addField("GeometryArrayGroup", P::TYPE_GROUP, P::ATTR_NOSTORE | P::ATTR_HEADER, this,
                   nullptr);
    list->addField("GeometryArray", P::TYPE_CLASS, 0, this, &mGeometryArray);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("BoundingAABBPage", P::TYPE_PAGEBEGIN, P::ATTR_NOSTORE, this, nullptr);
    list->addField("BoundingAABBGroup", P::TYPE_GROUP, P::ATTR_NOSTORE | P::ATTR_HEADER, this,
                   nullptr);
    list->addField("BoundingAABB", P::TYPE_AABB, P::ATTR_NOBINARY, this, &mBoundingAABB);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("", P::TYPE_PAGEEND, P::ATTR_NOSTORE, this, nullptr);
}

} // namespace nCollision
