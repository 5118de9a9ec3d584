// Chain collision: the chain's own shapes (spheres, capsules and boxes, standing
// still or attached to joints of a collision model and moved across the solver
// passes), the collider geometries handed to the unit this frame, and the
// scene's background collision. A node collides as a sphere around its
// position, or, in segment mode, as capsules along its links.
#include "engine/collision/sCollisionCollider.h"
#include "engine/core/ZrLog.h"
#include "engine/geometry/ZrCollision.h"
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/geometry/object/ZrGeomCapsule.h"
#include "engine/geometry/object/ZrGeomOBB.h"
#include "engine/geometry/object/ZrGeomSphere.h"
#include "engine/model/uChain.h"
#include "engine/model/uModel.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// One obstacle, by geometry kind (5 sphere, 6 capsule, 7 box, 8 oriented box).
struct Obstacle {
    uint32_t mKind = 0;
    ZrSphere mSphere;
    ZrCapsule mCapsule;
    ZrAABB mBox;
    ZrOBB mOBB;
};

constexpr uint32_t kSphere = 5, kCapsule = 6, kBox = 7, kOBB = 8;

// The contact of a node sphere with an obstacle, from the sphere's side.
bool hitNodeSphere(const ZrSphere& s, const Obstacle& o, ZrCollision::Contact* c) {
    switch (o.mKind) {
    case kSphere: return ZrCollision::hitSphereSphere(s, o.mSphere, c);
    case kCapsule: return ZrCollision::hitCapsuleSphere(o.mCapsule, s, nullptr, c);
    case kBox: return ZrCollision::hitSphereAABB(s, o.mBox, c);
    case kOBB: return ZrCollision::hitOBBSphere(o.mOBB, s, nullptr, c);
    default: return false;
    }
}

// The contact of a link capsule with an obstacle, from the capsule's side.
bool hitNodeCapsule(const ZrCapsule& s, const Obstacle& o, ZrCollision::Contact* c) {
    switch (o.mKind) {
    case kSphere: return ZrCollision::hitCapsuleSphere(s, o.mSphere, c);
    case kCapsule: return ZrCollision::hitCapsuleCapsule(s, o.mCapsule, c);
    case kBox: return ZrCollision::hitAABBCapsule(o.mBox, s, nullptr, c);
    case kOBB: return ZrCollision::hitOBBCapsule(o.mOBB, s, nullptr, c);
    default: return false;
    }
}

// (x, y, z, 1) x m, divided by the resulting fourth component.
ZrVector3 projectPoint(const ZrMatrix44& m, const ZrVector3& p) {
    const ZrVector4 r = m.transform(ZrVector4(p, 1));
    return r.w != 0.0f ? ZrVector3(r.x / r.w, r.y / r.w, r.z / r.w) : ZrVector3(r.x, r.y, r.z);
}

ZrVector3 mul(const ZrVector3& a, const ZrVector3& b) { return ZrVector3(a.x * b.x, a.y * b.y, a.z * b.z); }

ZrQuaternion slerp(const ZrQuaternion& a0, const ZrQuaternion& b, float t) {
    ZrQuaternion a = a0;
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (d < 0.0f) {
        a = ZrQuaternion(-a.x, -a.y, -a.z, -a.w);
        d = -d;
    }
    float k0 = 1.0f - t, k1 = t;
    if (d < 0.9999999f) {
        const float theta = std::acos(d);
        const float s = std::sin(theta);
        k0 = std::sin((1.0f - t) * theta) / s;
        k1 = std::sin(t * theta) / s;
    }
    return ZrQuaternion(a.x * k0 + b.x * k1, a.y * k0 + b.y * k1, a.z * k0 + b.z * k1, a.w * k0 + b.w * k1);
}

} // namespace

bool uChain::isShapeMotionOn() const { return mpColModel && mStaticColEnable && mpShape; }

void uChain::freeShapes() {
    mpShape.reset();
    mCP.mColInfoNum = 0;
}

void uChain::setCollision(rChainCol* collision) {
    if (mpCollision) {
        rChainCol* old = mpCollision;
        mpCollision = nullptr;
        freeShapes();
        old->release();
    }
    mpCollision = collision;
    if (!collision) return;
    collision->addRef();
    mCP.mColInfoNum = collision->getColInfoNum();
    mCollisionStamp = collision->getStamp();
    if (mCP.mColInfoNum == 0) return;
    mpShape.reset(new (std::nothrow) cShape[mCP.mColInfoNum]);
    if (!mpShape) {
        mCP.mColInfoNum = 0;
        mForcedInvalid = true;
        return;
    }
    setupShapes();
}

void uChain::setupShapes() {
    if (mColliderCollision) setColliderCollision(true);
    if (!mpCollision) return;
    mCP.mColInfoNum = mpCollision->getColInfoNum();
    mStaticColEnable = mCP.mColInfoNum != 0;
    if (!mpShape || mCP.mColInfoNum == 0) {
        snapShapeMotion();
        return;
    }
    const bool colModel = mpColModel && (mpColModel->mModelStatus & 1u) != 0;
    for (uint32_t i = 0; i < mCP.mColInfoNum; ++i) {
        const rChainCol::ColInfo& e = *mpCollision->getColInfo(i);
        cShape& s = mpShape[i];
        s = cShape();
        s.mFlags = e.mFlags;
        s.mType = e.mType;
        s.mEuler = ZrMatrix44::makeRotationXYZ(ZrVector3(e.mAngle[0], e.mAngle[1], e.mAngle[2]), ZrVector3());
        if (s.mType == rChainCol::SHAPE_ROTATED_BOX) s.mMat = s.mEuler;

        const uModel::Joint* J = nullptr;
        if (s.isAttached() && colModel) {
            J = mpColModel->getJointByNo(e.mJointNo);
            if (!J) {
                // Nothing to follow: the shape stands still at its set-up placement.
                ZrLog::print("uChain : shape %u is attached to joint %u, which the collision model lacks\n", i,
                             e.mJointNo);
                s.mFlags &= ~rChainCol::FLAG_ATTACHED;
            }
        }
        float rowLen[3] = {1, 1, 1};
        if (J)
            for (int r = 0; r < 3; ++r) rowLen[r] = J->mWmat.row(r).length();
        const ZrVector3 p0(e.mPos0[0], e.mPos0[1], e.mPos0[2]);
        const ZrVector3 p1(e.mPos1[0], e.mPos1[1], e.mPos1[2]);
        switch (s.mType) {
        case rChainCol::SHAPE_SPHERE:
            s.mSphere = ZrSphere(p0, J ? e.mRadius * rowLen[1] : e.mRadius);
            break;
        case rChainCol::SHAPE_CAPSULE: {
            ZrVector3 a = p0, b = p1;
            float radius = e.mRadius;
            if (J) {
                radius *= rowLen[1];
                for (int r = 0; r < 3; ++r) {
                    if (rowLen[r] > 0.0f) {
                        a[r] /= rowLen[r];
                        b[r] /= rowLen[r];
                    }
                }
            }
            const uModel::Joint* second = J && e.hasSecondJoint() ? mpColModel->getJointByNo(e.mJointNo2) : nullptr;
            if (second) {
                // The second joint's position in J's space, added to the entry's second point.
                ZrVector3 d = second->mWmat.translation() - J->mWmat.translation();
                for (int r = 0; r < 3; ++r)
                    if (rowLen[r] > 0.0f) d[r] /= rowLen[r] * rowLen[r];
                const ZrVector3 local(d.dot(J->mWmat.axis(0)), d.dot(J->mWmat.axis(1)), d.dot(J->mWmat.axis(2)));
                a = p0;
                b = p1 + local;
            }
            s.mCapsule = ZrCapsule(a, b, radius);
            break;
        }
        default: // boxes: size is the full extent
            s.mBox.minpos = p0 - p1 * 0.5f;
            s.mBox.maxpos = p0 + p1 * 0.5f;
            break;
        }
    }
    snapShapeMotion();
}

void uChain::setColliderCollision(bool on) {
    if (on) {
        createColliderNode();
    } else if (mColliderCollision) {
        mpColliderNode.reset();
        mColliderCollision = false;
        mColliderHitNum = 0;
    }
}

bool uChain::createColliderNode() {
    mpColliderNode.reset();
    mColliderHitNum = 0;
    std::unique_ptr<sCollision::Node> node(new sCollision::Node()); // class allocator: null on failure
    // The node borrows the bounds box: `updateBounds` moves it, the collider reads it.
    if (!node || node->registGeometry(&mBounds, 0xFFFFFFFFu, 0xFFFFFFFFu, nullptr, false, false) < 0) {
        ZrLog::print("uChain : the collider node cannot be made\n");
        mForcedInvalid = true;
        return false;
    }
    node->Attribute = mColliderFilter;
    mpColliderNode = std::move(node);
    mColliderCollision = true;
    return true;
}

namespace {

// The collider's report on the chain's active registration: each hit entry pair (kind 0)
// hands over the other node's geometry; the other kinds carry nothing for the chain.
void chainColliderCallback(ZrObject* owner, uint32_t kind, sCollision::Node*, sCollision::Node* other,
                           ZrCollision::Contact*, uint32_t, uint32_t, uint32_t, uint32_t otherIndex, uint32_t) {
    if (!other) return;
    static_cast<uChain*>(owner)->onColliderHit(kind, other->getGeometry(otherIndex));
}

} // namespace

void uChain::registColliderNode() {
    mColliderHitNum = 0;
    if (!mpColliderNode) return;
    sCollision* sys = sCollision::getInstance();
    sCollision::Collider* collider = sys ? sys->getCollider() : nullptr;
    if (!collider) return;
    mpColliderNode->Attribute = mColliderFilter;
    collider->registPassiveNode(mpColliderNode.get(), mColliderType);
    collider->registActiveNode(mpColliderNode.get(), mColliderType, this, &chainColliderCallback, 0,
                               nCollision::cCollisionNodeObject::TEST_CONTACT);
}

void uChain::onColliderHit(uint32_t first, const ZrGeometry* geometry) {
    if (mForcedInvalid || first != 0 || !geometry) return;
    // A full list gives its last place to the newest hit.
    if (mColliderHitNum < COLLIDER_HIT_MAX) mpColliderHit[mColliderHitNum++] = geometry;
    else mpColliderHit[COLLIDER_HIT_MAX - 1] = geometry;
}

void uChain::updateBounds() {
    if (!mScrCollision && !mColliderCollision) return;
    ZrAABB box;
    box.minpos = ZrVector3(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
    box.maxpos = ZrVector3(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f);
    for (uint32_t c = 0; mpNodes && c < mCP.mChainInfoNum; ++c) {
        for (uint32_t n = 0; n < getNodeNum(c); ++n) {
            const cNode& node = mpNodes[c][n];
            const float r = info(c, n)->mRadius;
            for (int a = 0; a < 3; ++a) {
                box.minpos[a] = std::min(box.minpos[a], node.mPos[a] - r);
                box.maxpos[a] = std::max(box.maxpos[a], node.mPos[a] + r);
            }
        }
    }
    mBounds.mAABB = box;
    if (!mScrCollision) return;
    sCollision* sys = sCollision::getInstance();
    if (!sys) return;
    sCollision::Param param(0x7fffffff, 0x3fffffff, 0, 0, 10, 0, 1, 1, 0, 1);
    param.setFilter(mSbcType, mSbcFilter, 1, 1);
    // A pool without room leaves the list empty: the sweeps then search the whole scene.
    mScrListWhole = !sys->gatherSbc(mBounds, &mScrList, param);
}

void uChain::updateShapePoses() {
    if (!isShapeMotionOn()) return;
    const float solve = mCP.mSolve != 0 ? static_cast<float>(mCP.mSolve) : 1.0f;
    for (uint32_t i = 0; i < mCP.mColInfoNum; ++i) {
        cShape& s = mpShape[i];
        if (!s.isAttached()) {
            s.mScale = ZrVector3(1, 1, 1);
            continue;
        }
        const uModel::Joint* J = mpColModel->getJointByNo(mpCollision->getColInfo(i)->mJointNo);
        if (!J) continue; // the model changed its skeleton since the set-up
        ZrMatrix44 W = J->mWmat;
        if (s.mType == rChainCol::SHAPE_ROTATED_BOX) W = s.mEuler * W;
        s.mTargetMat = W;
        ZrMatrix44 unit = W;
        for (int r = 0; r < 3; ++r) {
            const float len = W.row(r).length();
            s.mScale[r] = len;
            if (len > 0.0f) unit.setRow(r, ZrVector4(W.axis(r) / len, 0));
        }
        s.mTargetQuat = uModel::quaternionOf(&unit.m[0][0]);
        s.mTargetPos = W.translation();
        s.mPosStep = (s.mTargetPos - s.mPos) / solve;
        s.mTStep = 1.0f / solve;
        s.mT = 0.0f;
    }
}

void uChain::beginShapeMotion() {
    if (mForcedInvalid || !isShapeMotionOn()) return;
    for (uint32_t i = 0; i < mCP.mColInfoNum; ++i) {
        cShape& s = mpShape[i];
        if (!s.isAttached()) continue;
        s.mPos = s.mPrevPos;
        s.mStartQuat = s.mPrevQuat;
        s.mT = 0.0f;
    }
}

void uChain::advanceShapeMotion() {
    if (!isShapeMotionOn()) return;
    for (uint32_t i = 0; i < mCP.mColInfoNum; ++i) {
        cShape& s = mpShape[i];
        if (!s.isAttached()) continue;
        s.mPos += s.mPosStep;
        s.mT += s.mTStep;
        s.mMat = quatToMatrix(slerp(s.mStartQuat, s.mTargetQuat, s.mT));
        s.mMat.setRow(3, ZrVector4(s.mPos, 1));
    }
}

void uChain::snapShapeMotion() {
    if (!isShapeMotionOn()) return;
    for (uint32_t i = 0; i < mCP.mColInfoNum; ++i) {
        cShape& s = mpShape[i];
        if (!s.isAttached()) continue;
        s.mPrevQuat = s.mStartQuat = s.mTargetQuat;
        s.mPrevPos = s.mPos = s.mTargetPos;
        s.mMat = s.mTargetMat;
    }
}

namespace {

// The friction dot product: true picks the velocity, false the force.
enum class Dot { Velocity, Force };

// Contacts of node `n` of `nodes` with `count` obstacles made by `make(index, segment)`;
// `dotOf(kind, segment)` picks the friction's dot product.
template <class Make>
void collideNode(uChain::cNode* nodes, uint32_t n, const rChain::NodeInfo* const* infos, uint32_t count, Make make) {
    uChain::cNode& N = nodes[n];
    const rChain::NodeInfo* ni = infos[n];
    const float f = ni->mFriction;
    const auto dotOf = [](uint32_t kind, bool segment) {
        if (!segment) return kind == kSphere || kind == kCapsule ? Dot::Velocity : Dot::Force;
        return kind == kOBB ? Dot::Velocity : Dot::Force;
    };
    if (ni->mCollisionMode != 2) {
        const ZrSphere S(N.mPos, ni->mRadius);
        for (uint32_t i = 0; i < count; ++i) {
            const Obstacle o = make(i, false);
            ZrCollision::Contact c;
            if (!hitNodeSphere(S, o, &c)) continue;
            if (f > 0.0f) {
                const float k = (dotOf(o.mKind, false) == Dot::Velocity ? N.mVel : N.mForce).dot(c.normal);
                if (k > 0.0f) N.mForce -= (N.mForce - c.normal * k) * f;
            }
            const ZrVector3 p = S.pos() + c.normal * c.dist;
            N.mVel += p - N.mPos;
            N.mPos = p;
        }
        return;
    }
    for (uint32_t k = 0; k < N.mLinkNum; ++k) {
        if (N.mLinkNode[k] < 0) continue;
        uChain::cNode& L = nodes[N.mLinkNode[k]];
        if (L.mJointNo > N.mJointNo) continue; // each pair once, from the larger joint number
        const ZrCapsule C(N.mPos, L.mPos, ni->mRadius);
        for (uint32_t i = 0; i < count; ++i) {
            const Obstacle o = make(i, true);
            ZrCollision::Contact c;
            if (!hitNodeCapsule(C, o, &c)) continue;
            if (f > 0.0f) {
                const float d = (dotOf(o.mKind, true) == Dot::Velocity ? N.mVel : N.mForce).dot(c.normal);
                if (d > 0.0f) {
                    const ZrVector3 r = (N.mForce - c.normal * d) * f;
                    N.mForce -= r;
                    L.mForce -= r;
                }
            }
            const ZrVector3 p = C.p0 + c.normal * c.dist;
            N.mVel += p - N.mPos;
            N.mPos = p;
        }
    }
}

} // namespace

void uChain::collideColliders(uint32_t c) {
    const uint32_t nodeNum = getNodeNum(c);
    const rChain::NodeInfo* infos[256];
    for (uint32_t n = 0; n < nodeNum; ++n) infos[n] = info(c, n);
    const auto make = [&](uint32_t i, bool) {
        Obstacle o;
        const ZrGeometry* g = mpColliderHit[i];
        o.mKind = g->mType;
        switch (o.mKind) {
        case kSphere: o.mSphere = static_cast<const ZrGeomSphere*>(g)->mSphere; break;
        case kCapsule: o.mCapsule = static_cast<const ZrGeomCapsule*>(g)->mCapsule; break;
        case kBox: o.mBox = static_cast<const ZrGeomAABB*>(g)->mAABB; break;
        case kOBB: o.mOBB = static_cast<const ZrGeomOBB*>(g)->mOBB; break;
        default: o.mKind = 0; break; // other kinds are skipped
        }
        return o;
    };
    for (uint32_t n = 0; n < nodeNum; ++n)
        if (!(infos[n]->mFlags & rChain::NODE_ANCHORED)) collideNode(mpNodes[c].get(), n, infos, mColliderHitNum, make);
}

void uChain::collideShapes(uint32_t c) {
    if (!mpShape) return;
    const uint32_t nodeNum = getNodeNum(c);
    const rChain::NodeInfo* infos[256];
    for (uint32_t n = 0; n < nodeNum; ++n) infos[n] = info(c, n);
    const auto make = [&](uint32_t i, bool segment) {
        const cShape& s = mpShape[i];
        const ZrMatrix44& M = s.mMat;
        Obstacle o;
        switch (s.mType) {
        case rChainCol::SHAPE_SPHERE:
            o.mKind = kSphere;
            o.mSphere = ZrSphere(projectPoint(M, s.mSphere.pos()), segment ? s.mSphere.r * s.mScale.y : s.mSphere.r);
            break;
        case rChainCol::SHAPE_CAPSULE:
            o.mKind = kCapsule;
            o.mCapsule = ZrCapsule(projectPoint(M, s.mCapsule.p0), projectPoint(M, s.mCapsule.p1),
                                   segment ? s.mCapsule.r * s.mScale.y : s.mCapsule.r);
            break;
        case rChainCol::SHAPE_BOX:
            // Scale and position follow the joint; its rotation does not.
            o.mKind = kBox;
            o.mBox.minpos = mul(s.mBox.minpos, s.mScale) + M.translation();
            o.mBox.maxpos = mul(s.mBox.maxpos, s.mScale) + M.translation();
            break;
        default:
            o.mKind = kOBB;
            o.mOBB.coord = ZrMatrix44();
            for (int r = 0; r < 3; ++r) o.mOBB.coord.setRow(r, ZrVector4(M.axis(r), 0));
            o.mOBB.coord.setRow(3, ZrVector4(projectPoint(M, mul((s.mBox.minpos + s.mBox.maxpos) * 0.5f, s.mScale)), 1));
            o.mOBB.extent = mul((s.mBox.maxpos - s.mBox.minpos) * 0.5f, s.mScale);
            break;
        }
        return o;
    };
    for (uint32_t n = 0; n < nodeNum; ++n)
        if (!(infos[n]->mFlags & rChain::NODE_ANCHORED))
            collideNode(mpNodes[c].get(), n, infos, mCP.mColInfoNum, make);
}

namespace {

// The unit normal of the hit face's plane; the contact normal when the plane is unset.
ZrVector3 sceneNormal(const sCollision::TriangleInfo& hit) {
    const ZrVector3 plane(hit.mPlane.x, hit.mPlane.y, hit.mPlane.z);
    const float len = plane.length();
    if (len * len >= uChain::EPSILON) return plane / len;
    return hit.mDir;
}

} // namespace

void uChain::collideScene(uint32_t c) {
    sCollision* sys = sCollision::getInstance();
    if (!sys || !mpNodes) return;
    // The chain's node filter and attribute mask, the first group.
    sCollision::Param param(0x7fffffff, 0x3fffffff, 0, 0, 10, 0, 1, 1, 0, 1);
    param.setFilter(mSbcType, mSbcFilter, 1, 1);
    sCollision::CandidateList parts = sCollision::getGatheredList(mScrList);
    parts.mbFallback = mScrListWhole ? 1 : 0;
    const uint32_t nodeNum = getNodeNum(c);
    cNode* nodes = mpNodes[c].get();
    for (uint32_t n = 0; n < nodeNum; ++n) {
        const rChain::NodeInfo* ni = info(c, n);
        if (ni->mFlags & rChain::NODE_ANCHORED) continue;
        cNode& N = nodes[n];
        const float f = ni->mFriction;
        const float rho = ni->mRadius;
        // Friction against the face, then the push along its normal onto the reached point.
        const auto respond = [&](const ZrVector3& reached, const sCollision::TriangleInfo& hit, cNode* L) {
            const ZrVector3 normal = sceneNormal(hit);
            const float k = N.mForce.dot(normal);
            if (f > 0.0f && k < 0.0f) {
                const ZrVector3 r = (N.mForce - normal * k) * f;
                N.mForce -= r;
                if (L) L->mForce -= r;
            }
            const ZrVector3 push = normal * (reached - N.mPos).dot(normal);
            N.mVel += push;
            N.mPos += push;
            if (L) L->mVel += push;
        };
        if (ni->mCollisionMode != 2) {
            ZrVector3 reached = N.mPos;
            sCollision::TriangleInfo hit;
            if (sys->sweepSphereCached(reached, N.mPos - N.mVel, ZrSphere(ZrVector3(), rho), parts, &hit, param) !=
                0)
                respond(reached, hit, nullptr);
            continue;
        }
        for (uint32_t k = 0; k < N.mLinkNum; ++k) {
            if (N.mLinkNode[k] < 0) continue;
            cNode& L = nodes[N.mLinkNode[k]];
            if (L.mJointNo > N.mJointNo) continue; // each pair once, from the larger joint number
            ZrVector3 reached = N.mPos;
            sCollision::TriangleInfo hit;
            const ZrCapsule capsule(ZrVector3(), L.mPos - N.mPos, rho);
            if (sys->sweepCapsuleCached(reached, N.mPos - N.mVel, capsule, parts, &hit, param) != 0)
                respond(reached, hit, &L);
        }
    }
}
