// Motion binding and cross-fade: serving the layers' restart requests, binding a motion's
// tracks to a layer's slots with the joint-type chains and the root reference values, and
// fading the joints from their snapshots into the new pose.
#include "engine/model/nMotionMath.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"

namespace {

using nMotionMath::inverse;
using nMotionMath::mul;

// The joint types a chain-starting joint type gives the joints numbered after it, how many
// of them have full-weight rotation and translation slots (counting the joint itself) and
// how many carry the chain flag.
struct JointChain {
    uint8_t mNext[3]; // types of the joints numbered +1, +2, +3 (0: none)
    uint8_t mNextNum;
    uint8_t mWeighted; // joints from this one with slot weights 1.0
    uint8_t mFlagged;  // joints from this one with the chain flag
};

JointChain jointChainOf(uint8_t type) {
    switch (type) {
    case 3: case 4:
        return {{2, 19, 2}, 3, 4, 4};
    case 5: case 6: case 17: case 18: case 21: case 22:
    case 44: case 45: case 46: case 47: case 50: case 51:
        return {{2, 20, 0}, 2, 3, 3};
    case 7: case 8: case 9: case 10: case 29: case 30: case 31:
    case 32: case 33: case 34: case 41:
        return {{2, 19, 0}, 2, 3, 3};
    case 11: case 12: case 13: case 14:
        return {{2, 2, 19}, 3, 4, 4};
    case 15: case 16: case 48: case 49:
        return {{2, 2, 20}, 3, 4, 4};
    case 23: case 24: case 25: case 26: case 27: case 28:
    case 35: case 36: case 37: case 38: case 39: case 40:
        return {{0, 0, 0}, 0, 1, 2};
    default:
        return {{0, 0, 0}, 0, 0, 0};
    }
}

ZrVector3 rootTrans(MotionTrackSlot& slot, float frame) {
    float v[4];
    evalMotionTrack(v, slot, frame);
    return {v[0], v[1], v[2]};
}

ZrQuaternion rootQuat(MotionTrackSlot& slot, float frame) {
    float v[4];
    evalMotionTrack(v, slot, frame);
    return {v[0], v[1], v[2], v[3]};
}

bool isMirrored(uint32_t attr) {
    return (attr & (0x100u | 0x8000u)) != 0;
}

} // namespace

void uModel::unbindMotion(Motion& m) {
    m.mRootTrans = ZrVector3();
    m.mRootQuat = ZrQuaternion();
    bindMotionTrack(m.mRootTransSlot, nullptr);
    bindMotionTrack(m.mRootQuatSlot, nullptr);
    m.mRootTransSlot.mWeight = 0.0f;
    m.mRootQuatSlot.mWeight = 0.0f;
    m.mPrevQuat = m.mBaseQuat = ZrQuaternion();
    m.mPrevTrans = m.mBaseTrans = ZrVector3();
    for (const rMotionList::SequenceList*& s : m.mSequenceList)
        s = nullptr;
    m.KeyFrameNum = 0;
    m.mKeyFrameTrack = nullptr;
    for (uint32_t i = 0; m.mJointWork && i < mJointNum; ++i) {
        JointWork& w = m.mJointWork[i];
        for (MotionTrackSlot& s : w.mSlot) {
            bindMotionTrack(s, nullptr);
            s.mWeight = 0.0f;
        }
        w.mFlags = 0;
    }
}

void uModel::setupJointChain(Motion& m, uint32_t index, uint8_t type) {
    const JointChain chain = jointChainOf(type);
    const uint32_t span = chain.mWeighted > chain.mFlagged ? chain.mWeighted : chain.mFlagged;
    const uint8_t no = mpJoint[index].mNo;
    for (uint32_t n = 0; n < span; ++n) {
        // The joint numbered n after this one (numbers wrap at 256); a number the model
        // lacks is passed over.
        const uint8_t at = n == 0 ? static_cast<uint8_t>(index)
                                  : mpJointNoMap[static_cast<uint8_t>(no + n)];
        if (at >= mJointNum)
            continue;
        if (n >= 1 && n <= chain.mNextNum)
            mpJoint[at].mType = chain.mNext[n - 1];
        if (!m.mJointWork)
            continue;
        JointWork& w = m.mJointWork[at];
        if (n < chain.mWeighted) {
            w.mSlot[0].mWeight = 1.0f;
            w.mSlot[1].mWeight = 1.0f;
        }
        if (n < chain.mFlagged)
            w.mFlags |= JOINT_WORK_CHAIN;
    }
}

void uModel::bindMotion(uint32_t layer, const rMotionList::Motion* motion) {
    if (!motion || layer >= MOTION_NUM)
        return;
    Motion& m = mMotion[layer];
    bindMotionTrack(m.mRootTransSlot, nullptr);
    bindMotionTrack(m.mRootQuatSlot, nullptr);
    // A motion of no frames holds frame 0 (an unsigned count - 1 would make it 2^32 - 1).
    m.mFrameMax = motion->mFrameNum ? static_cast<float>(motion->mFrameNum - 1) : 0.0f;
    for (uint32_t i = 0; i < rMotionList::SEQUENCE_LIST_NUM; ++i)
        m.mSequenceList[i] = motion->mHasSequence ? &motion->mSequence[i] : nullptr;
    m.KeyFrameNum =
        motion->mpKeyFrameTrack ? std::min(motion->getKeyFrameNum(), KeyFrameNum) : 0;
    m.mKeyFrameTrack = motion->mpKeyFrameTrack;
    if (motion->mLoopFrame < 0) {
        m.mAttr |= 0x4;
        m.mLoopFrame = 0.0f;
    } else {
        m.mLoopFrame = static_cast<float>(motion->mLoopFrame);
    }
    if (motion->mFlags & 0x1)
        m.mAttr |= 0x4000;
    if (motion->mFlags & 0x2)
        m.mAttr |= 0x100000;

    for (uint32_t t = 0; motion->mpTrack && t < motion->mTrackNum; ++t) {
        const MotionTrack& track = motion->mpTrack[t];
        const uint8_t index = mpJointNoMap[track.mJointNo];
        const bool joint = index < mJointNum && mpJoint;
        switch (track.mChannel) {
        case MotionTrack::CHANNEL_ROTATION:
        case MotionTrack::CHANNEL_TRANSLATION:
        case MotionTrack::CHANNEL_SCALE:
            if (joint && m.mJointWork) {
                bindMotionTrack(m.mJointWork[index].mSlot[track.mChannel], &track);
                if (track.mChannel == MotionTrack::CHANNEL_SCALE)
                    m.mAttr |= 0x40;
            }
            break;
        case MotionTrack::CHANNEL_ROOT_ROTATION:
            bindMotionTrack(m.mRootQuatSlot, &track);
            break;
        case MotionTrack::CHANNEL_ROOT_TRANSLATION:
            bindMotionTrack(m.mRootTransSlot, &track);
            break;
        default:
            break;
        }
        if (!joint)
            continue;
        Joint& j = mpJoint[index];
        if (track.mJointType != 2 && track.mJointType != j.mType) {
            j.mType = track.mJointType;
            j.mTrans = j.mOffset;
        }
        if (j.mType != 0) {
            mMotionCalcFlag |= CALC_JOINT_TYPE;
            setupJointChain(m, index, j.mType);
        }
        if (m.mJointWork) {
            JointWork& w = m.mJointWork[index];
            for (uint32_t s = 0; s < 3; ++s) {
                if (w.mSlot[s].mWeight != 0.0f)
                    w.mFlags |= 1u << s;
                if (w.mSlot[s].mWeight == 1.0f)
                    w.mFlags |= 0x10u << s;
            }
        }
    }

    // Root reference values: the loop displacement and the previous root sample.
    const bool mirrored = isMirrored(m.mAttr);
    m.mBaseTrans = (m.mAttr & 0x8) ? ZrVector3()
                                   : rootTrans(m.mRootTransSlot, m.mFrameMax) -
                                         rootTrans(m.mRootTransSlot, m.mLoopFrame);
    m.mBaseQuat = (m.mAttr & 0x1000) ? ZrQuaternion()
                                     : mul(inverse(rootQuat(m.mRootQuatSlot, m.mLoopFrame)),
                                           rootQuat(m.mRootQuatSlot, m.mFrameMax));
    if (mirrored)
        nMotionMath::mirror(m.mBaseTrans, m.mBaseQuat);
    if (m.mAttr & 0x400) {
        const float s = m.mNextFrame - m.mSpeed * mDeltaTime;
        if (s <= 0.0f) {
            m.mPrevTrans = ZrVector3();
            m.mPrevQuat = ZrQuaternion();
        } else {
            m.mPrevTrans = rootTrans(m.mRootTransSlot, s);
            m.mPrevQuat = rootQuat(m.mRootQuatSlot, s);
        }
    } else if (m.mAttr & 0x2) {
        m.mPrevTrans = ZrVector3();
        m.mPrevQuat = ZrQuaternion();
        return;
    } else if (m.mAttr & 0x10000) {
        ZrVector3 t = rootTrans(m.mRootTransSlot, m.mStartFrame);
        ZrQuaternion q = rootQuat(m.mRootQuatSlot, m.mStartFrame);
        if (mirrored)
            nMotionMath::mirror(t, q);
        m.mPrevQuat = mul(q, inverse(m.mRefQuat));
        m.mPrevTrans = t - nMotionMath::rotate(m.mPrevQuat, m.mRefTrans);
        return;
    } else {
        m.mPrevTrans = rootTrans(m.mRootTransSlot, m.mNextFrame);
        m.mPrevQuat = rootQuat(m.mRootQuatSlot, m.mNextFrame);
    }
    if (mirrored)
        nMotionMath::mirror(m.mPrevTrans, m.mPrevQuat);
}

void uModel::restartMotion() {
    const uint32_t count = std::min<uint32_t>(mBlendNum, MOTION_NUM);
    uint32_t j = count;
    for (uint32_t i = 0; i < count; ++i)
        if (mMotion[i].mState & Motion::STATE_RESTART) {
            j = i;
            break;
        }
    if (j == count)
        return;
    uint32_t l = count;
    for (uint32_t i = 0; i < count; ++i)
        if (mMotion[i].mMotionNo != Motion::NO_MOTION) {
            l = i;
            break;
        }
    const uint32_t keep = INTER_WANTED | INTER_TAKEN | INTER_KEEP;
    JointInter* inter = mJointInter;

    if (l == count) {
        // Nothing plays any more: snapshot every joint and fade into the base pose.
        mMotionCalcFlag &= ~CALC_ROOT_MOTION;
        if (!mpModel)
            return;
        uint32_t k = j;
        for (uint32_t i = j; i < count; ++i)
            if (mMotion[i].mState & Motion::STATE_RESTART)
                k = i;
        for (uint32_t i = j; i <= k; ++i)
            mMotion[i].mState &= static_cast<uint16_t>(~Motion::STATE_RESTART);
        for (uint32_t i = 0; inter && i < mJointNum; ++i) {
            inter[i].mQuat = mpJoint[i].mQuat;
            inter[i].mTrans = mpJoint[i].mTrans;
            inter[i].mScale = mpJoint[i].mScale;
            inter[i].mOwner = static_cast<int32_t>(k);
            inter[i].mFlags &= INTER_KEEP;
        }
        mInterAttr |= mMotionCalcFlag & 0xFFFFFFu;
        resetJointPose();
        return;
    }

    mMotionCalcFlag |= CALC_ROOT_MOTION;
    for (uint32_t k = count; k-- > j;) {
        Motion& m = mMotion[k];
        if (!(m.mState & Motion::STATE_RESTART)) {
            // A full-weight layer above the one restarting covers its channels.
            if (m.mMotionNo != Motion::NO_MOTION && m.mBlend == 1.0f && m.mJointWork && inter)
                for (uint32_t i = 0; i < mJointNum; ++i)
                    if (!(inter[i].mFlags & keep))
                        inter[i].mFlags |= (m.mJointWork[i].mFlags >> JOINT_WORK_FULL_SHIFT) &
                                           INTER_COVERED;
            continue;
        }
        m.mState &= static_cast<uint16_t>(~Motion::STATE_RESTART);
        const bool wanted = m.mInterFrame > 1.1920929e-7f && (m.mBlend > 0.0f || k == l);
        const auto uncovered = [&](const JointWork* work, uint32_t i) {
            return work && ((work[i].mFlags & ~(inter[i].mFlags & INTER_COVERED)) & 0xF) != 0;
        };
        if (wanted && inter)
            for (uint32_t i = 0; i < mJointNum; ++i)
                if (!(inter[i].mFlags & keep) &&
                    (inter[i].mOwner == static_cast<int32_t>(k) || uncovered(m.mJointWork, i)))
                    inter[i].mFlags |= INTER_WANTED;
        unbindMotion(m);
        bindMotion(k, getMotion(m.mMotionNo));
        if (m.mInterCount != 0.0f)
            m.mState |= Motion::STATE_INTER;
        if (wanted && inter)
            for (uint32_t i = 0; i < mJointNum; ++i) {
                if (inter[i].mFlags & (INTER_TAKEN | INTER_KEEP))
                    continue;
                if (!(inter[i].mFlags & INTER_WANTED) && !uncovered(m.mJointWork, i))
                    continue;
                inter[i].mQuat = mpJoint[i].mQuat;
                if (m.mInterCount == 0.0f) {
                    inter[i].mOwner = -1;
                } else {
                    inter[i].mFlags |= INTER_TAKEN;
                    inter[i].mTrans = mpJoint[i].mTrans;
                    inter[i].mScale = mpJoint[i].mScale;
                    inter[i].mOwner = static_cast<int32_t>(k);
                }
            }
    }
    mInterAttr |= mMotionCalcFlag & 0xFFFFFFu;
    for (uint32_t i = 0; inter && i < mJointNum; ++i)
        inter[i].mFlags &= INTER_KEEP;
}

void uModel::applyInterpolation() {
    const uint32_t count = std::min<uint32_t>(mBlendNum, MOTION_NUM);
    bool fading = false;
    for (uint32_t i = 0; i < count; ++i)
        fading = fading || (mMotion[i].mState & Motion::STATE_INTER) != 0;
    if (!fading) {
        mInterAttr = 0;
        return;
    }
    for (uint32_t i = 0; mJointInter && i < mJointNum; ++i) {
        const JointInter& r = mJointInter[i];
        Joint& j = mpJoint[i];
        if (r.mOwner < 0 || r.mOwner >= static_cast<int32_t>(MOTION_NUM) || (j.mAttr & 0x41))
            continue;
        const float w = mMotion[r.mOwner].mInterRate;
        if (w == 0.0f)
            continue;
        ZrQuaternion s = r.mQuat;
        if (nMotionMath::dot(s, j.mQuat) < 0.0f)
            s = {-s.x, -s.y, -s.z, -s.w};
        j.mQuat = nMotionMath::normalize({j.mQuat.x + (s.x - j.mQuat.x) * w,
                                          j.mQuat.y + (s.y - j.mQuat.y) * w,
                                          j.mQuat.z + (s.z - j.mQuat.z) * w,
                                          j.mQuat.w + (s.w - j.mQuat.w) * w});
        j.mTrans = j.mTrans + (r.mTrans - j.mTrans) * w;
        j.mScale = j.mScale + (r.mScale - j.mScale) * w;
    }
}
