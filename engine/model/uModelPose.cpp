// Layer pose evaluation and the mirrored joint pose. Every playing layer samples its joint
// tracks at the start of its evaluation window, and the samples are combined layer by
// layer into the joints' local rotation, translation and scale: the first evaluated layer
// (or an overwrite layer) sets, later layers blend by their slot weights times the layer's
// weight, additive layers add. The full variant adds scale tracks, mirrored layers and the
// typed joints (anchor points and targets); the simple one handles rotation and
// translation only.
#include "engine/model/nMotionMath.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"

#include <algorithm>
#include <cmath>

namespace {

using nMotionMath::EPSILON;

bool isAnchorType(uint8_t type) {
    return type == 5 || type == 6 || (type >= 15 && type <= 18) || type == 21 || type == 22 ||
           (type >= 44 && type <= 51);
}

// Rows 0-2 of an inverse bind matrix, each scaled to unit length over its four floats, row 3
// (0, 0, 0, 1).
ZrMatrix44 bindRotation(const float* m) {
    ZrMatrix44 r;
    for (int row = 0; row < 3; ++row) {
        const float* p = m + 4 * row;
        const float n = p[0] * p[0] + p[1] * p[1] + p[2] * p[2] + p[3] * p[3];
        const float s = n > 0.0f ? 1.0f / std::sqrt(n) : 0.0f;
        r.setRow(row, ZrVector4(p[0] * s, p[1] * s, p[2] * s, p[3] * s));
    }
    r.setRow(3, ZrVector4(0, 0, 0, 1));
    return r;
}

} // namespace

void uModel::mirrorJointPose(const Joint* joint, ZrVector3* trans, ZrQuaternion* rot) const {
    if (!mpModel || !joint || !mpJoint)
        return;
    const uint32_t n = std::min(mJointNum, mpModel->mJointNum);
    const uint32_t J = mpJointNoMap[joint->mNo];
    const uint32_t S = joint->mSymmetry;
    if (J >= n || S >= n)
        return; // no such joint or partner in the model
    const auto parentRotation = [&](uint32_t index) {
        const uint8_t parent = mpJoint[index].mParent;
        return parent < n ? bindRotation(mpModel->getInverseMatrix(parent)) : ZrMatrix44();
    };
    const ZrMatrix44 X = bindRotation(mpModel->getInverseMatrix(J));
    const ZrMatrix44 PJ = joint->mParent < n ? parentRotation(J) : ZrMatrix44();
    const ZrMatrix44 XS = bindRotation(mpModel->getInverseMatrix(S));
    const ZrMatrix44 PS = parentRotation(S);
    ZrMatrix44 L = nMotionMath::matrixOf(mpModel->getLocalMatrix(S));
    if (rot) {
        const ZrQuaternion& q = *rot;
        L.setRow(0, ZrVector4(1 - 2 * (q.y * q.y + q.z * q.z), 2 * (q.x * q.y + q.z * q.w),
                              2 * (q.x * q.z - q.y * q.w), 0));
        L.setRow(1, ZrVector4(2 * (q.x * q.y - q.z * q.w), 1 - 2 * (q.x * q.x + q.z * q.z),
                              2 * (q.y * q.z + q.x * q.w), 0));
        L.setRow(2, ZrVector4(2 * (q.x * q.z + q.y * q.w), 2 * (q.y * q.z - q.x * q.w),
                              1 - 2 * (q.x * q.x + q.y * q.y), 0));
    }
    if (trans)
        L.setRow(3, ZrVector4(trans->x, trans->y, trans->z, 1));
    // The partner's deviation from rest in model axes, reflected across the YZ plane (every
    // element with exactly one index 0 changes sign), applied to this joint's rest
    // orientation and expressed relative to its parent.
    ZrMatrix44 W = XS * L * PS.transposed();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if ((r == 0) != (c == 0))
                W.m[r][c] = -W.m[r][c];
    const ZrMatrix44 U = X.transposed() * W * PJ;
    if (trans)
        *trans = ZrVector3(U.m[3][0], U.m[3][1], U.m[3][2]);
    if (rot) {
        const float m[16] = {U.m[0][0], U.m[0][1], U.m[0][2], 0, U.m[1][0], U.m[1][1],
                             U.m[1][2], 0, U.m[2][0], U.m[2][1], U.m[2][2], 0,
                             0,         0,         0,         1};
        *rot = quaternionOf(m);
    }
}

void uModel::evaluatePose() {
    evaluateLayers<true>();
}

void uModel::evaluatePoseSimple() {
    evaluateLayers<false>();
}

template <bool FULL>
void uModel::evaluateLayers() {
    if (!mpJoint || mJointNum == 0)
        return;
    const uint32_t count = std::min<uint32_t>(mBlendNum, MOTION_NUM);
    const uint32_t restNum = mpModel ? std::min(mJointNum, mpModel->mJointNum) : 0;

    // Full variant: the unit's placement and a scratch pose per joint, seeded with the
    // joints' current local values (what an ancestor no layer evaluates contributes).
    struct Scratch {
        ZrVector3 mTrans;
        ZrQuaternion mQuat;
    };
    Scratch scratch[FULL ? JOINT_NO_NUM : 1];
    ZrMatrix44 placement;
    ZrVector3 anchor;
    if constexpr (FULL) {
        placement = rotationOf(mQuat);
        placement.setRow(3, ZrVector4(mPos.x, mPos.y, mPos.z, 1));
        mJointTypePass = 0;
        for (uint32_t i = 0; i < mJointNum; ++i)
            scratch[i] = {mpJoint[i].mTrans, mpJoint[i].mQuat};
        anchor = ZrVector3(mPos.x, mPos.y, mPos.z); // before any anchor joint: the unit
    }

    bool setAll = true, overwrite = false;
    for (uint32_t li = 0; li < count; ++li) {
        Motion& m = mMotion[li];
        if (m.mMotionNo == Motion::NO_MOTION || !m.mJointWork)
            continue;
        if (m.mAttr & 0x80000)
            overwrite = true;
        const bool additive = (m.mAttr & 0x40000) != 0;
        const bool noBind = isNoBindDefault() || additive;
        const bool set = setAll || overwrite;

        for (uint32_t j = 0; j < mJointNum; ++j) {
            Joint& joint = mpJoint[j];
            if (joint.mAttr & 0x1)
                continue;
            bool mirrored = false;
            uint32_t s = j;
            if constexpr (FULL) {
                mirrored = (m.mAttr & 0x100) && joint.mSymmetry != NO_JOINT &&
                           joint.mSymmetry < mJointNum;
                if (mirrored)
                    s = joint.mSymmetry;
            }
            JointWork& w = m.mJointWork[s];
            if (!(setAll && !overwrite) && (w.mFlags & 0xF) == 0)
                continue;

            // Samples, or the rest values of the source joint.
            float v[4];
            ZrQuaternion q;
            ZrVector3 t;
            ZrVector3 c(1, 1, 1);
            if (w.mSlot[0].mpTrack) {
                evalMotionTrack(v, w.mSlot[0], m.mEvalStart);
                q = ZrQuaternion(v[0], v[1], v[2], v[3]);
            } else if (!noBind && s < restNum) {
                q = quaternionOf(mpModel->getLocalMatrix(s));
            }
            if (w.mSlot[1].mpTrack) {
                evalMotionTrack(v, w.mSlot[1], m.mEvalStart);
                t = ZrVector3(v[0], v[1], v[2]);
            } else if (!noBind) {
                t = mpJoint[s].mOffset;
            }
            if constexpr (FULL) {
                if (w.mSlot[2].mpTrack) {
                    evalMotionTrack(v, w.mSlot[2], m.mEvalStart);
                    c = ZrVector3(v[0], v[1], v[2]);
                }
                if (mirrored)
                    mirrorJointPose(&joint, &t, &q);
                scratch[j] = {t, q};
                if (joint.mType != 0)
                    mJointTypePass = 1;
            }
            const float wR = w.mSlot[0].mWeight * m.mBlend;
            const float wT = w.mSlot[1].mWeight * m.mBlend;
            const float wS = w.mSlot[2].mWeight * m.mBlend;

            if constexpr (FULL) {
                if (isAnchorType(joint.mType)) {
                    // The parent's position in the pose this layer produced, placed in the
                    // world by the unit; the walk is bounded by the joint count.
                    ZrMatrix44 M;
                    uint32_t steps = 0;
                    for (uint32_t a = joint.mParent; a < mJointNum && steps <= mJointNum;
                         a = mpJoint[a].mParent, ++steps) {
                        ZrMatrix44 La = rotationOf(scratch[a].mQuat);
                        La.setRow(3, ZrVector4(scratch[a].mTrans.x, scratch[a].mTrans.y,
                                               scratch[a].mTrans.z, 1));
                        M = M * La;
                    }
                    anchor = joint.mParent < mJointNum ? placement.transformPoint(M.translation())
                                                       : ZrVector3(mPos.x, mPos.y, mPos.z);
                } else if (joint.mType == 20) {
                    // Target: the direction from the anchor point, and the distance.
                    const ZrVector3 D = placement.transformPoint(t) - anchor;
                    const float len = D.length();
                    t = len >= EPSILON ? D / len : D;
                    joint.mLength = set ? len : (1.0f - wT) * joint.mLength + wT * len;
                }
            }

            if (set) {
                joint.mQuat = q;
                joint.mTrans = ZrVector3(t.x, t.y, t.z);
                joint.mScale = FULL ? ZrVector3(c.x, c.y, c.z) : ZrVector3(1, 1, 1);
                continue;
            }
            if (additive) {
                const ZrQuaternion r = nMotionMath::nlerp(ZrQuaternion(), q, wR);
                joint.mQuat = nMotionMath::mul(r, joint.mQuat);
                joint.mTrans.x += t.x * wT;
                joint.mTrans.y += t.y * wT;
                joint.mTrans.z += t.z * wT;
                if constexpr (FULL) {
                    joint.mScale.x *= 1.0f + (c.x - 1.0f) * wS;
                    joint.mScale.y *= 1.0f + (c.y - 1.0f) * wS;
                    joint.mScale.z *= 1.0f + (c.z - 1.0f) * wS;
                }
            } else {
                joint.mQuat = nMotionMath::nlerp(joint.mQuat, q, wR);
                joint.mTrans = ZrVector3(joint.mTrans.x + (t.x - joint.mTrans.x) * wT,
                                         joint.mTrans.y + (t.y - joint.mTrans.y) * wT,
                                         joint.mTrans.z + (t.z - joint.mTrans.z) * wT);
                if constexpr (FULL)
                    joint.mScale = ZrVector3(joint.mScale.x + (c.x - joint.mScale.x) * wS,
                                             joint.mScale.y + (c.y - joint.mScale.y) * wS,
                                             joint.mScale.z + (c.z - joint.mScale.z) * wS);
            }
            if constexpr (FULL) {
                if (joint.mType == 20) {
                    const float len = joint.mTrans.length();
                    if (len >= EPSILON)
                        joint.mTrans = joint.mTrans / len;
                }
            }
        }
        setAll = false;
        overwrite = false;
    }
}

