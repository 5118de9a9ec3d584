// The frame step of one chain: anchors, external force, the solver passes with
// their micro-steps (forces, contacts, angle limits, semi-implicit Euler), the
// damping and the pose write-back.
#include "engine/core/ZrRandom.h"
#include "engine/model/uChain.h"
#include "engine/model/uModel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

// A random fraction in [0, 1) from the low 16 bits of the global generator.
float randomFraction() { return static_cast<float>(gRandom.rand() & 0xFFFF) / 65536.0f; }

ZrVector3 randomScaled(const ZrVector3& amplitude) {
    const float x = randomFraction() * amplitude.x;
    const float y = randomFraction() * amplitude.y;
    const float z = randomFraction() * amplitude.z;
    return ZrVector3(x, y, z);
}

bool isAnchored(const rChain::NodeInfo* ni) { return (ni->mFlags & rChain::NODE_ANCHORED) != 0; }

} // namespace

void uChain::stepChain(uint32_t c) {
    const rChain::ChainInfo* chain = mpChain->getChainInfo(c);
    const uint32_t nodeNum = chain->mNodeNum;
    if (nodeNum == 0) return;
    cNode* nodes = mpNodes[c].get();
    const float b = mCP.mStepTime * chain->mTimeScale;
    const float h = b / static_cast<float>(nodeNum * mCP.mSolve);

    // 1. External force clock (the unit's, advanced by every chain).
    bool newPeriod = false;
    if (mCP.mExforceFlag) {
        const float g = mCP.mTimeScale * chain->mTimeScale;
        mCP.mRandomForceCount -= g;
        if (mCP.mRandomForceCount < 0.0f) {
            mCP.mRandomForceCount = mCP.mRandomForceStep;
            mCP.mRandomForcePhase = 0.0f;
            newPeriod = true;
            nodes[0].mRandomForce = randomScaled(mCP.mRandomExforce);
        }
        if (mCP.mRandomForceStep / g < 4.0f) mCP.mRandomForcePhase = kPi * 0.5f;
        else mCP.mRandomForcePhase += (kPi / mCP.mRandomForceStep) * g;
    }
    const ZrVector3 shared = nodes[0].mRandomForce;

    // 2. Anchors, carried free nodes and external force.
    for (uint32_t n = 0; n < nodeNum; ++n) {
        const rChain::NodeInfo* ni = info(c, n);
        cNode& node = nodes[n];
        if (isAnchored(ni)) {
            if (const Pose* in = getInPose(node.mJointNo)) node.mPos = in->mWmat.translation();
        } else if (!mCP.mTransApplyWorld) {
            node.mPos += mWorldTrans;
        }
        if (!mCP.mExforceFlag) {
            node.mExforce = ZrVector3();
            continue;
        }
        if (newPeriod) node.mRandomForce = mCP.mRandomDumpingFlag ? randomScaled(mCP.mRandomExforce) : shared;
        ZrVector3 f = mCP.mConstantExforce + node.mRandomForce * std::sin(mCP.mRandomForcePhase);
        if (!mCP.mExforceApplyWorld) f = mModelRot.transformDir(f);
        node.mExforce = f;
    }

    // 3-4. Solver passes of node-count micro-steps each.
    beginShapeMotion();
    for (uint32_t pass = 0; pass < mCP.mSolve; ++pass) {
        advanceShapeMotion();
        for (uint32_t step = 0; step < nodeNum; ++step) {
            if (chain->mKind == rChain::KIND_SPRING) calcSpringForce(c);
            else if (chain->mKind == rChain::KIND_FOLLOW) calcFollowForce(c);
            if (mColliderCollision) collideColliders(c);
            if (mStaticColEnable) collideShapes(c);
            if (mScrCollision) collideScene(c);
            limitAngles(c);
            for (uint32_t n = 0; n < nodeNum; ++n) {
                const rChain::NodeInfo* ni = info(c, n);
                if (isAnchored(ni)) continue;
                cNode& node = nodes[n];
                const float m = ni->mMass;
                node.mVel += node.mForce * (m > 0.0f ? h / m : h);
                node.mPos += node.mVel * h;
            }
        }
    }

    // 5. Damping of every node.
    const float d = chain->mDampScale * mCP.mSpeedDump;
    for (uint32_t n = 0; n < nodeNum; ++n) {
        cNode& node = nodes[n];
        node.mVel *= 1.0f - info(c, n)->mSpeedDamping * b;
        if (mCP.mRandomDumpingFlag) node.mVel *= 1.0f - b * randomFraction() * d;
        else node.mVel *= 1.0f - d * b;
    }

    // 6. Node positions into joint matrices.
    writePose(c);
}

void uChain::calcSpringForce(uint32_t c) {
    const rChain::ChainInfo* chain = mpChain->getChainInfo(c);
    cNode* nodes = mpNodes[c].get();
    for (uint32_t n = 0; n < chain->mNodeNum; ++n) {
        const rChain::NodeInfo* ni = info(c, n);
        if (isAnchored(ni)) continue;
        cNode& N = nodes[n];
        ZrVector3 F(0, -mCP.mGravity * ni->mMass * chain->mGravityScale, 0);
        for (uint32_t k = 0; k < N.mLinkNum; ++k) {
            if (N.mLinkNode[k] < 0) continue;
            const cNode& L = nodes[N.mLinkNode[k]];
            const ZrVector3 v = L.mPos - N.mPos;
            float e = 0.0f;
            ZrVector3 u = N.mLinkDir[k];
            if (v.lengthSq() > EPSILON) {
                const float len = v.length();
                e = len - N.mLinkLength[k];
                u = v / len;
            }
            if (N.mLinkType[k] == LINK_EQUAL && mCP.mLooseRange > EPSILON) {
                // Loose link: a dead zone of the rest length's fraction, then the excess.
                const float z = N.mLinkLength[k] * mCP.mLooseRange;
                if (std::fabs(e) < z) e = 0.0f;
                else e = e > 0.0f ? e - z : e + z;
            }
            F += u * (e * ni->mStiffness);
            if (N.mLinkType[k] == LINK_SHALLOWER) {
                const ZrVector3 r = N.mLinkDir[k];
                const ZrVector3 p = L.mMat.axis(0) * r.x + L.mMat.axis(1) * r.y + L.mMat.axis(2) * r.z;
                const ZrVector3 target = L.mPos - p * N.mBendLength[k];
                F += (target - N.mPos) * (ni->mBendStiffness * mCP.mBendRegistRatio);
            }
            F -= (N.mVel - L.mVel) * ni->mLinkDamping;
        }
        N.mForce = N.mExforce + F;
    }
}

void uChain::calcFollowForce(uint32_t c) {
    const rChain::ChainInfo* chain = mpChain->getChainInfo(c);
    cNode* nodes = mpNodes[c].get();
    const uint32_t nodeNum = chain->mNodeNum;
    const auto animated = [&](uint32_t n) {
        const Pose* in = getInPose(nodes[n].mJointNo);
        return in ? in->mWmat.translation() : nodes[n].mPos;
    };
    // Centroid of the anchors and the farthest joint from it.
    ZrVector3 C;
    uint32_t anchors = 0;
    for (uint32_t n = 0; n < nodeNum; ++n) {
        if (!isAnchored(info(c, n))) continue;
        C += animated(n);
        ++anchors;
    }
    if (anchors != 0) C = C / static_cast<float>(anchors);
    float R2 = 0.0f;
    for (uint32_t n = 0; n < nodeNum; ++n) R2 = std::max(R2, (animated(n) - C).lengthSq());
    const float reach = std::sqrt(R2) * 1.1f;

    for (uint32_t n = 0; n < nodeNum; ++n) {
        const rChain::NodeInfo* ni = info(c, n);
        if (isAnchored(ni)) continue;
        cNode& N = nodes[n];
        const ZrVector3 A = animated(n);
        const float m = ni->mMass;
        // Without an anchor there is nothing to follow (no pull); with every joint on
        // the centroid each node counts as next to the anchors (full pull).
        float w = 0.0f;
        if (anchors != 0) w = reach > EPSILON ? 1.0f - (A - C).length() / reach : 1.0f;
        const float s = 1.0f - ni->mFollowWeakness;
        const ZrVector3 T = mCP.mTransApplyWorld ? mWorldTrans * (m * ni->mStiffness) : ZrVector3();
        N.mForce = N.mExforce + T * w + (A - N.mPos) * (s * w) +
                   ZrVector3(0, -mCP.mGravity * m * chain->mGravityScale, 0);
    }
}

void uChain::limitAngles(uint32_t c) {
    const rChain::ChainInfo* chain = mpChain->getChainInfo(c);
    cNode* nodes = mpNodes[c].get();
    for (uint32_t n = 0; n < chain->mNodeNum; ++n) {
        const rChain::NodeInfo* ni = info(c, n);
        cNode& N = nodes[n];
        if ((ni->mFlags & (rChain::NODE_ANCHORED | rChain::NODE_KEEP_ROTATION)) != 0 || ni->mAngleLimit == 0 ||
            N.mLinkNum == 0 || N.mLinkType[0] != LINK_SHALLOWER || N.mLinkNode[0] < 0)
            continue;
        const uint32_t pi = static_cast<uint32_t>(N.mLinkNode[0]);
        const cNode& P = nodes[pi];
        // 1. The reference frame: the animated joint of a kept or root parent, else its node frame.
        ZrMatrix44 F = P.mMat;
        if ((info(c, pi)->mFlags & rChain::NODE_KEEP_ROTATION) != 0 || P.mRole == ROLE_ROOT) {
            if (const Pose* in = getInPose(P.mJointNo)) F = in->mWmat;
        }
        // 2.
        const ZrVector3 v = P.mPos - N.mPos;
        const float G = v.length();
        if (G < EPSILON) continue;
        // 3. F' = F's rotation with column i divided by the length of row i.
        ZrMatrix44 Fr;
        float rowLen[3];
        for (int r = 0; r < 3; ++r) rowLen[r] = F.row(r).length();
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col) Fr.m[r][col] = rowLen[col] > 0.0f ? F.m[r][col] / rowLen[col] : 0.0f;
        const ZrVector3 dir = v / G;
        // l = dir x F'^T: the direction to P in F's frame.
        const ZrVector3 l(dir.dot(Fr.axis(0)), dir.dot(Fr.axis(1)), dir.dot(Fr.axis(2)));
        // 4. Clamp the Euler angles (order Rz Rx Ry) of the arc from the rest direction.
        const ZrVector3 angles = quatToMatrix(shortestArc(N.mLinkDir[0], l)).toEulerAngle();
        float a[3] = {angles.x, angles.y, angles.z};
        for (int i = 0; i < 3; ++i) {
            a[i] = std::max(a[i], ni->mAngleMin[i]);
            a[i] = std::min(a[i], ni->mAngleMax[i]);
        }
        // 5. R = Rz(z) Rx(x) Ry(y) for row vectors.
        const float sx = std::sin(a[0]), cx = std::cos(a[0]);
        const float sy = std::sin(a[1]), cy = std::cos(a[1]);
        const float sz = std::sin(a[2]), cz = std::cos(a[2]);
        ZrMatrix44 R;
        R.setRow(0, ZrVector4(sx * sy * sz + cy * cz, cx * sz, sx * cy * sz - sy * cz, 0));
        R.setRow(1, ZrVector4(sx * sy * cz - cy * sz, cx * cz, sx * cy * cz + sy * sz, 0));
        R.setRow(2, ZrVector4(cx * sy, -sx, cx * cy, 0));
        // 6. The clamped direction, back in world space; the distance to P stays G.
        const ZrVector3 lc = R.transformDir(N.mLinkDir[0]);
        const ZrVector3 before = N.mPos;
        N.mPos = P.mPos - Fr.transformDir(lc) * G;
        // 7. The node frame.
        const ZrMatrix44 turned = quatToMatrix(shortestArc(N.mLinkDir[0], lc)) * F;
        for (int r = 0; r < 3; ++r) N.mMat.setRow(r, ZrVector4(turned.axis(r), 0));
        N.mMat.setRow(3, ZrVector4(N.mPos, 1));
        // 8. Cut the force pushing back across the limit.
        const ZrVector3 delta = N.mPos - before;
        if (delta.lengthSq() > EPSILON) {
            const ZrVector3 nrm = delta / delta.length();
            const float f = N.mForce.dot(nrm);
            if (f < 0.0f) N.mForce -= nrm * f;
        }
    }
}
