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
};

/// The tests a walk calls, per kind of candidate; a null test skips the kind.
struct sCollisionCallbackSet {
    using Test = int32_t (*)(sCollision::QueryContext& context, sCollision::Candidate& candidate);
    Test mPolygonTest = nullptr;     ///< a whole polygon of a background part
    Test mGeometryTest = nullptr;    ///< one triangle (of a polygon, when no polygon test)
    Test mHeightCellTest = nullptr;  ///< a height-field cell
    /// A collision node's entry that is not a triangle (the candidate names node and entry).
    Test mNodeGeometryTest = nullptr;
};

class sCollision::QueryContext {
public:
    QueryContext() { clear(); }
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
};

/// The query info: the shape, the hit and its geometry.
class sCollision::ScrCollisionInfo {
public:
    ScrCollisionInfo(const ZrVector3& start, const ZrVector3& move, ZrGeometry* shape, ZrGeometry* work);
    virtual ~ScrCollisionInfo() { mHit.reset(); }
    ScrCollisionInfo(const ScrCollisionInfo&) = delete;
    ScrCollisionInfo& operator=(const ScrCollisionInfo&) = delete;

    /// No hit; the best distances to the largest float.
    virtual void resetHit();
    /// The candidate's triangle under test is the hit.
    void recordHit(const Candidate& candidate);
    void setMove(const ZrVector3& start, const ZrVector3& move);
    /// The box of the shape at the current position (and, moving, at its end).
    void getShapeBounds(ZrAABB* out, bool withMove) const;
    /// The box a sphere or capsule sweeps over the whole move, with room to spare
    /// (0.01 for a sphere, 0.001 for a capsule); any other kind leaves `out` unchanged.
    void getSweptBounds(ZrAABB* out) const;
    static constexpr float SPHERE_BOUND_MARGIN = 0.01f;
    static constexpr float CAPSULE_BOUND_MARGIN = 0.001f;

    ZrGeometry* mpShape;
    ZrGeometry* mpWork;
    const Param* mpParam = nullptr;
    uint8_t mbFound = 0;
    uint8_t mbGeometryHit = 0;
    SbcInfo mHit;
    /// The hit triangle's (or cell's) attribute word.
    uint32_t mHitAttribute = 0x3FFFFFFF;
    float mBestT = 3.4028235e38f;
    ZrVector3 mHitPos;
    ZrVector3 mNormal;
    ZrVector4 mPlane{};
    ZrVector3 mPos, mMove;
    ZrVector3 mStart, mStartMove;
    /// Segment queries: one- or two-sided, the unit direction and the length.
    uint8_t mbTwoSided = 0;
    ZrVector3 mDir;
    float mLength = 0;
};

/// The cast info: the earliest contact of one sweep of the shape from the current
/// position along the remaining move.
class sCollision::ScrCollisionInfoAdjustPosition : public ScrCollisionInfo {
public:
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

    TriangleInfo* mpResult;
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
    /// Clears the new-plane flags after a pass (the candidates are in world space).
    void finishGroundPlanes();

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
    uint32_t groundClass(const sCollision& system, const Candidate& c) const;
};

namespace nCollisionQuery {

/// Squared lengths below this count as zero.
inline constexpr float EPS = 1.1920929e-7f;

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
