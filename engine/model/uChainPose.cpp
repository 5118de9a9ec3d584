// The pose write-back: each parent joint of a link is turned so that its rest
// direction points at the linked child node and placed at its own node; end
// nodes take their parent's new orientation; `mMotionBlendRatio` blends the
// result back towards the animation.
#include "engine/model/uChain.h"

#include <cmath>

namespace {

// Rows 0-2 of `o` multiplied by `m`, `t` as the translation, last element 1.
ZrMatrix44 turnRows(const ZrMatrix44& o, const ZrMatrix44& m, const ZrVector3& t) {
    ZrMatrix44 out;
    for (int r = 0; r < 3; ++r) out.setRow(r, ZrVector4(m.transformDir(o.axis(r)), o.m[r][3]));
    out.setRow(3, ZrVector4(t, 1));
    return out;
}

// The spherical interpolation from `q` to the identity by `r`.
ZrQuaternion towardsIdentity(const ZrQuaternion& q, float r) {
    float c = q.w;
    float s = 1.0f;
    if (c < 0.0f) {
        s = -1.0f;
        c = -c;
    }
    float k0 = 1.0f - r;
    float k1 = r;
    if (c < 0.9999999f) {
        const float theta = std::acos(c);
        const float sinTheta = std::sin(theta);
        k0 = std::sin((1.0f - r) * theta) / sinTheta;
        k1 = std::sin(r * theta) / sinTheta;
    }
    return ZrQuaternion(k0 * s * q.x, k0 * s * q.y, k0 * s * q.z, k0 * s * q.w + k1);
}

} // namespace

void uChain::writePose(uint32_t c) {
    const uint32_t nodeNum = getNodeNum(c);
    cNode* nodes = mpNodes[c].get();
    const float r = mCP.mMotionBlendRatio;
    const bool blend = r > EPSILON;
    for (uint32_t n = 0; n < nodeNum; ++n) {
        cNode& N = nodes[n];
        if (N.mRole == ROLE_ROOT) continue;
        Pose* own = getOutPose(N.mJointNo);
        if (!own) continue;
        const bool keepOwn = (info(c, n)->mFlags & rChain::NODE_KEEP_ROTATION) != 0;
        ZrQuaternion qLast(0, 0, 0, 1);
        ZrMatrix44 oLast = own->mWmat;
        int32_t firstParent = -1; // link index of the first type-4 link
        for (uint32_t k = 0; k < N.mLinkNum; ++k) {
            if (N.mLinkType[k] != LINK_SHALLOWER || N.mLinkNode[k] < 0) continue;
            if (firstParent < 0) firstParent = static_cast<int32_t>(k);
            const uint32_t pi = static_cast<uint32_t>(N.mLinkNode[k]);
            cNode& P = nodes[pi];
            Pose* out = getOutPose(P.mJointNo);
            if (!out) continue;
            const ZrMatrix44 O = out->mWmat; // an earlier child may already have turned it
            oLast = O;
            const ZrVector3 v = P.mPos - N.mPos;
            const ZrVector3 dir = v.lengthSq() < EPSILON ? N.mLinkDir[k] : v / v.length();
            const ZrVector3 d = N.mLinkDir[k];
            const ZrVector3 rest = (O.axis(0) * d.x + O.axis(1) * d.y + O.axis(2) * d.z).normalized();
            const ZrQuaternion q = shortestArc(rest, dir);
            P.mQuat = q;
            const bool keepParent = (info(c, pi)->mFlags & rChain::NODE_KEEP_ROTATION) != 0;
            ZrMatrix44 M;
            ZrVector3 t = P.mPos;
            if (blend) {
                const ZrQuaternion qb = towardsIdentity(q, r);
                qLast = qb;
                if (!keepParent) M = quatToMatrix(qb);
                if (const Pose* in = getInPose(P.mJointNo)) t = P.mPos + (in->mWmat.translation() - P.mPos) * r;
            } else if (!keepParent) {
                M = quatToMatrix(q);
                qLast = q;
            }
            const ZrMatrix44 turned = turnRows(O, M, t);
            out->mWmat = turned;
            P.mMat = turned;
        }
        if (blend) {
            if (N.mRole == ROLE_END) {
                const ZrMatrix44 m = turnRows(oLast, quatToMatrix(qLast), N.mPos);
                N.mMat = m;
                if (keepOwn) own->mWmat.setRow(3, ZrVector4(N.mPos, 1));
                else own->mWmat = m;
            }
            if (firstParent >= 0) {
                const Pose* parent = getOutPose(nodes[N.mLinkNode[firstParent]].mJointNo);
                const ZrMatrix44& R = parent->mWmat;
                const ZrVector3 d = N.mLinkDir[firstParent];
                const ZrVector3 off = R.axis(0) * d.x + R.axis(1) * d.y + R.axis(2) * d.z;
                own->mWmat.setRow(3, ZrVector4(R.translation() - off * N.mBendLength[firstParent], 1));
            }
        } else if (N.mRole == ROLE_END) {
            const ZrMatrix44 m = turnRows(oLast, quatToMatrix(qLast), N.mPos);
            N.mMat = m;
            if (keepOwn) own->mWmat.setRow(3, ZrVector4(N.mPos, 1));
            else own->mWmat = m;
        }
    }
}
