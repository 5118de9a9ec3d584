// Sphere and capsule overlap queries: does the shape touch anything the
// parameters select? Both faces of a triangle count.

#include "engine/collision/sCollisionQuery.h"
#include "engine/geometry/ZrCollision.h"
#include "engine/geometry/object/ZrGeomCapsule.h"
#include "engine/geometry/object/ZrGeomSphere.h"

namespace {

int32_t hitShapeTriangle(sCollision::QueryContext& ctx, sCollision::Candidate& c) {
    sCollision::ScrCollisionInfo& info = *ctx.mpInfo;
    const ZrVector3* v = c.triangle();
    const ZrTriangle tri{v[0], v[1], v[2]};
    bool hit = false;
    if (info.mpShape->mType == ZrGeometry::KIND_SPHERE)
        hit = ZrCollision::isHitTriangleSphere(tri, static_cast<const ZrGeomSphere*>(info.mpShape)->mSphere);
    else if (info.mpShape->mType == ZrGeometry::KIND_CAPSULE)
        hit = ZrCollision::isHitTriangleCapsule(tri, static_cast<const ZrGeomCapsule*>(info.mpShape)->mCapsule);
    if (!hit) return 0;
    info.recordHit(c);
    return 1;
}

bool runOverlap(sCollision* sys, ZrGeometry& shape, const ZrAABB& box, const sCollision::Param& param) {
    const sCollision::QuerySlot slot(sys);
    sCollision::QueryContext ctx;
    ctx.begin(sys, &param, slot.get());
    ctx.mCallback[0].mGeometryTest = &hitShapeTriangle;
    sCollision::ScrCollisionInfo info(ZrVector3(), ZrVector3(), &shape, &shape);
    ctx.mpInfo = &info;
    ctx.mBounds.mAABB = box;
    sCollision::traverseAny(sys, ctx.mBounds, ctx);
    if (!info.mbFound) return false;
    param.notifyHit(&info, &info.mHit);
    return true;
}

}  // namespace

bool sCollision::isHitSphere(const ZrSphere& sphere, const Param& param) {
    ZrGeomSphere shape;
    shape.mSphere = sphere;
    const ZrVector3 c = sphere.pos(), r(sphere.r, sphere.r, sphere.r);
    return runOverlap(this, shape, ZrAABB{c - r, c + r}, param);
}

bool sCollision::isHitCapsule(const ZrCapsule& capsule, const Param& param) {
    ZrGeomCapsule shape;
    shape.mCapsule = capsule;
    const ZrVector3 r(capsule.r, capsule.r, capsule.r);
    ZrAABB box;
    unionAABB(&box, ZrAABB{capsule.p0 - r, capsule.p0 + r}, ZrAABB{capsule.p1 - r, capsule.p1 + r});
    return runOverlap(this, shape, box, param);
}
