#include "engine/app/sCamera.h"

#include "engine/app/sUnit.h"
#include "engine/app/sVibration.h"
#include "engine/app/uCamera.h"
#include "engine/core/ZrCrc32.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/render/cDraw.h"
#include "engine/render/sRender.h"
#include "engine/render/scene/rTexture.h"
#include "engine/render/scene/sOccluder.h"
#include "engine/render/scene/sScene.h"

#include <cmath>
#include <cstring>
#include <vector>

ZR_DTI_DEFINE(sCamera, cSystem, 0)
ZR_DTI_DEFINE(sCamera::Viewport, ZrObject, 0)

sCamera* sCamera::spInstance = nullptr;

namespace {
using P = ZrProperty;

/// The plane with normal `n` (normalised unless shorter than 2^-23) through `p`.
ZrVector4 planeThrough(ZrVector3 n, const ZrVector3& p) {
    n = n.normalized();
    return ZrVector4(n.x, n.y, n.z, -n.dot(p));
}
} // namespace

// --- viewports -------------------------------------------------------------------------------

void sCamera::Viewport::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    constexpr uint16_t kHeader = P::ATTR_NOSTORE | P::ATTR_HEADER;
    list->addField("mNo", P::TYPE_U8, P::ATTR_READONLY | P::ATTR_NOSTORE, this, &mNo);
    list->addField("Scene", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addField("mVisible", P::TYPE_BOOL, 0, this, &mVisible);
    list->addField("mDisplay", P::TYPE_U8, 0, this, &mDisplay);
    list->addField("mPriority", P::TYPE_U8, 0, this, &mPriority);
    list->addField("mMode", P::TYPE_U8, 0, this, &mMode);
    list->addField("mRegion", P::TYPE_RECT, 0, this, &mRegion);
    list->addField("mpCamera", P::TYPE_CLASSREF, P::ATTR_REFERENCE, this, &mpCamera);
    ZrProperty texture;
    list->addCopy(texture.initCustom(this, "mpSceneTexture", "resource", &mpSceneTexture, 0, 0));
    list->addField("Debug", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addField("mpTestCamera", P::TYPE_CLASSREF, P::ATTR_REFERENCE, this, &mpTestCamera);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
}

void sCamera::Viewport::updateRegion() {
    if (!mpOwner) return;
    mpOwner->refreshScreenRect();
    ZrRect base = mpOwner->mScreenRect;
    if (mpSceneTexture)
        base = {0, 0, static_cast<int32_t>(mpSceneTexture->getWidth()), static_cast<int32_t>(mpSceneTexture->getHeight())};
    // Integer midpoints, divided toward zero.
    const int32_t mx = (base.left + base.right) / 2;
    const int32_t my = (base.top + base.bottom) / 2;
    switch (mMode) {
    case MODE_FULL: mRegion = base; break;
    case MODE_TOP: mRegion = {base.left, base.top, base.right, my}; break;
    case MODE_BOTTOM: mRegion = {base.left, my, base.right, base.bottom}; break;
    case MODE_LEFT: mRegion = {base.left, base.top, mx, base.bottom}; break;
    case MODE_RIGHT: mRegion = {mx, base.top, base.right, base.bottom}; break;
    case MODE_TOP_LEFT: mRegion = {base.left, base.top, mx, my}; break;
    case MODE_BOTTOM_LEFT: mRegion = {base.left, my, mx, base.bottom}; break;
    case MODE_TOP_RIGHT: mRegion = {mx, base.top, base.right, my}; break;
    case MODE_BOTTOM_RIGHT: mRegion = {mx, my, base.right, base.bottom}; break;
    default: break; // custom and tile regions stay as they were set
    }
}

void sCamera::Viewport::updateFrustum() {
    if (!mpCamera) return;
    const ZrMatrix44& v = mViewMatrix;
    const ZrMatrix44& p = mProjMatrix;
    const ZrVector3 r(v.m[0][0], v.m[1][0], v.m[2][0]);
    const ZrVector3 u(v.m[0][1], v.m[1][1], v.m[2][1]);
    const ZrVector3 b(v.m[0][2], v.m[1][2], v.m[2][2]);
    const ZrVector3 eye = uCamera::eyeOf(v);
    const float n = mpCamera->mNearPlane;
    const float f = mpCamera->mFarPlane;
    const float hw = n / p.m[0][0];
    const float hh = n / p.m[1][1];
    const ZrVector3 centre = eye - b * n;
    const ZrVector3 tl = centre - r * hw + u * hh;
    const ZrVector3 tr = centre + r * hw + u * hh;
    const ZrVector3 bl = centre - r * hw - u * hh;
    const ZrVector3 br = centre + r * hw - u * hh;
    // Each side through the eye and two adjacent corners; the order of the cross product
    // makes the normal point into the frustum.
    mPlane[PLANE_TOP] = planeThrough((tl - eye).cross(tr - eye), tl);
    mPlane[PLANE_LEFT] = planeThrough((bl - eye).cross(tl - eye), bl);
    mPlane[PLANE_BOTTOM] = planeThrough((br - eye).cross(bl - eye), br);
    mPlane[PLANE_RIGHT] = planeThrough((tr - eye).cross(br - eye), tr);
    const ZrVector3 front = -b;
    mPlane[PLANE_NEAR] = ZrVector4(front.x, front.y, front.z, -front.dot(centre));
    const ZrVector3 far = eye - b * f;
    mPlane[PLANE_FAR] = ZrVector4(b.x, b.y, b.z, -b.dot(far));
}

namespace {
/// (1 - f) a + f b, element by element.
ZrMatrix44 mix(const ZrMatrix44& a, const ZrMatrix44& b, float f) {
    ZrMatrix44 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = (1.0f - f) * a.m[i][j] + f * b.m[i][j];
    return r;
}
} // namespace

bool sCamera::Viewport::apply(cDraw* context) {
    if (!mVisible || !context || !mpOwner) return false;
    updateRegion();
    const sCamera& owner = *mpOwner;
    const ZrRect rect = mMode == MODE_TILE ? owner.mScreenRect : mRegion;

    const float f = owner.mMatrixBlend;
    const ZrMatrix44 view = f > 0 ? mix(mViewMatrix, mPrevViewMatrix, f) : mViewMatrix;
    ZrMatrix44 proj = f > 0 ? mix(mProjMatrix, mPrevProjMatrix, f) : mProjMatrix;

    // The pixel offset as a clip-space shift: one pixel is 2 / size of the [-1, 1] range.
    // A rectangle without width or height takes no shift rather than a division by zero.
    const int32_t w = rect.right - rect.left;
    const int32_t h = rect.bottom - rect.top;
    ZrMatrix44 shift;
    shift.m[3][0] = w != 0 ? 2.0f * owner.mPixelOffset.x / float(w) : 0.0f;
    shift.m[3][1] = h != 0 ? 2.0f * owner.mPixelOffset.y / float(h) : 0.0f;
    proj = proj * shift;

    const float targetDistance = mpCamera ? (mpCamera->mCameraPos - mpCamera->mTargetPos).length() : 100.0f;
    const int32_t r[4] = {rect.left, rect.top, rect.right, rect.bottom};
    context->setCamera(view, proj, r, targetDistance);
    if (sScene* scene = sScene::getInstance()) {
        scene->applyViewUnit(context);
        scene->applyPassUnit(context, 1);
    }

    // The previous frame's camera for reprojection: view x projection, view, projection.
    // Without command memory the block is left out and the viewport is drawn all the same.
    constexpr uint32_t kBytes = (cDraw::PREV_CAMERA_WORDS * 4 + 15) & ~15u;
    if (auto* block = static_cast<float*>(context->reserveCommand(kBytes))) {
        const ZrMatrix44 prevViewProj = mPrevViewMatrix * mPrevProjMatrix;
        std::memcpy(block, prevViewProj.m, 64);
        std::memcpy(block + 16, mPrevViewMatrix.m, 64);
        std::memcpy(block + 32, mPrevProjMatrix.m, 64);
        context->mpPrevCamera = block;
    }
    return true;
}

// --- system ----------------------------------------------------------------------------------

sCamera::sCamera() {
    spInstance = this;
    for (uint32_t i = 0; i < VIEWPORT_NUM; ++i) {
        Viewport& vp = mViewport[i];
        vp.mNo = static_cast<uint8_t>(i);
        vp.mPriority = static_cast<uint8_t>(7 - i);
        vp.mVisible = i == 0;
        vp.mpOwner = this;
    }
    refreshScreenRect();
    mVirtualRect = {mScreenRect.left * 2, mScreenRect.top * 2, mScreenRect.right * 2, mScreenRect.bottom * 2};
}

sCamera::~sCamera() {
    for (Viewport& vp : mViewport) {
        if (vp.mpSceneTexture) cResource::release(vp.mpSceneTexture);
        vp.mpSceneTexture = nullptr;
    }
    if (spInstance == this) spInstance = nullptr;
}

void sCamera::refreshScreenRect() {
    const sRender* render = sRender::getInstance();
    if (render && render->mScreenSize.mWidth != 0 && render->mScreenSize.mHeight != 0)
        mScreenRect = {0, 0, render->mScreenSize.mWidth, render->mScreenSize.mHeight};
}

void sCamera::setContextViewport(cDraw* context, const ZrRect& rect) {
    if (!context) return;
    context->mViewport[0] = rect.left;
    context->mViewport[1] = rect.top;
    context->mViewport[2] = rect.right;
    context->mViewport[3] = rect.bottom;
}

void sCamera::createProperty(ZrPropertyList* list) {
    cSystem::createProperty(list);
    constexpr uint16_t kHeader = P::ATTR_NOSTORE | P::ATTR_HEADER;
    list->addField("Viewport", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addField("mViewport", P::TYPE_CLASS, P::ATTR_ARRAY, this, mViewport, VIEWPORT_NUM);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("ClearColor", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addField("mBGColor", P::TYPE_COLOR, 0, this, &mBGColor);
    list->addField("mBlankColor", P::TYPE_COLOR, 0, this, &mBlankColor);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("mVirtualRect", P::TYPE_RECT, 0, this, &mVirtualRect);
    list->addField("mPause", P::TYPE_BOOL, 0, this, &mPause);
}

void sCamera::reset() {
    for (uint32_t i = 0; i < VIEWPORT_NUM; ++i) {
        Viewport& vp = mViewport[i];
        vp.mpCamera = nullptr;
        vp.mVisible = false;
        vp.mMode = MODE_FULL;
        if (vp.mpSceneTexture) cResource::release(vp.mpSceneTexture);
        vp.mpSceneTexture = nullptr;
        vp.mPriority = static_cast<uint8_t>(7 - i);
    }
    mViewport[0].mVisible = true;
    mBGColor = ZrColor(0x40, 0x40, 0x40, 0xFF);
    mBlankColor = ZrColor(0x68, 0x66, 0x60, 0xFF);
}

void sCamera::setCamera(uint32_t index, uCamera* camera) {
    if (index >= VIEWPORT_NUM) return;
    lock();
    mViewport[index].mpCamera = camera;
    unlock();
}

void sCamera::setViewportMode(uint32_t index, uint8_t mode) {
    if (index >= VIEWPORT_NUM) return;
    lock();
    mViewport[index].mMode = mode;
    unlock();
}

ZrMatrix44 sCamera::makeTileMatrix(const ZrRect& vr, const ZrRect& region) {
    const float w = float(vr.right - vr.left);
    const float h = float(vr.bottom - vr.top);
    const float sx = w / float(region.right - region.left);
    const float sy = h / float(region.bottom - region.top);
    ZrMatrix44 t;
    t.m[0][0] = sx;
    t.m[1][1] = sy;
    t.m[3][0] = (0.5f - float(region.left) / w) * sx * 2.0f - 1.0f;
    t.m[3][1] = 1.0f - (0.5f - float(region.top) / h) * sy * 2.0f;
    return t;
}

void sCamera::move() {
    const bool keepPrevious = !sUnit::isFrameRunning() || mPause;
    for (Viewport& vp : mViewport) {
        vp.updateRegion();
        if (vp.mpCamera) vp.mpCamera->mAspect = 16.0f / 9.0f;
        if (!keepPrevious) {
            vp.mPrevViewMatrix = vp.mViewMatrix;
            vp.mPrevProjMatrix = vp.mProjMatrix;
        }
        uCamera* camera = vp.mpCamera;
        if (!camera) {
            vp.mViewMatrix = ZrMatrix44::identity();
            vp.mProjMatrix = ZrMatrix44::identity();
            continue;
        }
        // A viewport that the vibration system shakes takes its shaken view.
        sVibration* vibration = sVibration::getInstance();
        const uint32_t no = uint32_t(&vp - mViewport);
        if (vibration && vibration->mCameraVibrationEnable && vibration->getCameraOutput(no).mActive)
            vibration->getShakenView(no, camera, &vp.mViewMatrix);
        else
            vp.mViewMatrix = camera->getViewMatrix();
        vp.mProjMatrix = camera->getProjMatrix();
        if (vp.mMode == MODE_TILE) vp.mProjMatrix = vp.mProjMatrix * makeTileMatrix(mVirtualRect, vp.mRegion);
        if (camera->isAlive()) {
            vp.updateFrustum();
        } else {
            // An ended camera is dropped; the viewport shows identity matrices from the next frame.
            lock();
            vp.mpCamera = nullptr;
            unlock();
        }
    }
}

void sCamera::updateFrustum(uCamera* camera) {
    if (!camera || !camera->isAlive()) return;
    lock();
    for (Viewport& vp : mViewport) {
        if (vp.mpCamera == camera) vp.updateFrustum();
    }
    unlock();
}

bool sCamera::isInFrustumSphere(uint32_t index, const ZrVector3& c, float radius) const {
    if (index >= VIEWPORT_NUM || !mViewport[index].mpCamera) return false;
    for (const ZrVector4& p : mViewport[index].mPlane) {
        if (p.x * c.x + p.y * c.y + p.z * c.z + p.w < -radius) return false;
    }
    return true;
}

bool sCamera::isInFrustumAABB(uint32_t index, const ZrVector3& min, const ZrVector3& max) const {
    if (index >= VIEWPORT_NUM || !mViewport[index].mpCamera) return false;
    const ZrVector3 m = (min + max) * 0.5f;
    const ZrVector3 e = max - m;
    for (const ZrVector4& p : mViewport[index].mPlane) {
        const float reach = std::fabs(p.x) * e.x + std::fabs(p.y) * e.y + std::fabs(p.z) * e.z;
        if (p.x * m.x + p.y * m.y + p.z * m.z + p.w + reach < 0) return false;
    }
    return true;
}

// --- drawing ---------------------------------------------------------------------------------

void sCamera::clearBlankArea(cDraw* context, const ZrRect& screen) {
    if (!context) return;
    // Cut every viewport drawn on the screen out of the screen. Each cut gives up to four
    // pieces per piece; the lists grow as needed, so no piece is ever dropped.
    std::vector<ZrRect> pieces{screen};
    std::vector<ZrRect> next;
    for (const Viewport& vp : mViewport) {
        if (!vp.mVisible || vp.mpSceneTexture) continue;
        const ZrRect& cut = vp.mRegion;
        next.clear();
        for (const ZrRect& piece : pieces) {
            ZrRect out[4];
            const int32_t n = ZrRect::subtract(piece, cut, out);
            next.insert(next.end(), out, out + n);
        }
        pieces.swap(next);
    }
    const ZrVector4 c = ZrColor::toFloat4(mBlankColor);
    const float color[4] = {c.x, c.y, c.z, c.w};
    for (const ZrRect& piece : pieces) {
        if (piece.right <= piece.left || piece.bottom <= piece.top) continue;
        const int32_t r[4] = {piece.left, piece.top, piece.right, piece.bottom};
        context->setViewport(r);
        context->clear(0x0F, color, 1.0f, 0);
    }
}

void sCamera::drawViewports(cDraw* context, nDraw::Scene* defaultTarget, uint32_t display) {
    if (!context) return;
    if (defaultTarget) defaultTarget->mClearColor = mBGColor;
    if (sOccluder* occluders = sOccluder::getInstance()) occluders->reset();
    for (Viewport& vp : mViewport) {
        if (!vp.mVisible || vp.mDisplay != display) continue;
        context->setPass(0, false);
        context->setPriority(vp.mPriority);
        context->mViewportNo = vp.mNo;
        if (!vp.apply(context)) continue;
        // The region's 16 bytes (left, top, right, bottom) key the viewport's commands.
        context->mRegionKey = calcCrc32Buffer(&vp.mRegion, sizeof(vp.mRegion), 0xFFFFFFFFu);
        if (vp.mpSceneTexture) {
            vp.mSceneTarget.mpColorTarget = vp.mpSceneTexture->getTexture();
            context->beginScene(&vp.mSceneTarget, 1, vp.mpSceneTexture->getPath());
        } else {
            context->beginScene(defaultTarget, 1, "Scene");
        }
        if (sUnit* units = sUnit::getInstance()) units->draw(context);
        context->endTag();
    }
}
