// Scratch copies of query shapes: each thread slot owns one shape of each kind
// per bank, so a query can place a copy of its shape without allocating and
// without a lock.

#include "engine/collision/sCollision.h"

ZrGeometry* sCollision::getScratchGeometry(const ZrGeometry& geom, uint32_t bank, const ZrVector3& offset) {
    const uint32_t t = getThreadIndex();
    const ZrVector3 o(offset.x, offset.y, offset.z);
    switch (geom.mType) {
    case ZrGeometry::KIND_SEGMENT:
        if (ZrGeomLineSegment* s = getScratchLineSegment(bank, t)) {
            const ZrLineSegment& src = static_cast<const ZrGeomLineSegment&>(geom).mLineSegment;
            s->mLineSegment = ZrLineSegment{src.p0 + o, src.p1 + o};
            return s;
        }
        return nullptr;
    case ZrGeometry::KIND_SPHERE:
        if (ZrGeomSphere* s = getScratchSphere(bank, t)) {
            const ZrSphere& src = static_cast<const ZrGeomSphere&>(geom).mSphere;
            s->mSphere = ZrSphere(src.pos() + o, src.r);
            return s;
        }
        return nullptr;
    case ZrGeometry::KIND_CAPSULE:
        if (ZrGeomCapsule* s = getScratchCapsule(bank, t)) {
            s->mCapsule = static_cast<const ZrGeomCapsule&>(geom).mCapsule;
            s->mCapsule.p0 = s->mCapsule.p0 + o;
            s->mCapsule.p1 = s->mCapsule.p1 + o;
            return s;
        }
        return nullptr;
    case ZrGeometry::KIND_AABB:
        if (ZrGeomAABB* s = getScratchAABB(bank, t)) {
            const ZrAABB& src = static_cast<const ZrGeomAABB&>(geom).mAABB;
            s->mAABB = ZrAABB{src.minpos + o, src.maxpos + o};
            return s;
        }
        return nullptr;
    case ZrGeometry::KIND_OBB:
        if (ZrGeomOBB* s = getScratchOBB(bank, t)) {
            s->mOBB = static_cast<const ZrGeomOBB&>(geom).mOBB;
            s->mOBB.coord.m[3][0] += o.x;
            s->mOBB.coord.m[3][1] += o.y;
            s->mOBB.coord.m[3][2] += o.z;
            return s;
        }
        return nullptr;
    case ZrGeometry::KIND_TRIANGLE:
        if (ZrGeomTriangle* s = getScratchTriangle(bank, t)) {
            const ZrTriangle& src = static_cast<const ZrGeomTriangle&>(geom).mTriangle;
            s->mTriangle = ZrTriangle{src.p0 + o, src.p1 + o, src.p2 + o};
            return s;
        }
        return nullptr;
    default: return nullptr;
    }
}
