#include "engine/collision/cCollisionNodeGroup.h"

#include "engine/collision/cCollisionNode.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"

#include <cfloat>
#include <cmath>

ZR_DTI_DEFINE(nCollision::cCollisionNodeGroup, ZrObject, 0)

namespace nCollision {

cCollisionNodeGroup::cCollisionNodeGroup()
    : mAreaAABB{ZrVector3(FLT_MAX, FLT_MAX, FLT_MAX), ZrVector3(-FLT_MAX, -FLT_MAX, -FLT_MAX)} {
    mGroupNodeArray.mAutoDelete = false;
}

void cCollisionNodeGroup::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("mAreaAABB", ZrProperty::TYPE_AABB, 0, this, &mAreaAABB);
    list->addField("mGroupNodeArray", ZrProperty::TYPE_CLASS, 0, this, &mGroupNodeArray);
}

bool cCollisionNodeGroup::addNode(cCollisionNode* node) {
    if (!node) return false;
    const ZrAABB& b = node->mBoundingAABB;
    ZrAABB area = b;
    if (mGroupNodeArray.mLength != 0) {
        if (!isOverlap(mAreaAABB, b)) return false;
        const ZrAABB& a = mAreaAABB;
        area.minpos = ZrVector3(std::fmin(a.minpos.x, b.minpos.x), std::fmin(a.minpos.y, b.minpos.y),
                                std::fmin(a.minpos.z, b.minpos.z));
        area.maxpos = ZrVector3(std::fmax(a.maxpos.x, b.maxpos.x), std::fmax(a.maxpos.y, b.maxpos.y),
                                std::fmax(a.maxpos.z, b.maxpos.z));
    }
    if (!mGroupNodeArray.append(node)) return false;
    mAreaAABB = area;
    mAreaAABB.minpos.w = mAreaAABB.maxpos.w = 0;
    return true;
}

void cCollisionNodeGroup::reset() {
    mGroupNodeArray.mLength = 0;
    mAreaAABB = ZrAABB{ZrVector3(FLT_MAX, FLT_MAX, FLT_MAX), ZrVector3(-FLT_MAX, -FLT_MAX, -FLT_MAX)};
}

cCollisionNode* cCollisionNodeGroup::getNode(uint32_t index) const {
    return static_cast<cCollisionNode*>(mGroupNodeArray.getAt(index));
}

} // namespace nCollision
