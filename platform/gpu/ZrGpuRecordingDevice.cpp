#include "platform/gpu/ZrGpuRecordingDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

class ZrGpuRecordingDevice::Texture : public ZrGpuTexture {
public:
    ZrGpuTextureDesc mDesc;
    std::vector<std::vector<uint8_t>> mData; ///< packed, one entry per subresource; empty without data
    uint32_t mViewNum = 0;
};

class ZrGpuRecordingDevice::View : public ZrGpuShaderView {
public:
    Texture* mpTexture = nullptr;
    ZrGpuShaderViewDesc mDesc;
};

namespace {

std::string describe(const ZrGpuTextureDesc& d) {
    char text[256];
    std::snprintf(text, sizeof(text), "dim %u %ux%ux%u levels %u slices %u %s usage %u bind 0x%x cpu 0x%x%s samples %u/%u",
                  d.mDimension, d.mWidth, d.mHeight, d.mDepth, d.mLevelNum, d.mArrayNum,
                  ZrGpuFormatInfo::name(d.mFormat), static_cast<uint32_t>(d.mUsage), d.mBindFlags, d.mCpuAccess,
                  d.mbCube ? " cube" : "", d.mSampleCount, d.mSampleQuality);
    return text;
}

std::string pointerText(const void* p) {
    char text[32];
    std::snprintf(text, sizeof(text), "%p", p);
    return text;
}

/// Depth of a level of a texture (1 unless three-dimensional).
uint32_t levelDepth(const ZrGpuTextureDesc& d, uint32_t level) {
    return d.mDimension == 3 ? std::max(1u, d.mDepth >> level) : 1u;
}

} // namespace

ZrGpuRecordingDevice::~ZrGpuRecordingDevice() {
    for (View* v : mViews) delete v;
    for (Texture* t : mTextures) delete t;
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
            if (levelDepth(d, level) > 1 && uint64_t(s.mSlicePitch) < uint64_t(s.mRowPitch) * rows)
                return "slice pitch below the slice's bytes";
        }
    }
    return nullptr;
}

uint32_t ZrGpuRecordingDevice::createTexture(const ZrGpuTextureDesc& desc, const ZrGpuSubresourceData* data,
                                             ZrGpuTexture** out) {
    if (out) *out = nullptr;
    std::string args = describe(desc) + (data ? " with data" : " without data");
    const char* error = out ? checkDesc(desc) : "no out-pointer";
    if (!error) error = checkData(desc, data);
    std::lock_guard<std::mutex> lock(mLock);
    if (error) {
        record("createTexture", std::move(args), E_INVALIDARG, error);
        return E_INVALIDARG;
    }
    if (mFailCode != OK) {
        record("createTexture", std::move(args), mFailCode, "creation made to fail");
        return mFailCode;
    }

    Texture* t = new Texture();
    t->mDesc = desc;
    if (data) {
        // Packed copy of every subresource: rows of blocks without their pitch padding.
        const ZrGpuFormatInfo info = ZrGpuFormatInfo::of(desc.mFormat);
        t->mData.resize(size_t(desc.mArrayNum) * desc.mLevelNum);
        for (uint32_t slice = 0; slice < desc.mArrayNum; ++slice) {
            for (uint32_t level = 0; level < desc.mLevelNum; ++level) {
                const uint32_t index = slice * desc.mLevelNum + level;
                const ZrGpuSubresourceData& s = data[index];
                uint32_t rowBytes, rows;
                info.packedSize(std::max(1u, desc.mWidth >> level), std::max(1u, desc.mHeight >> level), &rowBytes,
                                &rows);
                const uint32_t depth = levelDepth(desc, level);
                std::vector<uint8_t>& packed = t->mData[index];
                packed.resize(size_t(rowBytes) * rows * depth);
                const uint8_t* from = static_cast<const uint8_t*>(s.mpData);
                for (uint32_t z = 0; z < depth; ++z) {
                    for (uint32_t r = 0; r < rows; ++r) {
                        std::memcpy(&packed[(size_t(z) * rows + r) * rowBytes],
                                    from + size_t(z) * s.mSlicePitch + size_t(r) * s.mRowPitch, rowBytes);
                    }
                }
            }
        }
    }
    mTextures.push_back(t);
    *out = t;
    record("createTexture", args + " -> " + pointerText(t), OK, nullptr);
    return OK;
}

uint32_t ZrGpuRecordingDevice::createShaderView(ZrGpuTexture* texture, const ZrGpuShaderViewDesc& desc,
                                                ZrGpuShaderView** out) {
    if (out) *out = nullptr;
    char text[160];
    std::snprintf(text, sizeof(text), "%p %s kind %u levels %u+%u slices %u+%u", static_cast<void*>(texture),
                  ZrGpuFormatInfo::name(desc.mFormat), static_cast<uint32_t>(desc.mDimension), desc.mFirstLevel,
                  desc.mLevelNum, desc.mFirstSlice, desc.mSliceNum);
    std::lock_guard<std::mutex> lock(mLock);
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
    if (mFailCode != OK) {
        record("createShaderView", text, mFailCode, "creation made to fail");
        return mFailCode;
    }
    View* v = new View();
    v->mpTexture = t;
    v->mDesc = desc;
    ++t->mViewNum;
    mViews.push_back(v);
    *out = v;
    record("createShaderView", std::string(text) + " -> " + pointerText(v), OK, nullptr);
    return OK;
}

void ZrGpuRecordingDevice::release(ZrGpuTexture* texture) {
    if (!texture) return;
    std::lock_guard<std::mutex> lock(mLock);
    Texture* t = findTexture(texture);
    if (!t) {
        record("release", "texture " + pointerText(texture), E_INVALIDARG, "not a live texture of this device");
        return;
    }
    if (t->mViewNum) {
        // The views would be left looking at nothing: the renderer gives them back first.
        record("release", "texture " + pointerText(texture), E_INVALIDARG, "texture released before its views");
        return;
    }
    mTextures.erase(std::find(mTextures.begin(), mTextures.end(), t));
    delete t;
    record("release", "texture " + pointerText(texture), OK, nullptr);
}

void ZrGpuRecordingDevice::release(ZrGpuShaderView* view) {
    if (!view) return;
    std::lock_guard<std::mutex> lock(mLock);
    View* v = findView(view);
    if (!v) {
        record("release", "view " + pointerText(view), E_INVALIDARG, "not a live view of this device");
        return;
    }
    --v->mpTexture->mViewNum;
    mViews.erase(std::find(mViews.begin(), mViews.end(), v));
    delete v;
    record("release", "view " + pointerText(view), OK, nullptr);
}

ZrGpuRecordingDevice::Texture* ZrGpuRecordingDevice::findTexture(const ZrGpuTexture* texture) const {
    for (Texture* t : mTextures) {
        if (t == texture) return t;
    }
    return nullptr;
}

ZrGpuRecordingDevice::View* ZrGpuRecordingDevice::findView(const ZrGpuShaderView* view) const {
    for (View* v : mViews) {
        if (v == view) return v;
    }
    return nullptr;
}

const ZrGpuTextureDesc* ZrGpuRecordingDevice::getDesc(const ZrGpuTexture* texture) const {
    std::lock_guard<std::mutex> lock(mLock);
    const Texture* t = findTexture(texture);
    return t ? &t->mDesc : nullptr;
}

std::vector<uint8_t> ZrGpuRecordingDevice::getData(const ZrGpuTexture* texture, uint32_t subresource) const {
    std::lock_guard<std::mutex> lock(mLock);
    const Texture* t = findTexture(texture);
    if (!t || subresource >= t->mData.size()) return {};
    return t->mData[subresource];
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

uint32_t ZrGpuRecordingDevice::getErrorNum() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mErrorNum;
}

uint32_t ZrGpuRecordingDevice::getLiveObjectNum() const {
    std::lock_guard<std::mutex> lock(mLock);
    return static_cast<uint32_t>(mTextures.size() + mViews.size());
}

void ZrGpuRecordingDevice::clearCalls() {
    std::lock_guard<std::mutex> lock(mLock);
    mCalls.clear();
}

void ZrGpuRecordingDevice::failCreation(uint32_t code) {
    std::lock_guard<std::mutex> lock(mLock);
    mFailCode = code;
}

void ZrGpuRecordingDevice::record(const char* name, std::string args, uint32_t result, const char* error) {
    // Errors count whether or not the log is kept: a test may clear the log before it looks.
    if (error && result == E_INVALIDARG) ++mErrorNum;
    // A device left running headless keeps the newest calls only.
    if (mCalls.size() >= MAX_CALLS) mCalls.erase(mCalls.begin(), mCalls.begin() + MAX_CALLS / 2);
    mCalls.push_back({name, std::move(args), result, error ? error : ""});
}
