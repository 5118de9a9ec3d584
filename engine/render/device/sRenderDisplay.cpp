// Display modes, the rendering size and display changes of the renderer.
//
// Requests (the application's `setScreenMode`, the settings' setters) only
// set bits of `mDeviceChange`; while any bit is set nothing is recorded or
// executed. `applyDisplayChanges`, on the game thread between two frames,
// finishes the frame in flight, drops the back-buffer targets, resizes or
// switches the swap chains, places the windows and makes the targets again.
//
// Sizes: `mBackBufferSize` is what was asked for (the window's client size or
// a mode); `mScreenSize`, what the game renders at, follows from it by the
// aspect rule (`calcScreenSize`); `mPresentRect` is where the picture lands in
// the back buffer.

#include "engine/app/sCamera.h"
#include "engine/core/ZrLog.h"
#include "engine/render/sRender.h"
#include "engine/render/resource/nDrawExternalRegion.h"
#include "platform/window/ZrPlatformWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

/// The most modes taken from an output in one enumeration; the records keep MODE_NUM.
constexpr uint32_t kRenderModeQueryMax = 4096;

/// Refresh names read as their integer part ("59.94Hz" is 59).
int32_t renderRefreshNameValue(const char* name) { return static_cast<int32_t>(std::strtol(name, nullptr, 10)); }

/// The refresh name of `rate`, as the records carry it.
void renderRefreshName(float rate, char (&out)[16]) { std::snprintf(out, sizeof(out), "%.2fHz", double(rate)); }

} // namespace

// --- modes ------------------------------------------------------------------------------------

void sRender::enumerateDisplayModes() {
    mModeNum = 0;
    mLostModeNum = 0;
    std::vector<ZrGpuModeDesc> described;
    // Display 0's output lists the modes; without one, or when it lists none (a headless
    // device), the three defaults stand in, so that the window's size has a name.
    if (mDisplayNum > 0 && mDisplay[0].mbOutput) {
        uint32_t count = 0;
        const uint32_t code = mpDevice->getDisplayModeList(0, ZrGpuFormat::R8G8B8A8_UNORM, 0, &count, nullptr);
        checkResult(code, "poutput->GetDisplayModeList( format , flags , &modenum, NULL)");
        if (code == ZrGpuDevice::OK && count > 0) {
            // The count is the device's word: bounded before anything is allocated for it.
            if (count > kRenderModeQueryMax) {
                mLostModeNum += count - kRenderModeQueryMax;
                count = kRenderModeQueryMax;
            }
            described.resize(count);
            const uint32_t listed =
                mpDevice->getDisplayModeList(0, ZrGpuFormat::R8G8B8A8_UNORM, 0, &count, described.data());
            // More than asked for is not a failure: the first `count` are kept.
            if (listed != ZrGpuDevice::DXGI_ERROR_MORE_DATA)
                checkResult(listed, "poutput->GetDisplayModeList( format , flags , &modenum, pdesc)");
            described.resize(listed == ZrGpuDevice::OK || listed == ZrGpuDevice::DXGI_ERROR_MORE_DATA
                                 ? std::min<size_t>(count, described.size())
                                 : 0);
        }
    }
    if (described.empty()) {
        static constexpr uint32_t kDefaults[3][2] = {{800, 600}, {1024, 768}, {1280, 720}};
        for (const auto& d : kDefaults) {
            ZrGpuModeDesc m;
            m.mWidth = d[0];
            m.mHeight = d[1];
            m.mRefreshNumerator = 60;
            m.mRefreshDenominator = 1;
            described.push_back(m);
        }
    }

    for (const ZrGpuModeDesc& m : described) {
        // At most 16:9: width / height compared exactly (width x 9 against height x 16), so
        // that 2048 x 1080 is as wide as it looks. Widths a multiple of 8, at least 640 x 480.
        if (m.mHeight == 0 || uint64_t(m.mWidth) * 9 > uint64_t(m.mHeight) * 16) continue;
        if ((m.mWidth & 7) != 0 || m.mWidth < 640 || m.mHeight < 480) continue;
        if (mModeNum >= MODE_NUM) {
            ++mLostModeNum;
            continue;
        }
        DisplayMode& r = mModes[mModeNum++];
        r = DisplayMode();
        r.mWidth = m.mWidth;
        r.mHeight = m.mHeight;
        r.mRefreshRate =
            m.mRefreshDenominator ? std::round(double(m.mRefreshNumerator) / double(m.mRefreshDenominator)) : 0.0f;
        r.mFormat = m.mFormat;
        r.mRefreshNumerator = m.mRefreshNumerator;
        r.mRefreshDenominator = m.mRefreshDenominator;
        r.mScanlineOrdering = m.mScanlineOrdering;
        r.mScaling = m.mScaling;
        std::snprintf(r.mName, sizeof(r.mName), "%ux%u", m.mWidth, m.mHeight);
        renderRefreshName(r.mRefreshRate, r.mRefreshName);
    }
    if (mLostModeNum) ZrLog::print("sRender : %u display modes past the %u kept.\n", mLostModeNum, MODE_NUM);

    // The name lists, without modes of 5120 pixels wide or 2980 high and above.
    uint32_t resolutions = 0;
    uint32_t rates = 0;
    for (uint32_t i = 0; i < mModeNum; ++i) {
        const DisplayMode& r = mModes[i];
        if (r.mWidth >= 5120 || r.mHeight >= 2980) continue;
        bool known = false;
        for (uint32_t k = 0; k < resolutions && !known; ++k) known = std::strcmp(mResolutionList[k].mpName, r.mName) == 0;
        if (!known && resolutions < MODE_NUM) {
            mResolutionList[resolutions] = {r.mName, int32_t(resolutions)};
            ++resolutions;
        }
        known = false;
        for (uint32_t k = 0; k < rates && !known; ++k) known = std::strcmp(mRefreshRateList[k].mpName, r.mRefreshName) == 0;
        if (!known && rates < REFRESH_NAME_NUM) {
            mRefreshRateList[rates] = {r.mRefreshName, int32_t(rates)};
            ++rates;
        }
    }
    mResolutionList[resolutions] = NameEntry();
    mRefreshRateList[rates] = NameEntry();

    // A rate that no mode has becomes the first listed one.
    if (rates > 0) {
        char current[16];
        renderRefreshName(mRefreshRate, current);
        bool listed = false;
        for (uint32_t k = 0; k < rates && !listed; ++k) listed = std::strcmp(mRefreshRateList[k].mpName, current) == 0;
        if (!listed) mRefreshRate = std::strtof(mRefreshRateList[0].mpName, nullptr);
    }

    // Ascending by the names' integer values; the values stay the positions.
    for (uint32_t k = 0; k + 1 < rates;) {
        if (renderRefreshNameValue(mRefreshRateList[k + 1].mpName) < renderRefreshNameValue(mRefreshRateList[k].mpName)) {
            std::swap(mRefreshRateList[k].mpName, mRefreshRateList[k + 1].mpName);
            k = 0;
        } else {
            ++k;
        }
    }
}

const sRender::DisplayMode* sRender::findDisplayMode(int32_t width, int32_t height) const {
    if (mModeNum == 0) return nullptr;
    char rate[16];
    renderRefreshName(mRefreshRate, rate);
    for (uint32_t i = 0; i < mModeNum; ++i) {
        const DisplayMode& r = mModes[i];
        if (int64_t(r.mWidth) == width && int64_t(r.mHeight) == height && std::strcmp(r.mRefreshName, rate) == 0)
            return &r;
    }
    // The nearest by size, then by rate: unsigned 32-bit scores, the earlier record on a tie.
    const DisplayMode* best = nullptr;
    uint32_t bestScore = 0;
    for (uint32_t i = 0; i < mModeNum; ++i) {
        const DisplayMode& r = mModes[i];
        const uint32_t dw = r.mWidth - uint32_t(width);
        const uint32_t dh = r.mHeight - uint32_t(height);
        const float dr = r.mRefreshRate - mRefreshRate;
        const float rateScore = 4.0f * dr * dr;
        // A rate difference past the 32-bit range scores the most.
        const uint32_t rateWord = rateScore < 4294967040.0f ? uint32_t(rateScore) : 0xFFFFFFFFu;
        const uint32_t score = (dw * dw + dh * dh) * 256u + rateWord;
        if (!best || score < bestScore) {
            best = &r;
            bestScore = score;
        }
    }
    return best;
}

sRender::Size sRender::calcScreenSize(const Size& backBuffer, uint32_t aspect) {
    const int32_t w = backBuffer.mWidth;
    const int32_t h = backBuffer.mHeight;
    // numerator : denominator of width to height.
    int32_t num = 0, den = 0;
    switch (aspect) {
    case ASPECT_4_3: num = 4, den = 3; break;
    case ASPECT_16_9: num = 16, den = 9; break;
    case ASPECT_16_10: num = 16, den = 10; break;
    default: return backBuffer;
    }
    const int32_t height = int32_t(int64_t(den) * w / num);
    if (height <= h) return {w, height};
    return {int32_t((int64_t(num) * h / den) & ~int64_t(7)), h};
}

// --- requests ---------------------------------------------------------------------------------

void sRender::setScreenMode(bool fullScreen, const Size& size, bool force) {
    if (!force && !isPresentable()) return;
    if (!mbFullScreenAllowed) fullScreen = false;
    mBackBufferSize = size;
    mScreenSize = calcScreenSize(size, mAspect);
    mDeviceChange |= CHANGE_RESIZE;
    if (fullScreen != mbFullScreen || force) {
        mbFullScreen = fullScreen;
        mDeviceChange |= CHANGE_FULLSCREEN;
        if (!fullScreen) mDeviceChange &= ~CHANGE_REFRESH;
    }
}

void sRender::setFullScreen(bool on) {
    if (!mbFullScreenAllowed) on = false;
    if (on == mbFullScreen) return;
    setScreenMode(on, mBackBufferSize, false);
}

int32_t sRender::getResolution() const {
    char name[64];
    std::snprintf(name, sizeof(name), "%dx%d", mBackBufferSize.mWidth, mBackBufferSize.mHeight);
    for (uint32_t k = 0; mResolutionList[k].mpName; ++k) {
        if (std::strcmp(mResolutionList[k].mpName, name) == 0) return mResolutionList[k].mValue;
    }
    // A size no mode has (a window dragged to another size) answers the nearest listed
    // one: a value without a name would be written to the settings file as "Unknown",
    // which reads back as no size at all.
    const DisplayMode* nearest = nullptr;
    uint64_t best = 0;
    for (uint32_t i = 0; i < mModeNum; ++i) {
        // Only sizes the list names (it leaves out the largest).
        if (mModes[i].mWidth >= 5120 || mModes[i].mHeight >= 2980) continue;
        const int64_t dw = int64_t(mModes[i].mWidth) - mBackBufferSize.mWidth;
        const int64_t dh = int64_t(mModes[i].mHeight) - mBackBufferSize.mHeight;
        const uint64_t d = uint64_t(dw * dw + dh * dh);
        if (!nearest || d < best) {
            nearest = &mModes[i];
            best = d;
        }
    }
    if (!nearest) return -1;
    for (uint32_t k = 0; mResolutionList[k].mpName; ++k) {
        if (std::strcmp(mResolutionList[k].mpName, nearest->mName) == 0) return mResolutionList[k].mValue;
    }
    return -1;
}

void sRender::setResolution(uint32_t index) {
    if (index > MODE_NUM || !isPresentable()) return;
    // Only an index of the list names a size.
    for (uint32_t k = 0; k < index; ++k) {
        if (!mResolutionList[k].mpName) return;
    }
    const char* name = mResolutionList[index].mpName;
    if (!name) return;
    const DisplayMode* mode = nullptr;
    for (uint32_t i = 0; i < mModeNum; ++i) {
        if (std::strcmp(mModes[i].mName, name) == 0) mode = &mModes[i];
    }
    if (!mode) return;
    if (uint32_t(mBackBufferSize.mWidth) == mode->mWidth && uint32_t(mBackBufferSize.mHeight) == mode->mHeight) return;
    setScreenMode(mbFullScreen, {int32_t(mode->mWidth), int32_t(mode->mHeight)}, false);
}

int32_t sRender::getRefreshRateIndex() const {
    char rate[16];
    renderRefreshName(mRefreshRate, rate);
    for (uint32_t k = 0; mRefreshRateList[k].mpName; ++k) {
        if (std::strcmp(mRefreshRateList[k].mpName, rate) == 0) return mRefreshRateList[k].mValue;
    }
    return -1;
}

void sRender::setRefreshRate(uint32_t index) {
    if (!mbFullScreenAllowed || !isPresentable()) return;
    if (index >= REFRESH_NAME_NUM) return;
    for (uint32_t k = 0; k <= index; ++k) {
        if (!mRefreshRateList[k].mpName) return;
    }
    const char* name = mRefreshRateList[index].mpName;
    const DisplayMode* mode = nullptr;
    for (uint32_t i = 0; i < mModeNum; ++i) {
        if (std::strcmp(mModes[i].mRefreshName, name) == 0) mode = &mModes[i];
    }
    if (!mode || mRefreshRate == mode->mRefreshRate || (mDeviceChange.load() & CHANGE_FULLSCREEN)) return;
    mRefreshRate = mode->mRefreshRate;
    if (mbFullScreen) {
        mDeviceChange |= CHANGE_REFRESH;
        setScreenMode(mbFullScreen, mBackBufferSize, false);
    }
}

void sRender::setAspect(uint32_t aspect) {
    if (aspect == mAspect) return;
    mAspect = aspect;
    setScreenMode(mbFullScreen, mBackBufferSize, false);
}

// --- applying ---------------------------------------------------------------------------------

void sRender::applyDisplayChanges() {
    const uint32_t change = mDeviceChange.load();
    if (change == 0) return;
    mbGammaPending = true;
    flushFrame();
    // Occluded: the bits stay and the next frame tries again.
    if (!isPresentable()) return;

    const DisplayMode* mode = findDisplayMode(mBackBufferSize.mWidth, mBackBufferSize.mHeight);
    if (!mode) mbFullScreen = false;

    releaseTargets();

    // The windows' places, kept for the return from full screen: taken when full screen is
    // entered and on a resize in a window, but not on the way out of full screen, where
    // the windows still cover the screen and the place kept on entering is the one wanted.
    const bool leaving = (change & CHANGE_FULLSCREEN) && !mbFullScreen;
    if (((change & CHANGE_FULLSCREEN) && mbFullScreen) || ((change & CHANGE_RESIZE) && !mbFullScreen && !leaving)) {
        for (uint32_t i = 0; i < mDisplayNum; ++i) {
            Display& d = mDisplay[i];
            if (!d.mpWindow) continue;
            int32_t x, y, w, h;
            d.mpWindow->getRect(&x, &y, &w, &h);
            d.mSavedRect = {x, y, x + w, y + h};
        }
    }

    if (change & (CHANGE_FULLSCREEN | CHANGE_REFRESH | CHANGE_RESIZE)) {
        for (uint32_t i = 0; i < mDisplayNum; ++i) {
            ZrGpuSwapChain* pchain = mDisplay[i].mpSwapChain;
            if (!pchain) continue;
            if (!mbFullScreen) {
                checkResult(mpDevice->resizeBuffers(pchain, 1, uint32_t(std::max(1, mScreenSize.mWidth)),
                                                    uint32_t(std::max(1, mScreenSize.mHeight)),
                                                    ZrGpuFormat::R8G8B8A8_UNORM, 0),
                            "pchain->ResizeBuffers(1,mScreenSize.w,mScreenSize.h,DXGI_FORMAT_R8G8B8A8_UNORM,0)");
                if ((change & CHANGE_FULLSCREEN) && mpDevice->getFullscreenState(pchain))
                    checkResult(mpDevice->setFullscreenState(pchain, false), "pchain->SetFullscreenState(FALSE,NULL)");
                continue;
            }
            ZrGpuSwapChainDesc desc;
            mpDevice->getSwapChainDesc(pchain, &desc);
            if (desc.mWidth != mode->mWidth || desc.mHeight != mode->mHeight || (change & CHANGE_FULLSCREEN))
                checkResult(mpDevice->resizeBuffers(pchain, 1, mode->mWidth, mode->mHeight, ZrGpuFormat::R8G8B8A8_UNORM,
                                                    ZrGpuDevice::SWAP_CHAIN_ALLOW_MODE_SWITCH),
                            "pchain->ResizeBuffers(1,pdi->w,pdi->h,DXGI_FORMAT_R8G8B8A8_UNORM, "
                            "DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH)");
            ZrGpuModeDesc mdesc;
            mdesc.mWidth = mode->mWidth;
            mdesc.mHeight = mode->mHeight;
            mdesc.mRefreshNumerator = mode->mRefreshNumerator;
            mdesc.mRefreshDenominator = mode->mRefreshDenominator;
            mdesc.mFormat = mode->mFormat;
            mdesc.mScanlineOrdering = mode->mScanlineOrdering;
            mdesc.mScaling = 0;
            checkResult(mpDevice->resizeTarget(pchain, mdesc), "pchain->ResizeTarget(&mdesc)");
            if ((change & CHANGE_FULLSCREEN) && !mpDevice->getFullscreenState(pchain))
                checkResult(mpDevice->setFullscreenState(pchain, true),
                            "pchain->SetFullscreenState(TRUE,mDisplay[i].pOutput)");
        }
    }

    // Full screen takes frameless windows; back in a window each one returns to its place
    // with a client area of the screen size.
    if (change & (CHANGE_FULLSCREEN | CHANGE_RESIZE)) {
        for (uint32_t i = 0; i < mDisplayNum; ++i) {
            Display& d = mDisplay[i];
            if (!d.mpWindow) continue;
            d.mpWindow->setFramed(!mbFullScreen);
            if (!mbFullScreen)
                d.mpWindow->setRect(d.mSavedRect.mLeft, d.mSavedRect.mTop, mScreenSize.mWidth, mScreenSize.mHeight);
        }
    }

    createTargets();
    mDeviceChange = 0;
    if (sCamera* camera = sCamera::getInstance()) {
        if (mScreenSize.mWidth != 0 && mScreenSize.mHeight != 0) camera->refreshScreenRect();
    }

    // The picture is centred across and kept at 16:9 down; its right edge is the left one
    // plus the screen width, so that it lies inside the back buffer whatever its width.
    const float wide = 0.5625f * float(mScreenSize.mWidth);
    mPresentRect.mLeft = (mBackBufferSize.mWidth - mScreenSize.mWidth) / 2;
    mPresentRect.mTop = std::abs(int32_t((float(mScreenSize.mHeight) - wide) / 2.0f));
    mPresentRect.mBottom = int32_t(float(mPresentRect.mTop) + wide);
    mPresentRect.mRight = mPresentRect.mLeft + mScreenSize.mWidth;
}

// --- gamma ------------------------------------------------------------------------------------

void sRender::fillGammaRamp(const ZrGpuGammaCaps& caps, float exponent, ZrGpuGammaControl* out) {
    *out = ZrGpuGammaControl();
    const uint32_t n = std::min(caps.mControlPointNum, ZrGpuGammaControl::POINT_MAX);
    for (uint32_t i = 0; i < n; ++i) {
        // From 0 to 1 over the points: the last point is x = 1, so white stays white.
        const float x = n > 1 ? float(i) / float(n - 1) : 1.0f;
        const float y = std::pow(x, exponent) * (caps.mMaxValue - caps.mMinValue) + caps.mMinValue;
        out->mCurve[i][0] = out->mCurve[i][1] = out->mCurve[i][2] = y;
    }
}

void sRender::setGamma(float exponent) {
    if (!mCaps.mbGammaRamp || mDisplayNum == 0 || !mDisplay[0].mpSwapChain || !mDisplay[0].mbOutput) return;
    if (!mpDevice->getFullscreenState(mDisplay[0].mpSwapChain)) return;
    ZrGpuGammaCaps caps;
    const uint32_t code = mpDevice->getGammaControlCapabilities(0, &caps);
    checkResult(code, "poutput->GetGammaControlCapabilities(&caps)");
    if (code != ZrGpuDevice::OK) return;
    // The ramp is large (about 12 KiB): made on the heap.
    std::vector<ZrGpuGammaControl> gamma(1);
    fillGammaRamp(caps, exponent, gamma.data());
    checkResult(mpDevice->setGammaControl(0, gamma[0]), "poutput->SetGammaControl(&gamma)");
    ++mGammaSetNum;
}

// --- external regions -------------------------------------------------------------------------

void sRender::presentExternalRegions() {
    lock();
    for (nDraw::Buffer* b : mRegisteredBuffers) {
        if (b->getDTI()->isKindOf(&nDraw::ExternalRegion::DTI)) static_cast<nDraw::ExternalRegion*>(b)->present();
    }
    unlock();
}
