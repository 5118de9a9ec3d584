// Sphere and capsule casts: the callback sets that sweep the shape against each
// candidate triangle and cell, the cast entry points, the sweep without slide
// and the push along a direction.

#include "engine/collision/sCollisionQuery.h"
#include "engine/geometry/ZrCollisionGjk.h"
#include "engine/geometry/object/ZrGeomCapsule.h"
#include "engine/geometry/object/ZrGeomOBB.h"
#include "engine/geometry/object/ZrGeomSphere.h"

#include <cmath>

namespace {

using nCollisionQuery::EPS;
/// The candidate tests keep an overlap's separation this much deeper; the adjustment
/// pushes out by the separation itself.
constexpr float OVERLAP_KEEP = 0.001f;

/// The axis (world) and radius of a sphere or capsule geometry placed at `pos`; false
/// for any other kind.
bool shapeAxis(const ZrGeometry& shape, const ZrVector3& pos, ZrVector3* a0, ZrVector3* a1, float* r) {
    if (shape.mType == ZrGeometry::KIND_SPHERE) {
        const ZrSphere& s = static_cast<const ZrGeomSphere&>(shape).mSphere;
        *a0 = *a1 = pos + s.pos();
        *r = s.r;
        return true;
    }
    if (shape.mType == ZrGeometry::KIND_CAPSULE) {
        const ZrCapsule& c = static_cast<const ZrGeomCapsule&>(shape).mCapsule;
        *a0 = pos + ZrVector3(c.p0.x, c.p0.y, c.p0.z);
        *a1 = pos + ZrVector3(c.p1.x, c.p1.y, c.p1.z);
        *r = c.r;
        return true;
    }
    return false;
}

/// The adjustment's test of one candidate triangle: the named test of the shape's kind.
int32_t castShapeTriangle(sCollision::QueryContext& ctx, sCollision::Candidate& c) {
    return static_cast<sCollision::ScrCollisionInfoAdjustPosition&>(*ctx.mpInfo).testCandidate(ctx, c);
}

/// A height-field cell: the triangle test on both of its triangles.
template <int32_t (*Test)(sCollision::QueryContext&, sCollision::Candidate&)>
int32_t castCell(sCollision::QueryContext& ctx, sCollision::Candidate& c) {
    int32_t result = 0;
    for (uint32_t s = 0; s < c.mTriangleNum; ++s) {
        c.mSide = s;
        result |= Test(ctx, c);
    }
    return result;
}

/// The probe of the first passes against the same triangle: a touch sets the info's
/// contact byte.
void probeTriangle(sCollision::QueryContext& ctx, const sCollision::Candidate& c) {
    auto& info = static_cast<sCollision::ScrCollisionInfoAdjustPosition&>(*ctx.mpInfo);
    if (info.mbContactByte) return;
    if (info.mProbeMode == 1) {
        float t = 0;
        if (nCollisionQuery::hitSegmentTriangle(info.mProbeSegment.p0, info.mProbeSegment.p1, c.triangle(),
                                                c.normal(), false, &t))
            info.mbContactByte = 1;
    } else if (info.mProbeMode == 2) {
        ZrVector3 point, normal;
        float dist = 0, travel = 0;
        const ZrVector3 centre = info.mProbeSphere.pos();
        if (nCollisionQuery::sweepCapsuleTriangle(centre, centre, info.mProbeSphere.r, info.mProbeMove, c.triangle(),
                                                  c.normal(), &point, &normal, &dist, &travel))
            info.mbContactByte = 1;
    }
}

int32_t castProbeTriangle(sCollision::QueryContext& ctx, sCollision::Candidate& c) {
    const int32_t r = castShapeTriangle(ctx, c);
    probeTriangle(ctx, c);
    auto& info = static_cast<sCollision::ScrCollisionInfoAdjustPosition&>(*ctx.mpInfo);
    if (info.mProbeMode == 1)
        info.gatherGroundSegment(*ctx.mpSystem, c);
    else
        info.gatherGroundSphere(*ctx.mpSystem, c);
    return r;
}

}  // namespace

// ---- the cast info -----------------------------------------------------------------

sCollision::ScrCollisionInfoAdjustPosition::ScrCollisionInfoAdjustPosition(const ZrVector3& start,
                                                                           const ZrVector3& move, ZrGeometry* shape,
                                                                           ZrGeometry* work, TriangleInfo* result,
                                                                           float clearance, uint32_t,
                                                                           uint8_t castByte)
    : ScrCollisionInfoCastConvex(start, move, shape, work, result, clearance), mClearance(clearance),
      mCastByte(castByte) {}

void sCollision::ScrCollisionInfoAdjustPosition::resetHit() {
    ScrCollisionInfo::resetHit();
    resetStep();
    mDist = 0;
    mTravel = 0;
    mGap = mDepth = 3.4028235e38f;
    mbSlideContact = 0;
    mbContactByte = 0;
    mClass[0] = mClass[1] = 0;
    mbHasSecond = 0;
    mSecondTravel = 3.4028235e38f;
}

void sCollision::ScrCollisionInfoAdjustPosition::keepSecond(const ZrVector3& n, const ZrVector4& plane, float t) {
    mbHasSecond = 1;
    mSecondNormal = ZrVector3(n.x, n.y, n.z);
    mSecondPlane = plane;
    mSecondTravel = t;
}

int32_t sCollision::ScrCollisionInfoAdjustPosition::testCandidate(QueryContext& ctx, Candidate& c) {
    if (!mpShape) return 0;
    // The candidates reach the tests in world space.
    mpPos = &mPos;
    mpMove = &mMove;
    mpCurGeom = mpShape;
    const bool had = mbFound && mContact.hit;
    const ZrVector3 keptNormal = mNormal;
    const ZrVector4 keptPlane = mPlane;
    const float keptTime = mHitTime;
    mCandidate.hit = false;
    int32_t kept = 0;
    switch (mpShape->mType) {
    case ZrGeometry::KIND_SPHERE: kept = sCollision::testSphereTriangle(ctx, c); break;
    case ZrGeometry::KIND_CAPSULE: kept = sCollision::testCapsuleTriangle(ctx, c); break;
    case ZrGeometry::KIND_AABB: kept = sCollision::testBoxTriangle(ctx, c); break;
    default: return 0;
    }
    // A contact within 0.001 of the kept time with another normal is the second contact
    // (the crease of a corner).
    if (kept) {
        if (had && std::fabs(mHitTime - keptTime) <= SAME_TIME && keptNormal.dot(mHitNormal) <= 0.9999f)
            keepSecond(keptNormal, keptPlane, keptTime);
        takeKeptHit();
    } else if (mCandidate.hit && mContact.hit && std::fabs(mCandidateTime - mHitTime) <= SAME_TIME) {
        const ZrVector3 n = -mCandidate.normal;
        const ZrVector3& f = c.normal();
        if (n.dot(mNormal) <= 0.9999f && (!mbHasSecond || mCandidateTime < mSecondTravel))
            keepSecond(n, ZrVector4(f.x, f.y, f.z, -f.dot(c.triangle()[0])), mCandidateTime);
    }
    return kept;
}

void sCollision::ScrCollisionInfoAdjustPosition::takeKeptHit() {
    const bool overlap = mHitDepth != 3.4028235e38f;
    mTravel = overlap ? 0 : mContact.travel;
    mDist = overlap ? mHitDepth + OVERLAP_KEEP : std::fmin(mContact.dist, 0.0f);
    mGap = mTravel;
    mDepth = overlap ? mDist : 3.4028235e38f;
    mContactPoint = mHitPos = mHitPoint;
    mNormal = mHitNormal;
    mPlane = mHitPlane;
    mBestT = mHitTime;
}

bool sCollision::ScrCollisionInfoAdjustPosition::offer(const sCollision& system, const Candidate& c,
                                                       const ZrVector3& point, const ZrVector3& normal, float dist,
                                                       float travel) {
    // The candidate tests' rules on a contact found elsewhere: an overlap outranks every
    // sweep hit, a touch at the start is taken as it is, sweep hits by the time rule.
    const float length = mMove.length();
    const float t = length > 0 ? travel / length : 0;
    const ZrVector3 f = c.normal().lengthSq() > 0 ? c.normal() : normal;
    const ZrVector4 plane(normal.x, normal.y, normal.z, -normal.dot(point));
    const bool had = mbFound && mContact.hit;
    const ZrVector3 keptNormal = mNormal;
    const ZrVector4 keptPlane = mPlane;
    const float keptTime = mHitTime;
    const bool overlap = dist < 0 && travel == 0;
    bool take = false;
    if (overlap)
        take = dist - OVERLAP_KEEP < mHitDepth;
    else if (mHitDepth == 3.4028235e38f)
        take = travel == 0 || system.isBetterSweepHit(t, -normal, c.mAttribute[c.mSide], *this, f, mSkin);
    if (!take) {
        if (had && std::fabs(t - mHitTime) <= SAME_TIME && normal.dot(mNormal) <= 0.9999f &&
            (!mbHasSecond || t < mSecondTravel))
            keepSecond(normal, plane, t);
        return false;
    }
    mContact = ZrCollision::Contact(point, -normal, overlap ? dist - OVERLAP_KEEP : dist, travel, true);
    mHitPoint = ZrVector3(point.x, point.y, point.z);
    mHitNormal = ZrVector3(normal.x, normal.y, normal.z);
    mHitPlane = plane;
    mHitStartPos = mPos;
    mHitMove = mMove;
    mHitTime = overlap ? 0 : t;
    mHitDepth = overlap ? mContact.dist : 3.4028235e38f;
    recordHit(c);
    takeKeptHit();
    if (had && std::fabs(mHitTime - keptTime) <= SAME_TIME && keptNormal.dot(mNormal) <= 0.9999f)
        keepSecond(keptNormal, keptPlane, keptTime);
    return true;
}

void sCollision::ScrCollisionInfoAdjustPosition::finishHit(const sCollision& system) {
    mMode = mpParam ? mpParam->mHitFlags & 0xFFFF : 0;
    mClass[0] = mbFound ? system.classifySurface(mMode, mNormal.y) : 0;
    mClass[1] = mbHasSecond ? system.classifySurface(mMode, mSecondNormal.y) : 0;
}

// ---- casts --------------------------------------------------------------------------

int32_t sCollision::castShape(ZrVector3& goal, const ZrVector3& start, ZrGeometry& shape, ZrGeometry& work,
                              const CandidateList* candidates, const Param& param) {
    const QuerySlot slot(this);
    QueryContext ctx;
    ctx.begin(this, &param, slot.get());
    ctx.mpCandidates = candidates;
    return castShapeIn(goal, start, shape, work, param, ctx,
                       candidates ? &sCollision::traverseCandidates : &sCollision::traverseClosest);
}

int32_t sCollision::castShapeIn(ZrVector3& goal, const ZrVector3& start, ZrGeometry& shape, ZrGeometry& work,
                                const Param& param, QueryContext& ctx, Broadphase broadphase) {
    const ZrVector3 move = goal - start;
    ScrCollisionInfoAdjustPosition info(start, move, &shape, &work, nullptr, param.mClearance, 0, param.mCastByte);
    info.mbLandingFix = param.mbLandingFix;
    if (shape.mType == ZrGeometry::KIND_SPHERE)
        setSphereQueryBounds(static_cast<const ZrGeomSphere&>(shape).mSphere, info);
    ZrVector3 a0, a1;
    float r = 0;
    shapeAxis(shape, ZrVector3(), &a0, &a1, &r);
    info.mExtent = ZrVector3(r, r, r);
    if (param.mProbeMode == 1 || param.mProbeMode == 2) {
        ctx.mCallback[0].mGeometryTest = &castProbeTriangle;
        ctx.mCallback[0].mHeightCellTest = &castCell<&castProbeTriangle>;
        ctx.mCallback[0].mNodeGeometryTest = &nCollisionQuery::castNodeGeometry;
        ctx.mLastSet = 1;
        info.mProbeMode = param.mProbeMode;
        info.mProbeSegment.p0 = param.mProbeSegment[0];
        info.mProbeSegment.p1 = param.mProbeSegment[1];
        info.mProbeSphere = ZrSphere(param.mProbeSphere.xyz(), param.mProbeSphere.w);
        info.mProbeMove = param.mProbeMove;
    }
    ctx.mCallback[ctx.mLastSet].mGeometryTest = &castShapeTriangle;
    ctx.mCallback[ctx.mLastSet].mHeightCellTest = &castCell<&castShapeTriangle>;
    ctx.mCallback[ctx.mLastSet].mNodeGeometryTest = &nCollisionQuery::castNodeGeometry;
    ctx.mpInfo = &info;
    return moveAndSlide(goal, start, ctx, broadphase, info);
}

int32_t sCollision::castSphere(ZrVector3& goal, const ZrVector3& start, const ZrSphere& sphere, const Param& param) {
    ZrGeomSphere shape, work;
    shape.mSphere = work.mSphere = sphere;
    return castShape(goal, start, shape, work, nullptr, param);
}

int32_t sCollision::castCapsule(ZrVector3& goal, const ZrVector3& start, const ZrCapsule& capsule,
                                const Param& param) {
    ZrGeomCapsule shape, work;
    shape.mCapsule = work.mCapsule = capsule;
    return castShape(goal, start, shape, work, nullptr, param);
}

int32_t sCollision::castSphereAmong(ZrVector3& goal, const ZrVector3& start, const ZrSphere& sphere,
                                    const CandidateList& candidates, const Param& param) {
    ZrGeomSphere shape, work;
    shape.mSphere = work.mSphere = sphere;
    return castShape(goal, start, shape, work, &candidates, param);
}

int32_t sCollision::castCapsuleAmong(ZrVector3& goal, const ZrVector3& start, const ZrCapsule& capsule,
                                     const CandidateList& candidates, const Param& param) {
    ZrGeomCapsule shape, work;
    shape.mCapsule = work.mCapsule = capsule;
    return castShape(goal, start, shape, work, &candidates, param);
}

int32_t sCollision::castSphereSplit(ZrVector3& goal, const ZrVector3& start, const ZrSphere& sphere,
                                    const Param& param, uint32_t count, float fraction) {
    const uint32_t slot = getThreadIndex();
    const ZrVector3 move = goal - start;
    ZrVector3 mid = start + move * fraction;
    const ZrVector3 rest = move * (1 - fraction);
    Param copy(param);
    int32_t r = castSphere(mid, start, sphere, param);
    goal = mid + rest;
    if (r) {
        const uint32_t passes = getCastPassCount();
        copy.mPassLimit = count > passes ? count : passes;
        r |= castSphere(goal, mid, sphere, copy);
    } else {
        r = castSphere(goal, mid, sphere, copy);
    }
    if (slot < THREAD_MAX) {
        mThreadWork[1][slot] = 2;
        mThreadWork[2][slot] = 0;
    }
    return r;
}

int32_t sCollision::castSphereInTwo(ZrVector3& goal, const ZrVector3& start, const ZrSphere& sphere,
                                    const Param& param) {
    Param copy(param);
    copy.setSlideMode();
    return castSphereSplit(goal, start, sphere, copy, 2, 0.5f);
}

uint32_t sCollision::getCastPassCount() const {
    const uint32_t slot = getThreadIndex();
    return slot < THREAD_MAX ? mThreadWork[0][slot] : 0;
}

uint32_t* sCollision::getDefaultColor(uint32_t* out, uint32_t, uint32_t, uint32_t) const {
    *out = 0x808080;
    return out;
}

uint32_t* sCollision::getDefaultAttribute(uint32_t* out, uint32_t, uint32_t, uint32_t) const {
    *out = 0x3FFFFFFF;
    return out;
}

// ---- single sweeps --------------------------------------------------------------------

namespace {

/// One sweep of the shape from `from` by `move` over the scene; the info keeps the
/// earliest contact.
bool sweepOnce(sCollision* sys, const ZrVector3& from, const ZrVector3& move, const sCollision::Param& param,
               sCollision::ScrCollisionInfoAdjustPosition& info) {
    const sCollision::QuerySlot slot(sys);
    sCollision::QueryContext ctx;
    ctx.begin(sys, &param, slot.get());
    ctx.mCallback[0].mGeometryTest = &castShapeTriangle;
    ctx.mCallback[0].mHeightCellTest = &castCell<&castShapeTriangle>;
    ctx.mCallback[0].mNodeGeometryTest = &nCollisionQuery::castNodeGeometry;
    ctx.mpInfo = &info;
    info.setMove(from, move);
    info.resetHit();
    info.getShapeBounds(&ctx.mBounds.mAABB, true);
    info.getSweptBounds(&ctx.mBounds.mAABB);  // spheres and capsules: with room to spare
    sCollision::traverseClosest(sys, ctx.mBounds, ctx);
    return info.mbFound != 0;
}

}  // namespace

int32_t sCollision::checkShapeMove(const ZrVector3& from, const ZrVector3& to, const ZrGeometry& shape,
                                   TriangleInfo* result, const Param& param) {
    if (shape.mType != ZrGeometry::KIND_SPHERE && shape.mType != ZrGeometry::KIND_CAPSULE &&
        shape.mType != ZrGeometry::KIND_AABB)
        return 0;
    ZrGeometry& s = const_cast<ZrGeometry&>(shape);
    ScrCollisionInfoAdjustPosition info(from, to - from, &s, &s, result, param.mClearance, 0, param.mCastByte);
    if (!sweepOnce(this, from, to - from, param, info)) return 0;
    if (result) {
        static_cast<SbcInfo&>(*result) = info.mHit;
        result->mPlane = info.mPlane;
        result->mHitPos = info.mContactPoint;
        const float length = (to - from).length();
        result->mDir = length > EPS ? (from - to) / length : ZrVector3();
        result->mT = length > EPS ? info.mTravel / length : 0;
    }
    return 1;
}

int32_t sCollision::checkSphereMove(const ZrVector3& to, const ZrVector3& from, const ZrSphere& sphere,
                                    TriangleInfo* result, const Param& param) {
    ZrGeomSphere shape;
    shape.mSphere = sphere;
    return checkShapeMove(from, to, shape, result, param);
}

namespace {

int32_t pushOut(sCollision* sys, ZrVector3& position, ZrGeometry& shape, const ZrVector3& direction,
                const sCollision::Param& param) {
    sCollision::ScrCollisionInfoAdjustPosition info(position, direction, &shape, &shape, nullptr, param.mClearance,
                                                    0, param.mCastByte);
    if (!sweepOnce(sys, position, direction, param, info)) return 0;
    const float length = direction.length();
    if (length <= EPS || info.mTravel <= 0.01f) return 0;
    position = position + direction * ((info.mTravel - 0.01f) / length);
    return 1;
}

}  // namespace

int32_t sCollision::pushSphereOut(ZrVector3& position, const ZrSphere& sphere, const ZrVector3& direction,
                                  const Param& param) {
    ZrGeomSphere shape;
    shape.mSphere = sphere;
    return pushOut(this, position, shape, direction, param);
}

int32_t sCollision::pushCapsuleOut(ZrVector3& position, const ZrCapsule& capsule, const ZrVector3& direction,
                                   const Param& param) {
    ZrGeomCapsule shape;
    shape.mCapsule = capsule;
    return pushOut(this, position, shape, direction, param);
}

// ---- sweeps that resolve the end position, and the push-out ------------------------------

namespace {

/// Room the sweeps leave between the shape and what it met.
constexpr float SWEEP_LIFT = 0.1f;
/// Distance kept by the push-out beyond the deepest overlap.
constexpr float PUSH_SKIN = 0.01f;
/// Skin of the sweeps and the shapes' margin.
constexpr float SWEEP_SKIN = 0.01f;
constexpr float SHAPE_MARGIN = 0.04f;

/// The callback set of a shape kind; the candidates reach the tests in world space.
void installSweepSet(sCollisionCallbackSet& set, uint32_t kind, bool moving) {
    switch (kind) {
    case ZrGeometry::KIND_SPHERE:
        set.mGeometryTest = &sCollision::testSphereTriangle;
        set.mHeightCellTest = &sCollision::testSphereHeightField;
        set.mPrepareLocal = &sCollision::prepareSphereLocal;
        set.mPrepareWorld = &sCollision::prepareSphereWorld;
        break;
    case ZrGeometry::KIND_CAPSULE:
        set.mGeometryTest = &sCollision::testCapsuleTriangle;
        set.mHeightCellTest = &sCollision::testCapsuleHeightField;
        set.mPrepareLocal = moving ? &sCollision::prepareCapsuleMoving : &sCollision::prepareCapsuleLocal;
        set.mPrepareWorld = &sCollision::prepareCapsuleWorld;
        break;
    case ZrGeometry::KIND_AABB:
        set.mGeometryTest = &sCollision::testBoxTriangle;
        set.mPrepareLocal = &sCollision::prepareBoxLocal;
        set.mPrepareWorld = &sCollision::prepareBoxWorld;
        break;
    default: break;
    }
    // A node's entries that are not triangles are swept as the casts sweep them.
    set.mNodeGeometryTest = &nCollisionQuery::castNodeGeometry;
}

/// Builds the context and query of one sweep of `shape` (with `local` for the
/// candidates' frames) and runs the common body.
int32_t runSweep(sCollision* sys, ZrVector3& end, const ZrVector3& start, ZrGeometry& shape, ZrGeometry& local,
                 const sCollision::CandidateList* cache, bool moving, sCollision::TriangleInfo* result,
                 const sCollision::Param& param) {
    const sCollision::QuerySlot slot(sys);
    sCollision::QueryContext ctx;
    ctx.begin(sys, &param, slot.get());
    ctx.mpCandidates = cache;
    installSweepSet(ctx.mCallback[0], shape.mType, moving);
    // The adjustment's record (a cast query with the contact choice of `offer`) so that
    // tests offering a contact found elsewhere can keep it too.
    sCollision::ScrCollisionInfoAdjustPosition query(start, end - start, &shape, &local, result, SWEEP_SKIN, 0,
                                                     param.mCastByte);
    if (shape.mType == ZrGeometry::KIND_SPHERE && !cache)
        sCollision::setSphereQueryBounds(static_cast<const ZrGeomSphere&>(shape).mSphere, query);
    if (shape.mType == ZrGeometry::KIND_CAPSULE) {
        const float r = static_cast<const ZrGeomCapsule&>(shape).mCapsule.r;
        query.mBoundExtent = ZrVector3(r, r, r);
    }
    return sys->sweepConvex(end, start, result, param, ctx, query,
                            cache ? &sCollision::traverseCandidates : &sCollision::traverseClosest);
}

int32_t sweepSphereShape(sCollision* sys, ZrVector3& end, const ZrVector3& start, const ZrSphere& sphere,
                         const sCollision::CandidateList* cache, sCollision::TriangleInfo* result,
                         const sCollision::Param& param) {
    ZrGeomSphere shape, local;
    shape.mSphere = local.mSphere = sphere;
    shape.mMargin = local.mMargin = SHAPE_MARGIN;
    return runSweep(sys, end, start, shape, local, cache, false, result, param);
}

int32_t sweepCapsuleShape(sCollision* sys, ZrVector3& end, const ZrVector3& start, const ZrCapsule& capsule,
                          const sCollision::CandidateList* cache, bool moving, sCollision::TriangleInfo* result,
                          const sCollision::Param& param) {
    ZrGeomCapsule shape, local;
    shape.mCapsule = local.mCapsule = capsule;
    shape.mMargin = local.mMargin = SHAPE_MARGIN;
    return runSweep(sys, end, start, shape, local, cache, moving, result, param);
}

int32_t pushOutShape(sCollision* sys, ZrVector3& pos, ZrGeometry& shape, const ZrVector3& direction,
                     const sCollision::Param& param) {
    sCollision::ScrCollisionInfoCastConvex query;
    query.setGeometry(&shape, &shape);
    query.setMotion(pos, ZrVector3());
    query.mEndPos = ZrVector3(direction.x, direction.y, direction.z);  // the test's motion direction
    query.mpParam = &param;
    query.resetStep();
    const sCollision::QuerySlot slot(sys);
    sCollision::QueryContext ctx;
    ctx.begin(sys, &param, slot.get());
    ctx.mCallback[0].mGeometryTest = &sCollision::testContactOnly;
    ctx.mCallback[0].mHeightCellTest = &castCell<&sCollision::testContactOnly>;
    ctx.mpInfo = &query;
    query.getShapeBounds(&ctx.mBounds.mAABB, false);
    sCollision::traverseClosest(sys, ctx.mBounds, ctx);
    if (!query.mContact.hit) return 0;
    pos = pos + query.mContact.normal * (query.mContact.dist - PUSH_SKIN);
    return 1;
}

}  // namespace

int32_t sCollision::sweepConvex(ZrVector3& end, const ZrVector3& start, TriangleInfo* result, const Param& param,
                                QueryContext& ctx, ScrCollisionInfoCastConvex& q, Broadphase traversal) {
    ctx.mpInfo = &q;
    q.mpParam = ctx.mpParam;
    q.resetStep();
    q.mEndPos = q.mPos + q.mMove;
    const sCollisionCallbackSet& set = ctx.current();
    if (!set.mPrepareWorld) return 0;
    // The walk hands every candidate over in world space: the world frame serves them all.
    set.mPrepareWorld(nullptr, nullptr, q, &ctx.mBounds.mAABB);
    q.getSweptBounds(&ctx.mBounds.mAABB);
    traversal(this, ctx.mBounds, ctx);
    if (!q.mContact.hit) return 0;
    param.notifyHit(&q, &q.mHit);
    ZrVector3 n;
    q.getHitNormalWorld(&n, q.mHit);
    const bool sweep = q.mContact.travel != 0;
    if (sweep)
        end = start + q.mMove * q.mHitTime + n * SWEEP_LIFT;
    else
        end = start + n * (SWEEP_LIFT - q.mContact.dist);
    ZrVector4 plane = q.mHitPlane;
    if (q.mbHitLocal && q.mHit.mbHasMatrix == 1 && q.mHit.mpMatrix[0]) {
        const ZrMatrix44& m = *q.mHit.mpMatrix[0];
        const ZrVector3 point = m.transformPoint(q.mHitPoint);
        const ZrVector3 pn = m.transformDir(plane.xyz());
        plane = ZrVector4(pn.x, pn.y, pn.z, -pn.dot(point));
        q.mHitPoint = point;
    }
    if (result) {
        static_cast<SbcInfo&>(*result) = q.mHit;
        result->mPlane = plane;
        result->mHitPos = q.mHitPoint;
        result->mDir = n;
        result->mT = q.mHitTime;
    }
    const uint32_t cls = classifyPolygon(0, plane.xyz(), q.mHitAttribute);
    return static_cast<int32_t>(q.mHit.mbNodeHit ? cls | 0x20 : cls);
}

int32_t sCollision::sweepSphere(ZrVector3& end, const ZrVector3& start, const ZrSphere& sphere,
                                TriangleInfo* result, const Param& param) {
    return sweepSphereShape(this, end, start, sphere, nullptr, result, param);
}

int32_t sCollision::sweepSphereCached(ZrVector3& end, const ZrVector3& start, const ZrSphere& sphere,
                                      const CandidateList& cache, TriangleInfo* result, const Param& param) {
    return sweepSphereShape(this, end, start, sphere, &cache, result, param);
}

int32_t sCollision::sweepCapsule(ZrVector3& end, const ZrVector3& start, const ZrCapsule& capsule,
                                 TriangleInfo* result, const Param& param) {
    return sweepCapsuleShape(this, end, start, capsule, nullptr, false, result, param);
}

int32_t sCollision::sweepCapsuleCached(ZrVector3& end, const ZrVector3& start, const ZrCapsule& capsule,
                                       const CandidateList& cache, TriangleInfo* result, const Param& param) {
    return sweepCapsuleShape(this, end, start, capsule, &cache, false, result, param);
}

int32_t sCollision::sweepCapsuleMoving(ZrVector3& end, const ZrVector3& start, const ZrCapsule& capsule,
                                       TriangleInfo* result, const Param& param) {
    return sweepCapsuleShape(this, end, start, capsule, nullptr, true, result, param);
}

int32_t sCollision::sweepBox(ZrVector3& end, const ZrVector3& start, const ZrAABB& box, TriangleInfo* result,
                             const Param& param) {
    ZrGeomAABB shape;
    ZrGeomOBB local;
    shape.mAABB = box;
    shape.mMargin = local.mMargin = SHAPE_MARGIN;
    return runSweep(this, end, start, shape, local, nullptr, false, result, param);
}

int32_t sCollision::sweepShape(ZrVector3& end, const ZrVector3& start, const ZrGeometry& shape,
                               TriangleInfo* result, const Param& param) {
    switch (shape.mType) {
    case ZrGeometry::KIND_SPHERE:
        return sweepSphere(end, start, static_cast<const ZrGeomSphere&>(shape).mSphere, result, param);
    case ZrGeometry::KIND_CAPSULE:
        return sweepCapsule(end, start, static_cast<const ZrGeomCapsule&>(shape).mCapsule, result, param);
    case ZrGeometry::KIND_AABB:
        return sweepBox(end, start, static_cast<const ZrGeomAABB&>(shape).mAABB, result, param);
    default: return 0;
    }
}

int32_t sCollision::pushOutSphere(ZrVector3& pos, const ZrSphere& sphere, const ZrVector3& direction,
                                  const Param& param) {
    ZrGeomSphere shape;
    shape.mSphere = sphere;
    shape.mMargin = SHAPE_MARGIN;
    return pushOutShape(this, pos, shape, direction, param);
}

int32_t sCollision::pushOutCapsule(ZrVector3& pos, const ZrCapsule& capsule, const ZrVector3& direction,
                                   const Param& param) {
    ZrGeomCapsule shape;
    shape.mCapsule = capsule;
    shape.mMargin = SHAPE_MARGIN;
    return pushOutShape(this, pos, shape, direction, param);
}
