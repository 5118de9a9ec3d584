// The renderer's settings: the application's settings items (the options of
// categories "GRAPHICS", "DISPLAY" and "CPU") and the renderer's property list.
// The configuration keys are read at device creation (sRender.cpp).
//
// A setter that needs new device objects only sets a bit of `mDeviceChange`;
// `applyDisplayChanges` makes them between two frames. Setters ignore values
// they cannot apply.

#include "engine/core/ZrPropertyList.h"
#include "engine/render/cDraw.h"
#include "engine/render/sRender.h"

namespace {

using P = ZrProperty;

sRender* renderOf(void* owner) { return static_cast<sRender*>(owner); }

const sApp::Entry kRenderHdrNames[] = {{"NONE", 0}, {"DEFAULT", 1}, {"FLOAT", 2}, {nullptr, 0}};
const sApp::Entry kRenderAltAntiAliasNames[] = {
    {"NONE", 0}, {"FXAA", 1}, {"FXAA3", 2}, {"FXAA3HQ", 3}, {nullptr, 0}};
const sApp::Entry kRenderAspectNames[] = {{"DEFAULT", 0}, {"4:3", 1}, {"16:9", 2}, {"16:10", 3}, {nullptr, 0}};
const sApp::Entry kRenderLightNames[] = {
    {"MONOCHROME_SPECULAR", 0}, {"APPROXIMATE_SPECULAR", 1}, {"SEPARATE_SPECULAR", 2}, {nullptr, 0}};
const sApp::Entry kRenderLightHdrNames[] = {
    {"INTEGER", 0}, {"FLOAT", 1}, {"FLOAT_PRECISION", 2}, {"INTEGER_LOG", 3}, {nullptr, 0}};

/// The items of the refresh rate and full screen change only while full screen is allowed.
bool renderFullScreenAllowed(void* owner) { return renderOf(owner)->mbFullScreenAllowed; }

/// A u32 accessor entry named `name` over `getter` and `setter`.
template <class G, class S>
P renderItemEntry(sRender* render, const char* name, G getter, S setter) {
    return P::accessor(name, P::TYPE_U32, 0, render, getter, setter);
}

/// A bool accessor entry.
template <class G, class S>
P renderSwitchEntry(sRender* render, const char* name, G getter, S setter) {
    return P::accessor(name, P::TYPE_BOOL, 0, render, getter, setter);
}

/// Sets `field` to `value` and `bit` of the pending changes when it differs.
template <class T>
void renderChange(sRender* render, T& field, T value, uint32_t bit) {
    if (field == value) return;
    field = value;
    render->requestChange(bit);
}

} // namespace

// --- setters ----------------------------------------------------------------------------------

void sRender::requestChange(uint32_t bits) { mDeviceChange |= bits; }

void sRender::setAntiAlias(uint32_t mode) {
    if (mode == mAntiAliasMode) return;
    for (const AntiAliasMode* m = mAntiAliasTable; m->mpName; ++m) {
        if (uint32_t(m->mValue) == mode) {
            mAntiAliasMode = mode;
            mDeviceChange |= CHANGE_ANTIALIAS;
            return;
        }
    }
}

void sRender::setSceneAttribute(uint32_t value) { renderChange(this, mSceneAttribute, value, CHANGE_SCENE); }

void sRender::setPresentWidth(uint32_t width) {
    if (width == 0) return;
    mPresentRect.mLeft = (mScreenSize.mWidth - int32_t(width)) / 2;
    mPresentRect.mRight = mPresentRect.mLeft + int32_t(width);
}

void sRender::setPresentHeight(uint32_t height) {
    if (height == 0) return;
    mPresentRect.mTop = (mScreenSize.mHeight - int32_t(height)) / 2;
    mPresentRect.mBottom = mPresentRect.mTop + int32_t(height);
}

void sRender::setGammaValue(float gamma) {
    mGamma = gamma;
    mbGammaPending = true;
}

float sRender::getRenderFps() const {
    if (mRenderTime == 0) return 0.01f;
    return float(1.0e9 / double(mRenderTime));
}

// --- settings items ---------------------------------------------------------------------------

void sRender::registerSettingsItems() {
    sApp* app = sApp::getInstance();
    if (!app) return;
    app->setCategoryText(sApp::CATEGORY_GRAPHICS | sApp::CATEGORY_DISPLAY, mCaps.mDescription);
    constexpr uint16_t kGraphics = sApp::CATEGORY_GRAPHICS;
    constexpr uint16_t kDisplay = sApp::CATEGORY_DISPLAY;

    P thread;
    thread.mName = "RenderingThread";
    thread.mType = P::TYPE_BOOL;
    thread.mpOwner = this;
    thread.mpLocation = &mParallelRendering;
    (void)app->addSwitchItem(sApp::CATEGORY_CPU, thread, nullptr);

    (void)app->addChoiceItem(
        kGraphics,
        renderItemEntry(this, "HDR", +[](void* o) -> uint32_t { return renderOf(o)->mHDRMode; },
                        // Fixed at creation.
                        +[](void*, uint32_t) {}),
        kRenderHdrNames, nullptr, nullptr);
    (void)app->addChoiceItem(
        kGraphics,
        renderItemEntry(this, "AntiAlias", +[](void* o) -> uint32_t { return renderOf(o)->mAntiAliasMode; },
                        +[](void* o, uint32_t v) { renderOf(o)->setAntiAlias(v); }),
        mAntiAliasTable, nullptr, nullptr);
    (void)app->addChoiceItem(
        kGraphics,
        renderItemEntry(this, "AltAntiAlias", +[](void* o) -> uint32_t { return renderOf(o)->mAltAntiAlias; },
                        +[](void* o, uint32_t v) { renderOf(o)->mAltAntiAlias = v; }),
        kRenderAltAntiAliasNames, nullptr, nullptr);
    (void)app->addChoiceItem(
        kDisplay,
        renderItemEntry(this, "Resolution", +[](void* o) -> uint32_t { return uint32_t(renderOf(o)->getResolution()); },
                        +[](void* o, uint32_t v) { renderOf(o)->setResolution(v); }),
        mResolutionList, nullptr, nullptr);
    (void)app->addChoiceItem(
        kDisplay,
        renderItemEntry(this, "Aspect", +[](void* o) -> uint32_t { return renderOf(o)->mAspect; },
                        +[](void* o, uint32_t v) { renderOf(o)->setAspect(v); }),
        kRenderAspectNames, nullptr, nullptr);
    (void)app->addChoiceItem(kGraphics,
                             renderItemEntry(
                                 this, "DeferredLightingLight",
                                 +[](void* o) -> uint32_t { return renderOf(o)->mDeferredLightingLight; },
                                 +[](void* o, uint32_t v) {
                                     renderChange(renderOf(o), renderOf(o)->mDeferredLightingLight, v, CHANGE_SCENE);
                                 }),
                             kRenderLightNames, nullptr, nullptr);
    (void)app->addChoiceItem(kGraphics,
                             renderItemEntry(
                                 this, "DeferredLightingHDR",
                                 +[](void* o) -> uint32_t { return renderOf(o)->mDeferredLightingHDR; },
                                 +[](void* o, uint32_t v) {
                                     renderChange(renderOf(o), renderOf(o)->mDeferredLightingHDR, v, CHANGE_SCENE);
                                 }),
                             kRenderLightHdrNames, nullptr, nullptr);
    (void)app->addChoiceItem(
        kDisplay,
        renderItemEntry(this, "RefreshRate",
                        +[](void* o) -> uint32_t { return uint32_t(renderOf(o)->getRefreshRateIndex()); },
                        +[](void* o, uint32_t v) { renderOf(o)->setRefreshRate(v); }),
        mRefreshRateList, nullptr, &renderFullScreenAllowed);
    (void)app->addSwitchItem(kGraphics,
                             renderSwitchEntry(
                                 this, "SLI", +[](void* o) -> uint8_t { return renderOf(o)->mbSLI ? 1 : 0; },
                                 +[](void* o, uint8_t v) { renderChange(renderOf(o), renderOf(o)->mbSLI, v != 0, CHANGE_GRAPHICS); }),
                             nullptr);
    (void)app->addSwitchItem(kGraphics,
                             renderSwitchEntry(
                                 this, "GodRay", +[](void* o) -> uint8_t { return renderOf(o)->mbGodRay ? 1 : 0; },
                                 +[](void* o, uint8_t v) {
                                     renderChange(renderOf(o), renderOf(o)->mbGodRay, v != 0, CHANGE_GRAPHICS);
                                 }),
                             nullptr);
    (void)app->addSwitchItem(kGraphics,
                             renderSwitchEntry(
                                 this, "Stereo", +[](void* o) -> uint8_t { return renderOf(o)->mbStereo ? 1 : 0; },
                                 +[](void* o, uint8_t v) {
                                     renderChange(renderOf(o), renderOf(o)->mbStereo, v != 0, CHANGE_GRAPHICS);
                                 }),
                             nullptr);
    (void)app->addSwitchItem(kDisplay,
                             renderSwitchEntry(
                                 this, "FullScreen", +[](void* o) -> uint8_t { return renderOf(o)->mbFullScreen ? 1 : 0; },
                                 +[](void* o, uint8_t v) { renderOf(o)->setFullScreen(v != 0); }),
                             &renderFullScreenAllowed);
    (void)app->addSwitchItem(kDisplay,
                             renderSwitchEntry(
                                 this, "VSYNC", +[](void* o) -> uint8_t { return renderOf(o)->mPresentInterval ? 1 : 0; },
                                 +[](void* o, uint8_t v) { renderOf(o)->mPresentInterval = v ? 1 : 0; }),
                             nullptr);
}

// --- property list ----------------------------------------------------------------------------

void sRender::createProperty(ZrPropertyList* list) {
    cSystem::createProperty(list);
    constexpr uint16_t kHeader = P::ATTR_NOSTORE | P::ATTR_HEADER;
    auto group = [&](const char* name) { list->addField(name, P::TYPE_GROUP, kHeader, this, nullptr); };
    auto groupEnd = [&] { list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr); };

    list->addAccessor("RenderFps", P::TYPE_F32, 0, this, +[](void* o) -> float { return renderOf(o)->getRenderFps(); },
                      // Measured, never set.
                      +[](void*, float) {});
    list->addField("mShowSafetyArea", P::TYPE_BOOL, 0, this, &mShowSafetyArea);

    group("Presentation");
    list->addAccessor("PresentInterval", P::TYPE_U32, 0, this,
                      +[](void* o) -> uint32_t { return renderOf(o)->mPresentInterval; },
                      +[](void* o, uint32_t v) { renderOf(o)->setPresentInterval(v); });
    list->addAccessor("PresentThreshold", P::TYPE_U32, 0, this,
                      +[](void* o) -> uint32_t { return renderOf(o)->mPresentThreshold; }, +[](void*, uint32_t) {});
    list->addAccessor("PresentWidth", P::TYPE_U32, 0, this,
                      +[](void* o) -> uint32_t {
                          const Rect& r = renderOf(o)->mPresentRect;
                          return uint32_t(r.mRight - r.mLeft);
                      },
                      +[](void* o, uint32_t v) { renderOf(o)->setPresentWidth(v); });
    list->addAccessor("PresentHeight", P::TYPE_U32, 0, this,
                      +[](void* o) -> uint32_t {
                          const Rect& r = renderOf(o)->mPresentRect;
                          return uint32_t(r.mBottom - r.mTop);
                      },
                      +[](void* o, uint32_t v) { renderOf(o)->setPresentHeight(v); });
    list->addField("mPresentRect", P::TYPE_RECT, 0, this, &mPresentRect);
    list->addAccessor("ScaleMode", P::TYPE_U32, 0, this, +[](void* o) -> uint32_t { return renderOf(o)->mScaleMode; },
                      +[](void* o, uint32_t v) { renderOf(o)->setScaleMode(v); });
    list->addAccessor("Gamma", P::TYPE_F32, 0, this, +[](void* o) -> float { return renderOf(o)->mGamma; },
                      +[](void* o, float v) { renderOf(o)->setGammaValue(v); });
    list->addField("mSRGBEnable", P::TYPE_BOOL, 0, this, &mSRGBEnable);
    list->addField("mDisplaySize", P::TYPE_SIZE, 0, this, &mDisplaySize);
    list->addField("mBackBufferSize", P::TYPE_SIZE, 0, this, &mBackBufferSize);
    list->addField("mFrameSkip", P::TYPE_BOOL, 0, this, &mFrameSkip);
    groupEnd();

    group("Scene");
    list->addField("mScreenSize", P::TYPE_SIZE, 0, this, &mScreenSize);
    list->addAccessor("HDREmphasis", P::TYPE_F32, 0, this, +[](void* o) -> float { return renderOf(o)->mHDREmphasis; },
                      +[](void* o, float v) { renderOf(o)->mHDREmphasis = v; });
    list->addAccessor("HalfLambertBlendCoeff", P::TYPE_F32, 0, this,
                      +[](void* o) -> float { return renderOf(o)->mHalfLambertBlendCoeff; },
                      +[](void* o, float v) { renderOf(o)->mHalfLambertBlendCoeff = v; });
    list->addAccessor("SceneAttribute", P::TYPE_U32, 0, this,
                      +[](void* o) -> uint32_t { return renderOf(o)->mSceneAttribute; },
                      +[](void* o, uint32_t v) { renderOf(o)->setSceneAttribute(v); });
    groupEnd();

    group("DeferredLighting");
    list->addField("mDeferredLightingHybridLighting", P::TYPE_BOOL, 0, this, &mDeferredLightingHybridLighting);
    list->addField("mDeferredLightingForcedForwardRendering", P::TYPE_BOOL, 0, this,
                   &mDeferredLightingForcedForwardRendering);
    list->addAccessor("DeferredLightingNormalType", P::TYPE_U32, 0, this,
                      +[](void* o) -> uint32_t { return renderOf(o)->mDeferredLightingNormalType; },
                      +[](void* o, uint32_t v) { renderOf(o)->mDeferredLightingNormalType = v; });
    list->addAccessor("DeferredLightingTransparentType", P::TYPE_U32, 0, this,
                      +[](void* o) -> uint32_t { return renderOf(o)->mDeferredLightingTransparentType; },
                      +[](void* o, uint32_t v) {
                          renderChange(renderOf(o), renderOf(o)->mDeferredLightingTransparentType, v, CHANGE_SCENE);
                      });
    list->addField("mDeferredLightingDiffuseLuminanceThreshold", P::TYPE_F32, 0, this,
                   &mDeferredLightingDiffuseLuminanceThreshold);
    list->addField("mDeferredLightingFadeOutLighting", P::TYPE_BOOL, 0, this, &mDeferredLightingFadeOutLighting);
    list->addAccessor("DeferredLightingFadeOutLightinDistance", P::TYPE_F32, 0, this,
                      +[](void* o) -> float { return renderOf(o)->mDeferredLightingFadeOutLightingDistance; },
                      +[](void* o, float v) {
                          // Written so that NaN is refused too.
                          if (v > 0.0f) renderOf(o)->mDeferredLightingFadeOutLightingDistance = v;
                      });
    list->addField("mDeferredLightingLodThreshold", P::TYPE_F32, 0, this, &mDeferredLightingLodThreshold);
    list->addField("mTangentRendering", P::TYPE_BOOL, 0, this, &mTangentRendering);
    groupEnd();

    group("DrawProfile");
    list->addField("mDraw", P::TYPE_CLASS, 0, this, mpDraw.get());
    groupEnd();

    group("DrawBuffer");
    list->addAccessor("mDrawBufferPt", P::TYPE_S32, P::ATTR_READONLY | P::ATTR_NOSTORE, this,
                      +[](void* o) -> uint32_t { return renderOf(o)->mDrawBufferPt.load(); }, nullptr);
    list->addAccessor("mDrawBufferSize", P::TYPE_U32, P::ATTR_READONLY | P::ATTR_NOSTORE, this,
                      +[](void* o) -> uint32_t { return renderOf(o)->mDrawBufferSize.load(); }, nullptr);
    list->addAccessor("mTempVertexBufPt", P::TYPE_S32, P::ATTR_READONLY | P::ATTR_NOSTORE, this,
                      +[](void* o) -> uint32_t { return renderOf(o)->mTempVertexBufPt.load(); }, nullptr);
    list->addAccessor("mTempVertexBufSize", P::TYPE_U32, P::ATTR_READONLY | P::ATTR_NOSTORE, this,
                      +[](void* o) -> uint32_t { return renderOf(o)->mTempVertexBufSize.load(); }, nullptr);
    list->addAccessor("mTempIndexBufPt", P::TYPE_S32, P::ATTR_READONLY | P::ATTR_NOSTORE, this,
                      +[](void* o) -> uint32_t { return renderOf(o)->mTempIndexBufPt.load(); }, nullptr);
    list->addAccessor("mTempIndexBufSize", P::TYPE_U32, P::ATTR_READONLY | P::ATTR_NOSTORE, this,
                      +[](void* o) -> uint32_t { return renderOf(o)->mTempIndexBufSize.load(); }, nullptr);
    groupEnd();

    group("RenderingMode");
    list->addField("mDynamicTrans", P::TYPE_BOOL, 0, this, &mDynamicTrans);
    list->addField("mParallelTrans", P::TYPE_BOOL, 0, this, &mParallelTrans);
    list->addField("mParallelRendering", P::TYPE_BOOL, 0, this, &mParallelRendering);
    list->addField("mDisableRendering", P::TYPE_BOOL, 0, this, &mDisableRendering);
    list->addField("mConnectDrawCall", P::TYPE_BOOL, 0, this, &mConnectDrawCall);
    list->addField("mPersRate", P::TYPE_F32, 0, this, &mPersRate);
    list->addField("mSkinningBorder", P::TYPE_U32, 0, this, &mSkinningBorder);
    list->addField("mFeatureLevel", P::TYPE_S32, 0, this, &mFeatureLevel);
    list->addField("mMipLODBias", P::TYPE_F32, 0, this, &mMipLODBias);
    groupEnd();

    group("FrameCache");
    list->addField("mpFrameCacheBuffer", P::TYPE_CLASSREF, P::ATTR_READONLY | P::ATTR_NOSTORE, this,
                   &mpFrameCacheBuffer);
    list->addEvent("Begin Cache", this, +[](void* o) { renderOf(o)->beginFrameCache(); });
    list->addEvent("End Cache", this, +[](void* o) { renderOf(o)->endFrameCache(); });
    groupEnd();
}
