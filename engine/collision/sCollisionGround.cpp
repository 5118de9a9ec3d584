// The ground planes of the position adjustment: the query parameters' probe (a
// segment, or a sphere with its own move) tested against the candidates of the
// first pass; the nearest hit along the probe is the first plane, the nearest
// along the probe extended by the body's motion the second.

#include "engine/collision/sCollisionQuery.h"
#include "engine/geometry/object/ZrGeomLineSegment.h"
#include "engine/geometry/object/ZrGeomSphere.h"

#include <cmath>

using nCollisionQuery::EPS;

namespace {
constexpr float LARGEST_DIST = 3.4028235e38f;
}

bool nCollisionQuery::testSegmentTriangle(const ZrVector3& p0, const ZrVector3& p1, const ZrVector3 tri[3],
                                          const ZrVector3& n, bool frontOnly, float* s, ZrVector3* point) {
    const ZrVector3 d = p1 - p0;
    const float a = n.dot(d);
    if ((frontOnly && a > 0) || std::fabs(a) < 1e-4f) return false;
    const float t = -(n.dot(p0) - n.dot(tri[0])) / a;
    if (!(t >= 0 && t <= 1)) return false;
    const ZrVector3 p = p0 + d * t;
    // The edge test by the corners' own turn about the normal, whichever way they wind.
    const float turn = (tri[1] - tri[0]).cross(tri[2] - tri[0]).dot(n) < 0 ? -1.0f : 1.0f;
    for (uint32_t e = 0; e < 3; ++e) {
        const ZrVector3& v = tri[e];
        const ZrVector3& w = tri[(e + 1) % 3];
        if ((w - v).cross(p - v).dot(n) * turn < -0.01f) return false;
    }
    *s = t;
    *point = p;
    return true;
}

uint32_t sCollision::ScrCollisionInfoAdjustPosition::groundClass(const sCollision& system, const Candidate& c) const {
    const uint32_t mode = mpParam ? mpParam->mHitFlags & 0xFFFF : 0;
    return system.classifyPolygon(mode, c.normal(), c.mAttribute[c.mSide]);
}

void sCollision::ScrCollisionInfoAdjustPosition::setGround(uint32_t which, uint32_t kind, const ZrVector4& plane,
                                                           float s, const SbcInfo& info) {
    if (which == 0) {
        mGroundKind = kind;
        mGroundDist = s;
        mGroundPlane = plane;
        mbGroundNew = 1;
        mGroundInfo = info;
    } else {
        mGround2Kind = kind;
        mGround2Dist = s;
        mGround2Plane = plane;
        mbGround2New = 1;
        mGround2Info = info;
    }
}

void sCollision::ScrCollisionInfoAdjustPosition::keepGround(uint32_t which, uint32_t kind, const Candidate& c,
                                                            float s) {
    const ZrVector3& n = c.normal();
    SbcInfo info;
    c.fill(&info);
    setGround(which, kind, ZrVector4(n.x, n.y, n.z, -n.dot(c.triangle()[0])), s, info);
}

bool sCollision::ScrCollisionInfoAdjustPosition::getProbeSegment(ZrVector3* p0, ZrVector3* p1) const {
    const float rise = mMove.y;
    if (mProbeMode == 1) {
        const ZrVector3 d = mProbeSegment.p1 - mProbeSegment.p0;
        const float length = d.length();
        *p0 = mProbeSegment.p0;
        *p1 = length > EPS ? mProbeSegment.p0 + d * (std::fmax(length, rise) / length) : mProbeSegment.p1;
        return true;
    }
    if (mProbeMode == 2) {
        const ZrVector3 c = mProbeSphere.pos();
        const float length = mProbeMove.length();
        const ZrVector3 dir = mProbeMove.lengthSq() > EPS ? mProbeMove / length : ZrVector3();
        *p0 = c;
        *p1 = c + dir * (std::fmax(length, rise) + mProbeSphere.r);
        return true;
    }
    return false;
}

uint32_t sCollision::ScrCollisionInfoAdjustPosition::gatherGroundExtended(const sCollision& system,
                                                                          const Candidate& c) {
    ZrVector3 p0, p1, point;
    float s = 0;
    if (c.normal().lengthSq() < EPS || nCollisionQuery::isDegenerateCandidate(c, mContact.dist) ||
        !getProbeSegment(&p0, &p1))
        return 0;
    if (!nCollisionQuery::testSegmentTriangle(p0, p1, c.triangle(), c.normal(), true, &s, &point) ||
        !(s < mGround2Dist))
        return 0;
    keepGround(1, groundClass(system, c), c, s);
    return mGround2Kind;
}

uint32_t sCollision::ScrCollisionInfoAdjustPosition::gatherGroundSegment(const sCollision& system,
                                                                         const Candidate& c) {
    if (mProbeMode != 1 || c.normal().lengthSq() < EPS || nCollisionQuery::isDegenerateCandidate(c, mContact.dist))
        return 0;
    uint32_t result = 0;
    ZrVector3 point;
    float s = 0;
    if (nCollisionQuery::testSegmentTriangle(mProbeSegment.p0, mProbeSegment.p1, c.triangle(), c.normal(), true, &s,
                                             &point) &&
        s < mGroundDist) {
        keepGround(0, groundClass(system, c), c, s);
        result = mGroundKind;
    }
    gatherGroundExtended(system, c);
    return result;
}

uint32_t sCollision::ScrCollisionInfoAdjustPosition::gatherGroundSphere(const sCollision& system,
                                                                        const Candidate& c) {
    if (mProbeMode != 2 || c.normal().lengthSq() < EPS || nCollisionQuery::isDegenerateCandidate(c, mContact.dist))
        return 0;
    uint32_t result = 0;
    const float length = mProbeMove.length();
    const ZrVector3 dir = length > EPS ? mProbeMove / length : mProbeMove;
    const float e = c.normal().dot(dir);
    ZrVector3 point, normal;
    float dist = 0, travel = 0;
    const ZrVector3 centre = mProbeSphere.pos();
    if (!(e > 0 || std::fabs(e) < 1e-4f) &&
        nCollisionQuery::sweepCapsuleTriangle(centre, centre, mProbeSphere.r, mProbeMove, c.triangle(), c.normal(),
                                              &point, &normal, &dist, &travel)) {
        const float t = length > EPS ? travel / length : 0;
        const uint32_t kind = groundClass(system, c);
        if (t < mGroundDist) {
            keepGround(0, kind, c, t);
            result = mGroundKind;
        } else if (t == mGroundDist) {
            // A tie: a slope beats a kept floor, a wall a kept floor or slope.
            const uint32_t low = kind & 0xF;
            if ((low == CLASS_SLOPE && (mGroundKind & 1)) || (low == CLASS_WALL && (mGroundKind & 3))) {
                keepGround(0, low, c, t);
                result = mGroundKind;
            }
        }
    }
    gatherGroundExtended(system, c);
    return result;
}

uint32_t sCollision::ScrCollisionInfoAdjustPosition::gatherGroundContact(const sCollision& system,
                                                                         const ZrGeometry& part) {
    // The probe as a swept point (a sphere of radius 0 with the segment's margin) or as
    // its sphere; distances are fractions of each probe's own length, like the triangle
    // gathering keeps them.
    ZrCollision::Contact first, second;
    float firstDist = 0, secondDist = 0;
    const auto sweepPoint = [&part](const ZrVector3& p0, const ZrVector3& p1, ZrCollision::Contact* c,
                                    float* s) {
        const float length = (p1 - p0).length();
        if (length < EPS) return false;
        ZrGeomLineSegment path;
        path.mLineSegment = ZrLineSegment{p0, p1};
        path.mMargin = 0.04f;
        if (!part.sweepGeometry(path, ZrVector3(), c)) return false;
        *s = c->travel / length;
        return true;
    };
    if (mProbeMode == 1) {
        if (!sweepPoint(mProbeSegment.p0, mProbeSegment.p1, &first, &firstDist)) return 0;
        second = first;
        secondDist = firstDist;
    } else if (mProbeMode == 2) {
        ZrGeomSphere probe;
        probe.mSphere = mProbeSphere;
        probe.mMargin = 0.04f;
        const float length = mProbeMove.length();
        if (length < EPS || !probe.sweepGeometry(part, mProbeMove, &first)) return 0;
        firstDist = first.travel / length;
        const ZrVector3 dir = mProbeMove / length;
        const ZrVector3 c = mProbeSphere.pos();
        if (!sweepPoint(c, c + mProbeMove + dir * mProbeSphere.r, &second, &secondDist)) secondDist = LARGEST_DIST;
    } else {
        return 0;
    }
    const uint32_t mode = mpParam ? mpParam->mHitFlags & 0xFFFF : 0;
    const uint32_t attribute = mHit.getAttribute();
    // Both planes face the probe's start, whichever way a contact's normal was given.
    const ZrVector3 from = mProbeMode == 1 ? mProbeSegment.p0 : mProbeSphere.pos();
    const auto facing = [&from](const ZrCollision::Contact& c) {
        const ZrVector3 n = c.normal.lengthSq() > EPS ? c.normal.normalized() : ZrVector3(0, 1, 0);
        return n.dot(from - c.pos) < 0 ? -n : n;
    };
    const auto plane = [](const ZrVector3& n, const ZrVector3& p) { return ZrVector4(n.x, n.y, n.z, -n.dot(p)); };
    const auto keep = [&](uint32_t which, const ZrCollision::Contact& c, float s) {
        const ZrVector3 n = facing(c);
        setGround(which, system.classifyPolygon(mode, n, attribute), plane(n, c.pos), s, mHit);
    };
    if (secondDist < mGround2Dist) keep(1, second, secondDist);
    uint32_t result = 0;
    if (firstDist < mGroundDist) {
        keep(0, first, firstDist);
        result = mGroundKind;
    }
    gatherGroundOnKeptHit(system);
    return result;
}

void sCollision::ScrCollisionInfoAdjustPosition::gatherGroundOnKeptHit(const sCollision& system) {
    // The extended probe against the kept hit's own triangle, in the world like the probe;
    // a kept hit without a triangle (a convex part) gives nothing.
    ZrVector3 tri[3], n, p0, p1, point;
    float s = 0;
    if (!mHit.getTriangleWorld(&tri[0], &tri[1], &tri[2])) return;
    mHit.getFaceNormalWorld(&n);
    if (n.lengthSq() < EPS) return;
    n = n.normalized();
    if (mHit.isHitUnitAlive() && nCollisionQuery::isDegenerateTriangle(tri, mHit.mpTriangleData != nullptr, mContact.dist))
        return;
    if (!getProbeSegment(&p0, &p1) || !nCollisionQuery::testSegmentTriangle(p0, p1, tri, n, true, &s, &point) ||
        !(s < mGround2Dist))
        return;
    const uint32_t mode = mpParam ? mpParam->mHitFlags & 0xFFFF : 0;
    setGround(1, system.classifyPolygon(mode, n, mHit.getAttribute()), ZrVector4(n.x, n.y, n.z, -n.dot(tri[0])), s,
              mHit);
}

void sCollision::ScrCollisionInfoAdjustPosition::finishGroundPlanes() {
    mbGroundNew = 0;
    mbGround2New = 0;
}
