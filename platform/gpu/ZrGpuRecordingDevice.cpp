#include "platform/gpu/ZrGpuRecordingDevice.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

class ZrGpuRecordingDevice::Texture : public ZrGpuTexture {
public:
    ZrGpuTextureDesc mDesc;
    std::vector<ZrGpuBytes> mData; ///< packed, one entry per subresource; empty without data
    std::vector<bool> mMapped;               ///< per subresource
    uint32_t mViewNum = 0;
    uint32_t mRefNum = 1;                    ///< a swap chain's buffer holds one more per `getBuffer`
};

class ZrGpuRecordingDevice::Buffer : public ZrGpuBuffer {
public:
    ZrGpuBufferDesc mDesc;
    ZrGpuBytes mBytes;
    bool mbMapped = false;
};

class ZrGpuRecordingDevice::View : public ZrGpuShaderView {
public:
    Texture* mpTexture = nullptr;
    ZrGpuShaderViewDesc mDesc;
};

class ZrGpuRecordingDevice::TargetView : public ZrGpuRenderTargetView {
public:
    Texture* mpTexture = nullptr;
};

class ZrGpuRecordingDevice::DepthView : public ZrGpuDepthStencilView {
public:
    Texture* mpTexture = nullptr;
};


class ZrGpuRecordingDevice::Shader : public ZrGpuShader {
public:
    ZrGpuStage mStage = ZrGpuStage::VERTEX;
};

class ZrGpuRecordingDevice::Query : public ZrGpuQuery {
public:
    bool mbBegun = false;
    bool mbEnded = false;     ///< ended at least once: a result exists
    uint64_t mSamples = 0;    ///< what the last end reported
};

class ZrGpuRecordingDevice::SwapChain : public ZrGpuSwapChain {
public:
    ZrGpuSwapChainDesc mDesc;
    Texture* mpBuffer = nullptr;
    bool mbFullScreen = false;
};

namespace {

/// States, samplers and input layouts: nothing kept beyond their number.
template <class Base>
class GpuRecPlain final : public Base {};

std::string gpuRecDescribe(const ZrGpuTextureDesc& d) {
    char text[256];
    std::snprintf(text, sizeof(text), "dim %u %ux%ux%u levels %u slices %u %s usage %u bind 0x%x cpu 0x%x%s samples %u/%u",
                  d.mDimension, d.mWidth, d.mHeight, d.mDepth, d.mLevelNum, d.mArrayNum,
                  ZrGpuFormatInfo::name(d.mFormat), static_cast<uint32_t>(d.mUsage), d.mBindFlags, d.mCpuAccess,
                  d.mbCube ? " cube" : "", d.mSampleCount, d.mSampleQuality);
    return text;
}

std::string gpuRecFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string gpuRecFormat(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

/// Depth of a level of a texture (1 unless three-dimensional).
uint32_t gpuRecLevelDepth(const ZrGpuTextureDesc& d, uint32_t level) {
    return d.mDimension == 3 ? std::max(1u, d.mDepth >> level) : 1u;
}

const char* gpuRecStageName(ZrGpuStage stage) {
    switch (stage) {
    case ZrGpuStage::VERTEX: return "vs";
    case ZrGpuStage::PIXEL: return "ps";
    default: return "gs";
    }
}

} // namespace

ZrGpuRecordingDevice::~ZrGpuRecordingDevice() {
    for (const auto& [object, kind] : mLive) delete object;
}

const char* ZrGpuRecordingDevice::checkDesc(const ZrGpuTextureDesc& d) {
    const ZrGpuFormatInfo info = ZrGpuFormatInfo::of(d.mFormat);
    if (info.mBlockBytes == 0) return "unknown format";
    if (d.mDimension < 1 || d.mDimension > 3) return "bad dimension";
    const uint32_t limit = d.mDimension == 1   ? MAX_TEXTURE_1D
                           : d.mDimension == 2 ? MAX_TEXTURE_2D
                                               : MAX_TEXTURE_3D;
    if (d.mWidth == 0 || d.mWidth > limit) return "width out of range";
    if (d.mHeight == 0 || d.mHeight > limit || (d.mDimension == 1 && d.mHeight != 1)) return "height out of range";
    if (d.mDepth == 0 || d.mDepth > limit || (d.mDimension != 3 && d.mDepth != 1)) return "depth out of range";
    if (d.mArrayNum == 0 || d.mArrayNum > MAX_ARRAY || (d.mDimension == 3 && d.mArrayNum != 1))
        return "slice count out of range";
    const uint32_t largest = std::max({d.mWidth, d.mHeight, d.mDepth});
    if (d.mLevelNum == 0 || d.mLevelNum > fullLevelNum(largest)) return "level count out of range";
    if (d.mbCube && (d.mDimension != 2 || d.mWidth != d.mHeight || d.mArrayNum % 6 != 0))
        return "a cube map must be square with slices in sixes";
    if (d.mSampleCount == 0 || (d.mSampleCount > 1 && (d.mDimension != 2 || d.mLevelNum != 1 || d.mbCube)))
        return "bad sample count";
    if (info.mBlockSide > 1 && d.mDimension == 1) return "block formats need two dimensions";
    if (d.mUsage == ZrGpuUsage::STAGING && d.mBindFlags != 0) return "a staging texture binds nothing";
    if (d.mUsage == ZrGpuUsage::DYNAMIC && d.mCpuAccess != CPU_ACCESS_WRITE) return "a dynamic texture is CPU-written";
    if ((d.mUsage == ZrGpuUsage::DEFAULT || d.mUsage == ZrGpuUsage::IMMUTABLE) && d.mCpuAccess != 0)
        return "CPU access needs a dynamic or staging texture";
    if (d.mBindFlags & ~uint32_t(BIND_SHADER_RESOURCE | BIND_RENDER_TARGET | BIND_DEPTH_STENCIL))
        return "unknown bind flags";
    return nullptr;
}

const char* ZrGpuRecordingDevice::checkData(const ZrGpuTextureDesc& d, const ZrGpuSubresourceData* data) {
    if (!data) {
        if (d.mUsage == ZrGpuUsage::IMMUTABLE) return "an immutable texture needs its data";
        return nullptr;
    }
    if (d.mSampleCount > 1) return "a multisampled texture takes no data";
    const ZrGpuFormatInfo info = ZrGpuFormatInfo::of(d.mFormat);
    for (uint32_t slice = 0; slice < d.mArrayNum; ++slice) {
        for (uint32_t level = 0; level < d.mLevelNum; ++level) {
            const ZrGpuSubresourceData& s = data[slice * d.mLevelNum + level];
            uint32_t rowBytes, rows;
            info.packedSize(std::max(1u, d.mWidth >> level), std::max(1u, d.mHeight >> level), &rowBytes, &rows);
            if (!s.mpData) return "subresource without data";
            if (s.mRowPitch < rowBytes) return "row pitch below the row's bytes";
            if (gpuRecLevelDepth(d, level) > 1 && uint64_t(s.mSlicePitch) < uint64_t(s.mRowPitch) * rows)
                return "slice pitch below the slice's bytes";
        }
    }
    return nullptr;
}

// --- bookkeeping ------------------------------------------------------------------------

void ZrGpuRecordingDevice::enter(const char* callName) {
    if (mHook) mHook(callName);
}

std::string ZrGpuRecordingDevice::name(const ZrGpuObject* object) const {
    // A dead object's memory is not read: it is named "?".
    if (!object) return "null";
    return mLive.count(object) ? "#" + std::to_string(object->mGpuId) : std::string("?");
}

ZrGpuObject* ZrGpuRecordingDevice::find(const ZrGpuObject* object, Kind kind) const {
    if (!object) return nullptr;
    const auto it = mLive.find(object);
    return it != mLive.end() && it->second == kind ? const_cast<ZrGpuObject*>(object) : nullptr;
}

ZrGpuRecordingDevice::Texture* ZrGpuRecordingDevice::findTexture(const ZrGpuObject* texture) const {
    return static_cast<Texture*>(find(texture, Kind::TEXTURE));
}

ZrGpuRecordingDevice::Buffer* ZrGpuRecordingDevice::findBuffer(const ZrGpuObject* buffer) const {
    return static_cast<Buffer*>(find(buffer, Kind::BUFFER));
}

ZrGpuRecordingDevice::View* ZrGpuRecordingDevice::findView(const ZrGpuObject* view) const {
    return static_cast<View*>(find(view, Kind::SHADER_VIEW));
}

void ZrGpuRecordingDevice::adopt(ZrGpuObject* object, Kind kind) {
    object->mGpuId = mNextId++;
    mLive.emplace(object, kind);
}

uint32_t ZrGpuRecordingDevice::takeScripted(const char* callName, uint32_t own) {
    const auto it = mScripted.find(callName);
    if (it == mScripted.end() || it->second.empty()) return own;
    const uint32_t code = it->second.front();
    it->second.pop_front();
    return code;
}

uint32_t ZrGpuRecordingDevice::creationResult(const char* callName) {
    return takeScripted(callName, mFailCode);
}

void ZrGpuRecordingDevice::record(const char* callName, std::string args, uint32_t result, const char* error) {
    // Errors count whether or not the log is kept: a test may clear the log before it looks.
    if (error) {
        ++mErrorNum;
        if (mErrors.size() < 1024) mErrors.push_back(std::string(callName) + ": " + error);
    }
    if (!mbLogging) return;
    // A device left running headless keeps the newest calls only.
    if (mCalls.size() >= MAX_CALLS) mCalls.erase(mCalls.begin(), mCalls.begin() + MAX_CALLS / 2);
    mCalls.push_back({callName, std::move(args), result, error ? error : ""});
}

// --- creation -----------------------------------------------------------------------------

uint32_t ZrGpuRecordingDevice::createTexture(const ZrGpuTextureDesc& desc, const ZrGpuSubresourceData* data,
                                             ZrGpuTexture** out) {
    enter("createTexture");
    if (out) *out = nullptr;
    std::string args = gpuRecDescribe(desc) + (data ? " with data" : " without data");
    const char* error = out ? checkDesc(desc) : "no out-pointer";
    if (!error) error = checkData(desc, data);
    std::lock_guard<std::mutex> lock(mLock);
    if (error) {
        record("createTexture", std::move(args), E_INVALIDARG, error);
        return E_INVALIDARG;
    }
    if (const uint32_t code = creationResult("createTexture"); code != OK) {
        record("createTexture", std::move(args), code, nullptr);
        return code;
    }

    Texture* t = new Texture();
    t->mDesc = desc;
    const ZrGpuFormatInfo info = ZrGpuFormatInfo::of(desc.mFormat);
    const uint32_t subNum = desc.mArrayNum * desc.mLevelNum;
    t->mData.resize(subNum);
    t->mMapped.assign(subNum, false);
    // Packed copy of every subresource: rows of blocks without their pitch padding. Without
    // data the subresources are zero, so that copies and maps of them read something.
    for (uint32_t slice = 0; slice < desc.mArrayNum; ++slice) {
        for (uint32_t level = 0; level < desc.mLevelNum; ++level) {
            const uint32_t index = slice * desc.mLevelNum + level;
            uint32_t rowBytes, rows;
            info.packedSize(std::max(1u, desc.mWidth >> level), std::max(1u, desc.mHeight >> level), &rowBytes,
                            &rows);
            const uint32_t depth = gpuRecLevelDepth(desc, level);
            ZrGpuBytes& packed = t->mData[index];
            packed.assign(size_t(rowBytes) * rows * depth, 0);
            if (!data) continue;
            const ZrGpuSubresourceData& s = data[index];
            const uint8_t* from = static_cast<const uint8_t*>(s.mpData);
            for (uint32_t z = 0; z < depth; ++z) {
                for (uint32_t r = 0; r < rows; ++r) {
                    std::memcpy(&packed[(size_t(z) * rows + r) * rowBytes],
                                from + size_t(z) * s.mSlicePitch + size_t(r) * s.mRowPitch, rowBytes);
                }
            }
        }
    }
    adopt(t, Kind::TEXTURE);
    *out = t;
    record("createTexture", args + " -> " + name(t), OK, nullptr);
    return OK;
}

uint32_t ZrGpuRecordingDevice::createShaderView(ZrGpuTexture* texture, const ZrGpuShaderViewDesc& desc,
                                                ZrGpuShaderView** out) {
    enter("createShaderView");
    if (out) *out = nullptr;
    std::lock_guard<std::mutex> lock(mLock);
    std::string text = gpuRecFormat("%s %s kind %u levels %u+%u slices %u+%u", name(texture).c_str(),
                                    ZrGpuFormatInfo::name(desc.mFormat), static_cast<uint32_t>(desc.mDimension),
                                    desc.mFirstLevel, desc.mLevelNum, desc.mFirstSlice, desc.mSliceNum);
    Texture* t = findTexture(texture);
    const char* error = nullptr;
    if (!out) {
        error = "no out-pointer";
    } else if (!t) {
        error = "not a live texture of this device";
    } else {
        const ZrGpuTextureDesc& d = t->mDesc;
        using V = ZrGpuViewDimension;
        const bool array = desc.mDimension == V::TEXTURE1DARRAY || desc.mDimension == V::TEXTURE2DARRAY ||
                           desc.mDimension == V::TEXTURE2DMSARRAY;
        bool kindFits;
        switch (desc.mDimension) {
        case V::TEXTURE1D:
        case V::TEXTURE1DARRAY: kindFits = d.mDimension == 1; break;
        case V::TEXTURE2D:
        case V::TEXTURE2DARRAY: kindFits = d.mDimension == 2 && d.mSampleCount == 1; break;
        case V::TEXTURE2DMS:
        case V::TEXTURE2DMSARRAY: kindFits = d.mDimension == 2 && d.mSampleCount > 1; break;
        case V::TEXTURE3D: kindFits = d.mDimension == 3; break;
        case V::TEXTURECUBE: kindFits = d.mbCube; break;
        default: kindFits = false; break;
        }
        if (!(d.mBindFlags & BIND_SHADER_RESOURCE)) {
            error = "texture not made for shader views";
        } else if (!kindFits) {
            error = "view kind does not fit the texture";
        } else if (ZrGpuFormatInfo::of(desc.mFormat).mBlockBytes == 0) {
            error = "unknown format";
        } else if (desc.mLevelNum == 0 || uint64_t(desc.mFirstLevel) + desc.mLevelNum > d.mLevelNum) {
            error = "levels beyond the texture";
        } else if (array && (desc.mSliceNum == 0 || uint64_t(desc.mFirstSlice) + desc.mSliceNum > d.mArrayNum)) {
            error = "slices beyond the texture";
        } else if (!array && desc.mDimension != V::TEXTURECUBE && d.mArrayNum != 1) {
            error = "a texture array needs an array view";
        }
    }
    if (error) {
        record("createShaderView", text, E_INVALIDARG, error);
        return E_INVALIDARG;
    }
    if (const uint32_t code = creationResult("createShaderView"); code != OK) {
        record("createShaderView", text, code, nullptr);
        return code;
    }
    View* v = new View();
    v->mpTexture = t;
    v->mDesc = desc;
    ++t->mViewNum;
    adopt(v, Kind::SHADER_VIEW);
    *out = v;
    record("createShaderView", text + " -> " + name(v), OK, nullptr);
    return OK;
}

uint32_t ZrGpuRecordingDevice::createBuffer(const ZrGpuBufferDesc& desc, const void* data, ZrGpuBuffer** out) {
    enter("createBuffer");
    if (out) *out = nullptr;
    std::string text = gpuRecFormat("%u usage %u bind 0x%x cpu 0x%x%s", desc.mByteWidth,
                                    static_cast<uint32_t>(desc.mUsage), desc.mBindFlags, desc.mCpuAccess,
                                    data ? " with data" : "");
    const char* error = nullptr;
    if (!out) {
        error = "no out-pointer";
    } else if (desc.mByteWidth == 0) {
        error = "a buffer of no bytes";
    } else if (desc.mByteWidth > (256u << 20)) {
        error = "buffer too large";
    } else if (desc.mUsage == ZrGpuUsage::STAGING && desc.mBindFlags != 0) {
        error = "a staging buffer binds nothing";
    } else if (desc.mUsage == ZrGpuUsage::DYNAMIC && desc.mCpuAccess != CPU_ACCESS_WRITE) {
        error = "a dynamic buffer is CPU-written";
    } else if ((desc.mUsage == ZrGpuUsage::DEFAULT || desc.mUsage == ZrGpuUsage::IMMUTABLE) && desc.mCpuAccess) {
        error = "CPU access needs a dynamic or staging buffer";
    } else if (desc.mUsage == ZrGpuUsage::IMMUTABLE && !data) {
        error = "an immutable buffer needs its data";
    } else if ((desc.mBindFlags & BIND_CONSTANT_BUFFER) && desc.mBindFlags != BIND_CONSTANT_BUFFER) {
        error = "a constant buffer binds nothing else";
    }
    std::lock_guard<std::mutex> lock(mLock);
    if (error) {
        record("createBuffer", text, E_INVALIDARG, error);
        return E_INVALIDARG;
    }
    if (const uint32_t code = creationResult("createBuffer"); code != OK) {
        record("createBuffer", text, code, nullptr);
        return code;
    }
    Buffer* b = new Buffer();
    b->mDesc = desc;
    b->mBytes.assign(desc.mByteWidth, 0);
    if (data) std::memcpy(b->mBytes.data(), data, desc.mByteWidth);
    adopt(b, Kind::BUFFER);
    *out = b;
    record("createBuffer", text + " -> " + name(b), OK, nullptr);
    return OK;
}

template <class View, class Out>
uint32_t ZrGpuRecordingDevice::createTargetView(const char* callName, Kind kind, uint32_t bind, ZrGpuTexture* texture,
                                                const ZrGpuTargetViewDesc& desc, Out** out) {
    enter(callName);
    if (out) *out = nullptr;
    std::lock_guard<std::mutex> lock(mLock);
    std::string text = gpuRecFormat("%s %s level %u", name(texture).c_str(), ZrGpuFormatInfo::name(desc.mFormat),
                                    desc.mLevel);
    Texture* t = findTexture(texture);
    const char* error = !out                                  ? "no out-pointer"
                        : !t                                  ? "not a live texture of this device"
                        : !(t->mDesc.mBindFlags & bind)       ? "texture not made for this view"
                        : desc.mLevel >= t->mDesc.mLevelNum   ? "level beyond the texture"
                        : uint64_t(desc.mFirstSlice) + desc.mSliceNum > t->mDesc.mArrayNum ? "slices beyond the texture"
                                                                                          : nullptr;
    if (error) {
        record(callName, text, E_INVALIDARG, error);
        return E_INVALIDARG;
    }
    if (const uint32_t code = creationResult(callName); code != OK) {
        record(callName, text, code, nullptr);
        return code;
    }
    View* v = new View();
    v->mpTexture = t;
    ++t->mViewNum;
    adopt(v, kind);
    *out = v;
    record(callName, text + " -> " + name(v), OK, nullptr);
    return OK;
}

uint32_t ZrGpuRecordingDevice::createRenderTargetView(ZrGpuTexture* texture, const ZrGpuTargetViewDesc& desc,
                                                      ZrGpuRenderTargetView** out) {
    return createTargetView<TargetView>("createRenderTargetView", Kind::TARGET_VIEW, BIND_RENDER_TARGET, texture, desc,
                                        out);
}

uint32_t ZrGpuRecordingDevice::createDepthStencilView(ZrGpuTexture* texture, const ZrGpuTargetViewDesc& desc,
                                                      ZrGpuDepthStencilView** out) {
    return createTargetView<DepthView>("createDepthStencilView", Kind::DEPTH_VIEW, BIND_DEPTH_STENCIL, texture, desc,
                                       out);
}

namespace {

/// Creation of the objects that keep nothing but their number.
template <class Base, class Adopt, class Result, class Record>
uint32_t gpuRecCreatePlain(const char* callName, std::string text, const char* invalid, Base** out, Adopt adopt,
                           Result result, Record record) {
    if (!out) {
        record(callName, text, ZrGpuDevice::E_INVALIDARG, "no out-pointer");
        return ZrGpuDevice::E_INVALIDARG;
    }
    *out = nullptr;
    if (invalid) {
        record(callName, text, ZrGpuDevice::E_INVALIDARG, invalid);
        return ZrGpuDevice::E_INVALIDARG;
    }
    if (const uint32_t code = result(callName); code != ZrGpuDevice::OK) {
        record(callName, text, code, nullptr);
        return code;
    }
    Base* object = new GpuRecPlain<Base>();
    adopt(object);
    *out = object;
    record(callName, text + " -> #" + std::to_string(object->mGpuId), ZrGpuDevice::OK, nullptr);
    return ZrGpuDevice::OK;
}

// The state descriptions a device takes: the numbers of the device's enumerations, write
// masks of four bits, no colour factor for alpha, at most 16 times anisotropy, a mip bias of
// -16 to 15.99, and numbers where floats are given.
bool gpuRecIsBlendFactor(uint32_t f) { return (f >= 1 && f <= 11) || (f >= 14 && f <= 19); }
bool gpuRecIsColourFactor(uint32_t f) { return f == 3 || f == 4 || f == 9 || f == 10 || f == 16 || f == 17; }
bool gpuRecIsFunc(uint32_t f) { return f >= 1 && f <= 8; }

const char* gpuRecCheckBlend(const ZrGpuBlendDesc& d) {
    if (!gpuRecIsBlendFactor(d.mSrcBlend) || !gpuRecIsBlendFactor(d.mDestBlend)) return "invalid blend factor";
    if (!gpuRecIsBlendFactor(d.mSrcBlendAlpha) || !gpuRecIsBlendFactor(d.mDestBlendAlpha) ||
        gpuRecIsColourFactor(d.mSrcBlendAlpha) || gpuRecIsColourFactor(d.mDestBlendAlpha))
        return "invalid alpha blend factor";
    if (d.mBlendOp < 1 || d.mBlendOp > 5 || d.mBlendOpAlpha < 1 || d.mBlendOpAlpha > 5) return "invalid blend operation";
    for (uint8_t m : d.mWriteMask) {
        if (m > 15) return "invalid write mask";
    }
    return nullptr;
}

const char* gpuRecCheckDepthStencil(const ZrGpuDepthStencilDesc& d) {
    if (!gpuRecIsFunc(d.mDepthFunc) || !gpuRecIsFunc(d.mStencilFunc)) return "invalid comparison function";
    if (!gpuRecIsFunc(d.mStencilPass) || !gpuRecIsFunc(d.mStencilFail) || !gpuRecIsFunc(d.mStencilDepthFail))
        return "invalid stencil operation";
    return nullptr;
}

const char* gpuRecCheckRasterizer(const ZrGpuRasterizerDesc& d) {
    if (d.mFillMode < 2 || d.mFillMode > 3) return "invalid fill mode";
    if (d.mCullMode < 1 || d.mCullMode > 3) return "invalid cull mode";
    if (!(d.mSlopeScaledDepthBias == d.mSlopeScaledDepthBias)) return "slope-scaled depth bias is not a number";
    return nullptr;
}

const char* gpuRecCheckSampler(const ZrGpuSamplerDesc& d) {
    static constexpr uint32_t FILTERS[] = {0x00, 0x01, 0x04, 0x05, 0x10, 0x11, 0x14, 0x15, 0x55, 0x80,
                                           0x81, 0x84, 0x85, 0x90, 0x91, 0x94, 0x95, 0xD5, 0x80000000u};
    if (std::find(std::begin(FILTERS), std::end(FILTERS), d.mFilter) == std::end(FILTERS)) return "invalid filter";
    for (uint32_t a : d.mAddress) {
        if (a < 1 || a > 5) return "invalid address mode";
    }
    if (d.mMaxAnisotropy > 16) return "anisotropy above 16";
    if (!(d.mMipLODBias >= -16.0f && d.mMipLODBias <= 15.99f)) return "mip LOD bias out of range";
    return nullptr;
}

} // namespace

#define ZR_GPU_REC_PLAIN(callName, kind, text, invalid, out)                                                         \
    enter(callName);                                                                                                 \
    std::lock_guard<std::mutex> lock(mLock);                                                                         \
    return gpuRecCreatePlain(                                                                                        \
        callName, text, invalid, out, [&](ZrGpuObject* o) { adopt(o, kind); },                                       \
        [&](const char* n) { return creationResult(n); },                                                            \
        [&](const char* n, const std::string& t, uint32_t r, const char* e) { record(n, t, r, e); })

uint32_t ZrGpuRecordingDevice::createBlendState(const ZrGpuBlendDesc& desc, ZrGpuBlendState** out) {
    // Target 0's enable and mask, then every field.
    std::string enables, masks;
    for (uint32_t i = 0; i < TARGET_NUM; ++i) {
        enables += desc.mbBlendEnable[i] ? '1' : '0';
        masks += gpuRecFormat("%x", desc.mWriteMask[i]);
    }
    ZR_GPU_REC_PLAIN("createBlendState", Kind::BLEND,
                     gpuRecFormat("blend %d mask %x a2c %d enable %s masks %s color %u %u %u alpha %u %u %u",
                                  desc.mbBlendEnable[0], desc.mWriteMask[0], desc.mbAlphaToCoverage, enables.c_str(),
                                  masks.c_str(), desc.mSrcBlend, desc.mDestBlend, desc.mBlendOp, desc.mSrcBlendAlpha,
                                  desc.mDestBlendAlpha, desc.mBlendOpAlpha),
                     gpuRecCheckBlend(desc), out);
}

uint32_t ZrGpuRecordingDevice::createDepthStencilState(const ZrGpuDepthStencilDesc& desc,
                                                       ZrGpuDepthStencilState** out) {
    ZR_GPU_REC_PLAIN("createDepthStencilState", Kind::DEPTH_STENCIL,
                     gpuRecFormat("depth %d write %d stencil %d func %u masks %x %x stencil func %u ops %u %u %u",
                                  desc.mbDepthEnable, desc.mbDepthWrite, desc.mbStencilEnable, desc.mDepthFunc,
                                  desc.mStencilReadMask, desc.mStencilWriteMask, desc.mStencilFunc, desc.mStencilFail,
                                  desc.mStencilDepthFail, desc.mStencilPass),
                     gpuRecCheckDepthStencil(desc), out);
}

uint32_t ZrGpuRecordingDevice::createRasterizerState(const ZrGpuRasterizerDesc& desc, ZrGpuRasterizerState** out) {
    ZR_GPU_REC_PLAIN("createRasterizerState", Kind::RASTERIZER,
                     gpuRecFormat("fill %u cull %u scissor %d ccw %d bias %d slope %g multisample %d", desc.mFillMode,
                                  desc.mCullMode, desc.mbScissorEnable, desc.mbFrontCounterClockwise, desc.mDepthBias,
                                  double(desc.mSlopeScaledDepthBias), desc.mbMultisampleEnable),
                     gpuRecCheckRasterizer(desc), out);
}

uint32_t ZrGpuRecordingDevice::createSamplerState(const ZrGpuSamplerDesc& desc, ZrGpuSamplerState** out) {
    ZR_GPU_REC_PLAIN("createSamplerState", Kind::SAMPLER,
                     gpuRecFormat("filter 0x%x address %u %u %u bias %g anisotropy %u", desc.mFilter,
                                  desc.mAddress[0], desc.mAddress[1], desc.mAddress[2], double(desc.mMipLODBias),
                                  desc.mMaxAnisotropy),
                     gpuRecCheckSampler(desc), out);
}

uint32_t ZrGpuRecordingDevice::createInputLayout(const ZrGpuInputElement* elements, uint32_t count,
                                                 ZrGpuInputLayout** out) {
    std::string text = std::to_string(count) + " elements";
    for (uint32_t i = 0; elements && i < count; ++i) {
        text += gpuRecFormat(" %s%u:%s@%u+%u", elements[i].mpSemantic ? elements[i].mpSemantic : "",
                             elements[i].mSemanticIndex, ZrGpuFormatInfo::name(elements[i].mFormat),
                             elements[i].mSlot, elements[i].mOffset);
    }
    if (count && !elements) {
        enter("createInputLayout");
        std::lock_guard<std::mutex> lock(mLock);
        record("createInputLayout", text, E_INVALIDARG, "elements missing");
        return E_INVALIDARG;
    }
    ZR_GPU_REC_PLAIN("createInputLayout", Kind::LAYOUT, text, nullptr, out);
}

#undef ZR_GPU_REC_PLAIN

uint32_t ZrGpuRecordingDevice::createShader(ZrGpuStage stage, const void* code, uint32_t size, ZrGpuShader** out) {
    enter("createShader");
    if (out) *out = nullptr;
    std::lock_guard<std::mutex> lock(mLock);
    std::string text = gpuRecFormat("%s %u bytes", gpuRecStageName(stage), size);
    const char* error = !out ? "no out-pointer" : (!code || size == 0) ? "no code" : nullptr;
    if (error) {
        record("createShader", text, E_INVALIDARG, error);
        return E_INVALIDARG;
    }
    if (const uint32_t result = creationResult("createShader"); result != OK) {
        record("createShader", text, result, nullptr);
        return result;
    }
    Shader* s = new Shader();
    s->mStage = stage;
    adopt(s, Kind::SHADER);
    *out = s;
    record("createShader", text + " -> " + name(s), OK, nullptr);
    return OK;
}

uint32_t ZrGpuRecordingDevice::createQuery(ZrGpuQuery** out) {
    enter("createQuery");
    std::lock_guard<std::mutex> lock(mLock);
    if (!out) {
        record("createQuery", "", E_INVALIDARG, "no out-pointer");
        return E_INVALIDARG;
    }
    *out = nullptr;
    if (const uint32_t code = creationResult("createQuery"); code != OK) {
        record("createQuery", "", code, nullptr);
        return code;
    }
    Query* q = new Query();
    adopt(q, Kind::QUERY);
    *out = q;
    record("createQuery", "-> " + name(q), OK, nullptr);
    return OK;
}

void ZrGpuRecordingDevice::release(ZrGpuObject* object) {
    if (!object) return;
    enter("release");
    std::lock_guard<std::mutex> lock(mLock);
    const auto it = mLive.find(object);
    if (it == mLive.end()) {
        record("release", name(object), E_INVALIDARG, "not a live object of this device");
        return;
    }
    switch (it->second) {
    case Kind::TEXTURE: {
        Texture* t = static_cast<Texture*>(object);
        if (t->mRefNum > 1) {
            --t->mRefNum;
            record("release", name(object), OK, nullptr);
            return;
        }
        if (t->mViewNum) {
            // The views would be left looking at nothing: the renderer gives them back first.
            record("release", name(object), E_INVALIDARG, "texture released before its views");
            return;
        }
        break;
    }
    case Kind::SHADER_VIEW: --static_cast<View*>(object)->mpTexture->mViewNum; break;
    case Kind::TARGET_VIEW: --static_cast<TargetView*>(object)->mpTexture->mViewNum; break;
    case Kind::DEPTH_VIEW: --static_cast<DepthView*>(object)->mpTexture->mViewNum; break;
    case Kind::SWAP_CHAIN: {
        SwapChain* c = static_cast<SwapChain*>(object);
        if (c->mpBuffer->mRefNum > 1 || c->mpBuffer->mViewNum) {
            record("release", name(object), E_INVALIDARG, "swap chain released while its buffer is held");
            return;
        }
        mLive.erase(c->mpBuffer);
        delete c->mpBuffer;
        break;
    }
    default: break;
    }
    if (object == mpBoundLayout) mpBoundLayout = nullptr;
    if (object == mpBoundVertexShader) mpBoundVertexShader = nullptr;
    if (object == mpBoundIndexBuffer) mpBoundIndexBuffer = nullptr;
    record("release", name(object), OK, nullptr);
    mLive.erase(it);
    delete object;
}

// --- resources ------------------------------------------------------------------------------

ZrGpuResourceType ZrGpuRecordingDevice::getType(ZrGpuResource* resource) {
    enter("getType");
    std::lock_guard<std::mutex> lock(mLock);
    if (findBuffer(resource)) return ZrGpuResourceType::BUFFER;
    if (const Texture* t = findTexture(resource)) return static_cast<ZrGpuResourceType>(t->mDesc.mDimension + 1);
    return ZrGpuResourceType::UNKNOWN;
}

bool ZrGpuRecordingDevice::getBufferDesc(ZrGpuBuffer* buffer, ZrGpuBufferDesc* out) {
    std::lock_guard<std::mutex> lock(mLock);
    const Buffer* b = findBuffer(buffer);
    if (!b || !out) return false;
    *out = b->mDesc;
    return true;
}

bool ZrGpuRecordingDevice::getTextureDesc(ZrGpuTexture* texture, ZrGpuTextureDesc* out) {
    std::lock_guard<std::mutex> lock(mLock);
    const Texture* t = findTexture(texture);
    if (!t || !out) return false;
    *out = t->mDesc;
    return true;
}

ZrGpuBytes* ZrGpuRecordingDevice::subresourceBytes(ZrGpuResource* resource, uint32_t subresource,
                                                             uint32_t* rowBytes, uint32_t* rows, uint32_t* depth) {
    if (Buffer* b = findBuffer(resource)) {
        if (subresource != 0) return nullptr;
        *rowBytes = b->mDesc.mByteWidth;
        *rows = *depth = 1;
        return &b->mBytes;
    }
    Texture* t = findTexture(resource);
    if (!t || subresource >= t->mData.size()) return nullptr;
    const uint32_t level = subresource % t->mDesc.mLevelNum;
    ZrGpuFormatInfo::of(t->mDesc.mFormat)
        .packedSize(std::max(1u, t->mDesc.mWidth >> level), std::max(1u, t->mDesc.mHeight >> level), rowBytes, rows);
    *depth = gpuRecLevelDepth(t->mDesc, level);
    return &t->mData[subresource];
}

uint32_t ZrGpuRecordingDevice::map(ZrGpuResource* resource, uint32_t subresource, ZrGpuMap type, void** out) {
    enter("map");
    if (out) *out = nullptr;
    std::lock_guard<std::mutex> lock(mLock);
    std::string text = gpuRecFormat("%s %u type %u", name(resource).c_str(), subresource, static_cast<uint32_t>(type));
    uint32_t rowBytes = 0, rows = 0, depth = 0;
    ZrGpuBytes* bytes = subresourceBytes(resource, subresource, &rowBytes, &rows, &depth);
    Buffer* b = findBuffer(resource);
    Texture* t = findTexture(resource);
    const ZrGpuUsage usage = b ? b->mDesc.mUsage : t ? t->mDesc.mUsage : ZrGpuUsage::DEFAULT;
    const uint32_t cpu = b ? b->mDesc.mCpuAccess : t ? t->mDesc.mCpuAccess : 0;
    const bool mapped = b ? b->mbMapped : t && subresource < t->mMapped.size() && t->mMapped[subresource];
    const bool reads = type == ZrGpuMap::READ || type == ZrGpuMap::READ_WRITE;
    const bool writes = type != ZrGpuMap::READ;
    const char* error = nullptr;
    if (!out) {
        error = "no out-pointer";
    } else if (!b && !t) {
        error = "not a live resource of this device";
    } else if (!bytes) {
        error = "subresource out of range";
    } else if (mapped) {
        error = "subresource already mapped";
    } else if (usage == ZrGpuUsage::DYNAMIC) {
        if (type != ZrGpuMap::WRITE_DISCARD && type != ZrGpuMap::WRITE_NO_OVERWRITE)
            error = "a dynamic resource maps for discard or no-overwrite writes only";
    } else if (usage == ZrGpuUsage::STAGING) {
        if (type == ZrGpuMap::NONE || type == ZrGpuMap::WRITE_DISCARD || type == ZrGpuMap::WRITE_NO_OVERWRITE ||
            (reads && !(cpu & CPU_ACCESS_READ)) || (writes && !(cpu & CPU_ACCESS_WRITE)))
            error = "map type not allowed by the staging resource's CPU access";
    } else {
        error = "a default or immutable resource cannot be mapped";
    }
    if (error) {
        record("map", text, E_INVALIDARG, error);
        return E_INVALIDARG;
    }
    if (const uint32_t code = takeScripted("map", OK); code != OK) {
        record("map", text, code, nullptr);
        return code;
    }
    if (b) b->mbMapped = true;
    if (t) t->mMapped[subresource] = true;
    *out = bytes->data();
    record("map", text, OK, nullptr);
    return OK;
}

void ZrGpuRecordingDevice::unmap(ZrGpuResource* resource, uint32_t subresource) {
    enter("unmap");
    std::lock_guard<std::mutex> lock(mLock);
    std::string text = name(resource) + " " + std::to_string(subresource);
    Buffer* b = findBuffer(resource);
    Texture* t = findTexture(resource);
    const char* error = nullptr;
    if (!b && !t) {
        error = "not a live resource of this device";
    } else if (b ? (subresource != 0 || !b->mbMapped) : (subresource >= t->mMapped.size() || !t->mMapped[subresource])) {
        error = "subresource not mapped";
    }
    if (!error) {
        if (b) b->mbMapped = false;
        if (t) t->mMapped[subresource] = false;
    }
    record("unmap", text, error ? E_INVALIDARG : OK, error);
}

void ZrGpuRecordingDevice::updateSubresource(ZrGpuResource* resource, uint32_t subresource, const ZrGpuBox* box,
                                             const void* data, uint32_t rowPitch, uint32_t depthPitch) {
    enter("updateSubresource");
    std::lock_guard<std::mutex> lock(mLock);
    std::string text = gpuRecFormat("%s %u", name(resource).c_str(), subresource);
    if (box) text += gpuRecFormat(" box %u,%u,%u-%u,%u,%u", box->mLeft, box->mTop, box->mFront, box->mRight,
                                  box->mBottom, box->mBack);
    text += gpuRecFormat(" pitch %u %u", rowPitch, depthPitch);
    uint32_t rowBytes = 0, rows = 0, depth = 0;
    ZrGpuBytes* bytes = subresourceBytes(resource, subresource, &rowBytes, &rows, &depth);
    const Buffer* b = findBuffer(resource);
    const Texture* t = findTexture(resource);
    const ZrGpuUsage usage = b ? b->mDesc.mUsage : t ? t->mDesc.mUsage : ZrGpuUsage::DEFAULT;
    const char* error = nullptr;
    if (!bytes) {
        error = !b && !t ? "not a live resource of this device" : "subresource out of range";
    } else if (usage != ZrGpuUsage::DEFAULT) {
        error = "only default resources are updated";
    } else if (!data) {
        error = "no data";
    } else if (box && b && (box->mLeft >= box->mRight || box->mRight > rowBytes)) {
        error = "box outside the buffer";
    } else if (box && t) {
        error = "texture boxes are not taken";
    } else if (!b && rowPitch < rowBytes) {
        error = "row pitch below the row's bytes";
    }
    if (!error) {
        const uint8_t* from = static_cast<const uint8_t*>(data);
        if (b) {
            const uint32_t left = box ? box->mLeft : 0;
            const uint32_t right = box ? box->mRight : rowBytes;
            std::memcpy(bytes->data() + left, from, right - left);
        } else {
            for (uint32_t z = 0; z < depth; ++z) {
                for (uint32_t r = 0; r < rows; ++r) {
                    std::memcpy(bytes->data() + (size_t(z) * rows + r) * rowBytes,
                                from + size_t(z) * depthPitch + size_t(r) * rowPitch, rowBytes);
                }
            }
        }
    }
    record("updateSubresource", text, error ? E_INVALIDARG : OK, error);
}

void ZrGpuRecordingDevice::copyResource(ZrGpuResource* dest, ZrGpuResource* source) {
    enter("copyResource");
    std::lock_guard<std::mutex> lock(mLock);
    std::string text = name(dest) + " " + name(source);
    const char* error = nullptr;
    Buffer* db = findBuffer(dest);
    Buffer* sb = findBuffer(source);
    Texture* dt = findTexture(dest);
    Texture* st = findTexture(source);
    if (!(db || dt) || !(sb || st)) {
        error = "not a live resource of this device";
    } else if (dest == source) {
        error = "a resource copied onto itself";
    } else if (db && sb) {
        if (db->mDesc.mByteWidth != sb->mDesc.mByteWidth) error = "buffers of different sizes";
        else if (db->mbMapped || sb->mbMapped) error = "a mapped resource is copied";
        else if (db->mDesc.mUsage == ZrGpuUsage::IMMUTABLE) error = "an immutable resource is written";
        else db->mBytes = sb->mBytes;
    } else if (dt && st) {
        const ZrGpuTextureDesc& d = dt->mDesc;
        const ZrGpuTextureDesc& s = st->mDesc;
        if (d.mDimension != s.mDimension || d.mWidth != s.mWidth || d.mHeight != s.mHeight || d.mDepth != s.mDepth ||
            d.mLevelNum != s.mLevelNum || d.mArrayNum != s.mArrayNum || d.mSampleCount != s.mSampleCount ||
            ZrGpuFormatInfo::of(d.mFormat).mBlockBytes != ZrGpuFormatInfo::of(s.mFormat).mBlockBytes) {
            error = "textures of different shapes";
        } else if (d.mUsage == ZrGpuUsage::IMMUTABLE) {
            error = "an immutable resource is written";
        } else {
            dt->mData = st->mData;
        }
    } else {
        error = "a buffer and a texture";
    }
    record("copyResource", text, error ? E_INVALIDARG : OK, error);
}

void ZrGpuRecordingDevice::copySubresourceRegion(ZrGpuResource* dest, uint32_t destSub, uint32_t x, uint32_t y,
                                                 uint32_t z, ZrGpuResource* source, uint32_t sourceSub,
                                                 const ZrGpuBox* box) {
    enter("copySubresourceRegion");
    std::lock_guard<std::mutex> lock(mLock);
    std::string text = gpuRecFormat("%s %u at %u,%u,%u from %s %u", name(dest).c_str(), destSub, x, y, z,
                                    name(source).c_str(), sourceSub);
    if (box) text += gpuRecFormat(" box %u,%u,%u-%u,%u,%u", box->mLeft, box->mTop, box->mFront, box->mRight,
                                  box->mBottom, box->mBack);
    uint32_t dRow = 0, dRows = 0, dDepth = 0, sRow = 0, sRows = 0, sDepth = 0;
    ZrGpuBytes* to = subresourceBytes(dest, destSub, &dRow, &dRows, &dDepth);
    ZrGpuBytes* from = subresourceBytes(source, sourceSub, &sRow, &sRows, &sDepth);
    const Texture* dt = findTexture(dest);
    const Texture* st = findTexture(source);
    const char* error = nullptr;
    if (!to || !from) {
        error = "not a live subresource of this device";
    } else if (!dt || !st) {
        error = "region copies take textures";
    } else if (ZrGpuFormatInfo::of(dt->mDesc.mFormat).mBlockBytes != ZrGpuFormatInfo::of(st->mDesc.mFormat).mBlockBytes ||
               ZrGpuFormatInfo::of(st->mDesc.mFormat).mBlockSide != 1) {
        error = "formats differ in size or are block-compressed";
    } else if (st->mDesc.mSampleCount > 1 || dt->mDesc.mSampleCount > 1) {
        error = "multisampled resources are resolved, not copied";
    } else {
        const uint32_t px = ZrGpuFormatInfo::of(st->mDesc.mFormat).mBlockBytes;
        const uint32_t left = box ? box->mLeft : 0, top = box ? box->mTop : 0;
        const uint32_t right = box ? box->mRight : sRow / px, bottom = box ? box->mBottom : sRows;
        if (left >= right || top >= bottom || right > sRow / px || bottom > sRows || z != 0 ||
            uint64_t(x) + (right - left) > dRow / px || uint64_t(y) + (bottom - top) > dRows) {
            error = "region outside a subresource";
        } else {
            for (uint32_t r = 0; r < bottom - top; ++r) {
                std::memcpy(to->data() + size_t(y + r) * dRow + size_t(x) * px,
                            from->data() + size_t(top + r) * sRow + size_t(left) * px, size_t(right - left) * px);
            }
        }
    }
    record("copySubresourceRegion", text, error ? E_INVALIDARG : OK, error);
}

void ZrGpuRecordingDevice::resolveSubresource(ZrGpuResource* dest, uint32_t destSub, ZrGpuResource* source,
                                              uint32_t sourceSub, ZrGpuFormat format) {
    enter("resolveSubresource");
    std::lock_guard<std::mutex> lock(mLock);
    std::string text = gpuRecFormat("%s %u from %s %u %s", name(dest).c_str(), destSub, name(source).c_str(),
                                    sourceSub, ZrGpuFormatInfo::name(format));
    uint32_t dRow = 0, dRows = 0, dDepth = 0, sRow = 0, sRows = 0, sDepth = 0;
    ZrGpuBytes* to = subresourceBytes(dest, destSub, &dRow, &dRows, &dDepth);
    ZrGpuBytes* from = subresourceBytes(source, sourceSub, &sRow, &sRows, &sDepth);
    const Texture* dt = findTexture(dest);
    const Texture* st = findTexture(source);
    const char* error = nullptr;
    if (!to || !from || !dt || !st) {
        error = "not a live texture subresource of this device";
    } else if (st->mDesc.mSampleCount <= 1 || dt->mDesc.mSampleCount != 1) {
        error = "a resolve goes from a multisampled texture to a single-sampled one";
    } else if (to->size() != from->size()) {
        error = "subresources of different sizes";
    } else {
        *to = *from;
    }
    record("resolveSubresource", text, error ? E_INVALIDARG : OK, error);
}

ZrGpuTexture* ZrGpuRecordingDevice::getTargetTexture(ZrGpuObject* view) {
    std::lock_guard<std::mutex> lock(mLock);
    const auto it = view ? mLive.find(view) : mLive.end();
    if (it == mLive.end()) return nullptr;
    switch (it->second) {
    case Kind::TARGET_VIEW: return static_cast<TargetView*>(view)->mpTexture;
    case Kind::DEPTH_VIEW: return static_cast<DepthView*>(view)->mpTexture;
    case Kind::SHADER_VIEW: return static_cast<View*>(view)->mpTexture;
    default: return nullptr;
    }
}

// --- pipeline -------------------------------------------------------------------------------

const char* ZrGpuRecordingDevice::checkSlots(uint32_t first, uint32_t count, uint32_t limit) {
    return uint64_t(first) + count > limit ? "slot out of range" : nullptr;
}

const char* ZrGpuRecordingDevice::checkDraw() const {
    if (!mpBoundVertexShader) return "draw without a vertex shader";
    if (!mpBoundLayout) return "draw without an input layout";
    return nullptr;
}

const char* ZrGpuRecordingDevice::checkIndexed(uint32_t count, uint32_t start) const {
    if (const char* error = checkDraw()) return error;
    const Buffer* b = findBuffer(mpBoundIndexBuffer);
    if (!b) return "indexed draw without an index buffer";
    const uint64_t end = uint64_t(mIndexOffset) + (uint64_t(start) + count) * mIndexBytes;
    if (end > b->mDesc.mByteWidth) return "index range past the buffer";
    return nullptr;
}

#define ZR_GPU_REC_CALL(callName)                                                                                    \
    enter(callName);                                                                                                 \
    std::lock_guard<std::mutex> lock(mLock)

void ZrGpuRecordingDevice::clearState() {
    ZR_GPU_REC_CALL("clearState");
    mpBoundLayout = mpBoundVertexShader = mpBoundIndexBuffer = nullptr;
    mIndexBytes = 2;
    mIndexOffset = 0;
    record("clearState", "", OK, nullptr);
}

void ZrGpuRecordingDevice::flush() {
    ZR_GPU_REC_CALL("flush");
    record("flush", "", OK, nullptr);
}

void ZrGpuRecordingDevice::setInputLayout(ZrGpuInputLayout* layout) {
    ZR_GPU_REC_CALL("setInputLayout");
    const char* error = layout && !find(layout, Kind::LAYOUT) ? "not a live input layout" : nullptr;
    if (!error) mpBoundLayout = layout;
    record("setInputLayout", name(layout), error ? E_INVALIDARG : OK, error);
}

void ZrGpuRecordingDevice::setVertexBuffers(uint32_t first, uint32_t count, ZrGpuBuffer* const* buffers,
                                            const uint32_t* strides, const uint32_t* offsets) {
    ZR_GPU_REC_CALL("setVertexBuffers");
    std::string text = std::to_string(first);
    const char* error = checkSlots(first, count, VERTEX_SLOT_NUM);
    for (uint32_t i = 0; i < count; ++i) {
        text += " " + name(buffers[i]) + "/" + std::to_string(strides[i]) + "/" + std::to_string(offsets[i]);
        if (buffers[i]) {
            const Buffer* b = findBuffer(buffers[i]);
            if (!b) error = "not a live buffer";
            else if (!(b->mDesc.mBindFlags & BIND_VERTEX_BUFFER)) error = "buffer not made for vertices";
        }
    }
    record("setVertexBuffers", text, error ? E_INVALIDARG : OK, error);
}

void ZrGpuRecordingDevice::setIndexBuffer(ZrGpuBuffer* buffer, ZrGpuFormat format, uint32_t offset) {
    ZR_GPU_REC_CALL("setIndexBuffer");
    std::string text = name(buffer) + " " + ZrGpuFormatInfo::name(format) + " " + std::to_string(offset);
    const Buffer* b = findBuffer(buffer);
    const char* error = buffer && !b                                         ? "not a live buffer"
                        : b && !(b->mDesc.mBindFlags & BIND_INDEX_BUFFER)    ? "buffer not made for indices"
                        : buffer && format != ZrGpuFormat::R16_UINT && format != ZrGpuFormat::UNKNOWN &&
                                  ZrGpuFormatInfo::of(format).mBlockBytes != 4 ? "bad index format"
                                                                              : nullptr;
    if (!error) {
        mpBoundIndexBuffer = buffer;
        mIndexBytes = format == ZrGpuFormat::R16_UINT ? 2 : 4;
        mIndexOffset = offset;
    }
    record("setIndexBuffer", text, error ? E_INVALIDARG : OK, error);
}

void ZrGpuRecordingDevice::setTopology(ZrGpuTopology topology) {
    ZR_GPU_REC_CALL("setTopology");
    const char* error = static_cast<uint32_t>(topology) > 5 ? "unknown topology" : nullptr;
    record("setTopology", std::to_string(static_cast<uint32_t>(topology)), error ? E_INVALIDARG : OK, error);
}

void ZrGpuRecordingDevice::setShader(ZrGpuStage stage, ZrGpuShader* shader) {
    ZR_GPU_REC_CALL("setShader");
    const Shader* s = static_cast<const Shader*>(find(shader, Kind::SHADER));
    const char* error = shader && !s ? "not a live shader" : s && s->mStage != stage ? "shader of another stage" : nullptr;
    if (!error && stage == ZrGpuStage::VERTEX) mpBoundVertexShader = shader;
    record("setShader", std::string(gpuRecStageName(stage)) + " " + name(shader), error ? E_INVALIDARG : OK, error);
}

template <class T, class Check>
void ZrGpuRecordingDevice::setStageObjects(const char* callName, ZrGpuStage stage, uint32_t first, uint32_t count,
                                           T* const* objects, Check check) {
    ZR_GPU_REC_CALL(callName);
    std::string text = std::string(gpuRecStageName(stage)) + " " + std::to_string(first);
    const char* error = checkSlots(first, count, STAGE_SLOT_NUM);
    for (uint32_t i = 0; i < count; ++i) {
        text += " " + name(objects[i]);
        if (const char* wrong = objects[i] ? check(objects[i]) : nullptr) error = wrong;
    }
    record(callName, text, error ? E_INVALIDARG : OK, error);
}

void ZrGpuRecordingDevice::setShaderResources(ZrGpuStage stage, uint32_t first, uint32_t count,
                                              ZrGpuShaderView* const* views) {
    setStageObjects("setShaderResources", stage, first, count, views, [this](const ZrGpuShaderView* v) {
        return findView(v) ? nullptr : "not a live shader view";
    });
}

void ZrGpuRecordingDevice::setSamplers(ZrGpuStage stage, uint32_t first, uint32_t count,
                                       ZrGpuSamplerState* const* samplers) {
    setStageObjects("setSamplers", stage, first, count, samplers, [this](const ZrGpuSamplerState* v) {
        return find(v, Kind::SAMPLER) ? nullptr : "not a live sampler";
    });
}

void ZrGpuRecordingDevice::setConstantBuffers(ZrGpuStage stage, uint32_t first, uint32_t count,
                                              ZrGpuBuffer* const* buffers) {
    setStageObjects("setConstantBuffers", stage, first, count, buffers, [this](const ZrGpuBuffer* v) -> const char* {
        const Buffer* b = findBuffer(v);
        if (!b) return "not a live buffer";
        return (b->mDesc.mBindFlags & BIND_CONSTANT_BUFFER) ? nullptr : "buffer not made for constants";
    });
}

void ZrGpuRecordingDevice::setRenderTargets(uint32_t count, ZrGpuRenderTargetView* const* targets,
                                            ZrGpuDepthStencilView* depth) {
    ZR_GPU_REC_CALL("setRenderTargets");
    std::string text = std::to_string(count);
    const char* error = checkSlots(0, count, TARGET_NUM);
    for (uint32_t i = 0; i < count && !error; ++i) {
        text += " " + name(targets[i]);
        if (targets[i] && !find(targets[i], Kind::TARGET_VIEW)) error = "not a live target view";
    }
    text += " depth " + name(depth);
    if (depth && !find(depth, Kind::DEPTH_VIEW)) error = "not a live depth view";
    record("setRenderTargets", text, error ? E_INVALIDARG : OK, error);
}

void ZrGpuRecordingDevice::setBlendState(ZrGpuBlendState* state, const float factor[4], uint32_t sampleMask) {
    ZR_GPU_REC_CALL("setBlendState");
    const char* error = state && !find(state, Kind::BLEND) ? "not a live blend state" : nullptr;
    record("setBlendState",
           gpuRecFormat("%s %g %g %g %g 0x%x", name(state).c_str(), factor[0], factor[1], factor[2], factor[3],
                        sampleMask),
           error ? E_INVALIDARG : OK, error);
}

void ZrGpuRecordingDevice::setDepthStencilState(ZrGpuDepthStencilState* state, uint32_t stencilRef) {
    ZR_GPU_REC_CALL("setDepthStencilState");
    const char* error = state && !find(state, Kind::DEPTH_STENCIL) ? "not a live depth-stencil state" : nullptr;
    record("setDepthStencilState", name(state) + " " + std::to_string(stencilRef), error ? E_INVALIDARG : OK, error);
}

void ZrGpuRecordingDevice::setRasterizerState(ZrGpuRasterizerState* state) {
    ZR_GPU_REC_CALL("setRasterizerState");
    const char* error = state && !find(state, Kind::RASTERIZER) ? "not a live rasterizer state" : nullptr;
    record("setRasterizerState", name(state), error ? E_INVALIDARG : OK, error);
}

void ZrGpuRecordingDevice::setViewports(uint32_t count, const ZrGpuViewport* viewports) {
    ZR_GPU_REC_CALL("setViewports");
    std::string text = std::to_string(count);
    const char* error = checkSlots(0, count, TARGET_NUM);
    for (uint32_t i = 0; i < count && !error; ++i) {
        const ZrGpuViewport& v = viewports[i];
        text += gpuRecFormat(" %d,%d %ux%u", v.mTopLeftX, v.mTopLeftY, v.mWidth, v.mHeight);
    }
    record("setViewports", text, error ? E_INVALIDARG : OK, error);
}

void ZrGpuRecordingDevice::setScissorRects(uint32_t count, const ZrGpuRect* rects) {
    ZR_GPU_REC_CALL("setScissorRects");
    std::string text = std::to_string(count);
    const char* error = checkSlots(0, count, TARGET_NUM);
    for (uint32_t i = 0; i < count && !error; ++i) {
        text += gpuRecFormat(" %d,%d-%d,%d", rects[i].mLeft, rects[i].mTop, rects[i].mRight, rects[i].mBottom);
        if (rects[i].mLeft > rects[i].mRight || rects[i].mTop > rects[i].mBottom) error = "inverted rectangle";
    }
    record("setScissorRects", text, error ? E_INVALIDARG : OK, error);
}

void ZrGpuRecordingDevice::draw(uint32_t vertexCount, uint32_t startVertex) {
    ZR_GPU_REC_CALL("draw");
    const char* error = checkDraw();
    record("draw", gpuRecFormat("%u %u", vertexCount, startVertex), error ? E_INVALIDARG : OK, error);
}

void ZrGpuRecordingDevice::drawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) {
    ZR_GPU_REC_CALL("drawIndexed");
    const char* error = checkIndexed(indexCount, startIndex);
    record("drawIndexed", gpuRecFormat("%u %u %d", indexCount, startIndex, baseVertex), error ? E_INVALIDARG : OK,
           error);
}

void ZrGpuRecordingDevice::drawInstanced(uint32_t vertexPerInstance, uint32_t instanceCount, uint32_t startVertex,
                                         uint32_t startInstance) {
    ZR_GPU_REC_CALL("drawInstanced");
    const char* error = checkDraw();
    record("drawInstanced", gpuRecFormat("%u %u %u %u", vertexPerInstance, instanceCount, startVertex, startInstance),
           error ? E_INVALIDARG : OK, error);
}

void ZrGpuRecordingDevice::drawIndexedInstanced(uint32_t indexPerInstance, uint32_t instanceCount,
                                                uint32_t startIndex, int32_t baseVertex, uint32_t startInstance) {
    ZR_GPU_REC_CALL("drawIndexedInstanced");
    const char* error = checkIndexed(indexPerInstance, startIndex);
    record("drawIndexedInstanced",
           gpuRecFormat("%u %u %u %d %u", indexPerInstance, instanceCount, startIndex, baseVertex, startInstance),
           error ? E_INVALIDARG : OK, error);
}

void ZrGpuRecordingDevice::clearRenderTargetView(ZrGpuRenderTargetView* target, const float color[4]) {
    ZR_GPU_REC_CALL("clearRenderTargetView");
    const char* error = !find(target, Kind::TARGET_VIEW) ? "not a live target view" : nullptr;
    record("clearRenderTargetView",
           gpuRecFormat("%s %g %g %g %g", name(target).c_str(), color[0], color[1], color[2], color[3]),
           error ? E_INVALIDARG : OK, error);
}

void ZrGpuRecordingDevice::clearDepthStencilView(ZrGpuDepthStencilView* target, uint32_t flags, float depth,
                                                 uint8_t stencil) {
    ZR_GPU_REC_CALL("clearDepthStencilView");
    const char* error = !find(target, Kind::DEPTH_VIEW)                    ? "not a live depth view"
                        : (flags & ~(CLEAR_DEPTH | CLEAR_STENCIL)) || !flags ? "bad clear flags"
                                                                             : nullptr;
    record("clearDepthStencilView", gpuRecFormat("%s %u %g %u", name(target).c_str(), flags, depth, stencil),
           error ? E_INVALIDARG : OK, error);
}

void ZrGpuRecordingDevice::beginQuery(ZrGpuQuery* query) {
    ZR_GPU_REC_CALL("beginQuery");
    Query* q = static_cast<Query*>(find(query, Kind::QUERY));
    const char* error = !q ? "not a live query" : q->mbBegun ? "query already begun" : nullptr;
    if (!error) q->mbBegun = true;
    record("beginQuery", name(query), error ? E_INVALIDARG : OK, error);
}

void ZrGpuRecordingDevice::endQuery(ZrGpuQuery* query) {
    ZR_GPU_REC_CALL("endQuery");
    Query* q = static_cast<Query*>(find(query, Kind::QUERY));
    const char* error = !q ? "not a live query" : !q->mbBegun ? "query not begun" : nullptr;
    if (!error) {
        q->mbBegun = false;
        q->mbEnded = true;
        q->mSamples = mQuerySamples;
    }
    record("endQuery", name(query), error ? E_INVALIDARG : OK, error);
}

uint32_t ZrGpuRecordingDevice::getQueryData(ZrGpuQuery* query, uint64_t* samples) {
    ZR_GPU_REC_CALL("getQueryData");
    const Query* q = static_cast<const Query*>(find(query, Kind::QUERY));
    const char* error = !q ? "not a live query" : !samples ? "no out-pointer" : q->mbBegun ? "query still open" : nullptr;
    uint32_t code = error ? E_INVALIDARG : q->mbEnded && mbQueryReady ? OK : S_FALSE;
    code = error ? code : takeScripted("getQueryData", code);
    if (code == OK) *samples = q->mSamples;
    record("getQueryData", name(query), code, error);
    return code;
}

// --- adapter, outputs and swap chains ----------------------------------------------------

uint32_t ZrGpuRecordingDevice::getAdapterDesc(ZrGpuAdapterDesc* out) {
    ZR_GPU_REC_CALL("getAdapterDesc");
    const uint32_t code = takeScripted("getAdapterDesc", out ? OK : E_INVALIDARG);
    if (code == OK) *out = mAdapter;
    record("getAdapterDesc", "", code, out ? nullptr : "no out-pointer");
    return code;
}

uint32_t ZrGpuRecordingDevice::enumOutput(uint32_t index) {
    ZR_GPU_REC_CALL("enumOutput");
    const uint32_t code = takeScripted("enumOutput", index < mOutputNum ? OK : DXGI_ERROR_NOT_FOUND);
    record("enumOutput", std::to_string(index), code, nullptr);
    return code;
}

uint32_t ZrGpuRecordingDevice::checkMultisampleQualityLevels(ZrGpuFormat format, uint32_t sampleCount,
                                                             uint32_t* levels) {
    ZR_GPU_REC_CALL("checkMultisampleQualityLevels");
    const auto it = mQualityLevels.find({static_cast<uint32_t>(format), sampleCount});
    const uint32_t n = it != mQualityLevels.end() ? it->second : sampleCount == 1 ? 1 : 0;
    if (levels) *levels = n;
    record("checkMultisampleQualityLevels",
           gpuRecFormat("%s %u -> %u", ZrGpuFormatInfo::name(format), sampleCount, n), levels ? OK : E_INVALIDARG,
           levels ? nullptr : "no out-pointer");
    return levels ? OK : E_INVALIDARG;
}

uint32_t ZrGpuRecordingDevice::createSwapChain(const ZrGpuSwapChainDesc& desc, ZrGpuSwapChain** out) {
    ZR_GPU_REC_CALL("createSwapChain");
    std::string text = gpuRecFormat("%ux%u %s %u/%u samples %u buffers %u%s", desc.mWidth, desc.mHeight,
                                    ZrGpuFormatInfo::name(desc.mFormat), desc.mRefreshNumerator,
                                    desc.mRefreshDenominator, desc.mSampleCount, desc.mBufferNum,
                                    desc.mbWindowed ? " windowed" : "");
    const char* error = !out                                                  ? "no out-pointer"
                        : desc.mWidth == 0 || desc.mHeight == 0 || desc.mWidth > MAX_TEXTURE_2D ||
                                  desc.mHeight > MAX_TEXTURE_2D               ? "bad size"
                        : ZrGpuFormatInfo::of(desc.mFormat).mBlockBytes == 0 ? "unknown format"
                        : desc.mBufferNum == 0                                ? "no buffers"
                                                                              : nullptr;
    if (out) *out = nullptr;
    if (error) {
        record("createSwapChain", text, E_INVALIDARG, error);
        return E_INVALIDARG;
    }
    if (const uint32_t code = creationResult("createSwapChain"); code != OK) {
        record("createSwapChain", text, code, nullptr);
        return code;
    }
    SwapChain* c = new SwapChain();
    c->mDesc = desc;
    c->mpBuffer = new Texture();
    ZrGpuTextureDesc& t = c->mpBuffer->mDesc;
    t.mWidth = desc.mWidth;
    t.mHeight = desc.mHeight;
    t.mFormat = desc.mFormat;
    t.mSampleCount = desc.mSampleCount;
    t.mSampleQuality = desc.mSampleQuality;
    t.mBindFlags = BIND_RENDER_TARGET;
    uint32_t rowBytes, rows;
    ZrGpuFormatInfo::of(t.mFormat).packedSize(t.mWidth, t.mHeight, &rowBytes, &rows);
    c->mpBuffer->mData.assign(1, ZrGpuBytes(size_t(rowBytes) * rows, 0));
    c->mpBuffer->mMapped.assign(1, false);
    adopt(c, Kind::SWAP_CHAIN);
    adopt(c->mpBuffer, Kind::TEXTURE);
    *out = c;
    record("createSwapChain", text + " -> " + name(c), OK, nullptr);
    return OK;
}

uint32_t ZrGpuRecordingDevice::getBuffer(ZrGpuSwapChain* chain, ZrGpuTexture** out) {
    ZR_GPU_REC_CALL("getBuffer");
    SwapChain* c = static_cast<SwapChain*>(find(chain, Kind::SWAP_CHAIN));
    if (out) *out = nullptr;
    const char* error = !out ? "no out-pointer" : !c ? "not a live swap chain" : nullptr;
    if (error) {
        record("getBuffer", name(chain), E_INVALIDARG, error);
        return E_INVALIDARG;
    }
    const uint32_t code = takeScripted("getBuffer", OK);
    if (code == OK) {
        ++c->mpBuffer->mRefNum;
        *out = c->mpBuffer;
    }
    record("getBuffer", name(chain) + " -> " + name(*out), code, nullptr);
    return code;
}

uint32_t ZrGpuRecordingDevice::present(ZrGpuSwapChain* chain, uint32_t syncInterval, uint32_t flags) {
    ZR_GPU_REC_CALL("present");
    const char* error = !find(chain, Kind::SWAP_CHAIN) ? "not a live swap chain"
                        : syncInterval > 4             ? "sync interval above 4"
                                                       : nullptr;
    const uint32_t code = error ? E_INVALIDARG : takeScripted("present", mPresentResult);
    record("present", gpuRecFormat("%s %u %u", name(chain).c_str(), syncInterval, flags), code, error);
    return code;
}

uint32_t ZrGpuRecordingDevice::setFullscreenState(ZrGpuSwapChain* chain, bool fullScreen) {
    ZR_GPU_REC_CALL("setFullscreenState");
    SwapChain* c = static_cast<SwapChain*>(find(chain, Kind::SWAP_CHAIN));
    const uint32_t code = !c ? E_INVALIDARG : takeScripted("setFullscreenState", OK);
    if (code == OK) c->mbFullScreen = fullScreen;
    record("setFullscreenState", name(chain) + (fullScreen ? " on" : " off"), code,
           c ? nullptr : "not a live swap chain");
    return code;
}

bool ZrGpuRecordingDevice::getFullscreenState(ZrGpuSwapChain* chain) {
    std::lock_guard<std::mutex> lock(mLock);
    const SwapChain* c = static_cast<const SwapChain*>(find(chain, Kind::SWAP_CHAIN));
    return c && c->mbFullScreen;
}

uint32_t ZrGpuRecordingDevice::getSwapChainDesc(ZrGpuSwapChain* chain, ZrGpuSwapChainDesc* out) {
    ZR_GPU_REC_CALL("getSwapChainDesc");
    const SwapChain* c = static_cast<const SwapChain*>(find(chain, Kind::SWAP_CHAIN));
    const char* error = !c ? "not a live swap chain" : !out ? "no out-pointer" : nullptr;
    if (!error) *out = c->mDesc;
    record("getSwapChainDesc", name(chain), error ? E_INVALIDARG : OK, error);
    return error ? E_INVALIDARG : OK;
}

uint32_t ZrGpuRecordingDevice::resizeBuffers(ZrGpuSwapChain* chain, uint32_t bufferNum, uint32_t width,
                                             uint32_t height, ZrGpuFormat format, uint32_t flags) {
    ZR_GPU_REC_CALL("resizeBuffers");
    const std::string text = gpuRecFormat("%s %u %ux%u %s 0x%x", name(chain).c_str(), bufferNum, width, height,
                                          ZrGpuFormatInfo::name(format), flags);
    SwapChain* c = static_cast<SwapChain*>(find(chain, Kind::SWAP_CHAIN));
    const char* error = !c ? "not a live swap chain"
                        : width == 0 || height == 0 || width > MAX_TEXTURE_2D || height > MAX_TEXTURE_2D ? "bad size"
                        : ZrGpuFormatInfo::of(format).mBlockBytes == 0 ? "unknown format"
                        : bufferNum == 0                                 ? "no buffers"
                                                                         : nullptr;
    if (error) {
        record("resizeBuffers", text, E_INVALIDARG, error);
        return E_INVALIDARG;
    }
    // As the real call: every reference to the old buffers must be gone.
    if (c->mpBuffer->mRefNum > 1 || c->mpBuffer->mViewNum) {
        record("resizeBuffers", text, DXGI_ERROR_INVALID_CALL, "back buffer still referenced");
        return DXGI_ERROR_INVALID_CALL;
    }
    const uint32_t code = takeScripted("resizeBuffers", OK);
    if (code != OK) {
        record("resizeBuffers", text, code, nullptr);
        return code;
    }
    c->mDesc.mWidth = width;
    c->mDesc.mHeight = height;
    c->mDesc.mFormat = format;
    c->mDesc.mBufferNum = bufferNum;
    // A new buffer texture under a new number, as the old one is gone.
    mLive.erase(c->mpBuffer);
    delete c->mpBuffer;
    c->mpBuffer = new Texture();
    ZrGpuTextureDesc& t = c->mpBuffer->mDesc;
    t.mWidth = width;
    t.mHeight = height;
    t.mFormat = format;
    t.mSampleCount = c->mDesc.mSampleCount;
    t.mSampleQuality = c->mDesc.mSampleQuality;
    t.mBindFlags = BIND_RENDER_TARGET;
    uint32_t rowBytes, rows;
    ZrGpuFormatInfo::of(format).packedSize(width, height, &rowBytes, &rows);
    c->mpBuffer->mData.assign(1, ZrGpuBytes(size_t(rowBytes) * rows, 0));
    c->mpBuffer->mMapped.assign(1, false);
    adopt(c->mpBuffer, Kind::TEXTURE);
    record("resizeBuffers", text + " -> " + name(c->mpBuffer), OK, nullptr);
    return OK;
}

uint32_t ZrGpuRecordingDevice::resizeTarget(ZrGpuSwapChain* chain, const ZrGpuModeDesc& mode) {
    ZR_GPU_REC_CALL("resizeTarget");
    const SwapChain* c = static_cast<const SwapChain*>(find(chain, Kind::SWAP_CHAIN));
    const char* error = !c ? "not a live swap chain" : nullptr;
    const uint32_t code = error ? E_INVALIDARG : takeScripted("resizeTarget", OK);
    record("resizeTarget",
           gpuRecFormat("%s %ux%u %u/%u %s", name(chain).c_str(), mode.mWidth, mode.mHeight, mode.mRefreshNumerator,
                        mode.mRefreshDenominator, ZrGpuFormatInfo::name(mode.mFormat)),
           code, error);
    return code;
}

uint32_t ZrGpuRecordingDevice::getDisplayModeList(uint32_t output, ZrGpuFormat format, uint32_t flags,
                                                  uint32_t* count, ZrGpuModeDesc* modes) {
    ZR_GPU_REC_CALL("getDisplayModeList");
    std::string text = gpuRecFormat("%u %s 0x%x", output, ZrGpuFormatInfo::name(format), flags);
    if (!count) {
        record("getDisplayModeList", text, E_INVALIDARG, "no count");
        return E_INVALIDARG;
    }
    if (output >= mOutputNum) {
        const uint32_t code = takeScripted("getDisplayModeList", DXGI_ERROR_NOT_FOUND);
        record("getDisplayModeList", text, code, nullptr);
        return code;
    }
    const auto it = mOutputs.find(output);
    const std::vector<ZrGpuModeDesc> none;
    const std::vector<ZrGpuModeDesc>& list = it != mOutputs.end() ? it->second.mModes : none;
    uint32_t code = OK;
    if (!modes) {
        *count = static_cast<uint32_t>(list.size());
    } else {
        const uint32_t n = std::min<uint32_t>(*count, static_cast<uint32_t>(list.size()));
        for (uint32_t i = 0; i < n; ++i) {
            modes[i] = list[i];
            modes[i].mFormat = format;
        }
        if (n < list.size()) code = DXGI_ERROR_MORE_DATA;
        *count = n;
    }
    code = takeScripted("getDisplayModeList", code);
    record("getDisplayModeList", text + " -> " + std::to_string(*count), code, nullptr);
    return code;
}

uint32_t ZrGpuRecordingDevice::getGammaControlCapabilities(uint32_t output, ZrGpuGammaCaps* out) {
    ZR_GPU_REC_CALL("getGammaControlCapabilities");
    const char* error = !out ? "no out-pointer" : output >= mOutputNum ? "no such output" : nullptr;
    uint32_t code = error ? E_INVALIDARG : takeScripted("getGammaControlCapabilities", OK);
    if (code == OK) {
        const auto it = mOutputs.find(output);
        *out = it != mOutputs.end() ? it->second.mGammaCaps : ZrGpuGammaCaps();
    }
    record("getGammaControlCapabilities", std::to_string(output), code, error);
    return code;
}

uint32_t ZrGpuRecordingDevice::setGammaControl(uint32_t output, const ZrGpuGammaControl& gamma) {
    ZR_GPU_REC_CALL("setGammaControl");
    const char* error = output >= mOutputNum ? "no such output" : nullptr;
    const uint32_t code = error ? E_INVALIDARG : takeScripted("setGammaControl", OK);
    if (code == OK) {
        Output& o = mOutputs[output];
        o.mbGammaSet = true;
        o.mGamma = gamma;
    }
    record("setGammaControl", std::to_string(output), code, error);
    return code;
}

#undef ZR_GPU_REC_CALL

// --- what tests read and script ------------------------------------------------------------

const ZrGpuTextureDesc* ZrGpuRecordingDevice::getDesc(const ZrGpuTexture* texture) const {
    std::lock_guard<std::mutex> lock(mLock);
    const Texture* t = findTexture(texture);
    return t ? &t->mDesc : nullptr;
}

std::vector<uint8_t> ZrGpuRecordingDevice::getData(const ZrGpuTexture* texture, uint32_t subresource) const {
    std::lock_guard<std::mutex> lock(mLock);
    const Texture* t = findTexture(texture);
    if (!t || subresource >= t->mData.size()) return {};
    return std::vector<uint8_t>(t->mData[subresource].begin(), t->mData[subresource].end());
}

std::vector<uint8_t> ZrGpuRecordingDevice::getBufferData(const ZrGpuBuffer* buffer) const {
    std::lock_guard<std::mutex> lock(mLock);
    const Buffer* b = findBuffer(buffer);
    return b ? std::vector<uint8_t>(b->mBytes.begin(), b->mBytes.end()) : std::vector<uint8_t>();
}

ZrGpuBytes ZrGpuRecordingDevice::copyBytes(const ZrGpuResource* resource, uint32_t subresource) const {
    std::lock_guard<std::mutex> lock(mLock);
    if (const Buffer* b = findBuffer(resource)) return subresource == 0 ? b->mBytes : ZrGpuBytes();
    const Texture* t = findTexture(resource);
    return t && subresource < t->mData.size() ? t->mData[subresource] : ZrGpuBytes();
}

size_t ZrGpuRecordingDevice::getByteNum(const ZrGpuResource* resource, uint32_t subresource) const {
    std::lock_guard<std::mutex> lock(mLock);
    if (const Buffer* b = findBuffer(resource)) return subresource == 0 ? b->mBytes.size() : 0;
    const Texture* t = findTexture(resource);
    return t && subresource < t->mData.size() ? t->mData[subresource].size() : 0;
}

const ZrGpuTexture* ZrGpuRecordingDevice::getViewTexture(const ZrGpuShaderView* view) const {
    std::lock_guard<std::mutex> lock(mLock);
    const View* v = findView(view);
    return v ? v->mpTexture : nullptr;
}

const ZrGpuShaderViewDesc* ZrGpuRecordingDevice::getViewDesc(const ZrGpuShaderView* view) const {
    std::lock_guard<std::mutex> lock(mLock);
    const View* v = findView(view);
    return v ? &v->mDesc : nullptr;
}

std::vector<ZrGpuRecordingDevice::Call> ZrGpuRecordingDevice::getCalls() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mCalls;
}

std::vector<std::string> ZrGpuRecordingDevice::getLog() const { return getLog(nullptr); }

std::vector<std::string> ZrGpuRecordingDevice::getLog(const char* names) const {
    const std::string wanted = names ? " " + std::string(names) + " " : "";
    std::vector<std::string> lines;
    std::lock_guard<std::mutex> lock(mLock);
    for (const Call& c : mCalls) {
        if (names && wanted.find(" " + c.mName + " ") == std::string::npos) continue;
        std::string line = c.mName;
        if (!c.mArgs.empty()) line += " " + c.mArgs;
        if (c.mResult != OK) line += gpuRecFormat(" = 0x%x", c.mResult);
        if (!c.mError.empty()) line += " ! " + c.mError;
        lines.push_back(std::move(line));
    }
    return lines;
}

uint32_t ZrGpuRecordingDevice::getErrorNum() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mErrorNum;
}

std::vector<std::string> ZrGpuRecordingDevice::getErrors() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mErrors;
}

uint32_t ZrGpuRecordingDevice::getLiveObjectNum() const {
    std::lock_guard<std::mutex> lock(mLock);
    return static_cast<uint32_t>(mLive.size());
}

void ZrGpuRecordingDevice::clearCalls() {
    std::lock_guard<std::mutex> lock(mLock);
    mCalls.clear();
}

void ZrGpuRecordingDevice::setLogging(bool on) {
    std::lock_guard<std::mutex> lock(mLock);
    mbLogging = on;
}

void ZrGpuRecordingDevice::failCreation(uint32_t code) {
    std::lock_guard<std::mutex> lock(mLock);
    mFailCode = code;
}

void ZrGpuRecordingDevice::scriptResult(const char* callName, uint32_t code) {
    std::lock_guard<std::mutex> lock(mLock);
    mScripted[callName].push_back(code);
}

void ZrGpuRecordingDevice::setPresentResult(uint32_t code) {
    std::lock_guard<std::mutex> lock(mLock);
    mPresentResult = code;
}

void ZrGpuRecordingDevice::setDisplayModes(uint32_t output, std::vector<ZrGpuModeDesc> modes) {
    std::lock_guard<std::mutex> lock(mLock);
    mOutputs[output].mModes = std::move(modes);
}

void ZrGpuRecordingDevice::setGammaCaps(uint32_t output, const ZrGpuGammaCaps& caps) {
    std::lock_guard<std::mutex> lock(mLock);
    mOutputs[output].mGammaCaps = caps;
}

void ZrGpuRecordingDevice::setQueryResult(uint64_t samples, bool ready) {
    std::lock_guard<std::mutex> lock(mLock);
    mQuerySamples = samples;
    mbQueryReady = ready;
}

const ZrGpuGammaControl* ZrGpuRecordingDevice::getGammaControl(uint32_t output) const {
    std::lock_guard<std::mutex> lock(mLock);
    const auto it = mOutputs.find(output);
    return it != mOutputs.end() && it->second.mbGammaSet ? &it->second.mGamma : nullptr;
}

void ZrGpuRecordingDevice::setOutputNum(uint32_t n) {
    std::lock_guard<std::mutex> lock(mLock);
    mOutputNum = n;
}

void ZrGpuRecordingDevice::setAdapter(const char* description, uint32_t vendorId) {
    std::lock_guard<std::mutex> lock(mLock);
    std::snprintf(mAdapter.mDescription, sizeof(mAdapter.mDescription), "%s", description ? description : "");
    mAdapter.mVendorId = vendorId;
}

void ZrGpuRecordingDevice::setQualityLevels(ZrGpuFormat format, uint32_t sampleCount, uint32_t levels) {
    std::lock_guard<std::mutex> lock(mLock);
    mQualityLevels[{static_cast<uint32_t>(format), sampleCount}] = levels;
}

void ZrGpuRecordingDevice::setHook(std::function<void(const char*)> hook) { mHook = std::move(hook); }

bool ZrGpuRecordingDevice::isAlive(const ZrGpuObject* object) const {
    std::lock_guard<std::mutex> lock(mLock);
    return object && mLive.count(object) != 0;
}

ZrGpuTexture* ZrGpuRecordingDevice::chainBuffer(const ZrGpuSwapChain* chain) const {
    std::lock_guard<std::mutex> lock(mLock);
    const SwapChain* c = static_cast<const SwapChain*>(find(chain, Kind::SWAP_CHAIN));
    return c ? c->mpBuffer : nullptr;
}

void ZrGpuRecordingDevice::refuse(const char* callName, std::string args, const char* error) {
    enter(callName);
    std::lock_guard<std::mutex> lock(mLock);
    record(callName, std::move(args), E_INVALIDARG, error);
}
