#include "engine/model/uModelPlaneClip.h"

#include "engine/core/ZrPropertyList.h"

#include <cmath>

ZR_DTI_DEFINE(uModelPlaneClip, uModel, 0)

void uModelPlaneClip::move() {
    uModel::move();
    if (mEnableClip) updatePlaneDistance();
}

void uModelPlaneClip::updatePlaneDistance() {
    const ZrVector3 p = mWorldMatrix.translation();
    mPlane.w = -((mPlaneOffset.x + p.x) * mPlane.x + (mPlaneOffset.y + p.y) * mPlane.y +
                 (mPlaneOffset.z + p.z) * mPlane.z);
}

void uModelPlaneClip::setPlaneNormal(const ZrVector3& n) {
    const float sq = n.x * n.x + n.y * n.y + n.z * n.z;
    // Squared lengths below this count as zero: the vector is kept as given.
    const float k = sq < 1.1920929e-7f ? 1.0f : 1.0f / std::sqrt(sq);
    mPlane.x = n.x * k;
    mPlane.y = n.y * k;
    mPlane.z = n.z * k;
}

void uModelPlaneClip::setPlaneOffset(const ZrVector3& offset) {
    mPlaneOffset = ZrVector4(offset.x, offset.y, offset.z, 0.0f);
    updatePlaneDistance();
}

namespace {

using P = ZrProperty;

uModelPlaneClip* clipSelf(void* owner) { return static_cast<uModelPlaneClip*>(owner); }
const void* clipGetNormal(void* o, void* scratch) {
    *static_cast<ZrVector3*>(scratch) = clipSelf(o)->getPlaneNormal();
    return scratch;
}
void clipSetNormal(void* o, const void* v) { clipSelf(o)->setPlaneNormal(*static_cast<const ZrVector3*>(v)); }
const void* clipGetOffset(void* o, void* scratch) {
    *static_cast<ZrVector3*>(scratch) = clipSelf(o)->getPlaneOffset();
    return scratch;
}
void clipSetOffset(void* o, const void* v) { clipSelf(o)->setPlaneOffset(*static_cast<const ZrVector3*>(v)); }

} // namespace

void uModelPlaneClip::createProperty(ZrPropertyList* list) {
    uModel::createProperty(list);
    list->addField("ClipPlane", P::TYPE_GROUP, P::ATTR_NOSTORE | P::ATTR_HEADER, this, nullptr);
    list->addField("mEnableClip", P::TYPE_BOOL, 0, this, &mEnableClip);
    addAccessor(list, "mPlaneNormal", P::TYPE_VECTOR3, 0, this, P::fn(&clipGetNormal), P::fn(&clipSetNormal));
    addAccessor(list, "mPlaneOffset", P::TYPE_VECTOR3, 0, this, P::fn(&clipGetOffset), P::fn(&clipSetOffset));
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
}
