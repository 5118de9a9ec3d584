#include "engine/model/uModel.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

ZR_DTI_DEFINE(uModel, uBaseModel, 0)
ZR_DTI_DEFINE(uModel::Joint, ZrObject, 0)
ZR_DTI_DEFINE_ABSTRACT(uModel::Constraint, ZrObject, 0)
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
    for (int r = 0; r < 3; ++r)
        best = std::max(best, m.row(r).length());
    return best;
}

} // namespace

void uModel::Joint::setConstraint(Constraint* constraint) {
    mpConstraint = constraint;
    if (!mpOwner || !mpOwner->isAlive())
        return;
    mpOwner->mJointTypePass = 1;
    // Flag the joint and its ancestors; the walk is bounded by the joint count.
    uint32_t at = static_cast<uint32_t>(this - mpOwner->mpJoint);
    for (uint32_t steps = 0; at < mpOwner->mJointNum && steps <= mpOwner->mJointNum; ++steps) {
        mpOwner->mpJoint[at].mFlags |= FLAG_CONSTRAINT;
        at = mpOwner->mpJoint[at].mParent;
    }
}

uModel::uModel() : mpJointNoMap(kModelEmptyMap.mMap), mpSelf(this) {
    mDrawMode = 0x1827;
}

uModel::~uModel() {
    releaseJointColors();
    releaseNormalUpdate();
    freeJoints();
    for (rMotionList*& list : mpMotionList) {
        if (list)
            cResource::release(list);
        list = nullptr;
    }
}

void uModel::freeJoints() {
    freeJointWork();
    mJointInterArray.reset();
    mJointInter = nullptr;
    mJointArray.reset();
    mCalcOrder.reset();
    mpJoint = nullptr;
    mpCalcOrder = nullptr;
    mJointNum = 0;
    mJointBlock = -1;
}

uModel::Joint* uModel::getJointByNo(uint32_t no) const {
    if (no >= JOINT_NO_NUM || !mpJoint)
        return nullptr;
    const uint8_t index = mpJointNoMap[no];
    return index == NO_JOINT || index >= mJointNum ? nullptr : &mpJoint[index];
}

const ZrMatrix44* uModel::getJointMatrix(int32_t joint) {
    if (joint < 0)
        return &mWorldMatrix;
    const Joint* j = getJointByNo(static_cast<uint32_t>(joint) & 0xFF);
    return j ? &j->mWmat : &mWorldMatrix;
}

uint8_t uModel::getCalcNo(uint32_t index) const {
    if (!mpCalcOrder)
        return NO_JOINT;
    for (uint32_t i = 0; i < mJointNum; ++i)
        if (mpCalcOrder[i] == index)
            return static_cast<uint8_t>(i);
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
    if (at(1, 1) > at(0, 0))
        i = 1;
    if (at(2, 2) > at(i, i))
        i = 2;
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
    if (model == mpModel)
        return;
    bindModel(model);
    resetNormalUpdate();
}

void uModel::bindModel(rModel* model) {
    // Once per unit: the layers' key-frame state buffer.
    if (!mKeyFrameStateBuffer && KeyFrameNum != 0)
        allocKeyFrameStates();
    mModelStatus = 0;
    // Same skeleton: the same count and byte-identical joint records keep the joints.
    const uint32_t count = model ? model->mJointNum : 0;
    const bool same = model && mpModel && count == mJointNum && count == mpModel->mJointNum &&
                      (count == 0 || std::memcmp(model->mpJointInfo, mpModel->mpJointInfo,
                                                 count * sizeof(rModel::JointInfo)) == 0);
    if (!model || count != mJointNum)
        freeJoints();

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
        // Per layer in use the joint work records (the layer is bound again), and the
        // cross-fade records, owned by no layer.
        for (uint32_t i = 0; i < mBlendNum && i < MOTION_NUM; ++i)
            (void)allocJointWork(mMotion[i]);
        mJointInterArray.reset(new (std::nothrow) JointInter[count]);
        mJointInter = mJointInterArray.get();
    }
    if (same)
        return; // the joints hold their pose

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
            for (int c = 0; c < 4; ++c)
                j.mWmat.m[r][c] = local[4 * r + c];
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
        if (mpJoint[i].mParent != NO_JOINT && mpJoint[i].mParent < mJointNum)
            ++mpJoint[mpJoint[i].mParent].mChildNum;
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
        for (uint32_t at = mpJoint[i].mParent; at < mJointNum && depth <= mJointNum;
             at = mpJoint[at].mParent)
            ++depth;
        mpJoint[i].mDepth = depth;
        mpJoint[i].mFlags &= static_cast<uint8_t>(~Joint::FLAG_CONSTRAINT);
    }
    for (uint32_t i = 0; i < mJointNum; ++i) {
        if (!mpJoint[i].mpConstraint || mpJoint[i].mpOwner != this)
            continue;
        uint32_t at = i;
        for (uint32_t steps = 0; at < mJointNum && steps <= mJointNum; ++steps) {
            mpJoint[at].mFlags |= Joint::FLAG_CONSTRAINT;
            at = mpJoint[at].mParent;
        }
    }
    // Calculation order: by depth, so that every parent comes before its children.
    if (!mpCalcOrder)
        return;
    for (uint32_t i = 0; i < mJointNum; ++i)
        mpCalcOrder[i] = static_cast<uint8_t>(i);
    std::stable_sort(mpCalcOrder, mpCalcOrder + mJointNum, [this](uint8_t a, uint8_t b) {
        return mpJoint[a].mDepth < mpJoint[b].mDepth;
    });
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
        // A constrained joint is solved before its children read its matrix.
        if (j.mpConstraint && (j.mFlags & Joint::FLAG_CONSTRAINT)) j.mpConstraint->solve(&j, this);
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
    if (mpCalcOrder)
        updateAllJoints();
    if (mpModel)
        mModelStatus |= 1;
    if (!(flags & 1))
        updateJointBounds();
}

void uModel::updateJointBounds() {
    if (!mpModel)
        return;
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
            if (j.mParent < mJointNum)
                grow(lo, hi, mpJoint[j.mParent].mWmat.row(3), r);
        }
    }
    if (!scaled) {
        mWorldMin = lo;
        mWorldMax = hi;
    }
    mWorldOBB = ZrMatrix44();
    mWorldOBB.setRow(
        3, ZrVector4((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f, 1.0f));
    mWorldOBBExtent = ZrVector3((hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f);

    // The envelopes of the visible primitives.
    ZrVector3 elo(INFINITY, INFINITY, INFINITY), ehi(-INFINITY, -INFINITY, -INFINITY);
    bool visible = false;
    for (uint32_t i = 0; i < mpModel->mPrimitiveNum; ++i) {
        const rModel::Primitive& prim = mpModel->mpPrimitive[i];
        if (!getPartsDisp(prim.getPartNo()))
            continue;
        visible = true;
        const rModel::Envelope* e = mpModel->getEnvelope(prim);
        for (uint32_t k = 0; k < prim.mEnvelopeNum; ++k) {
            const ZrMatrix44& m =
                e[k].mJoint < mJointNum ? mpJoint[e[k].mJoint].mWmat : mWorldMatrix;
            ZrVector4 c;
            for (int a = 0; a < 3; ++a)
                c[a] = e[k].mSphere[0] * m.m[0][a] + e[k].mSphere[1] * m.m[1][a] +
                       e[k].mSphere[2] * m.m[2][a] + m.m[3][a];
            grow(elo, ehi, c, e[k].mSphere[3] * (scaled ? modelRowScale(m) : 1.0f));
        }
    }
    if (visible && elo.x <= ehi.x) {
        const ZrVector3 d = ehi - elo;
        mWorldSphere =
            ZrVector4((elo.x + ehi.x) * 0.5f, (elo.y + ehi.y) * 0.5f, (elo.z + ehi.z) * 0.5f,
                      0.5f * std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
    }
    const ZrVector4 root = mpJoint[0].mWmat.row(3);
    mLightReceiveSphere.x = root.x;
    mLightReceiveSphere.y = root.y;
    mLightReceiveSphere.z = root.z;
}

// --- properties ------------------------------------------------------------------------------

namespace {

using P = ZrProperty;

uModel::Joint* jointSelf(void* o) {
    return static_cast<uModel::Joint*>(o);
}
uint32_t jointGetCalcNo(void* o) {
    const uModel::Joint* j = jointSelf(o);
    const uModel* owner = j->mpOwner;
    if (!owner || !owner->mpCalcOrder)
        return uModel::NO_JOINT;
    const uint8_t index = owner->mpJointNoMap[j->mNo];
    return index == uModel::NO_JOINT ? uModel::NO_JOINT : owner->getCalcNo(index);
}

uModel* modelSelf(void* o) {
    return static_cast<uModel*>(o);
}
ZrObject* modelGetMotionList(void* o, uint32_t i) {
    return static_cast<ZrObject*>(modelSelf(o)->getMotionList(i));
}
void modelSetMotionList(void* o, ZrObject* v, uint32_t i) {
    modelSelf(o)->setMotionList(i, static_cast<rMotionList*>(v));
}
uint32_t modelMotionListCount(void*) {
    return uModel::MOTION_LIST_NUM;
}
uint32_t modelGetKeyFrameNum(void* o) {
    return modelSelf(o)->KeyFrameNum;
}
void modelUpdateDependency(void* o) {
    modelSelf(o)->requestJointDependency();
}
ZrObject* modelGetJoint(void* o, uint32_t i) {
    return modelSelf(o)->getJoint(i);
}
uint32_t modelJointCount(void* o) {
    return modelSelf(o)->mJointNum;
}

} // namespace

void uModel::Joint::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("mAttr", P::TYPE_U8, 0, this, &mAttr);
    list->addField("mParent", P::TYPE_U8, 0, this, &mParent);
    list->addField("mSymmetry", P::TYPE_U8, 0, this, &mSymmetry);
    list->addField("mType", P::TYPE_U8, 0, this, &mType);
    list->addField("mNo", P::TYPE_U8, 0, this, &mNo);
    list->addAccessor("mCalcNo", P::TYPE_U32, P::ATTR_READONLY | P::ATTR_NOSTORE, this,
                      &jointGetCalcNo, nullptr);
    list->addField("mChildNum", P::TYPE_U8, 0, this, &mChildNum);
    list->addField("mLength", P::TYPE_F32, 0, this, &mLength);
    list->addField("mOffset", P::TYPE_VECTOR3, 0, this, &mOffset);
    list->addField("mShaderAttributes", P::TYPE_COLOR, 0, this, &mShaderAttributes);
    list->addField("mpConstraint", P::TYPE_CLASSREF, 0, this, &mpConstraint);
    list->addField("mQuat", P::TYPE_QUATERNION, 0, this, &mQuat);
    list->addField("mScale", P::TYPE_VECTOR3, 0, this, &mScale);
    list->addField("mTrans", P::TYPE_VECTOR3, 0, this, &mTrans);
    list->addField("mDepth", P::TYPE_U32, 0, this, &mDepth);
}

void uModel::createProperty(ZrPropertyList* list) {
    uBaseModel::createProperty(list);
    const auto group = [&](ZrPropertyList* to, const char* name) {
        to->addField(name, P::TYPE_GROUP, P::ATTR_NOSTORE | P::ATTR_HEADER, this, nullptr);
    };
    const auto end = [&](ZrPropertyList* to) {
        to->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    };

    group(list, "ModelStatus");
    list->addField("mModelStatus", P::TYPE_U32, 0, this, &mModelStatus);
    list->addField("mIsRCNEnable", P::TYPE_BOOL, 0, this, &mIsRCNEnable);
    list->addField("mIsFromTextureCalcTangent", P::TYPE_BOOL, 0, this, &mIsFromTextureCalcTangent);
    end(list);

    // Into the base's "Debug" and "Parts" groups, right after their headers.
    if (ZrProperty* debug = list->findTyped(P::TYPE_GROUP, "Debug")) {
        ZrPropertyList more;
        more.addField("mMotionBlurDist", P::TYPE_F32, 0, this, &mMotionBlurDist);
        more.addField("mMotionBlurLimite", P::TYPE_F32, 0, this, &mMotionBlurLimite);
        more.addField("mUpdateNormal", P::TYPE_BOOL, 0, this, &mUpdateNormal);
        list->addListCopy(more, debug);
    }
    if (ZrProperty* parts = list->findTyped(P::TYPE_GROUP, "Parts")) {
        ZrPropertyList more;
        group(&more, "MotionData");
        ZrProperty resource;
        more.addCopy(resource.initCustomAccessor(
            this, "mpMotionList", "resource", P::fn(&modelGetMotionList),
            P::fn(&modelSetMotionList), P::ATTR_ACCESSOR | P::ATTR_ARRAY,
            P::fn(&modelMotionListCount), nullptr));
        end(&more);
        list->addListCopy(more, parts);
    }

    group(list, "Motion");
    list->addField("mMotion", P::TYPE_CLASS, P::ATTR_ARRAY, this, mMotion, MOTION_NUM);
    end(list);
    group(list, "Motion KeyFrame");
    list->addAccessor("KeyFrameNum", P::TYPE_U32, P::ATTR_READONLY | P::ATTR_NOSTORE, this,
                      &modelGetKeyFrameNum, nullptr);
    end(list);
    group(list, "Motion Speed");
    list->addField("mNullTransScale", P::TYPE_VECTOR3, 0, this, &mNullTransScale);
    list->addField("mDeltaPos", P::TYPE_VECTOR3, 0, this, &mDeltaPos);
    list->addField("mDeltaQuat", P::TYPE_QUATERNION, 0, this, &mDeltaQuat);
    end(list);
    group(list, "Motion Desc");
    list->addField("mBlendNum", P::TYPE_U32, 0, this, &mBlendNum);
    list->addField("mMotionCalcFlag", P::TYPE_U32, 0, this, &mMotionCalcFlag);
    list->addField("mWaistOffset", P::TYPE_F32, 0, this, &mWaistOffset);
    list->addField("mWaistAdjustCurve", P::TYPE_EASECURVE, 0, this, mWaistAdjustCurve);
    list->addField("mWaistAdjustFactor", P::TYPE_F32, 0, this, &mWaistAdjustFactor);
    list->addField("mWaistAdjustSpeed", P::TYPE_F32, 0, this, &mWaistAdjustSpeed);
    list->addField("mWaistAdjust", P::TYPE_F32, 0, this, &mWaistAdjust);
    list->addField("mHeelHeight", P::TYPE_F32, 0, this, &mHeelHeight);
    list->addField("mAnkleAdjust", P::TYPE_BOOL, 0, this, &mAnkleAdjust);
    list->addField("mFootAdjust", P::TYPE_BOOL, 0, this, &mFootAdjust);
    list->addField("mRotInverseWeight", P::TYPE_F32, 0, this, &mRotInverseWeight);
    list->addField("mBasePlane", P::TYPE_VECTOR4, 0, this, &mBasePlane);
    list->addField("mFootAdjustType", P::TYPE_U32, 0, this, &mFootAdjustType);
    list->addField("mFootAdjustFilter", P::TYPE_U32, 0, this, &mFootAdjustFilter);
    list->addField("mFootAdjustGroupBit", P::TYPE_U32, 0, this, &mFootAdjustGroupBit);
    end(list);
    group(list, "Morph");
    list->addField("mMorphWeight", P::TYPE_F32, P::ATTR_ARRAY, this, mMorphWeight, 4);
    end(list);
    group(list, "Debug Selected Joint");
    list->addEvent("Update Joint Dependency", this, &modelUpdateDependency);
    list->addField("mShowJointNo", P::TYPE_BOOL, 0, this, &mShowJointNo);
    end(list);
    group(list, "Joint");
    addAccessor(list, "mJoint", P::TYPE_CLASS, P::ATTR_ARRAY | P::ATTR_NOSTORE, this,
                P::fn(&modelGetJoint), nullptr, P::fn(&modelJointCount));
    end(list);
    list->addField("mbResolveZBufferZwrite", P::TYPE_BOOL, 0, this, &mbResolveZBufferZwrite);
}
