#include "engine/geometry/object/ZrGeomPlane.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/geometry/object/ZrGeomShapeUtil.h"

ZR_DTI_DEFINE(ZrGeomPlane, ZrGeometry, 0)

void ZrGeomPlane::createProperty(ZrPropertyList* list) {
    ZrGeometry::createProperty(list);
    list->addField("mPlane", ZrProperty::TYPE_PLANE, 0, this, &mPlane);
}

uint32_t ZrGeomPlane::getStreamFields(const float** fields) const {
    fields[0] = &mPlane.x;
    fields[1] = &mPlane.y;
    fields[2] = &mPlane.z;
    fields[3] = &mPlane.d;
    return 4;
}

void ZrGeomPlane::copy(const ZrGeometry& other) {
    if (const auto* o = ZrGeomShapeUtil::asClass<ZrGeomPlane>(other))
        mPlane = o->mPlane;
}
