// Root motion: the layers' root tracks, sampled at the start of each evaluation window, turned
// into the step's movement of the unit. A relative layer contributes the displacement of its
// root since the previous step, carried into the unit's axes; a raw layer its root values as
// they stand. The layers combine like the joint channels: the first contribution sets, an
// additive layer adds, any other blends by its weights.
#include "engine/model/nMotionMath.h"
#include "engine/model/uModel.h"

#include <algorithm>

namespace {

using nMotionMath::inverse;
using nMotionMath::mul;
using nMotionMath::rotate;

struct RootSample {
    ZrVector3 mTrans;
    ZrQuaternion mQuat;
};

RootSample sampleRoot(uModel::Motion& m, float frame, bool mirrored) {
    float t[4], q[4];
    evalMotionTrack(t, m.mRootTransSlot, frame);
    evalMotionTrack(q, m.mRootQuatSlot, frame);
    RootSample s{{t[0], t[1], t[2]}, {q[0], q[1], q[2], q[3]}};
    if (mirrored)
        nMotionMath::mirror(s.mTrans, s.mQuat);
    return s;
}

} // namespace

void uModel::applyRootMotion() {
    const uint32_t count = std::min<uint32_t>(mBlendNum, MOTION_NUM);
    ZrVector3 A;
    ZrQuaternion B;
    bool first = true;
    for (uint32_t i = 0; i < count; ++i) {
        Motion& m = mMotion[i];
        if (m.mMotionNo == Motion::NO_MOTION)
            continue;
        const bool mirrored = (m.mAttr & (0x100u | 0x8000u)) != 0;
        const RootSample s = sampleRoot(m, m.mEvalStart, mirrored);
        m.mRootTrans = s.mTrans;
        m.mRootQuat = s.mQuat;

        if (!(m.mAttr & 0x1)) {
            const float wT = m.mRootTransSlot.mWeight * m.mBlend;
            const float wR = m.mRootQuatSlot.mWeight * m.mBlend;
            ZrVector3 dT = s.mTrans;
            ZrQuaternion dQ = s.mQuat;
            if (!(m.mAttr & (0x20u | 0x2000u))) {
                // The root's move since the last step, in the unit's placement axes.
                const ZrQuaternion prevInv = inverse(m.mPrevQuat);
                dT = rotate(mul(mQuat, prevInv), s.mTrans - m.mPrevTrans);
                dQ = mul(prevInv, s.mQuat);
            }
            if (first) {
                A = dT;
                B = dQ;
                first = false;
            } else if (m.mAttr & 0x40000) {
                A += dT * wT;
                B = mul(nMotionMath::nlerp(ZrQuaternion(), dQ, wR), B);
            } else {
                A = A + (dT - A) * wT;
                B = nMotionMath::nlerp(B, dQ, wR);
            }
        }

        // The root's displacement over this step's window (or to the end of the motion), in
        // the root's own frame at the window's start.
        const auto reference = [&](const RootSample& from, const RootSample& to) {
            const ZrQuaternion inv = inverse(from.mQuat);
            m.mRefTrans = rotate(inv, to.mTrans - from.mTrans);
            m.mRefQuat = mul(inv, to.mQuat);
        };
        if (m.mState & Motion::STATE_END)
            reference(s, sampleRoot(m, m.mFrameMax, mirrored));
        else if (!(m.mState & Motion::STATE_AT_END))
            reference(s, sampleRoot(m, m.mEvalEnd, mirrored));
        else if (!(m.mPrevState & Motion::STATE_END))
            reference(sampleRoot(m, m.mFrame, mirrored), sampleRoot(m, m.mFrameMax, mirrored));

        m.mPrevQuat = s.mQuat;
        m.mPrevTrans = ZrVector3(s.mTrans.x, s.mTrans.y, s.mTrans.z);
    }

    if (first) {
        mDeltaPos = ZrVector3();
        mDeltaQuat = ZrQuaternion();
        return;
    }
    const uint32_t attr0 = mMotion[0].mAttr;
    if (attr0 & 0x2000) {
        mPos = ZrVector3(A.x * mScale.x, A.y * mScale.y, A.z * mScale.z);
        mDeltaPos = ZrVector3();
    } else if (attr0 & 0x20) {
        mPos = ZrVector3(A.x, A.y, A.z);
        mDeltaPos = ZrVector3();
    } else {
        // Scaled per axis in the unit's local axes, then back into the placement axes.
        ZrVector3 v = rotate(inverse(mQuat), A);
        v.x *= mNullTransScale.x * mScale.x;
        v.y *= mNullTransScale.y * mScale.y;
        v.z *= mNullTransScale.z * mScale.z;
        const ZrVector3 D = rotate(mQuat, v);
        mPos = ZrVector3(mPos.x + D.x, mPos.y + D.y, mPos.z + D.z);
        mDeltaPos = D;
    }
    if (attr0 & 0x80) {
        mQuat = B;
        mDeltaQuat = ZrQuaternion();
    } else {
        mQuat = nMotionMath::normalize(mul(mQuat, B));
        mDeltaQuat = B;
    }
}
