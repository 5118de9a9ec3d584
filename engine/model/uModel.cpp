#include "engine/model/uModel.h"

#include "engine/model/rModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

ZR_DTI_DEFINE(uModel, uBaseModel, 0)
ZR_DTI_DEFINE(uModel::Joint, ZrObject, 0)
ZR_DTI_DEFINE(uModel::Motion, ZrObject, 0)

namespace {

// The joint-number map of a unit without a model: every number absent.
struct ModelEmptyMap {
    uint8_t mMap[uModel::JOINT_NO_NUM];
    ModelEmptyMap() { std::memset(mMap, uModel::NO_JOINT, sizeof(mMap)); }
};
const ModelEmptyMap kModelEmptyMap;

// The largest length among the first three rows of `m` (each over all four floats).
float modelRowScale(const ZrMatrix44& m) {
    float best = 0.0f;
    for (int r = 0; r < 3; ++r) best = std::max(best, m.row(r).length());
    return best;
}

} // namespace

void uModel::Joint::setConstraint(ZrObject* constraint) {
    mpConstraint = constraint;
    if (!mpOwner || !mpOwner->isAlive()) return;
    mpOwner->mJointTypePass = 1;
    // Flag the joint and its ancestors; the walk is bounded by the joint count.
    uint32_t at = static_cast<uint32_t>(this - mpOwner->mpJoint);
    for (uint32_t steps = 0; at < mpOwner->mJointNum && steps <= mpOwner->mJointNum; ++steps) {
        mpOwner->mpJoint[at].mFlags |= FLAG_CONSTRAINT;
        at = mpOwner->mpJoint[at].mParent;
    }
}

uModel::uModel() : mpJointNoMap(kModelEmptyMap.mMap), mpSelf(this) { mDrawMode = 0x1827; }

uModel::~uModel() { freeJoints(); }

void uModel::freeJoints() {
    mJointArray.reset();
    mCalcOrder.reset();
    mpJoint = nullptr;
    mpCalcOrder = nullptr;
    mJointNum = 0;
    mJointBlock = -1;
}

uModel::Joint* uModel::getJointByNo(uint32_t no) const {
    if (no >= JOINT_NO_NUM || !mpJoint) return nullptr;
    const uint8_t index = mpJointNoMap[no];
    return index == NO_JOINT || index >= mJointNum ? nullptr : &mpJoint[index];
}

const ZrMatrix44* uModel::getJointMatrix(int32_t joint) {
    if (joint < 0) return &mWorldMatrix;
    const Joint* j = getJointByNo(static_cast<uint32_t>(joint) & 0xFF);
    return j ? &j->mWmat : &mWorldMatrix;
}

uint8_t uModel::getCalcNo(uint32_t index) const {
    if (!mpCalcOrder) return NO_JOINT;
    for (uint32_t i = 0; i < mJointNum; ++i)
        if (mpCalcOrder[i] == index) return static_cast<uint8_t>(i);
    return NO_JOINT;
}

void uModel::addPos(const ZrVector3& offset, uint32_t argument) {
    uBaseModel::addPos(offset, argument);
    for (uint32_t i = 0; i < mJointNum; ++i) {
        mpJoint[i].mWmat.m[3][0] += offset.x;
        mpJoint[i].mWmat.m[3][1] += offset.y;
        mpJoint[i].mWmat.m[3][2] += offset.z;
    }
}

ZrQuaternion uModel::quaternionOf(const float m[16]) {
    const auto at = [m](int r, int c) { return m[4 * r + c]; };
    const float t = at(0, 0) + at(1, 1) + at(2, 2);
    ZrQuaternion q;
    if (t > 0.0f) {
        const float s = std::sqrt(t + 1.0f);
        const float h = 0.5f / s;
        q.w = s * 0.5f;
        q.x = (at(1, 2) - at(2, 1)) * h;
        q.y = (at(2, 0) - at(0, 2)) * h;
        q.z = (at(0, 1) - at(1, 0)) * h;
        return q;
    }
    int i = 0;
    if (at(1, 1) > at(0, 0)) i = 1;
    if (at(2, 2) > at(i, i)) i = 2;
    const int j = (i + 1) % 3, k = (j + 1) % 3;
    const float s = std::sqrt(at(i, i) - at(j, j) - at(k, k) + 1.0f);
    float v[3];
    v[i] = s * 0.5f;
    const float h = 0.5f / s;
    q.w = (at(j, k) - at(k, j)) * h;
    v[j] = (at(i, j) + at(j, i)) * h;
    v[k] = (at(i, k) + at(k, i)) * h;
    q.x = v[0];
    q.y = v[1];
    q.z = v[2];
    return q;
}

void uModel::setModel(rModel* model) {
    if (model == mpModel) return;
    mModelStatus = 0;
    // Same skeleton: the same count and byte-identical joint records keep the joints.
    const uint32_t count = model ? model->mJointNum : 0;
    const bool same = model && mpModel && count == mJointNum && count == mpModel->mJointNum &&
                      (count == 0 || std::memcmp(model->mpJointInfo, mpModel->mpJointInfo, count * sizeof(rModel::JointInfo)) == 0);
    if (!model || count != mJointNum) freeJoints();

    uBaseModel::setModel(model);
    if (!model) {
        mpJointNoMap = kModelEmptyMap.mMap;
        return;
    }
    mpJointNoMap = model->mJointNoMap;
    // The resource refuses models of more than 255 joints; a larger count here is refused too.
    if (count > JOINT_MAX) {
        uBaseModel::setModel(nullptr);
        mpJointNoMap = kModelEmptyMap.mMap;
        freeJoints();
        return;
    }
    if (!mpJoint && count) {
        mJointArray.reset(new (std::nothrow) Joint[count]);
        mCalcOrder.reset(new (std::nothrow) uint8_t[count]);
        if (!mJointArray || !mCalcOrder) {
            // No joints: the unit lets the model go again.
            freeJoints();
            uBaseModel::setModel(nullptr);
            mpJointNoMap = kModelEmptyMap.mMap;
            return;
        }
        std::memset(mCalcOrder.get(), 0, count);
        mpJoint = mJointArray.get();
        mpCalcOrder = mCalcOrder.get();
        mJointNum = count;
    }
    if (same) return; // the joints hold their pose

    for (uint32_t i = 0; i < mJointNum; ++i) {
        const rModel::JointInfo& info = model->mpJointInfo[i];
        Joint& j = mpJoint[i];
        j.mAttr = 0;
        j.mParent = info.mParent;
        j.mType = 0;
        j.mNo = info.mNo;
        j.mSymmetry = info.mSymmetry;
        j.mLength = info.mLength;
        j.mOffset = ZrVector3(info.mOffset[0], info.mOffset[1], info.mOffset[2]);
        const float* local = model->getLocalMatrix(i);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) j.mWmat.m[r][c] = local[4 * r + c];
        j.mpConstraint = nullptr;
        j.mTrans = j.mOffset;
        j.mQuat = quaternionOf(local);
        j.mScale = ZrVector3(1, 1, 1);
        j.mFlags = 0;
        j.mDepth = 0;
        j.mChildNum = 0;
        j.mpOwner = this;
    }
    for (uint32_t i = 0; i < mJointNum; ++i)
        if (mpJoint[i].mParent != NO_JOINT && mpJoint[i].mParent < mJointNum) ++mpJoint[mpJoint[i].mParent].mChildNum;
    updateJointDependency();
}

void uModel::resetJointPose() {
    for (uint32_t i = 0; i < mJointNum; ++i) {
        Joint& j = mpJoint[i];
        if (isNoBindDefault() || !mpModel || i >= mpModel->mJointNum) {
            j.mTrans = ZrVector3(0, 0, 0);
            j.mQuat = ZrQuaternion();
        } else {
            j.mTrans = j.mOffset;
            j.mQuat = quaternionOf(mpModel->getLocalMatrix(i));
        }
        j.mScale = ZrVector3(1, 1, 1);
    }
}

void uModel::updateJointDependency() {
    // Depth = number of ancestors; a walk never takes more steps than there are joints, so
    // a loop in the parent links cannot hang it.
    for (uint32_t i = 0; i < mJointNum; ++i) {
        uint32_t depth = 0;
        for (uint32_t at = mpJoint[i].mParent; at < mJointNum && depth <= mJointNum; at = mpJoint[at].mParent) ++depth;
        mpJoint[i].mDepth = depth;
        mpJoint[i].mFlags &= static_cast<uint8_t>(~Joint::FLAG_CONSTRAINT);
    }
    for (uint32_t i = 0; i < mJointNum; ++i) {
        if (!mpJoint[i].mpConstraint || mpJoint[i].mpOwner != this) continue;
        uint32_t at = i;
        for (uint32_t steps = 0; at < mJointNum && steps <= mJointNum; ++steps) {
            mpJoint[at].mFlags |= Joint::FLAG_CONSTRAINT;
            at = mpJoint[at].mParent;
        }
    }
    // Calculation order: by depth, so that every parent comes before its children.
    if (!mpCalcOrder) return;
    for (uint32_t i = 0; i < mJointNum; ++i) mpCalcOrder[i] = static_cast<uint8_t>(i);
    std::stable_sort(mpCalcOrder, mpCalcOrder + mJointNum,
                     [this](uint8_t a, uint8_t b) { return mpJoint[a].mDepth < mpJoint[b].mDepth; });
}

void uModel::updateAllJoints() {
    for (uint32_t n = 0; n < mJointNum; ++n) {
        Joint& j = mpJoint[mpCalcOrder[n]];
        // Local matrix: scale, then rotation, then the translation in row 3 (row vectors).
        ZrMatrix44 local = rotationOf(j.mQuat);
        for (int c = 0; c < 3; ++c) {
            local.m[0][c] *= j.mScale.x;
            local.m[1][c] *= j.mScale.y;
            local.m[2][c] *= j.mScale.z;
        }
        local.setRow(3, ZrVector4(j.mTrans.x, j.mTrans.y, j.mTrans.z, 1.0f));
        const ZrMatrix44& parent = j.mParent < mJointNum ? mpJoint[j.mParent].mWmat : mWorldMatrix;
        j.mWmat = local * parent;
    }
}

void uModel::updateWorldMatrix() {
    uBaseModel::updateWorldMatrix();
    updateJointWorld(0);
}

void uModel::updateJointWorld(uint32_t flags) {
    if (mbDependencyRequest) {
        updateJointDependency();
        mbDependencyRequest = false;
    }
    if (mpCalcOrder) updateAllJoints();
    if (mpModel) mModelStatus |= 1;
    if (!(flags & 1)) updateJointBounds();
}

void uModel::updateJointBounds() {
    if (!mpModel) return;
    if (mJointNum == 0) {
        updateWorldBounds();
        return;
    }
    const bool scaled = (mRenderAttr & RENDER_ROTATION_SCALE) != 0;
    ZrVector3 lo(INFINITY, INFINITY, INFINITY), hi(-INFINITY, -INFINITY, -INFINITY);
    const auto grow = [](ZrVector3& a, ZrVector3& b, const ZrVector4& p, float r) {
        a = ZrVector3(std::min(a.x, p.x - r), std::min(a.y, p.y - r), std::min(a.z, p.z - r));
        b = ZrVector3(std::max(b.x, p.x + r), std::max(b.y, p.y + r), std::max(b.z, p.z + r));
    };
    for (uint32_t i = 0; i < mJointNum; ++i) {
        const Joint& j = mpJoint[i];
        float r = i < mpModel->mJointNum ? mpModel->mpJointInfo[i].mRadius : 0.0f;
        const ZrVector4 p = j.mWmat.row(3);
        if (scaled) {
            r *= modelRowScale(j.mWmat);
            grow(lo, hi, p, r);
        } else {
            grow(lo, hi, p, r);
            if (j.mParent < mJointNum) grow(lo, hi, mpJoint[j.mParent].mWmat.row(3), r);
        }
    }
    if (!scaled) {
        mWorldMin = lo;
        mWorldMax = hi;
    }
    mWorldOBB = ZrMatrix44();
    mWorldOBB.setRow(3, ZrVector4((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f, 1.0f));
    mWorldOBBExtent = ZrVector3((hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f);

    // The envelopes of the visible primitives.
    ZrVector3 elo(INFINITY, INFINITY, INFINITY), ehi(-INFINITY, -INFINITY, -INFINITY);
    bool visible = false;
    for (uint32_t i = 0; i < mpModel->mPrimitiveNum; ++i) {
        const rModel::Primitive& prim = mpModel->mpPrimitive[i];
        if (!getPartsDisp(prim.getPartNo())) continue;
        visible = true;
        const rModel::Envelope* e = mpModel->getEnvelope(prim);
        for (uint32_t k = 0; k < prim.mEnvelopeNum; ++k) {
            const ZrMatrix44& m = e[k].mJoint < mJointNum ? mpJoint[e[k].mJoint].mWmat : mWorldMatrix;
            ZrVector4 c;
            for (int a = 0; a < 3; ++a)
                c[a] = e[k].mSphere[0] * m.m[0][a] + e[k].mSphere[1] * m.m[1][a] + e[k].mSphere[2] * m.m[2][a] + m.m[3][a];
            grow(elo, ehi, c, e[k].mSphere[3] * (scaled ? modelRowScale(m) : 1.0f));
        }
    }
    if (visible && elo.x <= ehi.x) {
        const ZrVector3 d = ehi - elo;
        mWorldSphere = ZrVector4((elo.x + ehi.x) * 0.5f, (elo.y + ehi.y) * 0.5f, (elo.z + ehi.z) * 0.5f,
                                 0.5f * std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
    }
    const ZrVector4 root = mpJoint[0].mWmat.row(3);
    mLightReceiveSphere.x = root.x;
    mLightReceiveSphere.y = root.y;
    mLightReceiveSphere.z = root.z;
}
