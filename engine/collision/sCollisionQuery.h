#pragma once
// The records a scene query of `sCollision` builds on the caller's stack: the
// query context with its callback sets, the candidate a walk hands to a test,
// the query info that keeps the hit (and its cast form, which keeps the
// earliest contact of a sweep), and the shape tests they share.
//
//   sCollision::QueryContext ctx;                 // cleared
//   ctx.mCallback[0].mGeometryTest = &myTriangleTest;
//   sCollision::traverseClosest(sys, box, ctx);   // every candidate to the test
//
// Threads: nothing here is shared; a query's records live and die on its stack.
// The walk writes only the calling thread's slot (stamps, stacks, counters).

#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/geometry/ZrCollision.h"
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/geometry/object/ZrGeomLineSegment.h"
#include "engine/geometry/object/ZrGeomOBB.h"

#include <cstdint>

class ZrCollisionGjk;
namespace nCollision {
class cCollisionNode;
class cScrCollisionMoveMatrix;
}  // namespace nCollision

/// One sloped height-field cell: its corners, plane and edges.
struct HeightCellFrame {
    ZrVector3 mOrigin, mSecond, mThird, mFourth;
    ZrVector4 mPlane;  ///< unit normal and d = -(normal . origin)
    ZrVector3 mEdgeA, mEdgeB;  ///< third - origin, second - origin
    float mLengthA = 0, mLengthB = 0;
    ZrVector3 mUnitA, mUnitB;

    void set(const ZrVector3& origin, const ZrVector3& second, const ZrVector3& third, const ZrVector3& fourth,
             const ZrVector3& normal);
};

/// Component minimum of the minima and maximum of the maxima; returns `out`.
ZrAABB* unionAABB(ZrAABB* out, const ZrAABB& a, const ZrAABB& b);

/// Holds the calling thread's slot for one query; slot 40, shared by every thread
/// outside the pools, is held under a lock so that its stacks and stamps are used by
/// one query at a time (a query nested on the same thread enters again).
class sCollision::QuerySlot {
public:
    explicit QuerySlot(sCollision* system) : mpSystem(system), mSlot(getThreadIndex()) {
        if (mSlot == SHARED_SLOT) mpSystem->mSharedQueryLock.enter();
    }
    ~QuerySlot() {
        if (mSlot == SHARED_SLOT) mpSystem->mSharedQueryLock.leave();
    }
    QuerySlot(const QuerySlot&) = delete;
    QuerySlot& operator=(const QuerySlot&) = delete;
    uint32_t get() const { return mSlot; }

private:
    sCollision* mpSystem;
    uint32_t mSlot;
};

/// What a walk hands to a test: one polygon of a background part (both triangles in
/// world space) or one height-field cell.
struct sCollision::Candidate {
    int32_t mHandle = -1;
    uint32_t mPart = 0;
    uint32_t mPolygon = 0;  ///< relative to the part's first polygon
    int32_t mHeightField = -1;
    uint32_t mCellX = 0, mCellZ = 0, mCellIndex = 0;
    /// The triangle under test (0 or 1), the triangles' count and their indices relative
    /// to the part's first triangle.
    uint32_t mSide = 0;
    uint32_t mTriangleNum = 1;
    uint32_t mTriangleIndex[2] = {0, 0};
    ZrVector3 mV[2][3];
    ZrVector3 mNormal[2];
    uint32_t mAttribute[2] = {0, 0};

    const ZrVector3* triangle() const { return mV[mSide]; }
    const ZrVector3& normal() const { return mNormal[mSide]; }
    /// The hit record of the triangle under test.
    void fill(SbcInfo* out) const;

    // A collision node's entry: the node, the entry's index, the node's owner and the
    // movement matrix that places the node's entries (null: stored in world space).
    const nCollision::cCollisionNode* mpNode = nullptr;
    uint32_t mNodeEntry = 0;
    ZrObject* mpNodeOwner = nullptr;
    const nCollision::cScrCollisionMoveMatrix* mpNodeFrame = nullptr;
    /// The movement-matrix entries the hit record names as current and previous.
    uint32_t mNodeCurrent = 0;
    uint32_t mNodePrevious = 2;
};

/// The tests a walk calls, per kind of candidate; a null test skips the kind.
struct sCollisionCallbackSet {
    using Test = int32_t (*)(sCollision::QueryContext& context, sCollision::Candidate& candidate);
    Test mPolygonTest = nullptr;     ///< a whole polygon of a background part
    Test mGeometryTest = nullptr;    ///< one triangle (of a polygon, when no polygon test)
    Test mHeightCellTest = nullptr;  ///< a height-field cell
    /// A collision node's entry that is not a triangle (the candidate names node and entry).
    Test mNodeGeometryTest = nullptr;
    /// Frame preparation: the query carried into a candidate's frame (by its world-to-local
    /// matrix, and for moving candidates the second one) or pointed at the world.
    using Prepare = int32_t (*)(const ZrMatrix44* toLocal, const ZrMatrix44* toLocal2,
                                sCollision::ScrCollisionInfo& query, ZrAABB* box);
    Prepare mPrepareLocal = nullptr;
    Prepare mPrepareWorld = nullptr;
};

class sCollision::QueryContext {
public:
    QueryContext() { clear(); }
    /// Every field of `other`; a shape that was `other`'s own box is this context's box.
    QueryContext(const QueryContext& other) { assign(other); }
    QueryContext& operator=(const QueryContext& other) {
        assign(other);
        return *this;
    }
    /// Copies every field of `other` (see the copy constructor).
    void assign(const QueryContext& other);
    /// Callbacks, counters, bytes and pointers back to nothing.
    void clear();
    /// A query of `system` under `param` on a thread slot.
    void begin(sCollision* system, const Param* param, uint32_t slot) {
        mpSystem = system;
        mpParam = param;
        mSlot = slot;
    }
    const sCollisionCallbackSet& current() const { return mCallback[mCurrentSet < 3 ? mCurrentSet : 2]; }

    sCollision* mpSystem = nullptr;
    sCollisionCallbackSet mCallback[3];
    uint32_t mLastSet = 0;
    uint32_t mCurrentSet = 0;
    ZrGeomAABB mBounds;
    const ZrGeometry* mpShape = nullptr;
    ScrCollisionInfo* mpInfo = nullptr;
    const Param* mpParam = nullptr;
    uint8_t mbAnyHit = 0;
    const CandidateList* mpCandidates = nullptr;
    uint32_t mSlot = 0;
    uint32_t mStamp = 0;
    /// What `testSbcPartOnly` and `testNodeOnly` walk: one part of one mesh, or one node
    /// with the movement matrix that places it (null: world space).
    int32_t mFilterSbc = -1;
    uint32_t mFilterPart = 0;
    const nCollision::cCollisionNode* mpFilterNode = nullptr;
    const nCollision::cScrCollisionMoveMatrix* mpFilterNodeFrame = nullptr;
    /// 1 in the riding cast only: the walk places a part or node that moved this frame
    /// where it was before the move (where its rider stood on it).
    uint8_t mbRide = 0;
};

/// The part every scene query shares: the motion, the frame the current candidate is
/// tested in, the hit record and the parameters. Vectors keep w = 0.
class sCollision::ScrCollisionInfoBase : public ZrObject {
    ZR_DTI_DECLARE(ScrCollisionInfoBase)
    ScrCollisionInfoBase() { setMotion(ZrVector3(), ZrVector3()); }
    ScrCollisionInfoBase(const ZrVector3& start, const ZrVector3& move) { setMotion(start, move); }
    ~ScrCollisionInfoBase() override { mHit.reset(); }
    ScrCollisionInfoBase(const ScrCollisionInfoBase&) = delete;
    ScrCollisionInfoBase& operator=(const ScrCollisionInfoBase&) = delete;

    /// Start and move, in the world and (until a candidate's frame replaces them) local.
    void setMotion(const ZrVector3& start, const ZrVector3& move);
    /// The parameters' probe: a sphere (centre, radius in w) and its move.
    bool isSphereProbe() const { return mpParam && mpParam->isProbeSphere(); }
    const ZrVector4* getProbeSphere() const { return mpParam ? &mpParam->mProbeSphere : nullptr; }
    const ZrVector3* getProbeMove() const { return mpParam ? &mpParam->mProbeMove : nullptr; }

    ZrVector3 mPos;          ///< start, world
    ZrVector3 mLocalPos;     ///< start in the current candidate's frame
    ZrVector3 mHitStartPos;  ///< the start (current frame) when the best hit was kept
    const ZrVector3* mpPos = &mPos;
    ZrVector3 mMove;
    ZrVector3 mLocalMove;
    ZrVector3 mHitMove;
    const ZrVector3* mpMove = &mMove;
    SbcInfo mHit;  ///< what the best hit touched
    uint8_t mbHit = 0;
    const Param* mpParam = nullptr;
    uint8_t mbContactHit = 0;  ///< the best hit came from a dynamic part's convex contact
};

/// The query info: the shape, the hit and its geometry. `mpShape` is the moved shape
/// relative to the start, `mpWork` a shape of a kind that holds it in a candidate's
/// frame, `mpCurGeom` the one the current candidate is tested with.
class sCollision::ScrCollisionInfo : public ScrCollisionInfoBase {
    ZR_DTI_DECLARE(ScrCollisionInfo)
    ScrCollisionInfo() : ScrCollisionInfo(ZrVector3(), ZrVector3(), nullptr, nullptr) {}
    ScrCollisionInfo(const ZrVector3& start, const ZrVector3& move, ZrGeometry* shape, ZrGeometry* work);
    ~ScrCollisionInfo() override = default;

    /// No hit; the best distances to the largest float.
    virtual void resetHit();
    /// The candidate's triangle under test is the hit.
    void recordHit(const Candidate& candidate);
    void setMove(const ZrVector3& start, const ZrVector3& move);
    void setGeometry(ZrGeometry* shape, ZrGeometry* work) {
        mpShape = shape;
        mpWork = work;
        mpCurGeom = shape;
    }
    /// The box of the shape at the current position (and, moving, at its end).
    void getShapeBounds(ZrAABB* out, bool withMove) const;
    /// The box a sphere or capsule sweeps over the whole move, with room to spare
    /// (0.01 for a sphere, 0.001 for a capsule); any other kind leaves `out` unchanged.
    void getSweptBounds(ZrAABB* out) const;
    /// The same in the current candidate's frame, from the local start, move and shape.
    void getLocalSweptBounds(ZrAABB* out) const;
    static constexpr float SPHERE_BOUND_MARGIN = 0.01f;
    static constexpr float CAPSULE_BOUND_MARGIN = 0.001f;

    ZrGeometry* mpShape;
    ZrGeometry* mpWork;
    const ZrGeometry* mpCurGeom = nullptr;
    ZrVector3 mEndPos;  ///< start + move, set before each pass
    /// The shape's box relative to the start, with its kind's margin, and its half size
    /// without it (set for spheres by `setSphereQueryBounds`).
    ZrVector3 mBoundMin, mBoundMax, mBoundExtent;
    ZrVector3 mSpare[2];
    uint8_t mbFound = 0;
    uint8_t mbGeometryHit = 0;
    /// The hit triangle's (or cell's) attribute word.
    uint32_t mHitAttribute = 0x3FFFFFFF;
    float mBestT = 3.4028235e38f;
    ZrVector3 mHitPos;
    ZrVector3 mNormal;
    ZrVector4 mPlane{};
    ZrVector3 mStart, mStartMove;
    /// Segment queries: one- or two-sided, the unit direction and the length.
    uint8_t mbTwoSided = 0;
    ZrVector3 mDir;
    float mLength = 0;
};

/// The closest hit: its point, normal (in the candidate's frame), plane, time along the
/// move and the depth of an overlap at the start ("none" the largest float).
class sCollision::ScrCollisionInfoFind : public ScrCollisionInfo {
    ZR_DTI_DECLARE(ScrCollisionInfoFind)
    ScrCollisionInfoFind() : ScrCollisionInfoFind(ZrVector3(), ZrVector3(), nullptr, nullptr, nullptr) {}
    ScrCollisionInfoFind(const ZrVector3& start, const ZrVector3& move, ZrGeometry* shape, ZrGeometry* work,
                         TriangleInfo* result)
        : ScrCollisionInfo(start, move, shape, work), mpResult(result) {}
    ~ScrCollisionInfoFind() override = default;

    /// The best hit's normal in the world: rotated by the part's matrix (and normalised
    /// unless shorter than the float epsilon) when `info`'s part is transformed.
    void getHitNormalWorld(ZrVector3* out, const SbcInfo& info) const;

    ZrVector3 mHitPoint;
    ZrVector3 mHitNormal;
    ZrVector4 mHitPlane{};
    float mHitTime = 3.4028235e38f;
    float mHitDepth = 3.4028235e38f;
    TriangleInfo* mpResult = nullptr;
    /// The best hit was kept in a candidate's frame (its normal is in that frame).
    uint8_t mbHitLocal = 0;
};

/// A swept convex shape: the kept contact, the skin kept off surfaces and the hit flags.
class sCollision::ScrCollisionInfoCastConvex : public ScrCollisionInfoFind {
    ZR_DTI_DECLARE(ScrCollisionInfoCastConvex)
    /// As made by its type record: contact distance "none", second float 0; its users
    /// reset it before use.
    ScrCollisionInfoCastConvex() {
        mContact.dist = 3.4028235e38f;
        mContact.travel = 0;
    }
    ScrCollisionInfoCastConvex(const ZrVector3& start, const ZrVector3& move, ZrGeometry* shape, ZrGeometry* work,
                               TriangleInfo* result, float skin)
        : ScrCollisionInfoFind(start, move, shape, work, result), mSkin(skin) {
        mContact.dist = mContact.travel = 3.4028235e38f;
        mContact.hit = false;
    }
    ~ScrCollisionInfoCastConvex() override = default;

    /// The best-hit members back to empty before a pass (`mbFound` stays).
    void resetStep();

    ZrCollision::Contact mContact;  ///< dist: separation; travel: the second float; hit: the hit byte
    float mSkin = 0.01f;
    uint8_t mbEdgeHit = 0;
    uint8_t mbBehind = 0;
    uint8_t mbOption = 1;
    /// The last candidate's own contact and time, kept or not (the adjustment's second
    /// contact is chosen from them).
    ZrCollision::Contact mCandidate;
    float mCandidateTime = 3.4028235e38f;
};

/// Collects the background triangles that touch a shape into the caller's array.
class sCollision::ScrCollisionInfoGetAreaPoly : public ScrCollisionInfo {
    ZR_DTI_DECLARE(ScrCollisionInfoGetAreaPoly)
    ScrCollisionInfoGetAreaPoly() : ScrCollisionInfoGetAreaPoly(ZrVector3(), ZrVector3(), nullptr, nullptr, 0, false,
                                                                ZrVector3(), 0) {}
    ScrCollisionInfoGetAreaPoly(const ZrVector3& start, const ZrVector3& move, ZrGeometry* shape, ZrGeometry* work,
                                uint32_t capacity, bool facing, const ZrVector3& facingDir, float facingLimit)
        : ScrCollisionInfo(start, move, shape, work), mCapacity(capacity), mbFacing(facing ? 1 : 0),
          mFacingDir(facingDir.x, facingDir.y, facingDir.z), mFacingLimit(facingLimit) {}
    ~ScrCollisionInfoGetAreaPoly() override = default;
    /// Takes the triangle (world corners, unit normal) when there is room and it passes
    /// the facing filter; true when taken.
    bool collect(const ZrVector3 tri[3], const ZrVector3& normal);

    uint32_t mCount = 0;
    ZrVector3 (*mpTriangles)[3] = nullptr;
    uint32_t mCapacity;
    uint32_t mUnused = 0;
    uint8_t mbFacing;
    ZrVector3 mFacingDir;
    float mFacingLimit;
    ZrGeomOBB mBox;
};

/// A query whose per-candidate decisions are an owner's two member callbacks.
class sCollision::ScrCollisionInfoOriginal : public ScrCollisionInfo {
    ZR_DTI_DECLARE(ScrCollisionInfoOriginal)
    /// The owner's callbacks are called on it as on a `ZrObject`.
    using HitCallback = int32_t (ZrObject::*)(const SbcInfo& info, uint32_t userArg, int32_t flag);
    using PreCallback = void (ZrObject::*)(void* node, uint32_t userArg);
    ScrCollisionInfoOriginal() = default;
    ScrCollisionInfoOriginal(ZrObject* owner, HitCallback hit, PreCallback pre, uint32_t userArg)
        : mpOwner(owner), mHitCallback(hit), mPreCallback(pre), mUserArg(userArg) {}
    ~ScrCollisionInfoOriginal() override = default;
    /// The hit callback's answer; 0 without an owner or callback.
    int32_t callHitCallback(const SbcInfo& info, int32_t flag) const {
        return mpOwner && mHitCallback ? (mpOwner->*mHitCallback)(info, mUserArg, flag) : 0;
    }
    void callPreCallback(void* node) const {
        if (mpOwner && mPreCallback) (mpOwner->*mPreCallback)(node, mUserArg);
    }

    ZrObject* mpOwner = nullptr;
    HitCallback mHitCallback = nullptr;
    PreCallback mPreCallback = nullptr;
    uint32_t mUserArg = 0;
};

/// The query object of the shape-generic query entry; no state of its own.
class sCollision::ScrCollisionInfoPreTraverse : public ScrCollisionInfo {
    ZR_DTI_DECLARE(ScrCollisionInfoPreTraverse)
    ScrCollisionInfoPreTraverse() = default;
    ~ScrCollisionInfoPreTraverse() override = default;
};

/// Made only through its type record.
class sCollision::ScrCollisionInfoFind4 : public ScrCollisionInfoBase {
    ZR_DTI_DECLARE(ScrCollisionInfoFind4)
    ScrCollisionInfoFind4() = default;
    ~ScrCollisionInfoFind4() override = default;
    ZrVector3 mVector[6];
};

/// The cast info: the earliest contact of one sweep of the shape from the current
/// position along the remaining move.
class sCollision::ScrCollisionInfoAdjustPosition : public ScrCollisionInfoCastConvex {
    ZR_DTI_DECLARE(ScrCollisionInfoAdjustPosition)
    ScrCollisionInfoAdjustPosition()
        : ScrCollisionInfoAdjustPosition(ZrVector3(), ZrVector3(), nullptr, nullptr, nullptr, 0.01f, 0, 1) {}
    ScrCollisionInfoAdjustPosition(const ZrVector3& start, const ZrVector3& move, ZrGeometry* shape,
                                   ZrGeometry* work, TriangleInfo* result, float clearance, uint32_t,
                                   uint8_t castByte);
    void resetHit() override;
    /// The classes of the first and second contacts (and the second's plane).
    void finishHit(const sCollision& system);
    /// Offers the contact of a sweep against a candidate; true when it became the
    /// earliest (a contact within 0.001 of the earliest's travel with another normal is
    /// kept as the second).
    bool offer(const sCollision& system, const Candidate& candidate, const ZrVector3& point,
               const ZrVector3& normal, float dist, float travel);
    /// The named candidate test of the shape's kind in world space, with the second
    /// contact kept beside the best; 1 when the candidate became the best.
    int32_t testCandidate(QueryContext& context, Candidate& candidate);
    /// The kept hit into the adjustment's working members.
    void takeKeptHit();
    /// A contact at the kept time (within `SAME_TIME`) with another normal.
    void keepSecond(const ZrVector3& normal, const ZrVector4& plane, float t);
    static constexpr float SAME_TIME = 0.001f;

    float mDist = 0;                  ///< contact distance: 0 on touch, negative overlapping
    float mTravel = 0;                ///< travel along the move before the contact
    float mGap = 3.4028235e38f;       ///< the contact gap (the travel when touched)
    float mDepth = 3.4028235e38f;     ///< the depth of a contact overlapping at the start
    ZrVector3 mContactPoint;
    uint8_t mbSlideContact = 0;
    uint8_t mbContactByte = 0;
    uint8_t mbLanding = 0;
    uint32_t mClass[2] = {0, 0};
    uint8_t mbHasSecond = 0;
    ZrVector3 mSecondNormal;
    ZrVector4 mSecondPlane{};
    float mSecondTravel = 3.4028235e38f;
    ZrVector4 mWallPlane{};
    uint8_t mbWallPlane = 0;
    float mGuard = 3.4028235e38f;
    uint32_t mMode = 0;
    float mClearance = 0.01f;
    ZrVector3 mExtent;
    uint8_t mbSwitch = 1;
    uint8_t mCastByte = 1;
    /// The probe of the first passes: a segment (mode 1) or a sphere and its move (2).
    uint32_t mProbeMode = 0;
    ZrLineSegment mProbeSegment;
    ZrSphere mProbeSphere;
    ZrVector3 mProbeMove;

    // ---- ground planes: gathered by the probe in the first pass, kept over all passes ----
    /// The probe extended by the body's motion: a segment probe runs for the larger of
    /// its length and the move's y; a sphere probe from its centre along its move for the
    /// larger of the move's length and the body's y move, plus its radius. False without
    /// a probe.
    bool getProbeSegment(ZrVector3* p0, ZrVector3* p1) const;
    /// The probe against one candidate triangle: the first plane from the probe itself,
    /// the second from the extended probe. The first plane's class when it was replaced,
    /// else 0.
    uint32_t gatherGroundSegment(const sCollision& system, const Candidate& c);
    uint32_t gatherGroundSphere(const sCollision& system, const Candidate& c);
    /// The extended probe alone: the second plane's class when it was replaced, else 0.
    uint32_t gatherGroundExtended(const sCollision& system, const Candidate& c);
    /// The probe against the convex geometry of a dynamic-mesh part, after its contact
    /// test; the surface of both planes is the query's kept hit. The first plane's class
    /// when it was replaced, else 0.
    uint32_t gatherGroundContact(const sCollision& system, const ZrGeometry& part);
    /// Clears the new-plane flags after a pass (the candidates are in world space).
    void finishGroundPlanes();

    float mTolerance = 0;          ///< stored; nothing reads it
    uint8_t mbLandingFix = 0;      ///< the landing correction runs after the passes
    uint32_t mGroundKind = 0;      ///< class of the first plane; 0 none
    ZrVector4 mGroundPlane{};      ///< unit normal and d (n . p + d = 0)
    float mGroundDist = 3.4028235e38f;  ///< probe fraction of the first plane's hit
    uint8_t mbGroundNew = 0;
    uint32_t mGround2Kind = 0;
    ZrVector4 mGround2Plane{};
    float mGround2Dist = 3.4028235e38f;
    uint8_t mbGround2New = 0;
    SbcInfo mGroundInfo;
    SbcInfo mGround2Info;

private:
    void keepGround(uint32_t which, uint32_t kind, const Candidate& c, float s);
    void setGround(uint32_t which, uint32_t kind, const ZrVector4& plane, float s, const SbcInfo& info);
    uint32_t groundClass(const sCollision& system, const Candidate& c) const;
    /// The extended probe against the kept hit's triangle into the second plane.
    void gatherGroundOnKeptHit(const sCollision& system);
};

namespace nCollisionQuery {

/// Part `part` of `sbc` is one `param` selects: its mesh is selected, and the part is
/// within the mesh, not excluded and of an admitted kind.
bool isPartSelected(const sCollision::Sbc& sbc, uint32_t part, const sCollision::Param& param);
/// The world matrix part `part` is placed by: its own, else its mesh's, else null.
const ZrMatrix44* partWorldMatrix(const sCollision::Sbc& sbc, uint32_t part);

/// Squared lengths below this count as zero.
inline constexpr float EPS = 1.1920929e-7f;
/// The largest float: a distance or time not yet met.
inline constexpr float LARGEST = 3.4028235e38f;

/// Squared distance between a segment (a0, a1) and a triangle, with the closest points.
float closestSegmentTriangle(const ZrVector3& a0, const ZrVector3& a1, const ZrVector3 tri[3], ZrVector3* onSegment,
                             ZrVector3* onTriangle);

/// A capsule (axis a0-a1, radius r; a sphere when a0 = a1) moved by `move` against a
/// triangle with its unit face normal. True on contact within the move: `travel` the
/// length moved before it, `dist` 0, or, overlapping at the start, travel 0 and `dist`
/// minus the depth. `normal` points from the triangle towards the shape, `point` is on
/// the triangle. A start overlap that the move leaves is not a contact.
bool sweepCapsuleTriangle(const ZrVector3& a0, const ZrVector3& a1, float r, const ZrVector3& move,
                          const ZrVector3 tri[3], const ZrVector3& faceNormal, ZrVector3* point, ZrVector3* normal,
                          float* dist, float* travel);

/// A segment against a triangle (unit normal n), front faces only when `frontOnly`:
/// no hit for a segment along the normal (front only), parallel to the plane
/// (|n . d| < 1e-4) or crossing it outside [0, 1]; the crossing may lie up to 0.01
/// outside an edge. `s` the crossing's parameter, `point` the crossing.
bool testSegmentTriangle(const ZrVector3& p0, const ZrVector3& p1, const ZrVector3 tri[3], const ZrVector3& n,
                         bool frontOnly, float* s, ZrVector3* point);

/// The cast's shape swept along its remaining move against a collision node's entry that
/// is not a triangle (in the node's space): offered to the cast info as a contact; 1 when
/// it became the earliest. Installed by the casts only (the context's info is a cast info).
int32_t castNodeGeometry(sCollision::QueryContext& context, sCollision::Candidate& candidate);

/// The closest-hit segment query against a collision node's entry that is not a
/// triangle: the crossing nearest the segment's start, faced towards it; 1 when it is
/// not later than the best so far.
int32_t hitSegmentNodeGeometry(sCollision::QueryContext& context, sCollision::Candidate& candidate);
/// Whether a node's triangle is skipped: an edge shorter than the float epsilon, two
/// edges in line (|cos| of at least 0.9999999), an area measure below 1e-4, or a
/// triangle record while the query keeps a negative contact distance.
bool isDegenerateTriangle(const ZrVector3 tri[3], bool hasTriangleRecord, float keptDist);
/// The rule for a candidate: only a collision node's triangle whose owner unit lives.
bool isDegenerateCandidate(const sCollision::Candidate& c, float keptDist);

/// The hit code of a surface: the forced masks (0x81, 0x102, 0x204), else its class.
uint32_t classifyHit(const sCollision& system, uint32_t attribute, float up, uint32_t mode);

/// A segment against one triangle with its unit normal: the parameter (0-1) of the
/// crossing; front faces only unless `twoSided`; grazing segments never hit.
bool hitSegmentTriangle(const ZrVector3& p0, const ZrVector3& p1, const ZrVector3 tri[3], const ZrVector3& normal,
                        bool twoSided, float* t);

/// The convex cast of an oriented box moved by `motion` against a triangle (both grown
/// by the 0.04 margin): 1 on a hit, with the contacts' `travel` the fraction of the
/// motion; a miss clears both contacts. Touching at the start gives fraction 0 and, with
/// `wantDepth`, the penetration's contacts (`dist` minus the depth).
uint16_t castBoxTriangle(ZrCollisionGjk& gjk, const ZrOBB& box, const ZrTriangle& triangle, const ZrVector3& motion,
                         ZrCollision::Contact* contactBox, ZrCollision::Contact* contactTriangle, bool wantDepth);
/// 1 when the box and triangle overlap, with the penetration's contacts; apart, their
/// closest points and 0.
uint16_t penetrateBoxTriangle(ZrCollisionGjk& gjk, const ZrOBB& box, const ZrTriangle& triangle,
                              ZrCollision::Contact* contactBox, ZrCollision::Contact* contactTriangle);

}  // namespace nCollisionQuery
