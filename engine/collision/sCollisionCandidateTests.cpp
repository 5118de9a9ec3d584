// The candidate tests of the swept-shape queries: each sweeps (or overlaps) the
// query's shape in its current frame against one candidate triangle or height
// cell and keeps the candidate when it beats the query's best hit. An overlap at
// the start outranks every sweep hit; among sweep hits the earlier wins, with a
// floor preferred within 0.001 of the time and a face hit allowed to replace an
// edge hit within the skin.

#include "engine/collision/sCollisionQuery.h"
#include "engine/geometry/ZrCollisionGjk.h"
#include "engine/geometry/object/ZrGeomCapsule.h"
#include "engine/geometry/object/ZrGeomSphere.h"

#include <cmath>

namespace {

using nCollisionQuery::EPS;
using nCollisionQuery::LARGEST;
/// An overlap's separation is kept this much deeper, so that a shape resting exactly on
/// a surface still counts as touching it.
constexpr float OVERLAP_MARGIN = 0.001f;

using Query = sCollision::ScrCollisionInfoCastConvex;

/// The contact touched an edge or corner rather than the face.
bool isEdgeContact(const ZrVector3& awayFromTriangle, const ZrVector3& faceNormal) {
    return awayFromTriangle.dot(faceNormal) < 0.9999f;
}

/// The candidate's own contact, kept or not.
void note(Query& q, const ZrVector3& point, const ZrVector3& away, float dist, float travel, float t) {
    q.mCandidate = ZrCollision::Contact(point, -away, dist, travel, true);
    q.mCandidateTime = t;
}

/// The common part of keeping a hit (`away` points from the triangle to the shape).
void keep(Query& q, const sCollision::Candidate& c, const ZrVector3& point, const ZrVector3& away, float dist,
          float travel) {
    const ZrVector3& n = c.normal();
    q.mContact = ZrCollision::Contact(point, -away, dist, travel, true);
    q.mHitPoint = ZrVector3(point);
    q.mHitNormal = ZrVector3(away);
    q.mHitPlane = ZrVector4(n.x, n.y, n.z, -n.dot(c.triangle()[0]));
    q.mHitStartPos = ZrVector3(*q.mpPos);
    q.mHitMove = ZrVector3(*q.mpMove);
    q.mbHitLocal = q.mpPos != &q.mPos;
    q.recordHit(c);
    // The shared hit members, for the readers of the plain query info.
    q.mHitPos = q.mHitPoint;
    q.mNormal = q.mHitNormal;
    q.mPlane = q.mHitPlane;
}

void keepOverlap(Query& q, const sCollision::Candidate& c, const ZrVector3& point, const ZrVector3& away,
                 float dist) {
    keep(q, c, point, away, dist - OVERLAP_MARGIN, 0);
    q.mHitTime = 0;
    q.mHitDepth = q.mContact.dist;
    q.mBestT = 0;
}

void keepSweep(Query& q, const sCollision::Candidate& c, const ZrVector3& point, const ZrVector3& away, float dist,
               float travel, float t) {
    keep(q, c, point, away, dist, travel);
    q.mHitTime = t;
    q.mBestT = t;
}

/// The query's shape in its current frame as an axis (a0 = a1 for a sphere) and radius.
bool currentAxis(const Query& q, ZrVector3* a0, ZrVector3* a1, float* r) {
    const ZrGeometry* g = q.mpCurGeom ? q.mpCurGeom : q.mpShape;
    if (!g) return false;
    const ZrVector3& p = *q.mpPos;
    if (g->mType == ZrGeometry::KIND_SPHERE) {
        const ZrSphere& s = static_cast<const ZrGeomSphere*>(g)->mSphere;
        *a0 = *a1 = p + s.pos();
        *r = s.r;
        return true;
    }
    if (g->mType == ZrGeometry::KIND_CAPSULE) {
        const ZrCapsule& s = static_cast<const ZrGeomCapsule*>(g)->mCapsule;
        *a0 = p + ZrVector3(s.p0);
        *a1 = p + ZrVector3(s.p1);
        *r = s.r;
        return true;
    }
    return false;
}

bool skipDegenerate(const Query& q, const sCollision::Candidate& c) {
    return nCollisionQuery::isDegenerateCandidate(c, q.mContact.dist);
}

/// The sweep of the query's current sphere or capsule (of kind `kind` only) along its
/// current move against the candidate's triangle; false without a contact.
bool sweepCurrent(const Query& q, const sCollision::Candidate& c, uint32_t kind, ZrVector3* a0, ZrVector3* a1,
                  ZrVector3* point, ZrVector3* away, float* dist, float* travel) {
    const ZrGeometry* g = q.mpCurGeom ? q.mpCurGeom : q.mpShape;
    float r = 0;
    if (!g || g->mType != kind || c.normal().lengthSq() < EPS || skipDegenerate(q, c) ||
        !currentAxis(q, a0, a1, &r))
        return false;
    return nCollisionQuery::sweepCapsuleTriangle(*a0, *a1, r, *q.mpMove, c.triangle(), c.normal(), point, away, dist,
                                                 travel);
}

/// The query's box in its current frame as an oriented box at its position.
bool currentBox(const Query& q, ZrOBB* box) {
    const ZrGeometry* g = q.mpCurGeom ? q.mpCurGeom : q.mpShape;
    if (!g) return false;
    const ZrVector3& p = *q.mpPos;
    if (g->mType == ZrGeometry::KIND_AABB) {
        const ZrAABB& b = static_cast<const ZrGeomAABB*>(g)->mAABB;
        const ZrVector3 centre = p + (b.minpos + b.maxpos) * 0.5f;
        *box = ZrOBB();
        box->coord.setRow(3, ZrVector4(centre.x, centre.y, centre.z, 1));
        box->extent = ZrVector3((b.maxpos - b.minpos) * 0.5f);
        return true;
    }
    if (g->mType == ZrGeometry::KIND_OBB) {
        *box = static_cast<const ZrGeomOBB*>(g)->mOBB;
        box->coord.m[3][0] += p.x;
        box->coord.m[3][1] += p.y;
        box->coord.m[3][2] += p.z;
        return true;
    }
    return false;
}

/// The sphere test's overlap step: a start overlap replaces a kept one when it is deeper,
/// or when the kept one had its centre behind its plane and this one does not.
int32_t offerSphereOverlap(Query& q, const sCollision::Candidate& c, const ZrVector3& centre,
                           const ZrVector3& point, const ZrVector3& away, float dist) {
    const ZrVector3& n = c.normal();
    const float v = n.dot(centre) - n.dot(c.triangle()[0]);
    if (q.mpParam && q.mpParam->mbRejectBackSide && v < 0) return 0;
    const bool front = v > 0;
    if (!((q.mbBehind && front) || dist < q.mHitDepth)) return 0;
    keepOverlap(q, c, point, away, dist);
    q.mbEdgeHit = isEdgeContact(away, n);
    q.mbBehind = !front;
    return 1;
}

/// A sphere or capsule cast against one triangle of a cell, with the cells' rule: a sweep
/// hit is kept whenever it is not later than the kept one.
int32_t castCellTriangle(Query& q, const sCollision::Candidate& c) {
    ZrVector3 a0, a1, point, away;
    float r = 0, dist = 0, travel = 0;
    if (c.normal().lengthSq() < EPS || !currentAxis(q, &a0, &a1, &r)) return 0;
    const ZrVector3& move = *q.mpMove;
    if (!nCollisionQuery::sweepCapsuleTriangle(a0, a1, r, move, c.triangle(), c.normal(), &point, &away, &dist,
                                               &travel))
        return 0;
    const float length = move.length();
    if (travel == 0 || length <= EPS) return offerSphereOverlap(q, c, (a0 + a1) * 0.5f, point, away, dist);
    if (q.mHitDepth != LARGEST) return 0;
    const float t = travel / length;
    if (t > q.mHitTime) return 0;
    keepSweep(q, c, point, away, dist, travel, t);
    q.mbEdgeHit = isEdgeContact(away, c.normal());
    return 1;
}

template <bool CAPSULE> int32_t testCell(sCollision::QueryContext& ctx, sCollision::Candidate& c) {
    auto& q = static_cast<Query&>(*ctx.mpInfo);
    const ZrGeometry* g = q.mpCurGeom ? q.mpCurGeom : q.mpShape;
    if (!g || (g->mType == ZrGeometry::KIND_CAPSULE) != CAPSULE) return 0;
    int32_t result = 0;
    const uint32_t n = c.mTriangleNum < 2 ? c.mTriangleNum : 2;
    for (uint32_t s = 0; s < n; ++s) {
        c.mSide = s;
        result |= castCellTriangle(q, c);
    }
    return result;
}

}  // namespace

bool sCollision::isBetterSweepHit(float t, const ZrVector3& contactNormal, uint32_t attribute,
                                  const ScrCollisionInfoCastConvex& q, const ZrVector3& triangleNormal,
                                  float skin) const {
    CastContact kept;
    kept.mpParam = q.mpParam;
    kept.mTravel = q.mHitTime;
    kept.mGuardDistance = q.mHitDepth;
    kept.mbSlide = q.mbEdgeHit;
    kept.mAttribute = q.mHitAttribute;
    if (q.mbFound && q.mContact.hit) q.getHitNormalWorld(&kept.mNormal, q.mHit);
    return acceptCastHit(t, contactNormal, attribute, kept, triangleNormal, skin);
}

int32_t sCollision::testSphereTriangle(QueryContext& ctx, Candidate& c) {
    auto& q = static_cast<Query&>(*ctx.mpInfo);
    ZrVector3 a0, a1, point, away;
    float dist = 0, travel = 0;
    if (!sweepCurrent(q, c, ZrGeometry::KIND_SPHERE, &a0, &a1, &point, &away, &dist, &travel)) return 0;
    const ZrVector3& move = *q.mpMove;
    const float length = move.length();
    note(q, point, away, dist, travel, travel != 0 && length > EPS ? travel / length : 0);
    if (travel != 0 && length > EPS) {
        const float t = travel / length;
        if (!ctx.mpSystem->isBetterSweepHit(t, -away, c.mAttribute[c.mSide], q, c.normal(), q.mSkin)) return 0;
        keepSweep(q, c, point, away, dist, travel, t);
        q.mbEdgeHit = isEdgeContact(away, c.normal());
        return 1;
    }
    return offerSphereOverlap(q, c, a0, point, away, dist);
}

int32_t sCollision::testCapsuleTriangle(QueryContext& ctx, Candidate& c) {
    auto& q = static_cast<Query&>(*ctx.mpInfo);
    ZrVector3 a0, a1, point, away;
    float dist = 0, travel = 0;
    if (!sweepCurrent(q, c, ZrGeometry::KIND_CAPSULE, &a0, &a1, &point, &away, &dist, &travel)) return 0;
    const ZrVector3& move = *q.mpMove;
    const ZrVector3& n = c.normal();
    const float length = move.length();
    const ZrVector3 dir = length >= EPS ? move / length : move;
    const bool zeroMove = move.x == 0 && move.y == 0 && move.z == 0;
    const bool movingIn = zeroMove || n.dot(dir) <= 0;
    note(q, point, away, dist, travel, length >= EPS ? travel / length : 0);
    if (movingIn && dist < 0) {
        if (q.mpParam && q.mpParam->mbRejectBackSide) {
            ZrVector3 onAxis, onTriangle;
            nCollisionQuery::closestSegmentTriangle(a0, a1, c.triangle(), &onAxis, &onTriangle);
            if (n.dot(onAxis) - n.dot(c.triangle()[0]) < 0) return 0;
        }
        if (!(dist < q.mHitDepth)) return 0;
        keepOverlap(q, c, point, away, dist);
        q.mbEdgeHit = isEdgeContact(away, n);
        return 1;
    }
    if (q.mHitDepth != LARGEST || move.lengthSq() < 1.0000001e-6f || n.dot(dir) > 0) return 0;
    const float t = travel / length;
    if (travel == 0 && dist <= 0) {
        // Touching at the start: taken as it is, at distance 0.
        dist = 0;
    } else if (!ctx.mpSystem->isBetterSweepHit(t, -away, c.mAttribute[c.mSide], q, n, q.mSkin)) {
        return 0;
    }
    keepSweep(q, c, point, away, dist, travel, t);
    q.mbEdgeHit = isEdgeContact(away, n);
    return 1;
}

int32_t sCollision::testBoxTriangle(QueryContext& ctx, Candidate& c) {
    auto& q = static_cast<Query&>(*ctx.mpInfo);
    ZrOBB box;
    const ZrVector3& n = c.normal();
    const ZrVector3& move = *q.mpMove;
    if (n.lengthSq() < EPS || skipDegenerate(q, c) || !currentBox(q, &box) || move.dot(n) > 0) return 0;
    const ZrVector3* v = c.triangle();
    ZrCollisionGjk gjk(0.002f, 64, 0.001f, 0.001f);
    ZrCollision::Contact onBox, onTriangle;
    if (!nCollisionQuery::castBoxTriangle(gjk, box, ZrTriangle{v[0], v[1], v[2]}, move, &onBox, &onTriangle, true))
        return 0;
    ZrVector3 away = -onBox.normal;
    if (away.lengthSq() < EPS) away = n;
    away = away.normalized();
    const bool edge = (onBox.normal + n).lengthSq() > EPS;
    note(q, onTriangle.pos, away, onBox.travel == 0 ? std::fmin(onBox.dist, 0.0f) : 0.0f,
         onBox.travel * move.length(), onBox.travel);
    if (onBox.travel == 0) {
        // At the start: overlapping by the penetration, or touching (separation 0).
        const float separation = onBox.dist < 0 ? onBox.dist : 0.0f;
        if (!(separation < q.mHitDepth)) return 0;
        keepOverlap(q, c, onTriangle.pos, away, separation);
        q.mbEdgeHit = edge;
        return 1;
    }
    const float t = onBox.travel;
    if (!ctx.mpSystem->isBetterSweepHit(t, -away, c.mAttribute[c.mSide], q, n, q.mSkin)) return 0;
    keepSweep(q, c, onTriangle.pos, away, 0, t * move.length(), t);
    q.mbEdgeHit = edge;
    return 1;
}

int32_t sCollision::testSphereHeightField(QueryContext& ctx, Candidate& c) {
    return testCell<false>(ctx, c);
}

int32_t sCollision::testCapsuleHeightField(QueryContext& ctx, Candidate& c) {
    return testCell<true>(ctx, c);
}

int32_t sCollision::testContactOnly(QueryContext& ctx, Candidate& c) {
    auto& q = static_cast<Query&>(*ctx.mpInfo);
    ZrVector3 a0, a1, point, away;
    float r = 0, dist = 0, travel = 0;
    const ZrVector3& n = c.normal();
    if (n.lengthSq() < EPS || n.dot(q.mEndPos) > 0) return 0;
    q.mpPos = &q.mPos;
    q.mpCurGeom = q.mpShape;
    if (!currentAxis(q, &a0, &a1, &r)) return 0;
    if (!nCollisionQuery::sweepCapsuleTriangle(a0, a1, r, ZrVector3(), c.triangle(), n, &point, &away, &dist,
                                               &travel) ||
        !(dist < 0) || !(dist < q.mContact.dist))
        return 0;
    q.mContact = ZrCollision::Contact(point, -away, dist, travel, true);
    q.mbFound = 1;
    q.recordHit(c);
    return 1;
}

int32_t sCollision::testConvexPart(QueryContext& ctx, const SbcInfo& record, const ZrGeometry& part,
                                   ScrCollisionInfoCastConvex& q) {
    const ZrGeometry* shape = q.mpCurGeom ? q.mpCurGeom : q.mpShape;
    if (!shape || !ctx.mpSystem) return 0;
    ZrGeometry* placed = ctx.mpSystem->getScratchGeometry(*shape, 5, *q.mpPos);
    if (!placed) return 0;
    const ZrVector3& move = *q.mpMove;
    ZrCollision::Contact contact;
    float t = 0;
    if (move.lengthSq() < EPS) {
        if (!placed->hitGeometry(part, &contact)) return 0;
    } else {
        if (!placed->sweepGeometry(part, move, &contact)) return 0;
        const float length = move.length();
        t = length > 0 ? contact.travel / length : 0;
    }
    if (!(q.mHitTime > t || (q.mHitTime <= 0 && q.mHitDepth > contact.dist))) return 0;
    const float depth = contact.dist != 0 ? contact.dist + OVERLAP_MARGIN : 0.0f;
    const ZrVector3 n = contact.normal;
    q.mContact = contact;
    q.mContact.dist = depth;
    q.mContact.hit = true;
    q.mHitStartPos = ZrVector3(*q.mpPos);
    q.mHitMove = ZrVector3(move);
    q.mbContactHit = 1;
    q.mHit = record;
    q.mHitTime = t;
    q.mHitDepth = depth;
    q.mHitPoint = ZrVector3(contact.pos);
    q.mHitNormal = ZrVector3(-n);
    q.mHitPlane = ZrVector4(-n.x, -n.y, -n.z, n.dot(contact.pos));
    q.mbHitLocal = q.mpPos != &q.mPos;
    return 1;
}

bool nCollisionQuery::isDegenerateTriangle(const ZrVector3 tri[3], bool hasTriangleRecord, float keptDist) {
    const ZrVector3 ab = tri[1] - tri[0], bc = tri[2] - tri[1], ca = tri[0] - tri[2];
    if (ab.lengthSq() < EPS || bc.lengthSq() < EPS || ca.lengthSq() < EPS) return true;
    if (std::fabs(ab.normalized().dot(bc.normalized())) >= 0.9999999f) return true;
    if (bc.cross(ab).lengthSq() < 1e-4f) return true;
    return hasTriangleRecord && keptDist < 0;
}

bool nCollisionQuery::isDegenerateCandidate(const sCollision::Candidate& c, float keptDist) {
    if (c.mHandle >= 0 || c.mHeightField >= 0) return false;  // a background mesh or a cell
    sCollision::SbcInfo record;
    c.fill(&record);
    return record.isHitUnitAlive() && isDegenerateTriangle(c.triangle(), record.mpTriangleData != nullptr, keptDist);
}
