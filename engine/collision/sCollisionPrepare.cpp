// The scene query objects' own members and the candidate frame preparation: a
// query is tested against a candidate either in world space or with its start,
// move and shape carried into the candidate's frame by the candidate's
// world-to-local matrix; each routine also answers the box to search in that
// frame.

#include "engine/collision/sCollisionQuery.h"
#include "engine/geometry/object/ZrGeomCapsule.h"
#include "engine/geometry/object/ZrGeomSphere.h"

#include <cmath>

ZR_DTI_DEFINE(sCollision::ScrCollisionInfoBase, ZrObject, 0)
ZR_DTI_DEFINE(sCollision::ScrCollisionInfo, sCollision::ScrCollisionInfoBase, 0)
ZR_DTI_DEFINE(sCollision::ScrCollisionInfoFind, sCollision::ScrCollisionInfo, 0)
ZR_DTI_DEFINE(sCollision::ScrCollisionInfoCastConvex, sCollision::ScrCollisionInfoFind, 0)
ZR_DTI_DEFINE(sCollision::ScrCollisionInfoAdjustPosition, sCollision::ScrCollisionInfoCastConvex, 0)
ZR_DTI_DEFINE(sCollision::ScrCollisionInfoGetAreaPoly, sCollision::ScrCollisionInfo, 0)
ZR_DTI_DEFINE(sCollision::ScrCollisionInfoOriginal, sCollision::ScrCollisionInfo, 0)
ZR_DTI_DEFINE(sCollision::ScrCollisionInfoPreTraverse, sCollision::ScrCollisionInfo, 0)
ZR_DTI_DEFINE(sCollision::ScrCollisionInfoFind4, sCollision::ScrCollisionInfoBase, 0)

namespace {

using nCollisionQuery::LARGEST;
using nCollisionQuery::EPS;

ZrVector3 minv(const ZrVector3& a, const ZrVector3& b) {
    return ZrVector3(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z));
}

ZrVector3 maxv(const ZrVector3& a, const ZrVector3& b) {
    return ZrVector3(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z));
}

/// The box of `lo`-`hi` at `pos`, stretched over `move`.
void sweptBox(ZrAABB* box, const ZrVector3& pos, const ZrVector3& lo, const ZrVector3& hi, const ZrVector3& move) {
    if (!box) return;
    const ZrVector3 zero;
    box->minpos = pos + lo + minv(zero, move);
    box->maxpos = pos + hi + maxv(zero, move);
}

void pointAtWorld(sCollision::ScrCollisionInfo& q) {
    q.mpPos = &q.mPos;
    q.mpMove = &q.mMove;
    q.mpCurGeom = q.mpShape;
}

void pointAtLocal(sCollision::ScrCollisionInfo& q) {
    q.mpPos = &q.mLocalPos;
    q.mpMove = &q.mLocalMove;
    q.mpCurGeom = q.mpWork;
}

/// The capsule's box: its four points at the start and the end, widened by r + margin.
void capsuleBox(ZrAABB* out, const ZrVector3& pos, const ZrVector3& move, const ZrCapsule& c, float margin) {
    const ZrVector3 a = pos + ZrVector3(c.p0), b = pos + ZrVector3(c.p1);
    const ZrVector3 lo = minv(minv(a, b), minv(a + move, b + move));
    const ZrVector3 hi = maxv(maxv(a, b), maxv(a + move, b + move));
    const float w = c.r + margin;
    out->minpos = lo - ZrVector3(w, w, w);
    out->maxpos = hi + ZrVector3(w, w, w);
}

}  // namespace

// ---- the query objects ------------------------------------------------------------------

void sCollision::ScrCollisionInfoBase::setMotion(const ZrVector3& start, const ZrVector3& move) {
    mPos = mLocalPos = ZrVector3(start);
    mMove = mLocalMove = ZrVector3(move);
}

void sCollision::ScrCollisionInfo::getLocalSweptBounds(ZrAABB* out) const {
    if (!mpWork) return;
    const ZrVector3 zero;
    if (mpWork->mType == ZrGeometry::KIND_SPHERE) {
        const ZrSphere& s = static_cast<const ZrGeomSphere*>(mpWork)->mSphere;
        const float w = s.r + SPHERE_BOUND_MARGIN;
        const ZrVector3 c = mLocalPos + s.pos();
        out->minpos = c + minv(zero, mLocalMove) - ZrVector3(w, w, w);
        out->maxpos = c + maxv(zero, mLocalMove) + ZrVector3(w, w, w);
    } else if (mpWork->mType == ZrGeometry::KIND_CAPSULE) {
        capsuleBox(out, mLocalPos, mLocalMove, static_cast<const ZrGeomCapsule*>(mpWork)->mCapsule,
                   CAPSULE_BOUND_MARGIN);
    }
}

void sCollision::ScrCollisionInfoFind::getHitNormalWorld(ZrVector3* out, const SbcInfo& info) const {
    ZrVector3 n = ZrVector3(mHitNormal);
    if (mbHitLocal && info.mbHasMatrix == 1 && info.mpMatrix[0]) {
        n = info.mpMatrix[0]->transformDir(n);
        const float l = n.length();
        if (l >= EPS) n = n / l;
    }
    *out = ZrVector3(n);
}

void sCollision::ScrCollisionInfoCastConvex::resetStep() {
    mbHit = 0;
    mHitTime = mHitDepth = LARGEST;
    mContact.travel = LARGEST;
    mContact.hit = false;
    mbEdgeHit = 0;
    mbBehind = 0;
}

bool sCollision::ScrCollisionInfoGetAreaPoly::collect(const ZrVector3 tri[3], const ZrVector3& normal) {
    if (mCount >= mCapacity || !mpTriangles) return false;
    if (mbFacing && !(normal.dot(mFacingDir) < mFacingLimit)) return false;
    for (uint32_t i = 0; i < 3; ++i) mpTriangles[mCount][i] = ZrVector3(tri[i]);
    ++mCount;
    return true;
}

// ---- bounds and preparation ---------------------------------------------------------------

void sCollision::setSphereQueryBounds(const ZrSphere& sphere, ScrCollisionInfo& q) {
    const float w = sphere.r + ScrCollisionInfo::SPHERE_BOUND_MARGIN;
    q.mBoundMin = sphere.pos() - ZrVector3(w, w, w);
    q.mBoundMax = sphere.pos() + ZrVector3(w, w, w);
    q.mBoundExtent = ZrVector3(sphere.r, sphere.r, sphere.r);
}

int32_t sCollision::prepareSphereWorld(const ZrMatrix44*, const ZrMatrix44*, ScrCollisionInfo& q, ZrAABB* box) {
    pointAtWorld(q);
    const ZrSphere& s = static_cast<const ZrGeomSphere*>(q.mpShape)->mSphere;
    sweptBox(box, q.mPos + s.pos(), ZrVector3(-s.r, -s.r, -s.r), ZrVector3(s.r, s.r, s.r), q.mMove);
    return 0;
}

int32_t sCollision::prepareSphereLocal(const ZrMatrix44* m, const ZrMatrix44*, ScrCollisionInfo& q, ZrAABB* box) {
    const ZrSphere& s = static_cast<const ZrGeomSphere*>(q.mpShape)->mSphere;
    auto* local = static_cast<ZrGeomSphere*>(q.mpWork);
    q.mLocalPos = m->transformPoint(q.mPos);
    q.mLocalMove = m->transformDir(q.mMove);
    local->mSphere = ZrSphere(m->transformDir(s.pos()), s.r);
    pointAtLocal(q);
    const ZrSphere& l = local->mSphere;
    sweptBox(box, q.mLocalPos + l.pos(), ZrVector3(-l.r, -l.r, -l.r), ZrVector3(l.r, l.r, l.r), q.mLocalMove);
    return 0;
}

int32_t sCollision::prepareCapsuleWorld(const ZrMatrix44*, const ZrMatrix44*, ScrCollisionInfo& q, ZrAABB* box) {
    pointAtWorld(q);
    const ZrCapsule& c = static_cast<const ZrGeomCapsule*>(q.mpShape)->mCapsule;
    const ZrVector3 r(c.r, c.r, c.r);
    sweptBox(box, q.mPos, minv(c.p0, c.p1) - r, maxv(c.p0, c.p1) + r, q.mMove);
    return 0;
}

namespace {

/// The capsule carried into a candidate's frame: its start and shape by `first`, the end
/// point `end` by `second`.
void placeCapsule(const ZrMatrix44& first, const ZrMatrix44& second, const ZrVector3& end,
                  sCollision::ScrCollisionInfo& q, ZrAABB* box) {
    const ZrCapsule& c = static_cast<const ZrGeomCapsule*>(q.mpShape)->mCapsule;
    auto* local = static_cast<ZrGeomCapsule*>(q.mpWork);
    q.mLocalPos = first.transformPoint(q.mPos);
    q.mLocalMove = second.transformPoint(end) - q.mLocalPos;
    local->mCapsule = ZrCapsule(first.transformDir(c.p0), first.transformDir(c.p1), c.r);
    pointAtLocal(q);
    if (box) q.getLocalSweptBounds(box);
}

}  // namespace

int32_t sCollision::prepareCapsuleLocal(const ZrMatrix44* m, const ZrMatrix44*, ScrCollisionInfo& q, ZrAABB* box) {
    // The end is the driver's end position, so a pass that moved the start keeps its goal.
    placeCapsule(*m, *m, q.mEndPos, q, box);
    return 0;
}

int32_t sCollision::prepareCapsuleMoving(const ZrMatrix44* m, const ZrMatrix44* m2, ScrCollisionInfo& q,
                                         ZrAABB* box) {
    placeCapsule(m2 ? *m2 : *m, *m, q.mPos + q.mMove, q, box);
    return 0;
}

int32_t sCollision::prepareBoxWorld(const ZrMatrix44*, const ZrMatrix44*, ScrCollisionInfo& q, ZrAABB* box) {
    pointAtWorld(q);
    const ZrAABB& b = static_cast<const ZrGeomAABB*>(q.mpShape)->mAABB;
    sweptBox(box, q.mPos, b.minpos, b.maxpos, q.mMove);
    return 0;
}

int32_t sCollision::prepareBoxLocal(const ZrMatrix44* m, const ZrMatrix44*, ScrCollisionInfo& q, ZrAABB* box) {
    const ZrAABB& b = static_cast<const ZrGeomAABB*>(q.mpShape)->mAABB;
    auto* local = static_cast<ZrGeomOBB*>(q.mpWork);
    q.mLocalPos = m->transformPoint(q.mPos);
    q.mLocalMove = m->transformDir(q.mMove);
    // The box's axes are the matrix's rows; its centre offset stays in world axes.
    const ZrVector3 centre = (b.minpos + b.maxpos) * 0.5f;
    ZrOBB& o = local->mOBB;
    for (int r = 0; r < 3; ++r) o.coord.setRow(r, ZrVector4(m->m[r][0], m->m[r][1], m->m[r][2], 0));
    o.coord.setRow(3, ZrVector4(centre.x, centre.y, centre.z, 1));
    o.extent = ZrVector3(b.maxpos - centre);
    pointAtLocal(q);
    if (box) {
        ZrVector3 lo(LARGEST, LARGEST, LARGEST), hi(-LARGEST, -LARGEST, -LARGEST);
        for (uint32_t k = 0; k < 8; ++k) {
            const ZrVector3 e((k & 1) ? o.extent.x : -o.extent.x, (k & 2) ? o.extent.y : -o.extent.y,
                              (k & 4) ? o.extent.z : -o.extent.z);
            const ZrVector3 p = o.coord.transformPoint(e);
            lo = minv(lo, p);
            hi = maxv(hi, p);
        }
        sweptBox(box, q.mLocalPos, lo, hi, q.mLocalMove);
    }
    return 0;
}
