#include "engine/render/cDraw.h"

#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/render/scene/sOccluder.h"

#include <cmath>
#include <cstring>
#include <iterator>

ZR_DTI_DEFINE(cDraw, ZrObject, 0)

void cDraw::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("mTagNum", ZrProperty::TYPE_U32, ZrProperty::ATTR_READONLY, this, &mTagNum);
    list->addField("mMaxTag", ZrProperty::TYPE_U32, ZrProperty::ATTR_READONLY, this, &mMaxTag);
    list->addField("mBranchNum", ZrProperty::TYPE_U32, ZrProperty::ATTR_READONLY, this, &mBranchNum);
}

cDraw::Call& cDraw::record(Call::Kind kind) {
    Call& c = mCalls.emplace_back();
    c.mKind = kind;
    c.mPassPriority = mPassPriority;
    c.mViewportNo = mViewportNo;
    c.mRegionKey = mRegionKey;
    return c;
}

namespace {

/// Inverse by cofactors; the identity when the determinant is exactly 0.
ZrMatrix44 drawCamInverse(const ZrMatrix44& a) {
    const float* m = &a.m[0][0];
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    ZrMatrix44 r;
    if (det == 0.0f) return r;
    for (int i = 0; i < 16; ++i) (&r.m[0][0])[i] = inv[i] / det;
    return r;
}

/// (x, y, z, 1) x M with all four results.
ZrVector4 drawCamTransform(const ZrMatrix44& m, float x, float y, float z) {
    ZrVector4 r;
    for (int j = 0; j < 4; ++j) r[j] = x * m.m[0][j] + y * m.m[1][j] + z * m.m[2][j] + m.m[3][j];
    return r;
}

constexpr float kDrawCamEpsilon = 1.1920929e-7f;
constexpr uint32_t kDrawCameraWords = 108;
constexpr uint32_t kDrawFrustumWords = 24;

} // namespace

void cDraw::setCamera(const ZrMatrix44& view, const ZrMatrix44& proj, const int32_t rect[4], float targetDistance) {
    mViewMatrix = view;
    mProjMatrix = proj;
    mTargetDistance = targetDistance;
    // A new camera has no previous-camera block until its owner reserves one.
    mpPrevCamera = nullptr;
    std::memcpy(record(Call::SET_CAMERA).mRect, rect, sizeof(mViewport));
    setViewport(rect);
    mState.mViewport[0] = {rect[0], rect[1], rect[2], rect[3]};
    mState.mViewportNum = 1;

    const ZrMatrix44 vp = view * proj;
    // Rigid inverse of the view: transposed rotation, translation row -(t . column k).
    ZrMatrix44 cam;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) cam.m[r][c] = view.m[c][r];
        cam.m[r][3] = 0;
    }
    for (int k = 0; k < 3; ++k)
        cam.m[3][k] = -(view.m[3][0] * view.m[k][0] + view.m[3][1] * view.m[k][1] + view.m[3][2] * view.m[k][2]);
    cam.m[3][3] = 1;
    const ZrMatrix44 invVp = drawCamInverse(vp);
    const ZrMatrix44 invProj = drawCamInverse(proj);

    const float p22 = proj.m[2][2];
    const float nearW = proj.m[3][2] / p22;
    const float far = -(p22 * nearW) / (-p22 - 1.0f);
    const float logDepth = std::log(std::max(far, 1.0f) + 1.0f) / std::log(2.0f);

    // Mirror bit: a negative [2][2] turns the planes' winding round.
    const uint32_t mirror = p22 < 0 ? 0x100u : 0u;
    if ((mState.mStencilRef & 0x100u) != mirror) mState.mStencilRef = (mState.mStencilRef & ~0x100u) | mirror | 0x1000u;

    if (float* frustum = allocParamBlock(SLOT_FRUSTUM, kDrawFrustumWords)) {
        static constexpr float kCorners[8][3] = {{1, 1, 1},  {1, 1, 0},  {-1, 1, 1},  {-1, 1, 0},
                                                 {1, -1, 1}, {1, -1, 0}, {-1, -1, 1}, {-1, -1, 0}};
        ZrVector3 c[8];
        for (int i = 0; i < 8; ++i) {
            ZrVector4 p = drawCamTransform(invVp, kCorners[i][0], kCorners[i][1], kCorners[i][2]);
            if (p.w > 0) p = p * (1.0f / p.w);
            c[i] = ZrVector3(p.x, p.y, p.z);
        }
        // Right, left, top, bottom, far, near: three corners each. The normal is turned
        // to the side of the frustum's centre, which is what the winding by the mirror bit
        // achieves for a well-formed camera, and holds for any.
        static constexpr int kPlanes[6][3] = {{0, 1, 4}, {2, 3, 6}, {0, 1, 2}, {4, 5, 6}, {0, 2, 4}, {1, 3, 5}};
        ZrVector3 centre;
        for (const ZrVector3& corner : c) centre = centre + corner * 0.125f;
        for (int i = 0; i < 6; ++i) {
            const ZrVector3& a = c[kPlanes[i][0]];
            ZrVector3 n = (c[kPlanes[i][1]] - a).cross(c[kPlanes[i][2]] - a);
            if (n.dot(centre - a) < 0) n = -n;
            const float len = n.length();
            if (len >= kDrawCamEpsilon) n = n * (1.0f / len);
            frustum[i * 4 + 0] = n.x;
            frustum[i * 4 + 1] = n.y;
            frustum[i * 4 + 2] = n.z;
            frustum[i * 4 + 3] = -n.dot(a);
        }
    }
    if (float* block = allocParamBlock(SLOT_CAMERA, kDrawCameraWords)) {
        std::memcpy(block, &vp.m[0][0], 64);
        block[16] = cam.m[3][0];
        block[17] = cam.m[3][1];
        block[18] = cam.m[3][2];
        block[19] = nearW;
        block[20] = -cam.m[2][0];
        block[21] = -cam.m[2][1];
        block[22] = -cam.m[2][2];
        block[23] = targetDistance;
        block[24] = logDepth;
        block[25] = 1.0f / logDepth;
        std::memcpy(block + 28, &view.m[0][0], 64);
        std::memcpy(block + 44, &cam.m[0][0], 64);
        std::memcpy(block + 60, &proj.m[0][0], 64);
        std::memcpy(block + 76, &invProj.m[0][0], 64);
        std::memcpy(block + 92, &invVp.m[0][0], 64);
    }
    if (mState.mDrawMode & 0x80) selectOccluderCell(vp, invVp);
    mState.mCameraPos[0] = cam.m[3][0];
    mState.mCameraPos[1] = cam.m[3][1];
    mState.mCameraPos[2] = cam.m[3][2];
}

uint32_t cDraw::selectOccluderCell(const ZrMatrix44& viewProj, const ZrMatrix44& invViewProj) {
    sOccluder* occluder = sOccluder::getInstance();
    if (occluder && (occluder->mBranchKindMask & mState.mBranchKind)) {
        const uint32_t cell = occluder->selectCell(viewProj, invViewProj);
        mState.mDrawMode = (mState.mDrawMode & ~0x7Fu) | (cell & 0x7F);
        return cell;
    }
    mState.mDrawMode &= ~0x7Fu;
    return mState.mBranchKind;
}

float* cDraw::allocParamBlock(uint32_t slot, uint32_t words) {
    if (slot >= mParamNum) return nullptr;
    // The descriptor's size, never less than what the context writes into the block.
    const sShader2::ParamDesc* desc = mpParamDesc ? &mpParamDesc[slot] : nullptr;
    const uint32_t size = std::max<uint32_t>(words, desc ? desc->mSize : 0);
    const uint32_t bytes = (size * 4 + 15) & ~15u;
    auto* block = static_cast<float*>(reserveCommand(bytes));
    if (!block) {
        setParam(slot, 0, mParam[slot].mKey);
        return nullptr;
    }
    std::memset(block, 0, bytes);
    if (desc && desc->mpDefault) std::memcpy(block, desc->mpDefault, size_t(desc->mSize) * 4);
    setParam(slot, reinterpret_cast<uintptr_t>(block), slot);
    mState.mShaderFlags |= 1;
    return block;
}

const float* cDraw::getFrustumBlock() const {
    const Param* p = getParam(SLOT_FRUSTUM);
    return p ? reinterpret_cast<const float*>(p->mValue & ~uintptr_t(15)) : nullptr;
}

const float* cDraw::getCameraBlock() const {
    const Param* p = getParam(SLOT_CAMERA);
    return p ? reinterpret_cast<const float*>(p->mValue & ~uintptr_t(15)) : nullptr;
}

int32_t cDraw::checkFrustumSphere(const ZrVector3& centre, float radius, uint32_t known) const {
    const float* planes = getFrustumBlock();
    if (!planes) return 0;
    uint32_t mask = known;
    for (uint32_t i = 0; i < 6; ++i) {
        if (known & (1u << i)) continue;
        const float* p = planes + i * 4;
        const float s = p[0] * centre.x + p[1] * centre.y + p[2] * centre.z + p[3];
        if (s < -radius) return -1;
        if (s >= radius) mask |= 1u << i; // touching from inside counts as contained
    }
    return static_cast<int32_t>(mask);
}

int32_t cDraw::checkFrustumAABB(const ZrVector3& min, const ZrVector3& max, uint32_t known) const {
    const float* planes = getFrustumBlock();
    if (!planes) return 0;
    const ZrVector3 m = (min + max) * 0.5f;
    const ZrVector3 h = max - m;
    uint32_t mask = known;
    for (uint32_t i = 0; i < 6; ++i) {
        if (known & (1u << i)) continue;
        const float* p = planes + i * 4;
        const float s = p[0] * m.x + p[1] * m.y + p[2] * m.z + p[3];
        const float e = std::fabs(p[0]) * h.x + std::fabs(p[1]) * h.y + std::fabs(p[2]) * h.z;
        if (s + e < 0) return -1;
        if (s - e > 0) mask |= 1u << i; // touching is neither outside nor contained
    }
    return static_cast<int32_t>(mask);
}

int32_t cDraw::checkFrustumOBB(const ZrMatrix44& box, const ZrVector3& halfExtent, uint32_t known) const {
    const float* planes = getFrustumBlock();
    if (!planes) return 0;
    uint32_t mask = known;
    for (uint32_t i = 0; i < 6; ++i) {
        if (known & (1u << i)) continue;
        const float* p = planes + i * 4;
        // The plane in the box's space: J_k = plane . (row k, 0 or 1).
        float j[4];
        for (int k = 0; k < 4; ++k) j[k] = p[0] * box.m[k][0] + p[1] * box.m[k][1] + p[2] * box.m[k][2] + (k == 3 ? p[3] : 0);
        const float g = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        const float s = j[3] * g;
        const float e = std::fabs(j[0] * g) * halfExtent.x + std::fabs(j[1] * g) * halfExtent.y +
                        std::fabs(j[2] * g) * halfExtent.z;
        if (s + e < 0) return -1;
        if (s - e > 0) mask |= 1u << i;
    }
    return static_cast<int32_t>(mask);
}

namespace {

/// Runs `inside(planes)` over the occluder volumes of the context's cell.
template <class Inside>
bool drawOccluded(uint32_t drawMode, Inside inside) {
    const sOccluder* occluder = sOccluder::getInstance();
    if (!occluder || !occluder->mbEnable) return false;
    uint32_t first, end;
    occluder->getCellPlanes(drawMode & 0x7F, &first, &end);
    for (uint32_t p = first; p + 5 <= end; p += 5) {
        if (inside(occluder->mPlanes.data() + size_t(p) * 4)) return true;
    }
    return false;
}

} // namespace

bool cDraw::isOccludedSphere(const ZrVector3& centre, float radius) const {
    return drawOccluded(mState.mDrawMode, [&](const float* planes) {
        // The sphere's extent along a unit normal is its radius.
        for (uint32_t i = 0; i < 5; ++i) {
            const float* p = planes + i * 4;
            if (!(p[0] * centre.x + p[1] * centre.y + p[2] * centre.z + radius <= p[3])) return false;
        }
        return true;
    });
}

bool cDraw::isOccludedAABB(const ZrVector3& min, const ZrVector3& max) const {
    const ZrVector3 centre = (min + max) * 0.5f;
    const ZrVector3 half = max - centre;
    return drawOccluded(mState.mDrawMode, [&](const float* planes) { return sOccluder::isAABBInVolume(centre, half, planes); });
}

bool cDraw::isOccludedOBB(const ZrMatrix44& box, const ZrVector3& halfExtent) const {
    const ZrVector3 axis[3] = {box.axis(0) * halfExtent.x, box.axis(1) * halfExtent.y, box.axis(2) * halfExtent.z};
    const ZrVector3 centre = box.translation();
    return drawOccluded(mState.mDrawMode, [&](const float* planes) { return sOccluder::isOBBInVolume(centre, axis, planes); });
}

void cDraw::worldToScreen(ZrVector4* result, float x, float y, float z) const {
    const float* block = getCameraBlock();
    ZrMatrix44 vp;
    if (block) std::memcpy(&vp.m[0][0], block, 64);
    ZrVector4 p = drawCamTransform(vp, x, y, z);
    if (p.w < kDrawCamEpsilon) p.w = kDrawCamEpsilon;
    const sRender::Rect& r = mState.mViewport[0];
    result->x = (p.x / p.w + 1.0f) * float(r.mRight - r.mLeft) * 0.5f;
    result->y = (1.0f - p.y / p.w) * float(r.mBottom - r.mTop) * 0.5f;
    result->z = p.z / p.w;
    result->w = p.w;
}

// --- state block, parameter table and stack ------------------------------------------------

void cDraw::bindFrame() {
    const sShader2* shaders = sShader2::getInstance();
    mParamNum = shaders ? shaders->getParamNum() : 0;
    mpParamDefault = shaders ? shaders->getParamDefault() : nullptr;
    mpParamDesc = shaders ? shaders->getParamDesc() : nullptr;
    // A link table of another size than the defaults' belongs to no loaded database.
    mpParamLink = shaders && shaders->mParamLink.size() == mParamNum ? shaders->getParamLink() : nullptr;
    // Sized once for the shader system's table, then reused every frame.
    if (mParam.size() != mParamNum) mParam.assign(mParamNum, Param());

    // The frame's pools: stream offsets and first indices count from these bases, and
    // every stream of the frame draws from its dynamic buffers.
    const sRender* render = sRender::getInstance();
    mpVertexBase = render ? render->getTempVertexBase() : nullptr;
    mpIndexBase = render ? render->getTempIndexBase() : nullptr;
    mpVertex = mpVertexEnd = nullptr;
    mpIndex = mpIndexEnd = nullptr;
    mStreamCmd = nDraw::StreamRecord();
    mStreamCmd.mpVertex[0] = render ? render->getTempVertexBuffer() : nullptr;
    mStreamCmd.mpIndex = render ? render->getTempIndexBuffer() : nullptr;
    mStreamVertexNum = 0;
    mpStreamCmd = nullptr;
    mpPending = nullptr;
    std::memset(mPendingFlag, 0, sizeof(mPendingFlag));
    for (TagName& n : mTagName) n = TagName();
    mRefusedBranchNum = 0;

    mpCmd = mpCmdEnd = nullptr;
    mpTag = mpTagWork = nullptr;
    mTagNum = mMaxTag = mTagHalf = 0;
    mContextNo = 0;
    mDrawFlags = 0;
    mStackNum = 0;
    mBranchNum = 0;
    mSortedTagNum = 0;
    mUndoNum = 0;
}

void cDraw::begin(nDraw::Tag* tags, uint32_t count) {
    bindFrame();
    mTagHalf = mMaxTag = count / 2;
    mpTag = tags;
    mTagNum = 0;
    mpTagWork = tags ? tags + count / 2 : nullptr;
    resetState();
}

void cDraw::resetState() {
    mState = State();
    for (uint32_t i = 0; i < mParamNum; ++i) mParam[i] = mpParamDefault ? mpParamDefault[i] : Param();
    mState.mPass = 12;
    mState.mBranchKind = 1;
    mState.mLayer = 25;
    mState.mDrawScale = 1.0f;
    mState.mTargetFlags |= 0x8;
    mState.mShaderFlags |= 0x3;
    mState.mStencilRef = 0x1000;
    mState.mKeyRangeOn = 0;
    mState.mBlendFactor = WHITE;
    mState.mDrawMode = (mState.mDrawMode | 0x180) & ~0x1800u;
    mState.mInput.mChanged = 1;
}

void cDraw::reportStackFault(const char* what) {
    // Counted always, printed once: a recorder that unbalances the stack does it every frame.
    if (mStackFaultNum++ == 0) ZrLog::print("cDraw : %s; the state is left as it is.\n", what);
}

bool cDraw::pushState(bool extended) {
    if (mStackNum >= STACK_NUM) {
        reportStackFault("state stack full (5 levels)");
        return false;
    }
    // A plain level names no branch (`beginBranch` names its own after the push).
    mTagName[mStackNum] = TagName();
    StackEntry& e = mStack[mStackNum++];
    e.mState = mState;
    if (extended) {
        e.mParam = mParam;
    } else {
        for (uint32_t i = 0; i < 6; ++i) e.mSlotValue[i] = PUSH_SLOTS[i] < mParamNum ? mParam[PUSH_SLOTS[i]].mValue : 0;
    }
    return true;
}

bool cDraw::popState(bool extended) {
    if (mStackNum == 0) {
        reportStackFault("state stack popped while empty");
        return false;
    }
    const StackEntry& e = mStack[--mStackNum];
    mState = e.mState;
    if (extended) {
        if (e.mParam.size() == mParamNum) std::copy(e.mParam.begin(), e.mParam.end(), mParam.begin());
    } else {
        for (uint32_t i = 0; i < 6; ++i) {
            if (PUSH_SLOTS[i] < mParamNum) mParam[PUSH_SLOTS[i]].mValue = e.mSlotValue[i];
        }
    }
    return true;
}

bool cDraw::setParam(uint32_t slot, uintptr_t value, uint32_t key) {
    if (slot >= mParamNum) return false;
    Param& p = mParam[slot];
    if (p.mValue != value && (mDrawFlags & 0x80)) {
        if (mUndoNum < UNDO_NUM) {
            mUndo[mUndoNum++] = {slot, p};
        } else if (mUndoLostNum++ == 0) {
            ZrLog::print("cDraw : undo log full (%u entries); a multi-pass change cannot be undone.\n", UNDO_NUM);
        }
    }
    p.mValue = value;
    p.mKey = key;
    mState.mShaderFlags |= 0x3;
    return true;
}

uint8_t* cDraw::allocCommandPage(uint32_t size) {
    const uint64_t bytes = (uint64_t(size) + COMMAND_PAGE_SIZE - 1) / COMMAND_PAGE_SIZE * COMMAND_PAGE_SIZE;
    mpCmd = mpCmdEnd = nullptr;
    if (bytes == 0 || bytes > UINT32_MAX - 16) return nullptr;

    // With a renderer the pages come from the frame's command memory, which tags address
    // by offset and which starts again every frame; it is the limit. Sixteen bytes more, so
    // that the page starts on a 16-byte boundary whatever was taken before it (constant
    // blocks are read with their low four address bits masked).
    if (sRender* render = sRender::getInstance()) {
        auto* p = static_cast<uint8_t*>(render->allocCommandMemory(static_cast<uint32_t>(bytes) + 16));
        if (!p) return nullptr;
        mpCmd = p + ((16 - (reinterpret_cast<uintptr_t>(p) & 15)) & 15);
        mpCmdEnd = mpCmd + bytes;
        return mpCmdEnd;
    }
    // Without one (tools, tests of the recorder alone) from the heap, within the context's
    // budget, which parallel recorders share out.
    if (bytes > mCommandMemoryLeft) return nullptr;
    mCommandMemoryLeft -= bytes;
    std::shared_ptr<uint8_t[]> page(new uint8_t[bytes]);
    mpCmd = page.get();
    mpCmdEnd = mpCmd + bytes;
    mPages.push_back(std::move(page));
    return mpCmdEnd;
}

void* cDraw::reserveCommand(uint32_t bytes) {
    // Records never straddle pages: a record that does not fit starts a new one.
    if (!mpCmd || uint64_t(mpCmdEnd - mpCmd) < bytes) {
        if (!allocCommandPage(bytes)) return nullptr;
    }
    void* at = mpCmd;
    mpCmd += bytes;
    return at;
}

void cDraw::beginParallel(cDraw* subs, uint32_t n) {
    if (!subs || n == 0) return;
    // Jobs record without a lock, so each one draws on memory of its own: a share of what
    // is left now, given back on the merge.
    const uint64_t share = mCommandMemoryLeft / n;
    for (uint32_t i = 0; i < n; ++i) {
        cDraw& s = subs[i];
        s.mPassPriority = mPassPriority;
        s.mViewportNo = mViewportNo;
        s.mDrawModeMask = mDrawModeMask;
        s.mSelectMask = mSelectMask;
        s.mSelectValue = mSelectValue;
        s.mRegionKey = mRegionKey;
        std::memcpy(s.mViewport, mViewport, sizeof(mViewport));
        s.mViewMatrix = mViewMatrix;
        s.mProjMatrix = mProjMatrix;
        s.mTargetDistance = mTargetDistance;
        s.mViewParam = mViewParam;
        s.mpPrevCamera = mpPrevCamera;
        s.mContextNo = i;
        s.mpCmd = s.mpCmdEnd = nullptr;
        s.mCommandMemoryLeft = share;
        s.mCalls.clear();
        s.mPages.clear();
    }
    mCommandMemoryLeft -= share * n;
}

void cDraw::endParallel(cDraw* subs, uint32_t n) {
    if (!subs) return;
    for (uint32_t i = 0; i < n; ++i) {
        cDraw& s = subs[i];
        mCalls.insert(mCalls.end(), std::make_move_iterator(s.mCalls.begin()), std::make_move_iterator(s.mCalls.end()));
        s.mCalls.clear();
        adoptPages(s);
        mCommandMemoryLeft += s.mCommandMemoryLeft;
        s.mCommandMemoryLeft = 0;
    }
}

void cDraw::adoptPages(cDraw& sub) {
    // The recorded commands live on in the context's pages.
    mPages.insert(mPages.end(), std::make_move_iterator(sub.mPages.begin()), std::make_move_iterator(sub.mPages.end()));
    sub.mPages.clear();
    sub.mpCmd = sub.mpCmdEnd = nullptr;
}
