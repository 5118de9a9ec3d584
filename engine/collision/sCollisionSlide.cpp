// The move-and-slide solver behind every cast: passes of sweep, push-back and
// slide until the move is used up, nothing is hit or a limit is reached.

#include "engine/collision/sCollisionQuery.h"
#include "engine/core/ZrLog.h"
#include "engine/geometry/object/ZrGeomCapsule.h"
#include "engine/geometry/object/ZrGeomSphere.h"

#include <cmath>

namespace {

using nCollisionQuery::EPS;
using nCollisionQuery::LARGEST;

ZrVector3 unit(const ZrVector3& v) {
    const float l = v.length();
    return l >= EPS ? v / l : v;
}

ZrVector3 unitHorizontal(const ZrVector3& v) {
    return unit(ZrVector3(v.x, 0, v.z));
}

bool isZero(const ZrVector3& v) {
    return v.x == 0 && v.y == 0 && v.z == 0;
}

/// The box of the shape at `p` and at `p + m`.
ZrAABB sweepBox(const ZrGeometry& shape, const ZrVector3& p, const ZrVector3& m) {
    ZrAABB local;
    shape.getAABB(&local);
    const ZrAABB a{local.minpos + p, local.maxpos + p};
    const ZrAABB b{a.minpos + m, a.maxpos + m};
    ZrAABB out;
    unionAABB(&out, a, b);
    return out;
}

/// The point of the shape's axis nearest `q`, and its radius.
ZrVector3 nearestAxisPoint(const ZrGeometry& shape, const ZrVector3& pos, const ZrVector3& q, float* r) {
    if (shape.mType == ZrGeometry::KIND_CAPSULE) {
        const ZrCapsule& c = static_cast<const ZrGeomCapsule&>(shape).mCapsule;
        const ZrVector3 a = pos + ZrVector3(c.p0.x, c.p0.y, c.p0.z), b = pos + ZrVector3(c.p1.x, c.p1.y, c.p1.z);
        *r = c.r;
        const ZrVector3 d = b - a;
        const float l2 = d.lengthSq();
        const float t = l2 > EPS ? (q - a).dot(d) / l2 : 0;
        return a + d * t;
    }
    const ZrSphere& s = static_cast<const ZrGeomSphere&>(shape).mSphere;
    *r = s.r;
    return pos + s.pos();
}

/// The line where two planes meet (point, unit direction); false when parallel.
bool crease(const ZrVector4& a, const ZrVector4& b, ZrVector3* dir) {
    const ZrVector3 na = a.xyz(), nb = b.xyz();
    if (na.dot(nb) >= 0.9999999f) return false;
    const ZrVector3 d = na.cross(nb);
    if (d.lengthSq() < EPS) return false;
    *dir = d.normalized();
    return true;
}

}  // namespace

namespace nCollisionQuery {

/// The state one solver run hands to its slide response.
struct SlideState {
    sCollision::ScrCollisionInfoAdjustPosition* mpInfo;
    const sCollision::Param* mpCaller;
    sCollision::Param* mpCopy;
    ZrVector3 mStart, mGoal, mFirstMove, mPassMove, mPassPos;
};

}  // namespace nCollisionQuery

namespace {

using nCollisionQuery::SlideState;

/// Moves the shape off a ridge it stands on: a straight fall onto an up-facing contact
/// whose face tilts the other way.
void nudgeOffRidge(ZrVector3& p, const ZrVector3& m, const ZrVector3& n, const SlideState& st) {
    const auto& info = *st.mpInfo;
    if (!info.mCastByte || m.x != 0 || m.z != 0 || !(m.y < 0) || n.x != 0 || n.z != 0 || !(n.y > 0)) return;
    const ZrVector3 face = info.mPlane.xyz();
    if (std::fabs(face.x - n.x) > 1e-4f || std::fabs(face.y - n.y) > 1e-4f || std::fabs(face.z - n.z) > 1e-4f)
        p = p + n + face;
}

/// 0 go on, 1 stop, 2 stop at the pass's start position, 4 the move was replaced by a
/// crease or wall slide.
uint32_t slideResponse(sCollision& sys, ZrVector3& p, ZrVector3& m, const ZrVector3& n, uint32_t kind,
                       SlideState& st) {
    auto& info = *st.mpInfo;
    const sCollision::Param& copy = *st.mpCopy;
    const ZrVector3 entering = m;
    uint32_t answer = 0;
    const uint32_t k = kind & 0x1F;
    const auto forgetWall = [&] { info.mbWallPlane = 0; };
    if (k & sCollision::CLASS_FLOOR) {
        if (info.mbLanding) {
            m = ZrVector3();
        } else {
            const ZrVector3 u = unit(m);
            if (std::fabs(u.x) <= 0.001f && u.y <= EPS && std::fabs(u.z) <= 0.001f) {
                m = ZrVector3();
                const float landing = info.mHit.mbHasMatrix && !info.mHit.mbMatrixFlag ? 0.001f : 0.0625f;
                return info.mGap <= landing ? 2 : 1;
            }
            const float t = ZrVector3(m.x, 0, m.z).dot(n);
            m = ZrVector3(m.x - t * n.x, -t * n.y, m.z - t * n.z);
        }
        forgetWall();
    } else if ((k & (sCollision::CLASS_SLOPE | sCollision::CLASS_CEILING)) && (!copy.mbSlide || info.mClass[0])) {
        nudgeOffRidge(p, m, n, st);
        m = m - n * m.dot(n);
        forgetWall();
    } else if (k & (sCollision::CLASS_WALL | sCollision::CLASS_SLOPE | sCollision::CLASS_CEILING)) {
        const uint32_t e = info.mHitAttribute;
        bool free = !(copy.mbWallStop && (!copy.mbWallAttribute || (e & sys.mForceWallMask)));
        if (copy.mbSlide && st.mpCaller->mProbeMode == 1 && info.mClass[0] == 0 && info.mbContactByte) free = false;
        nudgeOffRidge(p, m, n, st);
        m = m - n * m.dot(n);
        if (!free && !(copy.mHitFlags & 0x40000000u)) {
            ZrVector3 d;
            if ((info.mClass[1] == 0 || (info.mClass[1] & sCollision::CLASS_WALL)) && m.y > 0) {
                const ZrVector3 tangent = unit(ZrVector3(n.z, 0, -n.x));
                m = tangent * m.dot(tangent);
            } else if (info.mbHasSecond && crease(info.mPlane, info.mSecondPlane, &d)) {
                m = d * (d.x * st.mPassMove.x + d.z * st.mPassMove.z);
            }
            answer = 4;
        }
        if ((copy.mHitFlags & 0x80000000u) &&
            ((copy.mHitFlags & 0x40000000u) || std::fabs(st.mFirstMove.x) > 0.001f ||
             std::fabs(st.mFirstMove.z) > 0.001f)) {
            // Climbing: the wall is kept and the move turns up it when it no longer
            // follows the intended direction.
            const bool hadWall = info.mbWallPlane != 0;
            const ZrVector4 oldWall = info.mWallPlane;
            info.mWallPlane = info.mPlane;
            info.mbWallPlane = 1;
            const ZrVector3 uh = unitHorizontal(m);
            if (copy.mClimbCos > uh.dot(unitHorizontal(st.mFirstMove)) ||
                copy.mClimbCos > uh.dot(unitHorizontal(entering))) {
                if (!(copy.mHitFlags & 0x40000000u) && info.mClass[1] == sCollision::CLASS_FLOOR) info.mbLanding = 1;
                const float dy = st.mGoal.y - st.mPassPos.y;
                ZrVector3 d;
                if (hadWall && info.mGap < 0.1f && crease(info.mPlane, oldWall, &d)) {
                    m = d * (std::fabs(d.y) > EPS ? dy / d.y : 0);
                    answer = 4;
                } else {
                    // Steepest ascent in the contact plane, scaled to the height left.
                    const ZrVector3 up(0, 1, 0);
                    const ZrVector3 s = up - n * up.dot(n);
                    m = s.y > EPS ? s * (dy / s.y) : ZrVector3();
                }
            }
        }
    } else if (k & sCollision::CLASS_OTHER) {
        nudgeOffRidge(p, m, n, st);
        m = m - n * m.dot(n);
        if (unit(m).dot(unit(st.mFirstMove)) < 0) {
            m = ZrVector3();
            return 1;
        }
        forgetWall();
    }
    // Push-out: a downward snap, or a wall slide with the snap switch, keeps the shape
    // just off the contact.
    if (((copy.mHitFlags & 0x10000000u) && m.y < 0) || ((k & sCollision::CLASS_WALL) && copy.mbSnapAfterSlide)) {
        float r = 0;
        const ZrVector3 axis = nearestAxisPoint(*info.mpShape, p, info.mContactPoint, &r);
        const float distance = (axis - info.mContactPoint).length();
        float depth = r - distance + 0.01f;
        const float cap = st.mPassMove.length();
        if (depth > cap) depth = cap;
        m = unit(axis - info.mContactPoint) * depth;
        return 0;
    }
    return answer;
}

}  // namespace

void sCollision::landOnGround(ZrVector3& pos, const ScrCollisionInfoAdjustPosition& info, const Param& param) {
    // Only onto a floor-class first ground plane that faces up.
    if (!(info.mGroundKind & CLASS_FLOOR) || !info.mpShape) return;
    const ZrVector4& g = info.mGroundPlane;
    if (!(g.y > EPS)) return;
    ZrAABB local;
    info.mpShape->getAABB(&local);
    const float ground = -(g.x * pos.x + g.z * pos.z + g.w) / g.y;
    const float gap = pos.y + local.minpos.y - ground;
    if (!(gap > info.mSkin)) return;
    ZrVector3 down(pos.x, pos.y - gap, pos.z);
    if (sweepShape(down, pos, *info.mpShape, nullptr, param)) pos = down;
}

int32_t sCollision::moveAndSlide(ZrVector3& goal, const ZrVector3& start, QueryContext& ctx, Broadphase broadphase,
                                 ScrCollisionInfoAdjustPosition& info) {
    const Param& caller = *ctx.mpParam;
    ZrVector3 p = info.mPos, m = info.mMove;
    const float h = std::sqrt(m.x * m.x + m.z * m.z);
    const ZrVector3 u0 = h >= EPS ? ZrVector3(m.x / h, 0, m.z / h) : ZrVector3(m.x, 0, m.z);
    const float c0 = h >= mCastSpeedLimit ? mFastTolerance : mSlowTolerance;
    const ZrVector3 m0 = m;
    const float goalY = goal.y;

    Param copy(caller);
    ctx.mpParam = &copy;
    uint32_t remaining = copy.mPassLimit;
    const bool limited = remaining != 0;
    info.mbSwitch = caller.mbNoInfoFlag ? 0 : 1;
    const uint32_t slot = ctx.mSlot < THREAD_MAX ? ctx.mSlot : SHARED_SLOT;
    mThreadWork[0][slot] = 0;
    bool first = true;
    int32_t result = 0;
    uint32_t cls[2] = {0, 0};
    SlideState st{&info, &caller, &copy, start, goal, m0, m, p};
    uint32_t runs = 0;
    ZrVector3 p1 = p;

    for (;;) {
        // Every pass, counted or not, is bounded: a limit of 0 or a slide that never
        // shortens the move must still end.
        if (++runs > SOLVER_PASS_CAP) {
            ZrLog::print("[sCollision]moveAndSlide: stopped after %u passes at (%g, %g, %g)\n", SOLVER_PASS_CAP,
                         double(p.x), double(p.y), double(p.z));
            m = ZrVector3();
            break;
        }
        st.mPassPos = p;
        st.mPassMove = m;
        info.mbSlideContact = 0;
        info.resetHit();
        info.mpParam = &caller;
        ZrAABB box = ::sweepBox(*info.mpShape, p, m);
        if (runs == 1 && info.mProbeMode == 1) {
            const ZrAABB probe{ZrVector3(std::fmin(info.mProbeSegment.p0.x, info.mProbeSegment.p1.x),
                                         std::fmin(info.mProbeSegment.p0.y, info.mProbeSegment.p1.y),
                                         std::fmin(info.mProbeSegment.p0.z, info.mProbeSegment.p1.z)),
                               ZrVector3(std::fmax(info.mProbeSegment.p0.x, info.mProbeSegment.p1.x),
                                         std::fmax(info.mProbeSegment.p0.y, info.mProbeSegment.p1.y),
                                         std::fmax(info.mProbeSegment.p0.z, info.mProbeSegment.p1.z))};
            unionAABB(&box, box, probe);
        } else if (runs == 1 && info.mProbeMode == 2) {
            const ZrVector3 c = info.mProbeSphere.pos();
            const ZrVector3 r(info.mProbeSphere.r, info.mProbeSphere.r, info.mProbeSphere.r);
            const ZrAABB a{c - r, c + r}, b{c - r + info.mProbeMove, c + r + info.mProbeMove};
            unionAABB(&box, box, a);
            unionAABB(&box, box, b);
        }
        ctx.mBounds.mAABB = box;
        info.mPos = p;
        info.mMove = m;
        broadphase(this, ctx.mBounds, ctx);
        info.finishGroundPlanes();
        if (!info.mbFound) break;
        info.finishHit(*this);
        cls[0] = info.mClass[0];
        cls[1] = info.mClass[1];
        caller.notifyHit(&info, &info.mHit);
        const ZrVector3 n = info.mNormal;  // the candidates are in world space already
        const float v = info.mTravel;
        ZrVector3 q = v != 0 ? p + unit(m) * (v - 0.01f) : p + n * 0.01f;
        const uint32_t k = classifyPolygon(caller.mHitFlags, n, info.mHitAttribute);
        if (ctx.mCurrentSet < ctx.mLastSet && (caller.mProbeMode == 1 || caller.mProbeMode == 2)) {
            // The probe hands over to the base tests at the first contact, setting the
            // floor-keeping bits of the flags by what the probe found.
            uint32_t& f = copy.mHitFlags;
            const uint32_t top = f & 0x80000000u;
            if ((f & 0xFFFF) == 0 || (f & 5)) {
                if (info.mClass[0] == 0) {
                    f = (k & 1) && info.mbContactByte && copy.mbProbeKind ? (f & 0xd0000002u) | 0x10000002u
                                                                         : (f & 0xc0000000u) | 2u;
                    result |= 0x400;
                } else if (!(f & 2)) {
                    f |= 2;
                } else if ((f & 0x40000000u) && info.mbContactByte && copy.mbProbeKind) {
                    f = (f & 0xd0000002u) | 0x10000002u;
                }
                f |= top;
            }
            ++ctx.mCurrentSet;
        }
        const float w = info.mDist;
        result |= static_cast<int32_t>(k);
        if (w == 0) {
            first = false;
            if (!isZero(m0)) {
                const float len = std::fmax(0.0f, m.length() - (q - p).length());
                m = unit(m) * len;
            }
        } else {
            const float pushed = w - copy.mClearance - (first ? 0.1f : 0.0f);
            p = p - n * pushed;
            if (copy.mPushRetry > 0) {
                --copy.mPushRetry;
                continue;
            }
            first = false;
        }
        p1 = p;
        p = info.mHit.mbHasMatrix && !info.mHit.mbMatrixFlag ? q : q + n * info.mClearance;
        if (w != 0 && info.mDepth != LARGEST && info.mDepth <= -0.5f) {
            TriangleInfo check;
            if (checkShapeMove(p, p1, *info.mpShape, &check, caller)) {
                p = p1;
                m = ZrVector3();
                break;
            }
        }
        if (!(caller.mHitFlags & 0x40000000u) && (k & (CLASS_WALL | CLASS_CEILING)) && m.lengthSq() < mCastValue) {
            const ZrVector3 u = unitHorizontal(p - start);
            if (c0 > u.dot(u0)) m.x = m.z = 0;
        }
        if (limited && --remaining == 0) {
            m = ZrVector3();
            if (info.mHitAttribute & mForceWallMask) p.y = p1.y;
            break;
        }
        const uint32_t r = slideResponse(*this, p, m, n, k, st);
        if (r == 1) break;
        if (r == 2) {
            p = p1;
            break;
        }
        ++mThreadWork[0][slot];
        if (m.lengthSq() < 1e-5f) break;
    }
    ZrVector3 f = p + m;

    if (caller.mbSnapRecast &&
        (((result & CLASS_WALL) && caller.mbSnapAfterSlide) ||
         ((caller.mHitFlags & 0x10000000u) && m0.y < 0 && f.y > goalY))) {
        Param again(caller);
        again.mbSnapRecast = 0;
        ZrVector3 down(f.x, goalY, f.z);
        ctx.mpParam = &caller;
        if (info.mpShape->mType == ZrGeometry::KIND_SPHERE)
            result |= castSphere(down, f, static_cast<const ZrGeomSphere*>(info.mpShape)->mSphere, again);
        else if (info.mpShape->mType == ZrGeometry::KIND_CAPSULE)
            result |= castCapsule(down, f, static_cast<const ZrGeomCapsule*>(info.mpShape)->mCapsule, again);
        f = down;
    }
    if (info.mbLandingFix && m0.y < 0) landOnGround(f, info, caller);
    goal = f;
    if ((caller.mHitFlags & 0x20000000u) && (std::fabs(m0.x) > EPS || std::fabs(m0.z) > EPS) &&
        (f - start).lengthSq() < caller.mRefuseDistSq) {
        const ZrVector3 a = unitHorizontal(f - start), b = unitHorizontal(m0);
        if (caller.mRefuseCos > a.dot(b)) goal = start;
    }
    ctx.mpParam = &caller;
    if (caller.mProbeMode == 1 || caller.mProbeMode == 2) {
        // With a probe the high bits carry the two ground planes' classes.
        cls[0] = info.mGroundKind;
        cls[1] = info.mGround2Kind;
    }
    return static_cast<int32_t>((((cls[1] << 4) | cls[0]) << 20) | static_cast<uint32_t>(result));
}
