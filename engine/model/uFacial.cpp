#include "engine/model/uFacial.h"

#include "engine/app/uCoord.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/model/rFacialAnimation.h"
#include "engine/model/uModel.h"

#include <cmath>
#include <cstring>
#include <new>

ZR_DTI_DEFINE(rFacialPattern, cResource, 0)
ZR_DTI_DEFINE(uFacial, cUnit, 0)

namespace {

using P = ZrProperty;

uFacial* facialSelf(void* o) { return static_cast<uFacial*>(o); }
ZrObject* facialGetModel(void* o) { return facialSelf(o)->getModel(); }
void facialSetModel(void* o, ZrObject* v) {
    facialSelf(o)->setModel(v && v->getDTI()->isKindOf(&uModel::DTI) ? static_cast<uModel*>(v) : nullptr);
}
ZrObject* facialGetPattern(void* o) { return facialSelf(o)->getPattern(); }
void facialSetPattern(void* o, ZrObject* v) {
    facialSelf(o)->setPattern(v && v->getDTI()->isKindOf(&rFacialPattern::DTI) ? static_cast<rFacialPattern*>(v)
                                                                                 : nullptr);
}
ZrObject* facialGetAnimation(void* o) { return facialSelf(o)->getAnimation(); }
void facialSetAnimation(void* o, ZrObject* v) {
    facialSelf(o)->setAnimation(v && v->getDTI()->isKindOf(&rFacialAnimation::DTI) ? static_cast<rFacialAnimation*>(v)
                                                                                     : nullptr);
}
uint32_t facialEyeRight(void* o) {
    const rFacialAnimation* a = facialSelf(o)->getAnimation();
    return static_cast<uint32_t>(a ? a->getEyeJointRight() : -1);
}
uint32_t facialEyeLeft(void* o) {
    const rFacialAnimation* a = facialSelf(o)->getAnimation();
    return static_cast<uint32_t>(a ? a->getEyeJointLeft() : 0);
}
float facialGetFrame(void* o) { return facialSelf(o)->getFrame(); }
void facialSetFrame(void* o, float v) { facialSelf(o)->setFrame(v); }

} // namespace

uFacial::uFacial() { mDrawMode = 1; }

uFacial::~uFacial() {
    mpBasePose.reset();
    mpCursor.reset();
    if (mpPattern) mpPattern->release();
    if (mpAnimation) mpAnimation->release();
}

void uFacial::createProperty(ZrPropertyList* list) {
    cUnit::createProperty(list);
    list->addAccessor("mpModel", P::TYPE_CLASSREF, 0, this, &facialGetModel, &facialSetModel);
    P pattern;
    list->addCopy(pattern.initCustomAccessor(this, "mpPattern", "resource", P::fn(&facialGetPattern),
                                             P::fn(&facialSetPattern), P::ATTR_ACCESSOR, nullptr, nullptr));
    P animation;
    list->addCopy(animation.initCustomAccessor(this, "mpAnimation", "resource", P::fn(&facialGetAnimation),
                                               P::fn(&facialSetAnimation), P::ATTR_ACCESSOR, nullptr, nullptr));
    list->addAccessor("mEyeJointNumRight", P::TYPE_S32, P::ATTR_READONLY | P::ATTR_NOSTORE, this, &facialEyeRight,
                      nullptr);
    list->addAccessor("mEyeJointNumLeft", P::TYPE_S32, P::ATTR_READONLY | P::ATTR_NOSTORE, this, &facialEyeLeft,
                      nullptr);
    list->addAccessor("mFrame", P::TYPE_F32, 0, this, &facialGetFrame, &facialSetFrame);
    list->addField("mSpeed", P::TYPE_F32, 0, this, &mSpeed);
    list->addField("mLoop", P::TYPE_BOOL, 0, this, &mLoop);
    list->addField("mPause", P::TYPE_BOOL, 0, this, &mPause);
}

const char* uFacial::getTypeName() {
    if (!mpAnimation) return getDTI()->getName();
    const char* path = mpAnimation->getPath();
    const char* slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

void uFacial::setPattern(rFacialPattern* pattern) {
    if (pattern == mpPattern) return;
    if (mpPattern) mpPattern->release();
    mpPattern = pattern;
    if (pattern) pattern->addRef();
    rebuild();
}

void uFacial::setAnimation(rFacialAnimation* animation) {
    if (animation == mpAnimation) return;
    if (mpAnimation) mpAnimation->release();
    mpAnimation = animation;
    if (animation) animation->addRef();
    rebuild();
}

void uFacial::rebuild() {
    if (!mpPattern || !mpAnimation) {
        mpBasePose.reset();
        mpCursor.reset();
        mBasePoseNum = 0;
        mCursorNum = 0;
        return;
    }
    // The buffer holds at most 65535 records (its count is 16 bits); entries past it are
    // left out.
    const size_t entries = mpPattern->mEntry.size() < 0xFFFF ? mpPattern->mEntry.size() : 0xFFFF;
    if (entries != mBasePoseNum || !mpBasePose) {
        mpBasePose.reset(new (std::nothrow) BasePose[entries ? entries : 1]);
        mBasePoseNum = mpBasePose ? static_cast<uint16_t>(entries) : 0;
    }
    const uint32_t tracks = mpAnimation->getTrackNum();
    mpCursor.reset(new (std::nothrow) uint32_t[tracks ? tracks : 1]);
    mCursorNum = mpCursor ? tracks : 0;
    for (uint32_t t = 0; t < mCursorNum; ++t) mpCursor[t] = mpAnimation->findKey(t, mFrame, 0);
}

void uFacial::setFrame(float frame) {
    mFrame = frame;
    if (!mpAnimation || !mpCursor) return;
    for (uint32_t t = 0; t < mCursorNum; ++t) mpCursor[t] = mpAnimation->findKey(t, mFrame, 0);
}

void uFacial::applyEyes(uint32_t jointNo, uint32_t trackX) {
    uModel::Joint* joint = mpModel->getJointByNo(jointNo);
    if (!joint) return;
    // The joint's base values as they are.
    for (const rFacialPattern::Entry& e : mpPattern->mEntry) {
        if (e.mJointNo != jointNo || e.mValue.empty()) continue;
        const ZrVector4& v = e.mValue[0];
        if (e.mKind == rFacialPattern::KIND_ROTATION) joint->mQuat = ZrQuaternion(v.x, v.y, v.z, v.w);
        else if (e.mKind == rFacialPattern::KIND_TRANSLATION) joint->mTrans = ZrVector3(v.x, v.y, v.z);
        else if (e.mKind == rFacialPattern::KIND_SCALE) joint->mScale = ZrVector3(v.x, v.y, v.z);
    }
    const ZrMatrix44 Q = uCoord::rotationOf(joint->mQuat);
    const float x = mpAnimation->evaluate(trackX, mFrame, getCursor(trackX));
    const float y = mpAnimation->evaluate(trackX + 1, mFrame, getCursor(trackX + 1));
    const float sx = std::sin(x), cx = std::cos(x), sy = std::sin(y), cy = std::cos(y);
    const float sz = 0.0f, cz = 1.0f;
    ZrMatrix44 E;
    E.setRow(0, ZrVector4(cy * cz, cy * sz, -sy, 0));
    E.setRow(1, ZrVector4(sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy, 0));
    E.setRow(2, ZrVector4(cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 0));
    E.setRow(3, ZrVector4(joint->mTrans, 1));
    const ZrMatrix44 M = Q * E;
    joint->mQuat = uModel::quaternionOf(&M.m[0][0]);
}

void uFacial::move() {
    // 1. A model that is no longer alive is dropped.
    if (mpModel) {
        const uint32_t state = mpModel->getState();
        if (state != STATE_CREATED && state != STATE_ACTIVE) mpModel = nullptr;
    }
    if (!mpModel || !mpPattern || !mpAnimation || !mpBasePose) return;
    const std::vector<rFacialPattern::Entry>& entries = mpPattern->mEntry;
    const uint32_t entryNum = entries.size() < mBasePoseNum ? static_cast<uint32_t>(entries.size()) : mBasePoseNum;
    const bool animated = mpModel->getMotionList(0) != nullptr;

    // 2. Base pose.
    for (uint32_t i = 0; i < entryNum; ++i) {
        const rFacialPattern::Entry& e = entries[i];
        uModel::Joint* joint = mpModel->getJointByNo(e.mJointNo);
        if (!joint || e.mValue.empty()) continue;
        const ZrVector4& v = e.mValue[0];
        BasePose& base = mpBasePose[i];
        if (e.mKind == rFacialPattern::KIND_ROTATION) {
            ZrVector4 q = v.normalized();
            const ZrQuaternion& cur = joint->mQuat;
            if (q.x * cur.x + q.y * cur.y + q.z * cur.z + q.w * cur.w < 0.0f) q = q * -1.0f;
            base.mRot = ZrQuaternion(q.x, q.y, q.z, q.w);
            if (!animated) joint->mQuat = base.mRot;
            if (animated) base.mRot = ZrQuaternion(v.x, v.y, v.z, v.w);
        } else if (e.mKind == rFacialPattern::KIND_TRANSLATION) {
            base.mTrans = ZrVector4(v.x, v.y, v.z, 0);
            joint->mTrans = ZrVector3(v.x, v.y, v.z);
        } else if (e.mKind == rFacialPattern::KIND_SCALE) {
            base.mScale = ZrVector4(v.x, v.y, v.z, 0);
            if (!animated) joint->mScale = ZrVector3(v.x, v.y, v.z);
        }
    }

    // 3. Expressions: weighted offsets towards each track's targets.
    for (uint32_t t = 4; t < mpAnimation->getTrackNum(); ++t) {
        const float w = mpAnimation->evaluate(t, mFrame, getCursor(t));
        if (!(std::fabs(w) >= 1e-9f)) continue;
        for (uint32_t i = 0; i < entryNum; ++i) {
            const rFacialPattern::Entry& e = entries[i];
            uModel::Joint* joint = mpModel->getJointByNo(e.mJointNo);
            if (!joint || joint->mParent == uModel::NO_JOINT) continue;
            const size_t k = e.isPerTrack() ? t - 3 : 1;
            if (k >= e.mValue.size()) continue; // the entry has no target for this track
            const ZrVector4& target = e.mValue[k];
            const BasePose& base = mpBasePose[i];
            if (e.mKind == rFacialPattern::KIND_ROTATION) {
                joint->mQuat.x += w * (target.x - base.mRot.x);
                joint->mQuat.y += w * (target.y - base.mRot.y);
                joint->mQuat.z += w * (target.z - base.mRot.z);
                joint->mQuat.w += w * (target.w - base.mRot.w);
            } else if (e.mKind == rFacialPattern::KIND_TRANSLATION) {
                joint->mTrans += (target.xyz() - base.mTrans.xyz()) * w;
            } else if (e.mKind == rFacialPattern::KIND_SCALE) {
                joint->mScale += (target.xyz() - base.mScale.xyz()) * w;
            }
        }
    }

    // 4. Eyes.
    if (mpAnimation->getEyeFlag() == 0) {
        const int32_t right = mpAnimation->getEyeJointRight();
        const int32_t left = mpAnimation->getEyeJointLeft();
        if (right >= 0 && right < 256) applyEyes(static_cast<uint32_t>(right), 0);
        if (left >= 0 && left < 256) applyEyes(static_cast<uint32_t>(left), 2);
    }

    // 5.
    mpModel->updateJointWorld(0);

    // 6. Advance the frame and the cursors.
    if (!mPause) {
        mFrame += mSpeed * mDeltaTime;
        // Compared as floats: the frame may be far outside the integer range.
        const float whole = std::trunc(mFrame);
        for (uint32_t t = 0; t < mCursorNum; ++t) {
            const rFacialAnimation::Key* next = mpAnimation->getKey(t, mpCursor[t] + 1);
            if (next && static_cast<float>(next->mFrame) < whole)
                mpCursor[t] = mpAnimation->findKey(t, mFrame, mpCursor[t] + 1);
        }
    }

    // 7. The end of the animation.
    const float frameNum = static_cast<float>(mpAnimation->getFrameNum());
    if (mFrame >= frameNum) {
        if (mLoop) {
            mFrame -= frameNum;
            for (uint32_t t = 0; t < mCursorNum; ++t) mpCursor[t] = 0;
        } else {
            mFrame = frameNum - 1.0f;
        }
    }
}
