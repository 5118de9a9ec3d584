#include "engine/geometry/object/ZrGeomLineSegment4.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/geometry/object/ZrGeomShapeUtil.h"

#include <algorithm>

ZR_DTI_DEFINE(ZrGeomLineSegment4, ZrGeometry, 0)

using ZrGeomShapeUtil::getLaneMax;
using ZrGeomShapeUtil::getLaneMin;

void ZrGeomLineSegment4::createProperty(ZrPropertyList* list) {
    list->addField("mLineSegment4", ZrProperty::TYPE_LINESEGMENT4, 0, this, &mLineSegment4);
}

uint32_t ZrGeomLineSegment4::getStreamFields(const float** fields) const {
    const ZrLineSegment4& s = mLineSegment4;
    const float* const p0[] = {s.p0X, s.p0Y, s.p0Z};
    const float* const p1[] = {s.p1X, s.p1Y, s.p1Z};
    uint32_t n = 0;
    for (int axis = 0; axis < 3; ++axis) {
        for (int i = 0; i < 4; ++i) {
            fields[n++] = &p0[axis][i];
            fields[n++] = &p1[axis][i];
        }
    }
    return n;
}

ZrAABB* ZrGeomLineSegment4::getAABB(ZrAABB* out) const {
    const ZrLineSegment4& s = mLineSegment4;
    out->minpos = ZrVector3(std::min(getLaneMin(s.p0X), getLaneMin(s.p1X)),
                            std::min(getLaneMin(s.p0Y), getLaneMin(s.p1Y)),
                            std::min(getLaneMin(s.p0Z), getLaneMin(s.p1Z)));
    out->maxpos = ZrVector3(std::max(getLaneMax(s.p0X), getLaneMax(s.p1X)),
                            std::max(getLaneMax(s.p0Y), getLaneMax(s.p1Y)),
                            std::max(getLaneMax(s.p0Z), getLaneMax(s.p1Z)));
    return out;
}

ZrSphere* ZrGeomLineSegment4::getCenter(ZrSphere* out) const {
    ZrAABB box;
    *out = ZrGeomShapeUtil::getBoxSphere(*getAABB(&box));
    return out;
}

void ZrGeomLineSegment4::copy(const ZrGeometry& other) {
    if (const auto* o = ZrGeomShapeUtil::asClass<ZrGeomLineSegment4>(other))
        mLineSegment4 = o->mLineSegment4;
}
