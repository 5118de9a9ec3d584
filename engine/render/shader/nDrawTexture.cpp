#include "engine/render/shader/nDrawTexture.h"

#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/render/sRender.h"
#include "engine/render/shader/nDrawTargetView.h"

#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <vector>

ZR_DTI_DEFINE(nDraw::Texture, nDraw::Buffer, 0)

namespace nDraw {

namespace {

using G = ZrGpuFormat;

/// One engine format: its device format, the bits per pixel its pitches use, its block
/// bytes (0 for plain formats), whether it holds sRGB colour, and the decode and encode
/// modes taken when the caller gives none.
struct FormatRow {
    G mGpu;
    uint8_t mBits;
    uint8_t mBlockBytes;
    bool mbSRGB;
    uint8_t mDecode;
    uint8_t mEncode;
};

constexpr FormatRow FORMATS[Texture::FORMAT_NUM] = {
    /*  0 */ {G::UNKNOWN, 32, 0, false, 0, 0},
    /*  1 */ {G::R32G32B32A32_FLOAT, 128, 0, false, 0, 0},
    /*  2 */ {G::R16G16B16A16_FLOAT, 64, 0, false, 0, 0},
    /*  3 */ {G::R16G16B16A16_UNORM, 64, 0, false, 0, 0},
    /*  4 */ {G::R16G16B16A16_SNORM, 64, 0, false, 0, 0},
    /*  5 */ {G::R32G32_FLOAT, 64, 0, false, 0, 0},
    /*  6 */ {G::R10G10B10A2_UNORM, 32, 0, false, 0, 0},
    /*  7 */ {G::R8G8B8A8_UNORM, 32, 0, false, 0, 0},
    /*  8 */ {G::R8G8B8A8_SNORM, 32, 0, false, 0, 0},
    /*  9 */ {G::R8G8B8A8_UNORM_SRGB, 32, 0, true, 0, 0},
    /* 10 */ {G::R16_UINT, 16, 0, false, 0, 0},
    /* 11 */ {G::R16G16_FLOAT, 32, 0, false, 0, 0},
    /* 12 */ {G::R16G16_UNORM, 32, 0, false, 0, 0},
    /* 13 */ {G::R16G16_SNORM, 32, 0, false, 0, 0},
    /* 14 */ {G::R32_FLOAT, 32, 0, false, 0, 0},
    /* 15 */ {G::R24G8_TYPELESS, 32, 0, false, 0, 0},
    /* 16 */ {G::R16_FLOAT, 16, 0, false, 0, 0},
    /* 17 */ {G::R16_UNORM, 16, 0, false, 0, 0},
    /* 18 */ {G::A8_UNORM, 8, 0, false, 0, 0},
    /* 19 */ {G::BC1_UNORM, 4, 8, false, 0, 0},
    /* 20 */ {G::BC1_UNORM_SRGB, 4, 8, true, 0, 0},
    /* 21 */ {G::BC2_UNORM, 8, 16, false, 0, 0},
    /* 22 */ {G::BC2_UNORM_SRGB, 8, 16, true, 0, 0},
    /* 23 */ {G::BC3_UNORM, 8, 16, false, 0, 0},
    /* 24 */ {G::BC3_UNORM_SRGB, 8, 16, true, 0, 0},
    /* 25 */ {G::BC4_UNORM, 4, 8, false, 4, 0},
    /* 26 */ {G::BC4_SNORM, 4, 8, false, 0, 0},
    /* 27 */ {G::BC5_SNORM, 8, 16, false, 0, 0},
    /* 28 */ {G::B5G6R5_UNORM, 16, 0, false, 0, 0},
    /* 29 */ {G::B5G5R5A1_UNORM, 16, 0, false, 0, 0},
    /* 30 */ {G::BC1_UNORM, 4, 8, false, 2, 0},
    /* 31 */ {G::BC5_SNORM, 8, 16, false, 2, 0},
    /* 32 */ {G::BC3_UNORM, 8, 16, false, 8, 0},
    /* 33 */ {G::BC3_UNORM, 8, 16, false, 9, 0},
    /* 34 */ {G::B8G8R8X8_UNORM, 32, 0, false, 0, 0},
    /* 35 */ {G::BC3_UNORM_SRGB, 8, 16, true, 8, 0},
    /* 36 */ {G::BC3_UNORM_SRGB, 8, 16, true, 9, 0},
    /* 37 */ {G::BC3_UNORM, 8, 16, false, 15, 11},
    /* 38 */ {G::R11G11B10_FLOAT, 32, 0, false, 0, 0},
    /* 39 */ {G::B8G8R8A8_UNORM, 32, 0, false, 0, 0},
    /* 40 */ {G::B8G8R8A8_UNORM_SRGB, 32, 0, true, 0, 0},
    /* 41 */ {G::BC1_UNORM, 4, 8, false, 20, 0},
    /* 42 */ {G::BC3_UNORM, 8, 16, false, 21, 0},
    /* 43 */ {G::BC3_UNORM, 8, 16, false, 22, 0},
    /* 44 */ {G::R8_UNORM, 8, 0, false, 0, 0},
    /* 45 */ {G::R8G8B8A8_UNORM, 32, 0, false, 0, 0},
    /* 46 */ {G::R10G10B10A2_UNORM, 32, 0, false, 0, 0},
    /* 47 */ {G::BC3_UNORM_SRGB, 8, 16, true, 24, 0},
    // Formats without a device format of their own.
    /* 48 */ {G::UNKNOWN, 32, 0, false, 0, 0},
    /* 49 */ {G::UNKNOWN, 32, 0, false, 0, 0},
    /* 50 */ {G::UNKNOWN, 12, 0, false, 0, 0},
    /* 51 */ {G::UNKNOWN, 16, 0, false, 0, 0},
    /* 52 */ {G::UNKNOWN, 8, 0, false, 0, 0},
};

/// Device usage, bind flags and CPU access of a usage kind.
void describeUsage(uint32_t usage, uint32_t flags, uint32_t kind, ZrGpuTextureDesc* d) {
    switch (usage) {
    case Buffer::USAGE_DYNAMIC:
        d->mUsage = ZrGpuUsage::DYNAMIC;
        d->mCpuAccess = CPU_ACCESS_WRITE;
        d->mBindFlags = BIND_SHADER_RESOURCE;
        break;
    case Buffer::USAGE_RENDER_TARGET: d->mBindFlags = BIND_SHADER_RESOURCE | BIND_RENDER_TARGET; break;
    case Buffer::USAGE_STAGING:
        d->mUsage = ZrGpuUsage::STAGING;
        d->mCpuAccess = CPU_ACCESS_READ | CPU_ACCESS_WRITE;
        break;
    case Buffer::USAGE_DEPTH_STENCIL: {
        // Only a plain two-dimensional depth target can be read by shaders itself.
        const bool readable = (flags & Texture::FLAG_READABLE_DEPTH) &&
                              (kind == Texture::KIND_2D || kind == Texture::KIND_2D_ARRAY);
        d->mBindFlags = BIND_DEPTH_STENCIL | (readable ? uint32_t(BIND_SHADER_RESOURCE) : 0u);
        break;
    }
    default: d->mBindFlags = BIND_SHADER_RESOURCE; break;
    }
}

/// The two-dimensional kinds: multisampled, cube, array or plain.
uint32_t kind2D(uint32_t flags, uint32_t arrayCount) {
    if (flags & Texture::FLAG_MSAA_MASK) return arrayCount > 1 ? Texture::KIND_2D_MS_ARRAY : Texture::KIND_2D_MS;
    if (flags & Texture::FLAG_CUBE) return Texture::KIND_CUBE;
    return arrayCount > 1 ? Texture::KIND_2D_ARRAY : Texture::KIND_2D;
}

using P = ZrProperty;
Texture* self(void* owner) { return static_cast<Texture*>(owner); }

} // namespace

Texture::~Texture() {
    releaseViews();
    if (mpDevice) mpDevice->release(mpStaging);
    mpStaging = nullptr;
    std::free(mpCpuCopy);
    mpCpuCopy = nullptr;
    if (mpShared) {
        mpShared->release();
    } else if (mpDevice) {
        if (mpDepthStencil != mpDeviceTexture) mpDevice->release(mpDepthStencil);
        mpDevice->release(mpDeviceTexture);
    }
}

void Texture::releaseViews() {
    // The views go now, before the device texture they look at: binding a view stamps its
    // texture too, so the texture's own wait for the rendering thread has covered them.
    for (RenderTargetView* v : mTargetViews) {
        if (!v) continue;
        v->mRefFrame.store(-1, std::memory_order_release);
        v->release();
    }
    mTargetViews.clear();
    for (DepthStencilView* v : mDepthViews) {
        if (!v) continue;
        v->mRefFrame.store(-1, std::memory_order_release);
        v->release();
    }
    mDepthViews.clear();
    if (mpDevice && mbOwnShaderView) mpDevice->release(mpShaderView);
    mpShaderView = nullptr;
    mbOwnShaderView = true;
}

void Texture::createProperty(ZrPropertyList* list) {
    Buffer::createProperty(list);
    const uint16_t ro = P::ATTR_READONLY | P::ATTR_NOSTORE;
    list->addField("Desc", P::TYPE_GROUP, P::ATTR_HEADER | P::ATTR_NOSTORE, this, nullptr);
    list->addAccessor("Width", P::TYPE_U32, ro, this, +[](void* o) -> uint32_t { return self(o)->getWidth(); }, nullptr);
    list->addAccessor("Height", P::TYPE_U32, ro, this, +[](void* o) -> uint32_t { return self(o)->getHeight(); },
                      nullptr);
    list->addAccessor("Depth", P::TYPE_U32, ro, this, +[](void* o) -> uint32_t { return self(o)->getDepth(); }, nullptr);
    // The level count has a setter that keeps the value: editors show it, nothing changes it.
    list->addAccessor("LevelCount", P::TYPE_U32, ro, this,
                      +[](void* o) -> uint32_t { return self(o)->getLevelCount(); }, +[](void*, uint32_t) {});
    // The array count is read only through an empty setter, and stored with the description.
    list->addAccessor("ArrayCount", P::TYPE_U32, P::ATTR_READONLY, this,
                      +[](void* o) -> uint32_t { return self(o)->getArrayCount(); }, +[](void*, uint32_t) {});
    list->addAccessor("Format", P::TYPE_U32, ro, this, +[](void* o) -> uint32_t { return self(o)->getFormat(); },
                      nullptr);
    list->addAccessor("GPUFormat", P::TYPE_U32, ro, this,
                      +[](void* o) -> uint32_t { return static_cast<uint32_t>(self(o)->getDeviceFormat()); }, nullptr);
    list->addAccessor("SRGB", P::TYPE_BOOL, ro, this, +[](void* o) -> uint8_t { return self(o)->isSRGB(); }, nullptr);
    list->addAccessor("MiscFlags", P::TYPE_U32, ro, this, +[](void* o) -> uint32_t { return self(o)->getFlags(); },
                      nullptr);
    // The mode setters write their bits and nothing more.
    list->addAccessor(
        "EncodeMode", P::TYPE_U32, P::ATTR_NOSTORE, this,
        +[](void* o) -> uint32_t { return (self(o)->mFlags >> 20) & 0xF; },
        +[](void* o, uint32_t v) { self(o)->mFlags = (self(o)->mFlags & ~uint32_t(FLAG_ENCODE_MASK)) | ((v & 0xF) << 20); });
    list->addAccessor(
        "DecodeMode", P::TYPE_U32, P::ATTR_NOSTORE, this,
        +[](void* o) -> uint32_t { return (self(o)->mFlags >> 12) & 0x3F; },
        +[](void* o, uint32_t v) { self(o)->mFlags = (self(o)->mFlags & ~0x3F000u) | ((v & 0x3F) << 12); });
    list->addAccessor(
        "MSAAMode", P::TYPE_U32, P::ATTR_NOSTORE, this, +[](void* o) -> uint32_t { return (self(o)->mFlags >> 8) & 0xF; },
        +[](void* o, uint32_t v) { self(o)->mFlags = (self(o)->mFlags & ~uint32_t(FLAG_MSAA_MASK)) | ((v & 0xF) << 8); });
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
}

Texture* Texture::initTexture2D(uint32_t width, uint32_t height, uint32_t levelCount, uint32_t arrayCount,
                                uint32_t format, uint32_t usage, uint32_t flags, const void* data, Texture* share) {
    setDesc(width, height, 1, levelCount, arrayCount, kind2D(flags, arrayCount), format, usage, flags);
    createDeviceObjects(data, share);
    return this;
}

Texture* Texture::initTexture3D(uint32_t width, uint32_t height, uint32_t depth, uint32_t levelCount,
                                uint32_t arrayCount, uint32_t format, uint32_t usage, uint32_t flags, const void* data,
                                Texture* share) {
    setDesc(width, height, depth, levelCount, arrayCount, KIND_3D, format, usage, flags);
    createDeviceObjects(data, share);
    return this;
}

Texture* Texture::initTexture1D(uint32_t width, uint32_t levelCount, uint32_t arrayCount, uint32_t format,
                                uint32_t usage, uint32_t flags, const void* data, Texture* share) {
    setDesc(width, 1, 1, levelCount, arrayCount, arrayCount > 1 ? KIND_1D_ARRAY : KIND_1D, format, usage, flags);
    createDeviceObjects(data, share);
    return this;
}

Texture* Texture::initShared(const SharedDesc& d) {
    setDesc(d.mWidth, d.mHeight, 1, d.mLevelCount, d.mArrayCount, kind2D(d.mFlags, d.mArrayCount), d.mFormat,
            d.mUsage, d.mFlags);
    sRender* render = sRender::getInstance();
    if (!render) {
        createDeviceObjects(nullptr, nullptr);
        return this;
    }
    // The search and the creation run under the renderer's lock, so that two threads asking
    // for one pooled texture make its device objects once.
    render->lock();
    Texture* found = render->findSharedTexture(d.mpOwner, d.mpName, this);
    // A texture that is being released is not shared: this one makes its own objects.
    if (found && found->tryAddRef()) {
        createDeviceObjects(nullptr, found);
        found->release();
    } else {
        createDeviceObjects(nullptr, nullptr);
    }
    render->unlock();
    return this;
}

bool Texture::isCompatible(const Texture& o) const {
    constexpr uint32_t keep = FLAG_ENCODE_MASK | FLAG_SCREEN_RELATIVE;
    // The size word's pooled bit is not part of the description.
    return (mSizeWord & 0x7FFFFFFF) == (o.mSizeWord & 0x7FFFFFFF) && mLayoutWord == o.mLayoutWord &&
           mFormat == o.mFormat && (mFlags & keep) == (o.mFlags & keep);
}

void Texture::enterPool() {
    mRefCount.fetch_add(1, std::memory_order_acq_rel);
    mSizeWord |= 1u << 31;
}

void Texture::leavePool() {
    mSizeWord &= ~(1u << 31);
    if (decRef() == 0) destroyWhenUnused();
}

void Texture::release() {
    const int32_t count = decRef();
    if (isPooled()) {
        // Only the pool holds it now. Closing it fails when another thread took it from
        // the pool meanwhile; that holder releases it later.
        if (count != 1 || !tryMarkReleasing(1)) return;
        if (sRender* render = sRender::getInstance()) render->removeSharedTexture(this);
    } else if (count != 0) {
        return;
    }
    destroyWhenUnused();
}

void Texture::destroyWhenUnused() {
    sRender* render = sRender::getInstance();
    if (render && mRefFrame.load(std::memory_order_acquire) >= render->getFrameStamp()) {
        render->deferRelease(this);
        return;
    }
    delete this;
}

void Texture::setDesc(uint32_t width, uint32_t height, uint32_t depth, uint32_t levelCount, uint32_t arrayCount,
                      uint32_t kind, uint32_t format, uint32_t usage, uint32_t flags) {
    mUsageType = usage;
    const FormatRow row = format < FORMAT_NUM ? FORMATS[format] : FORMATS[0];
    // The caller's modes win; the format's defaults fill the gaps.
    if ((flags & FLAG_DECODE_MASK) == 0) flags |= uint32_t(row.mDecode) << 12;
    if ((flags & FLAG_ENCODE_MASK) == 0 && format == 37) flags |= 11u << 20;
    if (row.mbSRGB && usage == USAGE_RENDER_TARGET) {
        // Render targets of sRGB formats are written through the encode mode instead.
        if (format == 9 || format == 40) flags |= FLAG_SRGB_TARGET;
        const uint32_t encode = (flags >> 20) & 0xF;
        if (encode <= 4) flags = (flags & ~uint32_t(FLAG_ENCODE_MASK)) | ((encode + 5) << 20);
    }
    if (levelCount == 0) levelCount = calcLevelCount(std::max({width, height, depth}));
    mSizeWord = (width & 0xFFFF) | ((height & 0x3FFF) << 16) | (row.mbSRGB ? 1u << 30 : 0);
    mLayoutWord = (arrayCount & 0xFF) | ((levelCount & 0xFF) << 8) | ((depth & 0x7FF) << 16) | ((kind & 0xF) << 27);
    mFormat = format;
    mFlags = flags;
    mCRC = (flags >> 12) & 0xFF;

    mScreenScaleX = mScreenScaleY = 1.0f;
    const sRender* render = sRender::getInstance();
    if ((flags & FLAG_SCREEN_RELATIVE) && render && render->mScreenSize.mWidth > 0 && render->mScreenSize.mHeight > 0) {
        mScreenScaleX = float(width) / float(render->mScreenSize.mWidth);
        mScreenScaleY = float(height) / float(render->mScreenSize.mHeight);
    }

    mGpuFormat = row.mGpu;
    if (usage == USAGE_RENDER_TARGET) {
        if (mGpuFormat == G::R8G8B8A8_UNORM_SRGB) mGpuFormat = G::R8G8B8A8_UNORM;
        if (mGpuFormat == G::B8G8R8A8_UNORM_SRGB) mGpuFormat = G::B8G8R8A8_UNORM;
    }
}

void Texture::createDeviceObjects(const void* data, Texture* share) {
    ZrGpuDevice* device = ZrGpuDevice::getCurrent();
    mpDevice = device;
    if (share && share != this && isCompatible(*share)) {
        // A sharing texture holds a reference of its own on the one it shares.
        if (share->tryAddRef()) {
            shareDeviceObjects(share);
            return;
        }
    }
    const uint32_t kind = getKind();
    const uint32_t levels = getLevelCount();
    const uint32_t slices = getArrayCount();
    const bool multisampled = kind == KIND_2D_MS || kind == KIND_2D_MS_ARRAY;

    ZrGpuTextureDesc desc;
    desc.mDimension = kind == KIND_3D ? 3 : (kind == KIND_1D || kind == KIND_1D_ARRAY) ? 1 : 2;
    desc.mWidth = getWidth();
    desc.mHeight = getHeight();
    desc.mDepth = kind == KIND_3D ? getDepth() : 1;
    desc.mLevelNum = multisampled ? 1 : levels;
    desc.mArrayNum = slices;
    desc.mFormat = mGpuFormat;
    desc.mbCube = kind == KIND_CUBE;
    if (multisampled) {
        static constexpr uint8_t MODES[9][2] = {{1, 0}, {2, 0}, {4, 0}, {8, 0}, {4, 8},
                                                {8, 8}, {4, 16}, {8, 16}, {8, 32}};
        const uint32_t mode = (mFlags >> 8) & 0xF;
        desc.mSampleCount = mode < 9 ? MODES[mode][0] : 1;
        desc.mSampleQuality = mode < 9 ? MODES[mode][1] : 0;
    }
    describeUsage(mUsageType, mFlags, kind, &desc);

    // One record per subresource, slices outside and levels inside, packed back to back.
    std::vector<ZrGpuSubresourceData> records;
    if (data && !multisampled) {
        records.resize(size_t(slices) * desc.mLevelNum);
        const uint8_t* at = static_cast<const uint8_t*>(data);
        for (uint32_t s = 0; s < slices; ++s) {
            for (uint32_t l = 0; l < desc.mLevelNum; ++l) {
                uint32_t pitch, rows;
                calcPitch(desc.mWidth, desc.mHeight, l, mFormat, &pitch, &rows);
                ZrGpuSubresourceData& r = records[size_t(s) * desc.mLevelNum + l];
                r.mpData = at;
                r.mRowPitch = pitch;
                r.mSlicePitch = pitch * rows;
                at += size_t(r.mSlicePitch) * std::max(1u, desc.mDepth >> l);
            }
        }
    }
    const char* text = desc.mDimension == 3   ? "IRender->getDevice()->CreateTexture3D(&desc,pinitdata,&ptex)"
                       : desc.mDimension == 1 ? "IRender->getDevice()->CreateTexture1D(&desc,pinitdata,&ptex)"
                       : multisampled         ? "IRender->getDevice()->CreateTexture2D(&desc,NULL,&ptex)"
                                              : "IRender->getDevice()->CreateTexture2D(&desc,pinitdata,&ptex)";
    ZrGpuTexture* created = nullptr;
    sRender::checkResult(device->createTexture(desc, records.empty() ? nullptr : records.data(), &created), text);

    if (mUsageType == USAGE_DEPTH_STENCIL) {
        // The created texture is the depth texture; shaders read it only with flag bit 7:
        // a two-dimensional one directly, the others through a colour texture of its size.
        mpDepthStencil = created;
        mpDeviceTexture = nullptr;
        if (mFlags & FLAG_READABLE_DEPTH) {
            if (desc.mBindFlags & BIND_SHADER_RESOURCE) {
                mpDeviceTexture = created;
            } else {
                ZrGpuTextureDesc colour = desc;
                colour.mFormat = ZrGpuFormat::R8G8B8A8_UNORM;
                colour.mBindFlags = BIND_SHADER_RESOURCE | BIND_RENDER_TARGET;
                sRender::checkResult(device->createTexture(colour, nullptr, &mpDeviceTexture),
                                     desc.mDimension == 1 ? "IRender->getDevice()->CreateTexture1D(&desc,NULL,&ptex)"
                                                          : "IRender->getDevice()->CreateTexture2D(&desc,NULL,&ptex)");
                if (mpDeviceTexture) createShaderView(mpDeviceTexture);
                createTargetViews();
                return;
            }
        }
    } else {
        mpDeviceTexture = created;
    }
    if (mpDeviceTexture && (desc.mBindFlags & BIND_SHADER_RESOURCE)) createShaderView(mpDeviceTexture);
    createTargetViews();
    if (mUsageType == USAGE_COPY && mpDeviceTexture) mpStaging = createStagingCopy(device, mpDeviceTexture);
}

void Texture::shareDeviceObjects(Texture* share) {
    mpShared = share;
    mpDeviceTexture = share->mpDeviceTexture;
    mpDepthStencil = share->mpDepthStencil;
    mGpuFormat = share->mGpuFormat;
    mpShaderView = share->mpShaderView;
    mbOwnShaderView = false;
    // A depth view's format follows the decode mode, which is not compared: ours may differ.
    if (mpShaderView && mpDeviceTexture && mGpuFormat == G::R24G8_TYPELESS) createShaderView(mpDeviceTexture);
    createTargetViews();
}

void Texture::createShaderView(ZrGpuTexture* texture) {
    const uint32_t kind = getKind();
    ZrGpuShaderViewDesc view;
    ZrGpuTextureDesc desc;
    mpDevice->getTextureDesc(texture, &desc);
    view.mFormat = desc.mFormat;
    if (view.mFormat == G::R24G8_TYPELESS) {
        view.mFormat = ((mFlags >> 12) & 0xFF) == 16 ? G::X24_TYPELESS_G8_UINT : G::R24_UNORM_X8_TYPELESS;
    }
    view.mLevelNum = desc.mLevelNum;
    switch (kind) {
    case KIND_1D: view.mDimension = ZrGpuViewDimension::TEXTURE1D; break;
    case KIND_1D_ARRAY: view.mDimension = ZrGpuViewDimension::TEXTURE1DARRAY; break;
    case KIND_2D_ARRAY: view.mDimension = ZrGpuViewDimension::TEXTURE2DARRAY; break;
    case KIND_CUBE: view.mDimension = ZrGpuViewDimension::TEXTURECUBE; break;
    case KIND_3D: view.mDimension = ZrGpuViewDimension::TEXTURE3D; break;
    case KIND_2D_MS: view.mDimension = ZrGpuViewDimension::TEXTURE2DMS; break;
    case KIND_2D_MS_ARRAY: view.mDimension = ZrGpuViewDimension::TEXTURE2DMSARRAY; break;
    default: view.mDimension = ZrGpuViewDimension::TEXTURE2D; break;
    }
    // Array views show the first slice only.
    view.mFirstSlice = 0;
    view.mSliceNum = 1;
    ZrGpuShaderView* made = nullptr;
    sRender::checkResult(mpDevice->createShaderView(texture, view, &made),
                         "IRender->getDevice()->CreateShaderResourceView(mpTexture,&srvdesc,&mpSRView)");
    mpShaderView = made;
    mbOwnShaderView = true;
}

void Texture::createTargetViews() {
    const uint32_t kind = getKind();
    const bool multisampled = kind == KIND_2D_MS || kind == KIND_2D_MS_ARRAY;
    // A multisampled texture has one level whatever its description counts.
    const uint32_t levels = multisampled ? 1 : getLevelCount();
    if (mUsageType == USAGE_RENDER_TARGET) {
        const uint32_t depth = kind == KIND_3D ? getDepth() : 1;
        mTargetViews.assign(size_t(levels) * depth * getArrayCount(), nullptr);
        for (uint32_t i = 0; i < mTargetViews.size(); ++i) {
            // A volume's lower levels have fewer depth slices: those views stay null.
            if (kind == KIND_3D && i / levels >= std::max(1u, depth >> (i % levels))) continue;
            mTargetViews[i] = new RenderTargetView(this, i);
        }
    } else if (mUsageType == USAGE_DEPTH_STENCIL && kind != KIND_3D) {
        mDepthViews.assign(size_t(levels) * getArrayCount(), nullptr);
        for (uint32_t i = 0; i < mDepthViews.size(); ++i) mDepthViews[i] = new DepthStencilView(this, i);
    }
}

void Texture::releaseDeviceObjects() {
    releaseViews();
    if (mpDevice) {
        mpDevice->release(mpStaging);
        if (!mpShared) {
            if (mpDepthStencil != mpDeviceTexture) mpDevice->release(mpDepthStencil);
            mpDevice->release(mpDeviceTexture);
        }
    }
    mpStaging = nullptr;
    mpDepthStencil = nullptr;
    mpDeviceTexture = nullptr;
}

void Texture::restoreDeviceObjects() {
    Buffer::restoreDeviceObjects();
    if (mpShared) {
        // The shared texture comes back first; this one takes its objects anew.
        if (mpShared->mbLost) {
            mpShared->restoreDeviceObjects();
            mpShared->mbLost = false;
        }
        releaseViews();
        const uint32_t keep = mLayoutWord & ~0xFF00u;
        mSizeWord = (mSizeWord & 0xC0000000u) | (mpShared->mSizeWord & 0x3FFFFFFF);
        mLayoutWord = keep | (mpShared->mLayoutWord & 0xFF00u);
        Texture* shared = mpShared;
        mpShared = nullptr;
        shareDeviceObjects(shared);
        return;
    }
    if (mpDeviceTexture || mpDepthStencil) return;
    const sRender* render = sRender::getInstance();
    if ((mFlags & FLAG_SCREEN_RELATIVE) && render) {
        const uint32_t w = std::max(1u, uint32_t(float(render->mScreenSize.mWidth) * mScreenScaleX));
        const uint32_t h = std::max(1u, uint32_t(float(render->mScreenSize.mHeight) * mScreenScaleY));
        mSizeWord = (mSizeWord & 0xC0000000u) | (w & 0xFFFF) | (h & 0x3FFF) << 16;
    }
    createDeviceObjects(nullptr, nullptr);
}

void* Texture::map(uint32_t sub, uint32_t mode, const uint32_t* region, uint32_t* rowPitch, uint32_t* depthPitch) {
    *rowPitch = 0;
    *depthPitch = 0;
    const uint32_t kind = getKind();
    if (!mpDevice || kind == KIND_2D_MS || kind == KIND_2D_MS_ARRAY || mpCpuCopy) return nullptr;
    const uint32_t levels = std::max(1u, getLevelCount());
    if (sub >= levels * getArrayCount()) return nullptr;
    const uint32_t level = sub % levels;
    const ZrGpuMap type = getMapType(mode);
    if (type == ZrGpuMap::NONE && mode == 3) {
        // A block of our own that the unmap uploads.
        uint32_t pitch, rows;
        calcPitch(getWidth(), getHeight(), level, mFormat, &pitch, &rows);
        const uint32_t depth = kind == KIND_3D ? std::max(1u, getDepth() >> level) : 1;
        mpCpuCopy = std::calloc(size_t(rows) * depth * pitch, 1);
        if (!mpCpuCopy) return nullptr;
        mCpuCopySub = sub;
        *rowPitch = pitch;
        *depthPitch = rows * pitch;
        return mpCpuCopy;
    }
    ZrGpuResource* target = mpDeviceTexture;
    ZrGpuMap how = type;
    if (mUsageType == USAGE_COPY) {
        target = mpStaging;
        for (uint32_t i = 0; i < 4; ++i) mCopyRegion[i] = region ? region[i] : 0;
    } else if (type == ZrGpuMap::NONE) {
        if (!mpStaging && mpDeviceTexture) mpStaging = createStagingCopy(mpDevice, mpDeviceTexture);
        target = mpStaging;
        how = ZrGpuMap::READ_WRITE;
    }
    if (!target) return nullptr;
    // A refused map (already mapped, say) answers zeros; it is no device failure.
    void* data = nullptr;
    if (mpDevice->map(target, sub, how, &data) != ZrGpuDevice::OK || !data) return nullptr;
    // The device keeps rows tightly packed.
    uint32_t rowBytes = 0, rows = 0;
    ZrGpuFormatInfo::of(mGpuFormat).packedSize(std::max(1u, getWidth() >> level), std::max(1u, getHeight() >> level),
                                               &rowBytes, &rows);
    if (kind == KIND_1D || kind == KIND_1D_ARRAY) {
        *rowPitch = *depthPitch = rowBytes;
    } else if (kind == KIND_3D) {
        *rowPitch = rowBytes;
        *depthPitch = rowBytes * rows;
    } else {
        *rowPitch = *depthPitch = rowBytes;
    }
    return data;
}

void Texture::unmap(uint32_t sub) {
    if (!mpDevice) return;
    if (mpCpuCopy) {
        if (sub == mCpuCopySub && mpDeviceTexture) {
            const uint32_t level = sub % std::max(1u, getLevelCount());
            uint32_t pitch, rows;
            calcPitch(getWidth(), getHeight(), level, mFormat, &pitch, &rows);
            mpDevice->updateSubresource(mpDeviceTexture, sub, nullptr, mpCpuCopy, pitch, rows * pitch);
        }
        std::free(mpCpuCopy);
        mpCpuCopy = nullptr;
        return;
    }
    if (!mpStaging) {
        if (mpDeviceTexture) mpDevice->unmap(mpDeviceTexture, sub);
        return;
    }
    mpDevice->unmap(mpStaging, sub);
    if (mpDeviceTexture) {
        const bool part = mUsageType == USAGE_COPY && mCopyRegion[2] > mCopyRegion[0] && mCopyRegion[3] > mCopyRegion[1];
        if (part) {
            const ZrGpuBox box{mCopyRegion[0], mCopyRegion[1], 0, mCopyRegion[2], mCopyRegion[3], 1};
            mpDevice->copySubresourceRegion(mpDeviceTexture, sub, 0, 0, 0, mpStaging, sub, &box);
        } else {
            mpDevice->copySubresourceRegion(mpDeviceTexture, sub, 0, 0, 0, mpStaging, sub, nullptr);
        }
    }
    if (mUsageType != USAGE_COPY) {
        mpDevice->release(mpStaging);
        mpStaging = nullptr;
    }
}

void Texture::calcPitch(uint32_t width, uint32_t height, uint32_t level, uint32_t format, uint32_t* pitch,
                        uint32_t* rows) {
    const uint32_t w = std::max(1u, level < 32 ? width >> level : 0);
    const uint32_t h = std::max(1u, level < 32 ? height >> level : 0);
    const FormatRow row = format < FORMAT_NUM ? FORMATS[format] : FORMATS[0];
    if (row.mBlockBytes) {
        *pitch = std::max(1u, (w + 3) / 4) * row.mBlockBytes;
        *rows = std::max(1u, (h + 3) / 4);
    } else if (format == 50) {
        *pitch = w * 12 / 8;
        *rows = h;
    } else {
        *pitch = (w * row.mBits / 8 + 3) & ~3u;
        *rows = h;
    }
}

uint32_t Texture::getBitsPerPixel(uint32_t format) { return format < FORMAT_NUM ? FORMATS[format].mBits : 0; }

ZrGpuFormat Texture::getGpuFormat(uint32_t format) {
    return format < FORMAT_NUM ? FORMATS[format].mGpu : ZrGpuFormat::UNKNOWN;
}

bool Texture::isBlockFormat(uint32_t format) { return format < FORMAT_NUM && FORMATS[format].mBlockBytes != 0; }

uint32_t Texture::calcLevelCount(uint32_t size) { return ZrGpuDevice::fullLevelNum(size); }

} // namespace nDraw
