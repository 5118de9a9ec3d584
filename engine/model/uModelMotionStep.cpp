// The motion update step: restarts, the motion attribute word, the evaluation of the step
// at the layers' current positions, then the advance of every layer (cross-fade countdown,
// frames, ends, holds and loops with the root re-basing, sequence bits, key-frame values).
#include "engine/model/nMotionMath.h"
#include "engine/model/uModel.h"

#include <algorithm>
#include <cmath>

namespace {

using nMotionMath::truncate;

// A wrap moves the frame by one loop length; a loop of no length, or a frame so far off
// that float steps cannot bring it back, would never end: the walk stops after this many
// wraps and the frame is set into the loop directly.
constexpr uint32_t WRAP_MAX = 1024;

} // namespace

void uModel::move() {
    updateViewMask();
    updateJointColors();
    updateMotion();
    updateLocalMatrix();
    updateWorldMatrix();
}

void uModel::updateLocalMatrix() {
    uBaseModel::updateLocalMatrix();
    // The joint-constraint pass that `mJointTypePass` asks for belongs to the constraint
    // solvers; the cross-fade follows the step's pose.
    applyInterpolation();
}

void uModel::updateMotion() {
    if (!mpModel || mBlendNum == 0)
        return;
    const uint32_t count = std::min<uint32_t>(mBlendNum, MOTION_NUM);
    for (uint32_t i = 0; i < count; ++i)
        if (mMotion[i].mState & Motion::STATE_RESTART) {
            restartMotion();
            break;
        }
    uint32_t attr = mInterAttr;
    for (uint32_t i = 0; i < count; ++i)
        attr |= mMotion[i].mAttr;
    mMotionCalcFlag = (mMotionCalcFlag & 0xFF000000u) | (attr & 0x00FFFFFFu);
    evaluateMotion();
    advanceMotion();
}

void uModel::evaluateMotion() {
    const uint32_t count = std::min<uint32_t>(mBlendNum, MOTION_NUM);
    if (mMotionCalcFlag & CALC_ROOT_MOTION) {
        updateEvalFrame();
        applyRootMotion();
        if (mJointNum == 0 || (mMotion[0].mAttr & 0x200))
            return;
        if (mMotionCalcFlag & 0x82004140u)
            evaluatePose();
        else
            evaluatePoseSimple();
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        if (mMotion[i].mState & Motion::STATE_INTER) {
            // The snapshot fades into the base pose.
            resetJointPose();
            return;
        }
}

void uModel::updateEvalFrame() {
    const uint32_t count = std::min<uint32_t>(mBlendNum, MOTION_NUM);
    for (uint32_t i = 0; i < count; ++i) {
        Motion& m = mMotion[i];
        if (m.mMotionNo == Motion::NO_MOTION)
            continue;
        m.mEvalStart = std::clamp(m.mNextFrame, 0.0f, m.mFrameMax);
        m.mEvalEnd = std::clamp(m.mNextFrame + m.mSpeed * mDeltaTime, 0.0f, m.mFrameMax);
        if (m.mAttr & 0x800)
            m.mEvalStart = std::floor(m.mEvalStart);
    }
}

void uModel::advanceMotion() {
    const uint32_t count = std::min<uint32_t>(mBlendNum, MOTION_NUM);
    const float dt = mDeltaTime;
    for (uint32_t li = 0; li < count; ++li) {
        Motion& m = mMotion[li];
        const float step = m.mSpeed * dt;

        // 1. Cross-fade countdown.
        if ((m.mState & Motion::STATE_INTER) && (m.mInterCount != 0.0f || m.mInterRate != 0.0f)) {
            m.mInterCount -= dt;
            if (m.mInterCount <= 0.0f) {
                m.mInterCount = 0.0f;
                m.mInterRate = 0.0f;
                m.mState &= static_cast<uint16_t>(~Motion::STATE_INTER);
                for (uint32_t i = 0; mJointInter && i < mJointNum; ++i)
                    if (mJointInter[i].mOwner == static_cast<int32_t>(li))
                        mJointInter[i].mOwner = -1;
            } else {
                m.mInterRate =
                    m.mInterFrame != 0.0f ? m.mInterCurve.get(m.mInterCount / m.mInterFrame) : 0.0f;
            }
        }
        // 2. An empty layer reads as ended.
        if (m.mMotionNo == Motion::NO_MOTION) {
            m.mState |= Motion::STATE_END | Motion::STATE_AT_END;
            continue;
        }
        // 3. Frames run past the end.
        float over = 0.0f;
        if ((m.mState & Motion::STATE_AT_END) && !(m.mPrevState & Motion::STATE_END)) {
            over = m.mFrame + m.mLastStep + step - m.mFrameMax;
        } else if (m.mState & Motion::STATE_END) {
            over = m.mNextFrame + step - m.mFrameMax;
            if (over < 0.0f)
                over = m.mLastStep + m.mNextFrame - m.mFrameMax;
        }
        m.mOverFrame = over > 0.0f ? over : 0.0f;
        // 4, 5. The frame shown, the next one, the state carried over.
        const bool paused = (m.mAttr & 0x10) != 0;
        m.mFrame = m.mNextFrame;
        if (!paused)
            m.mNextFrame += step;
        m.mPrevState = m.mState;
        m.mState &= 0xFF02;
        const bool looping = !(m.mAttr & 0x4);
        const int64_t E = truncate(m.mFrameMax);
        const int64_t F = truncate(m.mFrame);
        const float loopLength = m.mFrameMax - m.mLoopFrame;
        bool wrapped = false;
        int64_t C = 0;

        if (step >= 0.0f) {
            // 6. Forward.
            C = truncate(m.mNextFrame + 0.0005f);
            const int64_t N = truncate(m.mNextFrame + step + 0.0005f);
            if (static_cast<float>(C) > m.mNextFrame)
                m.mNextFrame = static_cast<float>(C); // just below a whole frame: snap up
            if (N >= E)
                m.mState |= Motion::STATE_END;
            if (!looping) {
                if (C >= E) {
                    m.mState = static_cast<uint16_t>((m.mState & ~Motion::STATE_END) |
                                                     Motion::STATE_AT_END);
                    m.mNextFrame = m.mFrameMax;
                } else {
                    m.mState &= static_cast<uint16_t>(~Motion::STATE_AT_END);
                }
            } else if (E > 0) {
                if (C < E) {
                    m.mState &= static_cast<uint16_t>(~Motion::STATE_AT_END);
                } else {
                    m.mState = static_cast<uint16_t>((m.mState & ~Motion::STATE_END) |
                                                     Motion::STATE_AT_END);
                    wrapped = true;
                    if (loopLength > 0.0f) {
                        const ZrQuaternion invBase = nMotionMath::inverse(m.mBaseQuat);
                        for (uint32_t n = 0; C >= E; ++n) {
                            if (n == WRAP_MAX) {
                                m.mNextFrame = m.mLoopFrame;
                                C = truncate(m.mNextFrame + 0.0005f);
                                break;
                            }
                            // Carry the previous root sample into the next loop cycle.
                            m.mNextFrame -= loopLength;
                            m.mPrevTrans = nMotionMath::rotate(invBase, m.mPrevTrans - m.mBaseTrans);
                            m.mPrevQuat = nMotionMath::mul(invBase, m.mPrevQuat);
                            C = truncate(m.mNextFrame + 0.0005f);
                        }
                    } else {
                        m.mNextFrame = m.mFrameMax;
                    }
                }
            }
        } else {
            // 7. Backward: just above a whole frame snaps down.
            const float whole = std::floor(m.mNextFrame);
            if (m.mNextFrame > whole && m.mNextFrame - whole < 0.0005f)
                m.mNextFrame = whole;
            if (m.mNextFrame + step < 0.0f)
                m.mState |= Motion::STATE_END;
            if (!looping) {
                if (m.mNextFrame < 0.0f) {
                    m.mState |= Motion::STATE_AT_END;
                    m.mNextFrame = 0.0f;
                } else {
                    m.mState &= static_cast<uint16_t>(~Motion::STATE_AT_END);
                }
            } else if (m.mFrameMax > 0.0f) {
                if (m.mNextFrame < 0.0f)
                    m.mState |= Motion::STATE_AT_END;
                else
                    m.mState &= static_cast<uint16_t>(~Motion::STATE_AT_END);
                for (uint32_t n = 0; m.mNextFrame < 0.0f; ++n) {
                    // A loop of no length cannot bring the frame back: it holds frame 0.
                    if (n == WRAP_MAX || !(loopLength > 0.0f)) {
                        m.mNextFrame = loopLength > 0.0f ? m.mFrameMax : 0.0f;
                        break;
                    }
                    m.mNextFrame += loopLength;
                    m.mPrevTrans = nMotionMath::rotate(m.mBaseQuat, m.mPrevTrans) + m.mBaseTrans;
                    m.mPrevQuat = nMotionMath::mul(m.mBaseQuat, m.mPrevQuat);
                }
            }
        }
        // 8. A motion of two frames is always at its end.
        if (m.mFrameMax == 1.0f)
            m.mState |= Motion::STATE_END;

        // 9. The frame ranges crossed in this step.
        int64_t r1[2] = {0, 0}, r2[2] = {0, 0};
        bool has1 = false, has2 = false;
        if (step >= 0.0f) {
            if (wrapped) {
                C = truncate(m.mNextFrame + 0.0005f);
                if (E > F) {
                    r1[0] = F + 1;
                    r1[1] = E;
                    has1 = true;
                }
                r2[0] = truncate(m.mLoopFrame);
                r2[1] = C;
                has2 = true;
            } else {
                r1[0] = std::min(C <= F ? F : F + 1, E);
                r1[1] = std::min(C, E);
                has1 = true;
                if ((m.mState & Motion::STATE_END) && !(m.mAttr & 0x200000)) {
                    r2[0] = r1[1];
                    r2[1] = E;
                    has2 = true;
                }
            }
        } else {
            r1[0] = truncate(m.mNextFrame);
            r1[1] = F;
            has1 = true;
        }
        for (int64_t* b : {&r1[0], &r1[1], &r2[0], &r2[1]})
            if (*b >= E)
                *b = E - 1;

        // 10. Sequence bits and key-frame values.
        if (!paused) {
            for (uint32_t i = 0; i < rMotionList::SEQUENCE_LIST_NUM; ++i) {
                m.mPrevSequence[i] = m.mSequence[i];
                uint32_t bits = 0;
                if (has1)
                    bits |= m.getSequenceBits(i, nMotionMath::toFrame32(r1[0]),
                                              nMotionMath::toFrame32(r1[1]));
                if (has2)
                    bits |= m.getSequenceBits(i, nMotionMath::toFrame32(r2[0]),
                                              nMotionMath::toFrame32(r2[1]));
                m.mSequence[i] = bits;
            }
            if (m.mKeyFrameState)
                for (uint32_t i = 0; i < KeyFrameNum; ++i)
                    m.mKeyFrameState[i].mPrevValue = m.mKeyFrameState[i].mValue;
            m.updateKeyFrame(m.mNextFrame);
        }
        m.mLastStep = step;
    }
}
