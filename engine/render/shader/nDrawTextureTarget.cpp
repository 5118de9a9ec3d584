// The target views of colour and depth targets, and the pool of shared
// textures: full-screen targets that several scenes of one size hold under a
// pair of names (two scenes share one "GBuffer").

#include "engine/render/shader/nDrawTexture.h"

#include "engine/render/sRender.h"
#include "engine/render/shader/nDrawTargetView.h"

#include <mutex>
#include <string>
#include <vector>

namespace nDraw {

namespace {

/// The colour class a target's format word carries in bits 20-23: what the draw context
/// compares to know that the shaders' outputs must be chosen again.
uint32_t texTargetFormatClass(uint32_t format) {
    switch (format) {
    case 2: return 1;  // 16-bit float
    case 6: return 2;  // 10-bit
    case 38: return 3; // 11-11-10 float
    default: return 0; // 8-bit
    }
}

/// One pooled texture with the names and description it was made for.
struct TexPoolEntry {
    std::string mName;
    std::string mName2;
    uint32_t mDesc[5] = {};
    Texture* mpTexture = nullptr;
};

std::mutex& texPoolLock() {
    static std::mutex lock;
    return lock;
}

std::vector<TexPoolEntry>& texPool() {
    static std::vector<TexPoolEntry> pool;
    return pool;
}

} // namespace

void Texture::createTargetViews() {
    ZrGpuDevice* device = mpDevice;
    if (!device || !mpDeviceTexture) return;
    const bool multisampled = getKind() == KIND_2D_MS || getKind() == KIND_2D_MS_ARRAY;
    const uint32_t sizeWord = getWidth() | getHeight() << 16;
    ZrGpuTargetViewDesc view;
    if (mUsageType == USAGE_RENDER_TARGET) {
        view.mFormat = mGpuFormat;
        ZrGpuRenderTargetView* rtv = nullptr;
        sRender::checkResult(device->createRenderTargetView(mpDeviceTexture, view, &rtv),
                             "IRender->getDevice()->CreateRenderTargetView(mpTexture,&rtvdesc,&mpRTView)");
        if (!rtv) return;
        mpTargetView = new RenderTargetView(device, rtv, mpDeviceTexture, 0, multisampled);
        mpTargetView->mpTexture = this;
        mpTargetView->mSizeWord = sizeWord;
        mpTargetView->mFormatWord = mFormat | texTargetFormatClass(mFormat) << 20;
    } else if (mUsageType == USAGE_DEPTH_STENCIL) {
        view.mFormat = mGpuFormat == ZrGpuFormat::R24G8_TYPELESS ? ZrGpuFormat::D24_UNORM_S8_UINT : mGpuFormat;
        ZrGpuDepthStencilView* dsv = nullptr;
        sRender::checkResult(device->createDepthStencilView(mpDeviceTexture, view, &dsv),
                             "IRender->getDevice()->CreateDepthStencilView(mpTexture,&dsvdesc,&mpDSView)");
        if (!dsv) return;
        mpDepthStencilView = new DepthStencilView(device, dsv, mpDeviceTexture, 0);
        mpDepthStencilView->mpTexture = this;
        mpDepthStencilView->mSizeWord = sizeWord;
        mpDepthStencilView->mFormatWord = mFormat | (mFlags & FLAG_READABLE_DEPTH);
    }
}

void Texture::releaseTargetViews() {
    // A texture leaves the pool when it goes; the pool holds no reference of its own.
    if (mSizeWord & 0x80000000u) {
        std::lock_guard<std::mutex> hold(texPoolLock());
        std::vector<TexPoolEntry>& pool = texPool();
        for (size_t i = 0; i < pool.size(); ++i) {
            if (pool[i].mpTexture == this) {
                pool.erase(pool.begin() + ptrdiff_t(i));
                break;
            }
        }
    }
    // The views go with the texture, before its device texture: binding a view stamps its
    // texture too, so the texture's own wait for the rendering thread covered them.
    for (Resource* view : {static_cast<Resource*>(mpTargetView), static_cast<Resource*>(mpDepthStencilView)}) {
        if (!view) continue;
        view->mRefFrame.store(-1, std::memory_order_release);
        view->release();
    }
    mpTargetView = nullptr;
    mpDepthStencilView = nullptr;
}

Texture* Texture::createShared(const char* name, const char* name2, uint32_t width, uint32_t height, uint32_t format,
                               uint32_t usage, uint32_t flags) {
    const uint32_t desc[5] = {width, height, format, usage, flags};
    const std::string n = name ? name : "";
    const std::string n2 = name2 ? name2 : "";
    std::lock_guard<std::mutex> hold(texPoolLock());
    for (TexPoolEntry& e : texPool()) {
        if (e.mName != n || e.mName2 != n2 || !std::equal(desc, desc + 5, e.mDesc)) continue;
        // A texture whose last holder let it go (count 0, waiting in the renderer's deferred
        // list, or negative) is never handed out again: a new one takes its names.
        int32_t count = e.mpTexture->mRefCount.load(std::memory_order_acquire);
        while (count > 0) {
            if (e.mpTexture->mRefCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel))
                return e.mpTexture;
        }
    }
    auto* t = new Texture();
    if (!t) return nullptr;
    t->initTexture2D(width, height, 1, 1, format, usage, flags, nullptr);
    t->mSizeWord |= 0x80000000u;
    TexPoolEntry e;
    e.mName = n;
    e.mName2 = n2;
    std::copy(desc, desc + 5, e.mDesc);
    e.mpTexture = t;
    texPool().push_back(std::move(e));
    return t;
}

uint32_t Texture::getSharedNum() {
    std::lock_guard<std::mutex> hold(texPoolLock());
    return uint32_t(texPool().size());
}

} // namespace nDraw
