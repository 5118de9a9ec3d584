#include "engine/geometry/object/ZrGeomAABB4.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/geometry/object/ZrGeomShapeUtil.h"

ZR_DTI_DEFINE(ZrGeomAABB4, ZrGeometry, 0)

using ZrGeomShapeUtil::getLaneMax;
using ZrGeomShapeUtil::getLaneMin;

void ZrGeomAABB4::createProperty(ZrPropertyList* list) {
    ZrGeometry::createProperty(list);
    list->addField("mAABB4", ZrProperty::TYPE_AABB4, 0, this, &mAABB4);
}

uint32_t ZrGeomAABB4::getStreamFields(const float** fields) const {
    const ZrAABB4& b = mAABB4;
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) {
        for (const float* row : {b.minX, b.minY, b.minZ, b.maxX, b.maxY, b.maxZ})
            fields[n++] = &row[i];
    }
    return n;
}

ZrAABB* ZrGeomAABB4::getAABB(ZrAABB* out) const {
    const ZrAABB4& b = mAABB4;
    out->minpos = ZrVector3(getLaneMin(b.minX), getLaneMin(b.minY), getLaneMin(b.minZ));
    out->maxpos = ZrVector3(getLaneMax(b.maxX), getLaneMax(b.maxY), getLaneMax(b.maxZ));
    return out;
}

ZrSphere* ZrGeomAABB4::getCenter(ZrSphere* out) const {
    ZrAABB box;
    *out = ZrGeomShapeUtil::getBoxSphere(*getAABB(&box));
    return out;
}

void ZrGeomAABB4::copy(const ZrGeometry& other) {
    if (const auto* o = ZrGeomShapeUtil::asClass<ZrGeomAABB4>(other))
        mAABB4 = o->mAABB4;
}
