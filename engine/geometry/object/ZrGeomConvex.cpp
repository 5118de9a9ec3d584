#include "engine/geometry/object/ZrGeomConvex.h"

#include "engine/core/ZrPropertyList.h"

ZR_DTI_DEFINE_ABSTRACT(ZrGeomConvex, ZrGeometry, 0)

void ZrGeomConvex::createProperty(ZrPropertyList* list) {
    ZrGeometry::createProperty(list);
    list->addField("mMargin", ZrProperty::TYPE_F32, ZrProperty::ATTR_NOBINARY, this, &mMargin);
}

ZrVector3* ZrGeomConvex::getSupportMargin(ZrVector3* out, const ZrVector3& d) const {
    getSupport(out, d);
    // The shape's own support takes d as given; the margin goes along its unit direction.
    *out = *out + d.normalized() * getMargin();
    return out;
}

ZrVector3* ZrGeomConvex::getSupportPointMargin(ZrVector3* out, const ZrVector3& d) const {
    getSupportPoint(out, d);
    *out = *out + d.normalized() * getMargin();
    return out;
}

ZrVector3* ZrGeomConvex::getSupport(ZrVector3* out, const ZrVector3&) const {
    *out = ZrVector3();
    return out;
}

ZrVector3* ZrGeomConvex::getSupportPoint(ZrVector3* out, const ZrVector3& d) const {
    return getSupport(out, d);
}

ZrVector3* ZrGeomConvex::getOrigin(ZrVector3* out) const {
    *out = ZrVector3();
    return out;
}
