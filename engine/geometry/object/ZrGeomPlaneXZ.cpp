#include "engine/geometry/object/ZrGeomPlaneXZ.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/geometry/object/ZrGeomShapeUtil.h"

ZR_DTI_DEFINE(ZrGeomPlaneXZ, ZrGeometry, 0)

void ZrGeomPlaneXZ::createProperty(ZrPropertyList* list) {
    ZrGeometry::createProperty(list);
    list->addField("mPlaneXZ", ZrProperty::TYPE_PLANE_XZ, 0, this, &mPlaneXZ);
}

uint32_t ZrGeomPlaneXZ::getStreamFields(const float** fields) const {
    fields[0] = &mPlaneXZ.h;
    return 1;
}

void ZrGeomPlaneXZ::copy(const ZrGeometry& other) {
    if (const auto* o = ZrGeomShapeUtil::asClass<ZrGeomPlaneXZ>(other))
        mPlaneXZ = o->mPlaneXZ;
}
