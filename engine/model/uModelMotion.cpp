// Motion layers and motion requests: the layer record with its sequence bits and
// key-frame values, starting motions, the active-layer count and the bank slots.
#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/model/nMotionMath.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// One 16-byte key of a key-frame value track, read field by field.
struct KeyFrameKey {
    uint8_t mInterpolation;
    uint16_t mFrame;
    uint32_t mValue; // s32 or f32 bits
    float mTangentIn;
    float mTangentOut;
};

KeyFrameKey readKeyFrameKey(const rMotionList::KeyFrameTrack& track, uint32_t i) {
    const uint8_t* p = track.mpKeys + static_cast<size_t>(i) * rMotionList::KEY_FRAME_KEY_SIZE;
    KeyFrameKey k;
    k.mInterpolation = p[0];
    k.mFrame = static_cast<uint16_t>(p[1] | (p[2] << 8));
    std::memcpy(&k.mValue, p + 4, 4);
    std::memcpy(&k.mTangentIn, p + 8, 4);
    std::memcpy(&k.mTangentOut, p + 12, 4);
    return k;
}

uint32_t floatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
float bitsFloat(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// P plus a polynomial part computed in float, truncated toward zero (saturated so that no
// float-to-integer conversion leaves the range), wrapping like the 32-bit sum.
uint32_t intPlus(int32_t p, float part) {
    const int64_t add = nMotionMath::truncate(part);
    return static_cast<uint32_t>(static_cast<int64_t>(p) + add);
}

// The value of segment k of a key-frame track at `t` (0..1) by key k's interpolation byte.
uint32_t keyFrameSegment(uint8_t type, const KeyFrameKey& a, const KeyFrameKey& b, float t) {
    if (type == 0) {
        const int32_t p = static_cast<int32_t>(a.mValue), q = static_cast<int32_t>(b.mValue);
        switch (a.mInterpolation) {
        case 0:
            return a.mValue;
        case 1:
            return intPlus(p, static_cast<float>(static_cast<int64_t>(q) - p) * t);
        case 2: {
            const float P = static_cast<float>(p), Q = static_cast<float>(q);
            const float M = a.mTangentIn, N = a.mTangentOut;
            return intPlus(p, M * t + (3 * Q - 3 * P - 2 * M - N) * t * t +
                                  (2 * P + M - 2 * Q + N) * t * t * t);
        }
        default:
            return 0;
        }
    }
    if (type == 1) {
        const float P = bitsFloat(a.mValue), Q = bitsFloat(b.mValue);
        switch (a.mInterpolation) {
        case 0:
            return a.mValue;
        case 1:
            return floatBits(P + (Q - P) * t);
        case 2: {
            const float M = a.mTangentIn, N = a.mTangentOut;
            return floatBits(P + M * t + (3 * Q - 3 * P - 2 * M - N) * t * t +
                             (2 * P + M - 2 * Q + N) * t * t * t);
        }
        default:
            return 0;
        }
    }
    return 0;
}

// A value of one key read on its own (no key, one key, before the first or after the last).
uint32_t keyFrameHold(uint8_t type, const KeyFrameKey& k) {
    return type == 0 || type == 1 ? k.mValue : 0;
}

// The frame count of a motion as the layer's last frame; a motion of no frames holds frame 0
// instead of wrapping to 2^32 - 1.
float motionFrameMax(const rMotionList::Motion& m) {
    return m.mFrameNum ? static_cast<float>(m.mFrameNum - 1) : 0.0f;
}

} // namespace

// --- the layer -------------------------------------------------------------------------------

uModel::Motion::~Motion() {
    delete[] mJointWork;
    mJointWork = nullptr;
}

void uModel::Motion::setMotionNo(uint32_t no) {
    mMotionNo = static_cast<uint16_t>(no);
    mState |= STATE_RESTART;
    mInterCount = mInterFrame;
    if (mInterFrame != 0.0f)
        mState |= STATE_INTER;
}

uint32_t uModel::Motion::getSequenceBits(uint32_t list, int32_t from, int32_t to) const {
    if (list >= rMotionList::SEQUENCE_LIST_NUM || !mSequenceList[list])
        return 0;
    const rMotionList::SequenceList& s = *mSequenceList[list];
    uint32_t bits = 0;
    int64_t sum = 0; // entry lengths are u32: the sum runs in 64 bits
    for (uint32_t i = 0; i < s.mEntryNum; ++i) {
        sum += s.getLength(i);
        if (sum > from)
            bits |= s.getMask(i);
        if (sum > to)
            break;
    }
    return bits;
}

int32_t uModel::Motion::getSequenceFrame(uint32_t list, uint32_t bit) const {
    if (list >= rMotionList::SEQUENCE_LIST_NUM || !mSequenceList[list] || bit >= 32)
        return -1;
    const rMotionList::SequenceList& s = *mSequenceList[list];
    int64_t sum = 0;
    for (uint32_t i = 0; i < s.mEntryNum; ++i) {
        sum += s.getLength(i);
        if (s.getMask(i) & (1u << bit))
            return nMotionMath::toFrame32(sum);
    }
    return -1;
}

void uModel::Motion::updateKeyFrame(float f) {
    if (!mKeyFrameTrack || !mKeyFrameState || KeyFrameNum == 0)
        return;
    for (uint32_t i = 0; i < KeyFrameNum; ++i) {
        const rMotionList::KeyFrameTrack& track = mKeyFrameTrack[i];
        KeyFrameState& state = mKeyFrameState[i];
        const uint32_t n = track.mpKeys ? track.mKeyNum : 0;
        if (n == 0) {
            state.mValue = 0;
            continue;
        }
        if (n == 1) {
            state.mValue = keyFrameHold(track.mType, readKeyFrameKey(track, 0));
            continue;
        }
        const uint32_t last = n - 1;
        uint32_t k = state.mCursor < n ? state.mCursor : 0; // a stale cursor starts over
        KeyFrameKey key = readKeyFrameKey(track, k);
        if (f < key.mFrame) {
            if (k == 0) {
                state.mValue = keyFrameHold(track.mType, key);
                continue;
            }
            const KeyFrameKey first = readKeyFrameKey(track, 0);
            if (f < first.mFrame) {
                state.mCursor = 0;
                state.mValue = keyFrameHold(track.mType, first);
                continue;
            }
            k = 0;
            key = first;
        } else if (k == last) {
            state.mValue = keyFrameHold(track.mType, key);
            continue;
        }
        // Walk forward while the frame lies beyond the next key; a frame equal to the next
        // key's frame is evaluated at the end (t = 1) of the current segment.
        KeyFrameKey next = readKeyFrameKey(track, k + 1);
        bool held = false;
        while (f > next.mFrame) {
            ++k;
            key = next;
            if (k == last) {
                state.mCursor = last;
                state.mValue = keyFrameHold(track.mType, key);
                held = true;
                break;
            }
            next = readKeyFrameKey(track, k + 1);
        }
        if (held)
            continue;
        state.mCursor = k;
        // Two keys on one frame make an empty segment: it reads as its end, not as 0 / 0.
        const float span = static_cast<float>(next.mFrame) - static_cast<float>(key.mFrame);
        const float t = span != 0.0f ? (f - static_cast<float>(key.mFrame)) / span : 1.0f;
        state.mValue = keyFrameSegment(track.mType, key, next, t);
    }
}

uint32_t uModel::Motion::getKeyFrameValue(uint32_t i) const {
    return i < KeyFrameNum && mKeyFrameState ? mKeyFrameState[i].mValue : 0;
}

float uModel::Motion::getKeyFrameFloat(uint32_t i) const {
    if (i >= KeyFrameNum || !mKeyFrameState || !mKeyFrameTrack)
        return 0.0f;
    const uint32_t v = mKeyFrameState[i].mValue;
    return mKeyFrameTrack[i].mType == 1 ? bitsFloat(v)
                                        : static_cast<float>(static_cast<int32_t>(v));
}

// --- the model's side ------------------------------------------------------------------------

const rMotionList::Motion* uModel::getMotion(uint32_t motionNo) const {
    motionNo &= 0xFFFF;
    if (motionNo == Motion::NO_MOTION)
        return nullptr;
    const rMotionList* list = mpMotionList[(motionNo >> 8) & 0xF];
    return list ? list->getMotion(motionNo & 0xFF) : nullptr;
}

bool uModel::setMotion(uint32_t layer, uint32_t motionNo, float inter, float start, float speed,
                       uint32_t attr) {
    if (layer >= MOTION_NUM)
        return false; // the layer table is fixed
    Motion& m = mMotion[layer];
    const float effective = (attr & 0x20000) ? m.mOverFrame + start : start;
    m.mInterFrame = inter;
    m.mState = Motion::STATE_RESTART;
    m.mPrevState = Motion::STATE_RESTART;
    if (layer == 0 && m.mMotionNo == Motion::NO_MOTION) {
        // Nothing to fade from.
        m.mInterCount = 0.0f;
        m.mInterRate = 0.0f;
    } else {
        m.mInterCount = inter;
        m.mInterRate = 1.0f;
        m.mState = Motion::STATE_RESTART | Motion::STATE_INTER;
    }
    m.mMotionNo = static_cast<uint16_t>(motionNo);
    m.mSpeed = speed;
    m.mAttr = attr;
    m.mBlend = 1.0f;
    m.mLoopFrame = 0.0f;

    const rMotionList::Motion* motion = mpModel ? getMotion(motionNo) : nullptr;
    if (!motion) {
        m.mAttr &= ~(0x40u | 0x4000u | 0x100000u);
        m.mNextFrame = m.mStartFrame = m.mFrame = m.mFrameMax = 0.0f;
        std::fill(std::begin(m.mSequence), std::end(m.mSequence), 0u);
        m.mMotionNo = Motion::NO_MOTION;
        m.KeyFrameNum = 0;
        m.mKeyFrameTrack = nullptr;
        if (m.mKeyFrameState)
            for (uint32_t i = 0; i < KeyFrameNum; ++i)
                m.mKeyFrameState[i].mCursor = 0;
        return false;
    }

    m.mFrameMax = motionFrameMax(*motion);
    const float rawStart = std::clamp(start, 0.0f, m.mFrameMax);
    const float from = std::min(effective, m.mFrameMax);
    if (motion->mLoopFrame < 0)
        m.mAttr |= 0x4;
    m.mNextFrame = m.mFrame = from;
    m.mStartFrame = start;
    for (uint32_t i = 0; i < rMotionList::SEQUENCE_LIST_NUM; ++i) {
        m.mSequenceList[i] = motion->mHasSequence ? &motion->mSequence[i] : nullptr;
        m.mSequence[i] =
            m.getSequenceBits(i, nMotionMath::toFrame32(nMotionMath::truncate(rawStart)),
                              nMotionMath::toFrame32(nMotionMath::truncate(from)));
    }
    if (m.mKeyFrameState)
        for (uint32_t i = 0; i < KeyFrameNum; ++i) {
            m.mKeyFrameState[i].mPrevValue = m.mKeyFrameState[i].mValue;
            m.mKeyFrameState[i].mValue = 0;
            m.mKeyFrameState[i].mCursor = 0;
        }
    m.KeyFrameNum = motion->mpKeyFrameTrack ? std::min(motion->getKeyFrameNum(), KeyFrameNum) : 0;
    m.mKeyFrameTrack = motion->mpKeyFrameTrack;
    m.updateKeyFrame(static_cast<float>(nMotionMath::truncate(from)));
    return true;
}

void uModel::allocKeyFrameStates() {
    mKeyFrameStateBuffer.reset();
    for (Motion& m : mMotion)
        m.mKeyFrameState = nullptr;
    if (KeyFrameNum == 0 || mBlendNum == 0)
        return;
    mKeyFrameStateBuffer.reset(new (std::nothrow) KeyFrameState[size_t{mBlendNum} * KeyFrameNum]);
    if (!mKeyFrameStateBuffer)
        return;
    for (uint32_t i = 0; i < mBlendNum; ++i)
        mMotion[i].mKeyFrameState = mKeyFrameStateBuffer.get() + size_t{i} * KeyFrameNum;
}

bool uModel::allocJointWork(Motion& layer) {
    delete[] layer.mJointWork;
    layer.mJointWork = mJointNum ? new (std::nothrow) JointWork[mJointNum] : nullptr;
    layer.mState |= Motion::STATE_RESTART;
    return layer.mJointWork != nullptr;
}

void uModel::freeJointWork() {
    for (Motion& m : mMotion) {
        delete[] m.mJointWork;
        m.mJointWork = nullptr;
    }
}

void uModel::setBlendNum(uint32_t num) {
    if (num > MOTION_NUM) {
        ZrLog::print("Error : uModel::setBlendNum() num can not Larger than MAX_MOTION_LIST\n");
        num = MOTION_NUM;
    }
    if (num == mBlendNum)
        return;
    if (!mpModel || mJointNum == 0) {
        mBlendNum = num;
        return;
    }
    freeJointWork();
    mBlendNum = num;
    for (uint32_t i = 0; i < mBlendNum; ++i)
        (void)allocJointWork(mMotion[i]); // a failed allocation leaves the layer without work
    allocKeyFrameStates();
}

void uModel::setMotionList(uint32_t bank, rMotionList* list) {
    if (bank >= MOTION_LIST_NUM)
        return;
    // Take the new reference before letting the old one go, so that setting the list a
    // slot already holds never frees it on the way.
    if (list)
        list->addRef();
    if (mpMotionList[bank])
        cResource::release(mpMotionList[bank]);
    mpMotionList[bank] = list;
    // Layers playing from this bank are bound again from the new list (an empty layer
    // reads as bank 15).
    for (uint32_t i = 0; i < mBlendNum && i < MOTION_NUM; ++i)
        if (((mMotion[i].mMotionNo >> 8) & 0xF) == bank)
            mMotion[i].mState = Motion::STATE_RESTART;
}

// --- properties ------------------------------------------------------------------------------

namespace {

using P = ZrProperty;

uModel::Motion* motionSelf(void* o) {
    return static_cast<uModel::Motion*>(o);
}
uint32_t motionGetNo(void* o) {
    return motionSelf(o)->mMotionNo;
}
void motionSetNo(void* o, uint32_t v) {
    motionSelf(o)->setMotionNo(v);
}
float motionGetFrame(void* o) {
    return motionSelf(o)->mFrame;
}
void motionSetFrame(void* o, float v) {
    motionSelf(o)->mNextFrame = v;
    motionSelf(o)->mFrame = v;
}
uint32_t motionGetKeyFrameNum(void* o) {
    return motionSelf(o)->KeyFrameNum;
}
uint32_t motionKeyFrameCount(void*) {
    return rMotionList::KEY_FRAME_TRACK_MAX;
}
uint8_t motionHasKeyFrame(void* o, uint32_t i) {
    const uModel::Motion* m = motionSelf(o);
    return i < m->KeyFrameNum && m->mKeyFrameTrack && m->mKeyFrameTrack[i].mKeyNum != 0 ? 1 : 0;
}
uint32_t motionGetKeyFrame(void* o, uint32_t i) {
    return motionSelf(o)->getKeyFrameValue(i);
}
uint32_t motionGetPrevKeyFrame(void* o, uint32_t i) {
    const uModel::Motion* m = motionSelf(o);
    return i < m->KeyFrameNum && m->mKeyFrameState ? m->mKeyFrameState[i].mPrevValue : 0;
}
uint16_t motionGetKeyFrameWork(void* o, uint32_t i) {
    const uModel::Motion* m = motionSelf(o);
    return i < m->KeyFrameNum && m->mKeyFrameTrack
               ? static_cast<uint16_t>(m->mKeyFrameTrack[i].mWorkId)
               : 0;
}

ZrProperty* motionIndexed(ZrPropertyList* list, const char* name, uint16_t type, uint16_t attr,
                          void* owner, P::Function getter) {
    ZrProperty e;
    e.mName = name;
    e.mType = type;
    e.mAttr = attr | P::ATTR_ACCESSOR | P::ATTR_ARRAY;
    e.mpOwner = owner;
    e.mpGetter = getter;
    e.mpCountFunction = P::fn(&motionKeyFrameCount);
    return list->addCopy(e);
}

} // namespace

void uModel::Motion::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    const auto group = [&](const char* name) {
        list->addField(name, P::TYPE_GROUP, P::ATTR_NOSTORE | P::ATTR_HEADER, this, nullptr);
    };
    const auto end = [&] { list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr); };
    const uint16_t ro = P::ATTR_READONLY;

    group("Param");
    list->addAccessor("mMotionNo", P::TYPE_U32, 0, this, &motionGetNo, &motionSetNo);
    list->addAccessor("mMotionNoHex", P::TYPE_U32, 0, this, &motionGetNo, &motionSetNo);
    list->addAccessor("mFrame", P::TYPE_F32, 0, this, &motionGetFrame, &motionSetFrame);
    list->addField("mFrameMax", P::TYPE_F32, ro, this, &mFrameMax);
    list->addField("mSpeed", P::TYPE_F32, 0, this, &mSpeed);
    list->addField("mBlend", P::TYPE_F32, 0, this, &mBlend);
    list->addField("mInterCount", P::TYPE_F32, ro, this, &mInterCount);
    list->addField("mInterFrame", P::TYPE_F32, 0, this, &mInterFrame);
    list->addField("mLoopFrame", P::TYPE_F32, 0, this, &mLoopFrame);
    list->addField("mState", P::TYPE_U16, ro, this, &mState);
    list->addField("mAttr", P::TYPE_U32, 0, this, &mAttr);
    end();
    list->addField("mInterCurve", P::TYPE_EASECURVE, 0, this, &mInterCurve);
    group("Sequence");
    list->addField("mSequence", P::TYPE_U32, P::ATTR_ARRAY, this, mSequence,
                   rMotionList::SEQUENCE_LIST_NUM);
    list->addField("mPrevSequence", P::TYPE_U32, P::ATTR_ARRAY, this, mPrevSequence,
                   rMotionList::SEQUENCE_LIST_NUM);
    group("KeyFrame Num");
    list->addAccessor("KeyFrameNum", P::TYPE_U32, ro | P::ATTR_NOSTORE, this,
                      &motionGetKeyFrameNum, nullptr);
    motionIndexed(list, "HasKeyFrame", P::TYPE_BOOL, ro | P::ATTR_NOSTORE, this,
                  P::fn(&motionHasKeyFrame));
    group("Key Frame");
    motionIndexed(list, "KeyFrame", P::TYPE_U32, ro | P::ATTR_NOSTORE, this,
                  P::fn(&motionGetKeyFrame));
    group("Preve KeyFrame");
    motionIndexed(list, "PrevKeyFrame", P::TYPE_U32, ro | P::ATTR_NOSTORE, this,
                  P::fn(&motionGetPrevKeyFrame));
    group("KeyFrame Work");
    motionIndexed(list, "KeyFrameWork", P::TYPE_U16, ro | P::ATTR_NOSTORE, this,
                  P::fn(&motionGetKeyFrameWork));
    group("Null");
    list->addField("mPrevTrans", P::TYPE_VECTOR3, ro, this, &mPrevTrans);
    list->addField("mPrevQuat", P::TYPE_QUATERNION, ro, this, &mPrevQuat);
    list->addField("mBaseTrans", P::TYPE_VECTOR3, ro, this, &mBaseTrans);
    list->addField("mBaseQuat", P::TYPE_QUATERNION, ro, this, &mBaseQuat);
    end();
}
