#include "engine/model/uChain.h"
#include "engine/collision/sCollisionCollider.h"

#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/model/uModel.h"

#include <algorithm>
#include <cmath>
#include <new>

ZR_DTI_DEFINE(uChain, uJointAnimator, 0)

namespace {

using P = ZrProperty;

uChain* chainSelf(void* o) { return static_cast<uChain*>(o); }
ZrObject* chainGetChain(void* o) { return chainSelf(o)->getChain(); }
void chainSetChain(void* o, ZrObject* v) { chainSelf(o)->setChain(static_cast<rChain*>(v)); }
ZrObject* chainGetCollision(void* o) { return chainSelf(o)->getCollision(); }
void chainSetCollision(void* o, ZrObject* v) { chainSelf(o)->setCollision(static_cast<rChainCol*>(v)); }
uint8_t chainGetCollider(void* o) { return chainSelf(o)->getColliderCollision() ? 1 : 0; }
void chainSetCollider(void* o, uint8_t v) { chainSelf(o)->setColliderCollision(v != 0); }
void chainRestart(void* o) { chainSelf(o)->restart(); }
void chainStabilize(void* o, uint32_t count) { chainSelf(o)->stabilize(count); }
void chainStabilizeForDemo(void* o, uint32_t count) { chainSelf(o)->mStabilizeCount = count; }

// Bit 0 of `mModelStatus`: the model has computed its joint world matrices.
bool jointsBuilt(const uModel* model) { return model && (model->mModelStatus & 1u) != 0; }

// Unit state 1 or 2.
bool unitAlive(const uModel* model) {
    const uint32_t state = model->getState();
    return state == cUnit::STATE_CREATED || state == cUnit::STATE_ACTIVE;
}

} // namespace

uChain::uChain() { mChainJob.setBehavior(1); }

uChain::~uChain() {
    setChain(nullptr);
    setCollision(nullptr);
}

void uChain::createProperty(ZrPropertyList* list) {
    uJointAnimator::createProperty(list);
    const auto group = [&](const char* name) {
        list->addField(name, P::TYPE_GROUP, P::ATTR_NOSTORE | P::ATTR_HEADER, this, nullptr);
    };
    const auto end = [&] { list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr); };
    const auto resource = [&](const char* name, P::Function get, P::Function set) {
        P e;
        list->addCopy(e.initCustomAccessor(this, name, "resource", get, set, P::ATTR_ACCESSOR, nullptr, nullptr));
    };
    const auto event32 = [&](const char* name, void (*handler)(void*, uint32_t), uint32_t value) {
        if (P* e = list->addField(name, P::TYPE_EVENT32, P::ATTR_NOSTORE | P::ATTR_EVENT, this, nullptr, value))
            e->mpGetter = P::fn(handler);
    };
    // The read-only attribute of the shown-only members is 0x10000 in the original type
    // words, which do not fit here; they are marked read-only and not stored.
    constexpr uint16_t kShownOnly = P::ATTR_READONLY | P::ATTR_NOSTORE;

    group("Chain(basic)");
    list->addField("mForcedInvalid", P::TYPE_BOOL, kShownOnly, this, &mForcedInvalid);
    list->addField("mpTargetModel", P::TYPE_CLASSREF, 0, this, &mpTargetModel);
    list->addField("mCP.mGravity", P::TYPE_F32, 0, this, &mCP.mGravity);
    list->addField("mCP.mSpeedDump", P::TYPE_F32, 0, this, &mCP.mSpeedDump);
    resource("mpChain", P::fn(&chainGetChain), P::fn(&chainSetChain));
    list->addField("mCP.mChainInfoNum", P::TYPE_U32, kShownOnly, this, &mCP.mChainInfoNum);
    list->addEvent("Restart", this, &chainRestart);
    event32("Stabilize", &chainStabilize, 64);
    event32("StabilizeForDemo", &chainStabilizeForDemo, 16);
    end();

    group("Chain(advanced)");
    list->addField("mCP.mTransApplyWorld", P::TYPE_BOOL, 0, this, &mCP.mTransApplyWorld);
    list->addField("mCP.mExforceFlag", P::TYPE_BOOL, 0, this, &mCP.mExforceFlag);
    list->addField("mCP.mExforceApplyWorld", P::TYPE_BOOL, 0, this, &mCP.mExforceApplyWorld);
    list->addField("mCP.mRandomDumpingFlag", P::TYPE_BOOL, 0, this, &mCP.mRandomDumpingFlag);
    list->addField("mCP.mSolve", P::TYPE_U32, 0, this, &mCP.mSolve);
    list->addField("mCP.mMotionBlendRatio", P::TYPE_F32, 0, this, &mCP.mMotionBlendRatio);
    list->addField("mCP.mTimeScale", P::TYPE_F32, 0, this, &mCP.mTimeScale);
    list->addField("mCP.mLooseRange", P::TYPE_F32, 0, this, &mCP.mLooseRange);
    list->addField("mCP.mBendRegistRatio", P::TYPE_F32, 0, this, &mCP.mBendRegistRatio);
    list->addField("mCP.mRandomForceStep", P::TYPE_F32, 0, this, &mCP.mRandomForceStep);
    list->addField("mCP.mRandomExforce", P::TYPE_VECTOR3, 0, this, &mCP.mRandomExforce);
    list->addField("mCP.mConstantExforce", P::TYPE_VECTOR3, 0, this, &mCP.mConstantExforce);
    end();

    group("Collision");
    list->addField("mScrCollision", P::TYPE_BOOL, 0, this, &mScrCollision);
    list->addField("mSbcType", P::TYPE_U32, 0, this, &mSbcType);
    list->addField("mSbcFilter", P::TYPE_U32, 0, this, &mSbcFilter);
    list->addField("mStaticColEnable", P::TYPE_BOOL, kShownOnly, this, &mStaticColEnable);
    list->addAccessor("mColliderCollision", P::TYPE_BOOL, 0, this, &chainGetCollider, &chainSetCollider);
    list->addField("mColliderFilter", P::TYPE_U32, 0, this, &mColliderFilter);
    list->addField("mColliderType", P::TYPE_U32, 0, this, &mColliderType);
    list->addField("mpColModel", P::TYPE_CLASSREF, 0, this, &mpColModel);
    resource("mpCollision", P::fn(&chainGetCollision), P::fn(&chainSetCollision));
    list->addField("mCP.mColInfoNum", P::TYPE_U32, kShownOnly, this, &mCP.mColInfoNum);
    list->addField("mChainJob", P::TYPE_CLASS, 0, this, &mChainJob);
    end();
}

uChain::cNode* uChain::getNode(uint32_t c, uint32_t n) const {
    if (!mpNodes || !mpChain || c >= mCP.mChainInfoNum || n >= getNodeNum(c)) return nullptr;
    return &mpNodes[c][n];
}

uint32_t uChain::getNodeNum(uint32_t c) const {
    const rChain::ChainInfo* chain = mpChain ? mpChain->getChainInfo(c) : nullptr;
    return chain ? chain->mNodeNum : 0;
}

void uChain::freeNodes() {
    mpNodes.reset();
    mCP.mChainInfoNum = 0;
    mReady = false;
}

void uChain::setChain(rChain* chain) {
    if (mpChain) {
        rChain* old = mpChain;
        mpChain = nullptr;
        freeNodes();
        old->release();
    }
    mpChain = chain;
    if (!chain) return;
    chain->addRef();
    mCP.mChainInfoNum = chain->getChainNum() & 0xFF;
    mpNodes.reset(new (std::nothrow) std::unique_ptr<cNode[]>[mCP.mChainInfoNum]);
    if (!mpNodes) {
        mForcedInvalid = true;
        return;
    }
    for (uint32_t c = 0; c < mCP.mChainInfoNum; ++c) {
        mpNodes[c].reset(new (std::nothrow) cNode[getNodeNum(c)]);
        if (!mpNodes[c]) {
            mForcedInvalid = true;
            return;
        }
    }
    mChainStamp = chain->getStamp();
    restart();
}

void uChain::restart() {
    if (mForcedInvalid || !jointsBuilt(mpTargetModel)) return;
    bindModel(mpTargetModel);
    setupNodes();
    readPose();
    mWorldTrans = ZrVector3();
    mModelRot = quatToMatrix(mpTargetModel->mQuat);
    mLastModelPos = mpTargetModel->mWorldMatrix.translation();
    if (jointsBuilt(mpColModel)) setupShapes();
}

void uChain::setupNodes() {
    mReady = false;
    mRefused = false;
    if (mForcedInvalid || !mpChain || !mpNodes || !jointsBuilt(mpTargetModel)) return;
    mCP.mChainInfoNum = mpChain->getChainNum() & 0xFF;
    if (mCP.mChainInfoNum == 0) {
        mReady = true;
        return;
    }
    const uModel* model = mpTargetModel;
    // Every node's joint and every linked joint must exist on the model: the records
    // are addressed through them below.
    for (uint32_t c = 0; c < mCP.mChainInfoNum; ++c) {
        for (uint32_t n = 0; n < getNodeNum(c); ++n) {
            const rChain::NodeInfo* ni = info(c, n);
            bool ok = getJointIndex(ni->mJointNo) != 0xFF;
            for (uint32_t k = 0; ok && k < ni->mLinkNum; ++k) ok = getJointIndex(ni->mLinkJointNo[k]) != 0xFF;
            if (!ok) {
                ZrLog::print("uChain : chain %u node %u names a joint the model lacks (%s)\n", c, n,
                             mpChain->getPath());
                mRefused = true;
                return;
            }
        }
    }

    // Depth of every joint number: its count of ancestors.
    uint32_t depth[256] = {};
    for (uint32_t j = 0; j < model->mJointNum; ++j) {
        uint32_t d = 0;
        // Parent links were checked when the model loaded; the walk is bounded anyway.
        for (uint8_t p = model->mpJoint[j].mParent; p != uModel::NO_JOINT && p < model->mJointNum && d < 256;
             p = model->mpJoint[p].mParent)
            ++d;
        depth[model->mpJoint[j].mNo] += d;
    }
    const auto jointOf = [&](uint32_t no) -> const uModel::Joint& { return model->mpJoint[getJointIndex(no)]; };

    for (uint32_t c = 0; c < mCP.mChainInfoNum; ++c) {
        const uint32_t nodeNum = getNodeNum(c);
        for (uint32_t n = 0; n < nodeNum; ++n) {
            const rChain::NodeInfo* ni = info(c, n);
            cNode& node = mpNodes[c][n];
            const uModel::Joint& J = jointOf(ni->mJointNo);
            node = cNode();
            node.mPos = J.mWmat.translation();
            node.mJointNo = ni->mJointNo;
            node.mLinkNum = ni->mLinkNum;
            std::copy(ni->mLinkJointNo, ni->mLinkJointNo + LINK_MAX, node.mLinkJointNo);
            // Stable exchange sort by depth: equal depths keep their order.
            for (uint32_t i = 0; i < node.mLinkNum; ++i)
                for (uint32_t k = 0; k + 1 < node.mLinkNum - i; ++k)
                    if (depth[node.mLinkJointNo[k]] > depth[node.mLinkJointNo[k + 1]])
                        std::swap(node.mLinkJointNo[k], node.mLinkJointNo[k + 1]);
            const uint32_t own = depth[node.mJointNo];
            if (node.mLinkNum == 0) node.mRole = ROLE_ROOT;
            else if (own >= depth[node.mLinkJointNo[node.mLinkNum - 1]]) node.mRole = ROLE_END;
            else if (own < depth[node.mLinkJointNo[0]]) node.mRole = ROLE_ROOT;
            else node.mRole = ROLE_MIDDLE;

            for (uint32_t k = 0; k < node.mLinkNum; ++k) {
                const uModel::Joint& L = jointOf(node.mLinkJointNo[k]);
                node.mLinkNode[k] = -1;
                for (uint32_t o = 0; o < nodeNum; ++o) {
                    if (o != n && info(c, o)->mJointNo == node.mLinkJointNo[k]) {
                        node.mLinkNode[k] = static_cast<int32_t>(o);
                        break;
                    }
                }
                const ZrVector3 d = L.mWmat.translation() - J.mWmat.translation();
                node.mLinkLength[k] = d.length();
                // d in J's frame: d x (rotation rows of J)^T.
                const ZrVector3 local(d.dot(J.mWmat.axis(0)), d.dot(J.mWmat.axis(1)), d.dot(J.mWmat.axis(2)));
                node.mLinkDir[k] = local.normalized();
                ZrVector3 unscaled = d;
                for (int r = 0; r < 3; ++r) {
                    const float len = L.mWmat.row(r).length();
                    unscaled[r] = len > 0.0f ? unscaled[r] / len : unscaled[r];
                }
                node.mBendLength[k] = unscaled.length();
                const uint32_t ld = depth[node.mLinkJointNo[k]];
                node.mLinkType[k] = ld < own ? LINK_SHALLOWER : ld == own ? LINK_EQUAL : LINK_DEEPER;
            }
        }
    }
    mReady = true;
    updateBounds();
}

bool uChain::updateBinding() {
    if (mForcedInvalid) return false;
    const auto reloaded = [](cResource* r, uint32_t stamp, uint32_t now) {
        return stamp != now || (r->getState() & 0x22) != 0;
    };
    if (mpChain && reloaded(mpChain, mChainStamp, mpChain->getStamp())) {
        rChain* same = mpChain;
        same->addRef(); // held across the unbind
        setChain(same);
        same->release();
    }
    if (mpCollision && reloaded(mpCollision, mCollisionStamp, mpCollision->getStamp())) {
        rChainCol* same = mpCollision;
        same->addRef();
        setCollision(same);
        same->release();
    }
    if (mpTargetModel && !unitAlive(mpTargetModel)) mpTargetModel = nullptr;
    if (mpTargetModel != mpLastModel) {
        restart();
        mpLastModel = mpTargetModel;
    }
    if (!mpCollision) mStaticColEnable = false;
    if (mpColModel && !unitAlive(mpColModel)) mpColModel = nullptr;
    if (mpColModel != mpLastColModel) {
        restart();
        mpLastColModel = mpColModel;
    }
    // A model whose joints were not built when it was bound is set up once they are.
    if (!mReady && !mRefused && mpChain && jointsBuilt(mpTargetModel)) restart();
    return mpTargetModel && mpChain && mReady && jointsBuilt(mpTargetModel);
}

void uChain::move() {
    if (mForcedInvalid) return;
    updateBounds();
    // The collider pass that follows the units' move refills the hit list.
    if (mColliderCollision) registColliderNode();
}

void uChain::moveFinal() {
    if (mForcedInvalid || !updateBinding()) return;
    readPose();
    mWorldTrans = mpTargetModel->mWorldMatrix.translation() - mLastModelPos;
    mModelRot = quatToMatrix(mpTargetModel->mQuat);
    if (mStabilizeCount != 0) {
        const uint32_t count = mStabilizeCount;
        mStabilizeCount = 0;
        stabilize(count);
    }
    mCP.mStepTime = mCP.mTimeScale * std::min(mDeltaTime, 2.0f);
    updateShapePoses();
    stepChains();
    writeJoints();
    snapShapeMotion();
    mLastModelPos = mpTargetModel->mWorldMatrix.translation();
}

void uChain::stabilize(uint32_t count) {
    if (mForcedInvalid || !updateBinding()) return;
    readPose();
    mWorldTrans = mpTargetModel->mWorldMatrix.translation() - mLastModelPos;
    mModelRot = quatToMatrix(mpTargetModel->mQuat);
    for (uint32_t i = 0; i < count; ++i) {
        mCP.mStepTime = 1.0f;
        updateShapePoses();
        stepChains();
        snapShapeMotion();
    }
    writeJoints();
    mLastModelPos = mpTargetModel->mWorldMatrix.translation();
}

void uChain::stepChains() {
    for (uint32_t c = 0; c < mCP.mChainInfoNum; ++c) stepChain(c);
}

void uChain::writeJoints() {
    if (!mPoseValid || !mpTargetModel || !mReady) return;
    for (uint32_t c = 0; c < mCP.mChainInfoNum; ++c) {
        for (uint32_t n = 0; n < getNodeNum(c); ++n) {
            const uint8_t j = getJointIndex(mpNodes[c][n].mJointNo);
            if (j != 0xFF && j < mpTargetModel->mJointNum) mpTargetModel->mpJoint[j].mWmat = mpOutPose[j].mWmat;
        }
    }
}

void uChain::addPos(const ZrVector3& offset, uint32_t argument) {
    uJointAnimator::addPos(offset, argument);
    if (mpTargetModel) mLastModelPos = mpTargetModel->mWorldMatrix.translation();
    for (uint32_t c = 0; mpNodes && c < mCP.mChainInfoNum; ++c) {
        for (uint32_t n = 0; n < getNodeNum(c); ++n) {
            cNode& node = mpNodes[c][n];
            node.mPos += offset;
            node.mMat.m[3][0] += offset.x;
            node.mMat.m[3][1] += offset.y;
            node.mMat.m[3][2] += offset.z;
        }
    }
    for (uint32_t i = 0; mpShape && i < mCP.mColInfoNum; ++i) {
        mpShape[i].mTargetPos += offset;
        mpShape[i].mPos += offset;
        mpShape[i].mPrevPos += offset;
    }
}

ZrMatrix44 uChain::quatToMatrix(const ZrQuaternion& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    ZrMatrix44 m;
    m.m[0][0] = 1 - 2 * y * y - 2 * z * z;
    m.m[0][1] = 2 * x * y + 2 * w * z;
    m.m[0][2] = 2 * x * z - 2 * w * y;
    m.m[1][0] = 2 * x * y - 2 * w * z;
    m.m[1][1] = 1 - 2 * x * x - 2 * z * z;
    m.m[1][2] = 2 * y * z + 2 * w * x;
    m.m[2][0] = 2 * x * z + 2 * w * y;
    m.m[2][1] = 2 * y * z - 2 * w * x;
    m.m[2][2] = 1 - 2 * x * x - 2 * y * y;
    return m;
}

ZrQuaternion uChain::shortestArc(const ZrVector3& a, const ZrVector3& b) {
    const float d = a.dot(b);
    if (d < -0.999f) {
        const ZrVector3 k = std::fabs(a.x) < 0.01f ? ZrVector3(1, 0, 0)
                            : std::fabs(a.y) < 0.01f ? ZrVector3(0, 1, 0)
                                                     : ZrVector3(0, 0, 1);
        const ZrVector3 axis = a.cross(k).normalized();
        const float half = 1.5707964f; // the single-precision value of pi/2
        const float s = std::sin(half);
        return ZrQuaternion(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
    }
    const float s = std::sqrt(2.0f * (1.0f + d));
    const ZrVector3 c = a.cross(b) / s;
    return ZrQuaternion(c.x, c.y, c.z, s * 0.5f);
}
