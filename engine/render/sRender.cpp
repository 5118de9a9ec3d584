#include "engine/render/sRender.h"

#include "engine/app/sApp.h"
#include "engine/app/sCamera.h"
#include "engine/app/sMain.h"
#include "engine/app/sSyncPoint.h"
#include "engine/app/sToolBase.h"
#include "engine/core/ZrLog.h"
#include "engine/io/ZrRegistry.h"
#include "engine/render/cDraw.h"
#include "engine/render/device/nDrawCommand.h"
#include "engine/render/resource/nDrawResource.h"
#include "engine/render/resource/nDrawVertexBuffer.h"
#include "engine/render/sPrimitive.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/shader/nDrawTargetView.h"
#include "platform/window/ZrPlatformWindow.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

ZR_DTI_DEFINE(sRender, cSystem, 0)

sRender* sRender::spInstance = nullptr;

namespace {

// The type record's factory parameters.
constexpr uint32_t kRenderDefaultFlags = 2;
constexpr uint32_t kRenderDefaultCommand = 2097152;
constexpr uint32_t kRenderDefaultVertex = 4194304;
constexpr uint32_t kRenderDefaultIndex = 1048576;
constexpr uint32_t kRenderDefaultHdr = 2;
constexpr uint32_t kRenderDefaultScene = 0x23E;

/// The formats whose multisample levels the capability block keeps, in its order.
constexpr ZrGpuFormat kRenderCapsFormats[4] = {ZrGpuFormat::R8G8B8A8_UNORM, ZrGpuFormat::R10G10B10A2_UNORM,
                                               ZrGpuFormat::R16G16B16A16_FLOAT, ZrGpuFormat::R11G11B10_FLOAT};

uint64_t renderNowNs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

} // namespace

// --- events -----------------------------------------------------------------------------------

void sRender::Event::set() {
    std::lock_guard<std::mutex> lock(mMutex);
    mbSignalled = true;
    mCondition.notify_one();
}

void sRender::Event::reset() {
    std::lock_guard<std::mutex> lock(mMutex);
    mbSignalled = false;
}

void sRender::Event::wait() {
    std::unique_lock<std::mutex> lock(mMutex);
    mCondition.wait(lock, [this] { return mbSignalled; });
    mbSignalled = false;
}

bool sRender::Event::tryWait() {
    std::lock_guard<std::mutex> lock(mMutex);
    const bool was = mbSignalled;
    mbSignalled = false;
    return was;
}

// --- rectangles -------------------------------------------------------------------------------

void sRender::Rect::intersect(const Rect& o) {
    if (o.mLeft > mLeft) mLeft = o.mLeft;
    if (o.mTop > mTop) mTop = o.mTop;
    if (o.mRight < mRight) mRight = o.mRight;
    if (o.mBottom < mBottom) mBottom = o.mBottom;
    if (mLeft > mRight) mLeft = mRight = 0;
    if (mTop > mBottom) mTop = mBottom = 0;
}

// --- construction -----------------------------------------------------------------------------

sRender::sRender(int32_t width, int32_t height)
    : sRender(kRenderDefaultFlags, kRenderDefaultCommand, kRenderDefaultCommand, kRenderDefaultVertex,
              kRenderDefaultIndex, kRenderDefaultHdr, 0, kRenderDefaultScene) {
    // Without an application window the screen is the size asked for.
    if (!sApp::getInstance() || !sApp::getInstance()->getMainWindow()) {
        mScreenSize = mBackBufferSize = {width, height};
        mPresentRect = {0, 0, width, height};
    }
}

sRender::sRender(uint32_t flags, uint32_t commandSize, uint32_t, uint32_t tempVertexSize, uint32_t tempIndexSize,
                 uint32_t hdrMode, uint32_t antiAliasMode, uint32_t sceneAttribute) {
    // The renderer's lists are used from the job and rendering threads at all times.
    mbOwnLock = true;
    mFrameTimer.reset();
    spInstance = this;
    mDisplaySize = mScreenSize = mBackBufferSize = {1280, 720};
    mPresentInterval = (flags & FLAG_VSYNC) ? 1 : 0;
    mSRGBEnable = !(flags & FLAG_NO_SRGB);
    mHDRMode = hdrMode;
    mAntiAliasMode = antiAliasMode;
    mSceneAttribute = sceneAttribute;
    mDeferredRelease.reserve(DEFERRED_RELEASE_NUM);
    mRegisteredBuffers.reserve(REGISTERED_BUFFER_NUM);
    mConstantBuffers.assign(CONSTANT_BUFFER_ID_NUM, nullptr);

    initDevice(flags);

    // Command memory: each buffer half of the size, 16-byte aligned.
    mDrawBufferFullSize = commandSize / 2;
    mDrawBufferSize = mDrawBufferFullSize;
    for (uint8_t*& buffer : mpDrawBuffer) {
        buffer = static_cast<uint8_t*>(ZrDTI::allocateClass(DTI, mDrawBufferFullSize ? mDrawBufferFullSize : 16, 16));
    }
    if (!mpDrawBuffer[0] || !mpDrawBuffer[1]) mDrawBufferFullSize = mDrawBufferSize = 0;
    mTagArea[0].resize(TAG_AREA_NUM);
    mTagArea[1].resize(TAG_AREA_NUM);
    mpDraw = std::make_unique<cDraw>();
    registerSettingsItems();

    // Temporary geometry: a buffer that cannot be made stays null.
    mTempVertexFullSize = tempVertexSize;
    mTempIndexFullSize = tempIndexSize / 2;
    mTempVertexBufSize = mTempVertexFullSize;
    mTempIndexBufSize = mTempIndexFullSize;
    for (uint32_t i = 0; i < TEMP_BUFFER_NUM; ++i) {
        mpTempVertex[i] = new nDraw::VertexBuffer(tempVertexSize, nDraw::Buffer::USAGE_DYNAMIC, nullptr);
        mpTempIndex[i] = new nDraw::IndexBuffer(mTempIndexFullSize * 2, nDraw::Buffer::USAGE_DYNAMIC, nullptr);
    }

    // The thread starts last, once everything it reads exists.
    mThread = std::thread([this] { renderThread(); });
    mIdlePresentTimer = 0;
}

void sRender::initDevice(uint32_t flags) {
    mbSLI = gZrRegistry.getBool("GRAPHICS", "SLI", false);
    mbGodRay = gZrRegistry.getBool("GRAPHICS", "GodRay", false);
    mbStereo = gZrRegistry.getBool("GRAPHICS", "Stereo", false);
    mbFullScreenConfig = gZrRegistry.getBool("DISPLAY", "FullScreen", false);

    const sMain* main = sMain::getInstance();
    mParallelRendering = main && main->mCPULogicalProcessorNum > 1 && !(flags & FLAG_NO_THREAD);
    mPresentInterval = gZrRegistry.getBool("DISPLAY", "VSYNC", mPresentInterval != 0) ? 1 : 0;

    const sApp* app = sApp::getInstance();
    ZrPlatformWindow* mainWindow = app ? app->getMainWindow() : nullptr;
    if (mainWindow) {
        int32_t x, y, w, h;
        mainWindow->getRect(&x, &y, &w, &h);
        if (w > 0 && h > 0) mScreenSize = mBackBufferSize = {w, h};
        mainWindow->raise();
    }

    // The backend the program chose draws into the main window; when it cannot start, the
    // recording device stays current and nothing is drawn.
    if (mainWindow) {
        std::string why;
        if (!ZrGpuDevice::openChosenBackend(mainWindow->getNativeHandle(), &why))
            ZrLog::print("sRender : the chosen graphics backend cannot start (%s); nothing is drawn.\n", why.c_str());
    }
    mpDevice = ZrGpuDevice::getCurrent();
    if (!mpDevice) ZrLog::fatal("ERR03 : Failed to initialize DirectX10.");
    ZrGpuSwapChainDesc sd;
    sd.mWidth = static_cast<uint32_t>(mScreenSize.mWidth);
    sd.mHeight = static_cast<uint32_t>(mScreenSize.mHeight);
    sd.mpWindow = mainWindow ? mainWindow->getNativeHandle() : nullptr;
    ZrGpuSwapChain* chain = nullptr;
    if (mpDevice->createSwapChain(sd, &chain) != ZrGpuDevice::OK || !chain)
        ZrLog::fatal("ERR03 : Failed to initialize DirectX10.");
    mFeatureLevel = 3;

    // Outputs: the first is display 0 with the main window; a further one becomes display 1
    // only when the application has a second window. The enumeration is bounded so that a
    // device that never says "not found" cannot hold start-up.
    ZrPlatformWindow* subWindow = app ? app->getSubWindow() : nullptr;
    for (uint32_t i = 0; i < 64 && mpDevice->enumOutput(i) == ZrGpuDevice::OK; ++i) {
        if (i == 0) {
            mDisplay[0].mpWindow = mainWindow;
            mDisplay[0].mbOutput = true;
            mDisplay[0].mpSwapChain = chain;
            mDisplayNum = 1;
        } else if (i < DISPLAY_NUM && subWindow) {
            ZrGpuSwapChainDesc second = sd;
            second.mpWindow = subWindow->getNativeHandle();
            checkResult(mpDevice->createSwapChain(second, &mDisplay[i].mpSwapChain),
                        "pFactory->CreateSwapChain(getDevice(),&sd,&mDisplay[i].pSwapChain)");
            mDisplay[i].mpWindow = subWindow;
            mDisplay[i].mbOutput = true;
            if (mDisplay[i].mpSwapChain) mDisplayNum = i + 1;
        }
    }
    if (mDisplayNum == 0) {
        // No output: the chain still presents into the main window.
        mDisplay[0].mpWindow = mainWindow;
        mDisplay[0].mpSwapChain = chain;
        mDisplayNum = 1;
    }

    mRefreshRate = static_cast<float>(gZrRegistry.getInt("DISPLAY", "RefreshRate", 0));
    queryCaps();
    enumerateDisplayModes();
    buildAntiAliasTable();
    mPresentRect = {0, 0, mScreenSize.mWidth, mScreenSize.mHeight};
    // Full screen is never entered here: the setting asks, the first display-change pass
    // switches.
    if (mbFullScreenConfig) setFullScreen(true);
    mDeviceChange |= CHANGE_RESIZE | CHANGE_FIRST;
}

void sRender::queryCaps() {
    mCaps = Caps();
    ZrGpuAdapterDesc adapter;
    checkResult(mpDevice->getAdapterDesc(&adapter),
                "pDXGIDevice->GetParent(__uuidof(IDXGIAdapter), (void **)&pDXGIAdapter)");
    std::snprintf(mCaps.mDescription, sizeof(mCaps.mDescription), "%s", adapter.mDescription);
    mCaps.mVendorId = adapter.mVendorId;
    static constexpr uint32_t kCounts[5] = {1, 2, 4, 8, 16};
    static constexpr uint32_t kCoverageCounts[5] = {4, 8, 4, 8, 8};
    static constexpr uint32_t kCoverageLevels[5] = {8, 8, 16, 16, 32};
    for (uint32_t f = 0; f < 4; ++f) {
        for (uint32_t i = 0; i < 5; ++i) {
            uint32_t levels = 0;
            if (mpDevice->checkMultisampleQualityLevels(kRenderCapsFormats[f], kCounts[i], &levels) ==
                    ZrGpuDevice::OK &&
                levels > 0)
                mCaps.mMultisampleMask[f] |= 1u << i;
            if (mCaps.mVendorId != 0x10DE) continue;
            levels = 0;
            if (mpDevice->checkMultisampleQualityLevels(kRenderCapsFormats[f], kCoverageCounts[i], &levels) ==
                    ZrGpuDevice::OK &&
                levels > kCoverageLevels[i])
                mCaps.mCoverageMask[f] |= 1u << i;
        }
    }
}

void sRender::buildAntiAliasTable() {
    uint32_t format = 0;
    if (mHDRMode == 1 && (mCaps.mCapsWord & 4)) format = 1;
    if (mHDRMode == 2) format = 3;
    const uint32_t samples = mCaps.mMultisampleMask[format];
    const uint32_t coverage = mCaps.mCoverageMask[format];
    uint32_t n = 0;
    auto add = [&](const char* name, int32_t mode) { mAntiAliasTable[n++] = {name, mode}; };
    add("NONE", 0);
    if (coverage) {
        if (samples & 2) add("MSAA2X", 1);
        if (samples & 4) add("MSAA4X", 2);
        static constexpr const char* kNames[5] = {"CSAA8X", "CSAA8XQ", "CSAA16X", "CSAA16XQ", "CSAA32X"};
        for (uint32_t i = 0; i < 5; ++i) {
            if (coverage & (1u << i)) add(kNames[i], int32_t(4 + i));
        }
    } else {
        if (samples & 2) add("MSAA2X", 1);
        if (samples & 4) add("MSAA4X", 2);
        if (samples & 8) add("MSAA8X", 3);
    }
    mAntiAliasTable[n] = {nullptr, 0};
}

sRender::~sRender() {
    // The settings items reach the renderer: they go with it.
    if (sApp* app = sApp::getInstance()) app->deleteItems(this);
    mpDevice->flush();
    mQuit = true;
    mDoneEvent.reset();
    mKickEvent.set();
    if (mThread.joinable()) mThread.join();

    unmapTemp();
    for (uint32_t i = 0; i < TEMP_BUFFER_NUM; ++i) {
        if (mpTempVertex[i]) mpTempVertex[i]->release();
        if (mpTempIndex[i]) mpTempIndex[i]->release();
        mpTempVertex[i] = nullptr;
        mpTempIndex[i] = nullptr;
    }
    // Copies no frame will record any more give their textures back.
    while (mSceneCopyNum > 0) cancelSceneCopy(mSceneCopy[0].mpOwner);
    releaseFrameCache();
    releasePrimaryScene();
    mpDevice->clearState();
    for (Display& d : mDisplay) {
        if (d.mpBackBuffer) d.mpBackBuffer->release();
        d.mpBackBuffer = nullptr;
    }
    releaseSharedTextures();
    // No frame is rendered any more: whatever waited for one goes now.
    deleteDeferred();
    for (Display& d : mDisplay) {
        if (d.mpSwapChain && mpDevice->getFullscreenState(d.mpSwapChain))
            mpDevice->setFullscreenState(d.mpSwapChain, false);
        mpDevice->release(d.mpSwapChain);
        d.mpSwapChain = nullptr;
    }
    for (uint8_t*& buffer : mpDrawBuffer) {
        ZrDTI::freeClass(DTI, buffer);
        buffer = nullptr;
    }
    freeExecuteContext();
    if (spInstance == this) spInstance = nullptr;
}

ZrGpuDevice* sRender::getDevice() {
    const sRender* render = spInstance;
    return render && render->mpDevice ? render->mpDevice : ZrGpuDevice::getCurrent();
}

// --- result checks ----------------------------------------------------------------------------

void sRender::checkResult(uint32_t code, const char* text) {
    static constexpr struct {
        uint32_t mCode;
        const char* mName;
    } NAMED[] = {
        {0x80004005, "E_FAIL"},
        {0x80070057, "E_INVALIDARG"},
        {0x88790002, "D3D10_ERROR_FILE_NOT_FOUND"},
        {0x88790001, "D3D10_ERROR_TOO_MANY_UNIQUE_STATE_OBJECTS"},
        {0x887A0002, "DXGI_ERROR_NOT_FOUND"},
        {0x887A0003, "DXGI_ERROR_MORE_DATA"},
        {0x887A0005, "DXGI_ERROR_DEVICE_REMOVED"},
        {0x887A0006, "DXGI_ERROR_DEVICE_HUNG"},
        {0x887A0007, "DXGI_ERROR_DEVICE_RESET"},
        {0x887A000A, "DXGI_ERROR_WAS_STILL_DRAWING"},
        {0x887A0020, "DXGI_ERROR_DRIVER_INTERNAL_ERROR"},
        {0x887A0021, "DXGI_ERROR_NONEXCLUSIVE"},
    };
    if (code == 0) return;
    if (code == 0x8007000E) ZrLog::fatal("ERR08 : Memory overrun.");
    // Unsupported, invalid call, and the older API's invalid call.
    if (code == 0x887A0004 || code == 0x887A0001 || code == 0x8876086C) ZrLog::fatal("ERR09 : Unsupported function.");
    for (const auto& n : NAMED) {
        if (n.mCode == code) ZrLog::fatal("%s : %s", n.mName, text ? text : "");
    }
    ZrLog::print("Abort 0x%x\n", code);
}

// --- memory -----------------------------------------------------------------------------------

void* sRender::allocCommandMemory(uint32_t size) {
    // One atomic add; a failed allocation leaves the counter past the end (not rolled back),
    // which `move` clamps before the later passes use the reserve.
    const uint32_t old = mDrawBufferPt.fetch_add(size, std::memory_order_relaxed);
    if (uint64_t(old) + size >= mDrawBufferSize.load(std::memory_order_relaxed)) return nullptr;
    return mpDrawBuffer[mBufferIndex] + old;
}

void* sRender::allocTempVertex(uint32_t bytes) {
    const uint32_t old = mTempVertexBufPt.fetch_add(bytes, std::memory_order_relaxed);
    if (!mpTempVertexMap || uint64_t(old) + bytes >= mTempVertexBufSize.load(std::memory_order_relaxed))
        return nullptr;
    return mpTempVertexMap + old;
}

uint16_t* sRender::allocTempIndex(uint32_t count) {
    const uint32_t old = mTempIndexBufPt.fetch_add(count, std::memory_order_relaxed);
    if (!mpTempIndexMap || uint64_t(old) + count >= mTempIndexBufSize.load(std::memory_order_relaxed))
        return nullptr;
    return mpTempIndexMap + old;
}

bool sRender::isCommandMemory(const void* p) const {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    for (const uint8_t* base : mpDrawBuffer) {
        if (base && b >= base && b < base + mDrawBufferFullSize) return true;
    }
    return false;
}

uint32_t sRender::getCommandOffset(const void* command) const {
    return static_cast<uint32_t>(static_cast<const uint8_t*>(command) - mpDrawBuffer[mBufferIndex]);
}

const void* sRender::getCommand(uint32_t offset) const {
    const uint8_t* base = mpDrawBuffer[mBufferIndex];
    return base && offset < mDrawBufferFullSize ? base + offset : nullptr;
}

bool sRender::addTag(uint32_t key, const void* command) {
    lock();
    const bool added = mpDraw->addTag(key, getCommandOffset(command));
    unlock();
    return added;
}

nDraw::VertexBuffer* sRender::getTempVertexBuffer() const { return mpTempVertex[mTempMapped]; }

nDraw::IndexBuffer* sRender::getTempIndexBuffer() const { return mpTempIndex[mTempMapped]; }

// --- deferred release and registered buffers ---------------------------------------------------

bool sRender::deferRelease(nDraw::Resource* resource) {
    lock();
    const bool room = mDeferredRelease.size() < DEFERRED_RELEASE_NUM;
    const bool first = !room && mLostReleaseNum == 0;
    if (room) {
        mDeferredRelease.push_back(resource);
    } else {
        ++mLostReleaseNum;
    }
    unlock();
    if (first) ZrLog::print("sRender : deferred release list full; draw resources are lost.\n");
    return room;
}

void sRender::releaseDeferred() { collectGarbage(); }

void sRender::deleteDeferred() {
    lock();
    // By index: a deletion may add to the list, and what it adds goes too.
    for (size_t i = 0; i < mDeferredRelease.size(); ++i) delete mDeferredRelease[i];
    mDeferredRelease.clear();
    unlock();
}

void sRender::collectGarbage() {
    lock();
    size_t kept = 0;
    const int32_t stamp = mFrameStamp;
    // By index up to the current end: a deletion may release another object into the list
    // (a texture gives back the one it shares), which is then looked at in turn.
    for (size_t i = 0; i < mDeferredRelease.size(); ++i) {
        nDraw::Resource* r = mDeferredRelease[i];
        if (r->mRefFrame.load(std::memory_order_acquire) < stamp) {
            delete r;
        } else {
            mDeferredRelease[kept++] = r;
        }
    }
    mDeferredRelease.resize(kept);
    unlock();
}

uint32_t sRender::getDeferredReleaseNum() {
    lock();
    const uint32_t n = static_cast<uint32_t>(mDeferredRelease.size());
    unlock();
    return n;
}

bool sRender::registerBuffer(nDraw::Buffer* buffer) {
    lock();
    const bool room = mRegisteredBuffers.size() < REGISTERED_BUFFER_NUM;
    const bool first = !room && mLostRegistrationNum == 0;
    if (room) {
        mRegisteredBuffers.push_back(buffer);
    } else {
        ++mLostRegistrationNum;
    }
    unlock();
    if (first) ZrLog::print("sRender : registered buffer list full; targets will not survive display changes.\n");
    return room;
}

void sRender::unregisterBuffer(nDraw::Buffer* buffer) {
    lock();
    const auto it = std::find(mRegisteredBuffers.begin(), mRegisteredBuffers.end(), buffer);
    if (it != mRegisteredBuffers.end()) mRegisteredBuffers.erase(it);
    unlock();
}

uint32_t sRender::getRegisteredBufferNum() {
    lock();
    const uint32_t n = static_cast<uint32_t>(mRegisteredBuffers.size());
    unlock();
    return n;
}

// --- the frame --------------------------------------------------------------------------------

void sRender::kickFrame() {
    mFrameTimer.reset();
    sScene* scene = sScene::getInstance();
    // The runs written last frame may be handed out again.
    if (scene) scene->clearJointWriteMask();
    sSyncPoint::Scope sync(5);
    // The previous frame was not waited for (it was late): this frame is dropped.
    if (mFramePending) return;
    if (mbGammaPending) {
        mbGammaPending = false;
        setGamma(1.0f / mGamma);
    }

    ++mFrameCount;
    mFrameStamp = static_cast<int32_t>(mFrameCount);
    mFrameLatency = mParallelRendering ? 2 : 1;
    mBufferIndex ^= 1;
    // The joint textures rotate with the command memory: models write this frame's
    // matrices into the newly mapped one while the thread draws from the last.
    if (scene) scene->beginJointFrame();

    mFramePending = true;
    mFrameParallel = mParallelRendering;
    if (mFrameParallel) {
        mDoneEvent.reset();
        mKickEvent.set();
    }

    // The pair the device read longest ago: three rotate, so the CPU never writes one that
    // a frame in flight may still draw from.
    mTempMapped = mFrameCount % TEMP_BUFFER_NUM;
    mpTempVertexMap = mpTempVertex[mTempMapped] ? static_cast<uint8_t*>(mpTempVertex[mTempMapped]->lock(3)) : nullptr;
    mpTempIndexMap = mpTempIndex[mTempMapped] ? static_cast<uint16_t*>(mpTempIndex[mTempMapped]->lock(3)) : nullptr;
}

void sRender::move() {
    if (mDeviceChange.load() != 0) {
        // Nothing is recorded: the buffer's list of two frames ago must not run again.
        mpTopTags[mBufferIndex] = nullptr;
        mTopTagNum[mBufferIndex] = 0;
        return;
    }
    lock();
    mIdlePresentTimer = std::max(0.0f, mIdlePresentTimer - 1.0f);
    unlock();

    // The scene may not take the last MOVE_RESERVE of any pool: the overlay, menu and
    // presentation passes find memory even when the scene has run out.
    std::atomic<uint32_t>* caps[3] = {&mTempVertexBufSize, &mTempIndexBufSize, &mDrawBufferSize};
    std::atomic<uint32_t>* counters[3] = {&mTempVertexBufPt, &mTempIndexBufPt, &mDrawBufferPt};
    for (uint32_t i = 0; i < 3; ++i) {
        mReserved[i] = std::min(MOVE_RESERVE, caps[i]->load());
        caps[i]->fetch_sub(mReserved[i]);
        counters[i]->store(0);
    }
    mpDraw->begin(mTagArea[mBufferIndex].data(), TAG_AREA_NUM);
    if (sScene* scene = sScene::getInstance()) scene->applySceneParams(mpDraw.get());

    drawScene();

    // Failed allocations left the counters past the reduced capacities.
    for (uint32_t i = 0; i < 3; ++i) {
        counters[i]->store(std::min(counters[i]->load(), caps[i]->load()));
        caps[i]->fetch_add(mReserved[i]);
    }

    // The overlay and the menus draw over the primary scene's final picture, which the
    // frame cache and the scene copies keep as the scene left it; then the picture goes to
    // display 0.
    bindPrimaryScene(mpDraw.get());
    captureFrameCache(mpDraw.get());
    recordSceneCopies(mpDraw.get());
    drawOverlay();
    // The tool system's menu and overlay, in a branch of their own so that its state
    // changes end with it; its quads go into a primitive tag drawn when it closes.
    if (sToolBase* tool = sToolBase::getInstance()) {
        cDraw* context = mpDraw.get();
        context->beginBranch(context->mState.mBranchKind, "SysMenu");
        // Only a tag this step opened is closed here.
        sPrimitive* primitive = sPrimitive::getInstance();
        const bool tagged = primitive && primitive->pushTag(context, nullptr, 0, 1) == 0;
        tool->draw(context);
        if (tagged) (void)primitive->popTag(context, nullptr, 0);
        context->endBranch();
    }
    drawPresent(mpDraw.get(), 0);
    if (mShowSafetyArea) drawSafetyArea(mpDraw.get());
    // Every further display: its views, drawn by the camera system into the primary scene
    // in a branch of their own, then that picture into its back buffer.
    for (uint32_t i = 1; i < mDisplayNum && mpPrimaryScene; ++i) {
        if (mpDraw->beginBranch(1, "SubDisplay") == 0) {
            if (sCamera* camera = sCamera::getInstance()) camera->drawViewports(mpDraw.get(), mpPrimaryScene, i);
        }
        mpDraw->endBranch();
        bindPrimaryScene(mpDraw.get());
        drawPresent(mpDraw.get(), i);
    }

    // The sort may leave the top-level tags in the work half: both lie in this buffer's
    // area, which stays untouched until the buffer is recorded again.
    mTopTagNum[mBufferIndex] = mpDraw->sortTags();
    mpTopTags[mBufferIndex] = mpDraw->mpTag;
}

void sRender::executeTimed() {
    mRenderStartTime = renderNowNs();
    execute();
    mpDevice->flush();
    mRenderTime = renderNowNs() - mRenderStartTime;
}

void sRender::renderThread() {
    for (;;) {
        mKickEvent.wait();
        if (mQuit.load()) return;
        // A display change acknowledges the frame without touching the device.
        if (mDeviceChange.load() == 0) executeTimed();
        mDoneEvent.set();
    }
}

void sRender::unmapTemp() {
    if (mpTempVertexMap && mpTempVertex[mTempMapped]) mpTempVertex[mTempMapped]->unlock();
    if (mpTempIndexMap && mpTempIndex[mTempMapped]) mpTempIndex[mTempMapped]->unlock();
    mpTempVertexMap = nullptr;
    mpTempIndexMap = nullptr;
}

void sRender::presentAll(uint32_t interval) {
    for (uint32_t i = 0; i < mDisplayNum; ++i) {
        if (mDisplay[i].mpSwapChain) mpDevice->present(mDisplay[i].mpSwapChain, interval, 0);
    }
}

void sRender::waitFrame() {
    mFrameTimer.update();
    if (mFramePending && mFrameParallel && mFrameSkip) {
        // Poll mode: never wait past one frame budget; a late frame stays pending and the
        // next kick is skipped, so the game drops frames instead of slowing down.
        const sMain* main = sMain::getInstance();
        const float fps = main && main->mFps > 0 ? main->mFps : 60.0f;
        const float budget = 1000.0f / fps;
        bool done = false;
        while (budget > static_cast<float>(mFrameTimer.mElapsed)) {
            if (mDoneEvent.tryWait()) {
                done = true;
                break;
            }
            mFrameTimer.update();
        }
        if (!done && !mDoneEvent.tryWait()) return;
        mFramePending = false;
    }
    unmapTemp();
    if (mFramePending) {
        if (mFrameParallel) {
            mDoneEvent.wait();
        } else if (mDeviceChange.load() == 0) {
            // Inline, as on the thread, a pending display change executes nothing.
            executeTimed();
        }
        mFramePending = false;
    }
    presentAll(mPresentInterval);
    // The joint matrices written this frame go to the device; their address is kept for
    // the next frame's previous-frame parameter.
    if (sScene* scene = sScene::getInstance()) scene->endJointFrame();
    presentExternalRegions();
    collectGarbage();
}

void sRender::flushFrame() {
    if (!mFramePending) return;
    if (mFrameParallel) {
        mDoneEvent.wait();
    } else if (mDeviceChange.load() == 0) {
        executeTimed();
    }
    mFramePending = false;
}

void sRender::purge() {
    if (mFramePending) waitFrame();
    for (uint32_t i = 0; i < 2; ++i) {
        mpTopTags[i] = nullptr;
        mTopTagNum[i] = 0;
    }
    deleteDeferred();
    collectGarbage();
}

// --- displays ---------------------------------------------------------------------------------

void sRender::createTargets() {
    lock();
    for (nDraw::Buffer* b : mRegisteredBuffers) {
        if (b->mbLost) {
            b->restoreDeviceObjects();
            b->mbLost = false;
        }
    }
    unlock();
    for (uint32_t i = 0; i < mDisplayNum; ++i) {
        Display& d = mDisplay[i];
        if (!d.mpSwapChain || d.mpBackBuffer) continue;
        ZrGpuTexture* ptex = nullptr;
        checkResult(mpDevice->getBuffer(d.mpSwapChain, &ptex),
                    "mDisplay[i].pSwapChain->GetBuffer(0,__uuidof( ID3D10Texture2D ), (LPVOID*)&ptex)");
        if (!ptex) continue;
        ZrGpuTargetViewDesc rtvdesc;
        rtvdesc.mFormat = ZrGpuFormat::R8G8B8A8_UNORM;
        ZrGpuRenderTargetView* pview = nullptr;
        checkResult(mpDevice->createRenderTargetView(ptex, rtvdesc, &pview),
                    "getDevice()->CreateRenderTargetView(ptex,&rtvdesc,&pview)");
        ZrGpuTextureDesc bufferDesc;
        mpDevice->getTextureDesc(ptex, &bufferDesc);
        if (pview)
            d.mpBackBuffer = new nDraw::RenderTargetView(mpDevice, pview, ptex, bufferDesc.mWidth, bufferDesc.mHeight,
                                                         mSRGBEnable);
        // The chain keeps its buffer; the view looks at it from here on.
        mpDevice->release(ptex);
    }
    createFrameCache();
    createPrimaryScene();
}

void sRender::releaseTargets() {
    mpDevice->clearState();
    mbGammaPending = true;
    mpDevice->flush();
    purge();
    releaseFrameCache();
    releasePrimaryScene();
    for (Display& d : mDisplay) {
        if (d.mpBackBuffer) d.mpBackBuffer->release();
        d.mpBackBuffer = nullptr;
    }
    mpDevice->flush();
    purge();
    lock();
    for (nDraw::Buffer* b : mRegisteredBuffers) {
        b->releaseDeviceObjects();
        b->mbLost = true;
    }
    unlock();
    mpDevice->flush();
    purge();
    // Twice, so that no reference to the old back buffers remains.
    presentAll(0);
    presentAll(0);
}

bool sRender::isPresentable() {
    for (uint32_t i = 0; i < mDisplayNum; ++i) {
        if (mDisplay[i].mpSwapChain &&
            mpDevice->present(mDisplay[i].mpSwapChain, 0, ZrGpuDevice::PRESENT_TEST) != ZrGpuDevice::OK)
            return false;
    }
    return true;
}

void sRender::presentIdle() {
    // The game thread may hold the lock while it waits for the primary thread to serve a
    // window request: serve them while waiting instead of blocking on the lock. The timer
    // is read and set under the lock, as `move` counts it down under it.
    sApp* app = sApp::getInstance();
    while (!getLock().tryEnter()) {
        if (app) app->serveWindowRequests();
        std::this_thread::yield();
    }
    if (mIdlePresentTimer <= 0.0f) {
        presentAll(0);
        // The lock is held already (it is recursive).
        presentExternalRegions();
        mIdlePresentTimer = 60.0f;
    }
    getLock().leave();
}

void sRender::holdIdlePresent(float frames) {
    lock();
    mIdlePresentTimer = frames;
    unlock();
}

float sRender::getIdlePresentTimer() {
    lock();
    const float frames = mIdlePresentTimer;
    unlock();
    return frames;
}

void sRender::onPaint() {
    ++mPaintCount;
    presentIdle();
}

void sRender::setConstantBuffer(uint32_t id, ZrGpuBuffer* buffer) {
    if (id < CONSTANT_BUFFER_ID_NUM) mConstantBuffers[id] = buffer;
}
