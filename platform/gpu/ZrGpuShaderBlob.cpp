#include "platform/gpu/ZrGpuShaderBlob.h"

#include <cstring>

namespace {

constexpr char kShaderBlobMagic[4] = {'Z', 'G', 'S', 'B'};
constexpr char kShaderBlobGlsl[4] = {'G', 'L', 'S', 'L'};
constexpr char kShaderBlobRefl[4] = {'R', 'E', 'F', 'L'};

void shaderBlobPutWord(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void shaderBlobPutBytes(std::vector<uint8_t>& out, const void* bytes, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), p, p + n);
    while (out.size() % 4) out.push_back(0);
}

/// A cursor over bytes whose every read is checked against the end.
class ShaderBlobCursor {
public:
    ShaderBlobCursor(const uint8_t* data, size_t size) : mpData(data), mSize(size) {}
    bool word(uint32_t* v) {
        if (mSize - mPos < 4) return false;
        *v = uint32_t(mpData[mPos]) | uint32_t(mpData[mPos + 1]) << 8 | uint32_t(mpData[mPos + 2]) << 16 |
             uint32_t(mpData[mPos + 3]) << 24;
        mPos += 4;
        return true;
    }
    /// `n` bytes and their padding to 4; null when they run past the end.
    const uint8_t* bytes(size_t n) {
        const size_t padded = (n + 3) & ~size_t(3);
        if (padded < n || mSize - mPos < padded) return nullptr;
        const uint8_t* p = mpData + mPos;
        mPos += padded;
        return p;
    }
    bool atEnd() const { return mPos == mSize; }

private:
    const uint8_t* mpData;
    size_t mSize;
    size_t mPos = 0;
};

bool shaderBlobFail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

} // namespace

std::vector<uint8_t> ZrGpuShaderBlob::write() const {
    std::vector<uint8_t> out;
    shaderBlobPutBytes(out, kShaderBlobMagic, 4);
    shaderBlobPutWord(out, VERSION);
    shaderBlobPutWord(out, static_cast<uint32_t>(mStage));
    shaderBlobPutWord(out, 2);

    shaderBlobPutBytes(out, kShaderBlobGlsl, 4);
    shaderBlobPutWord(out, static_cast<uint32_t>(mGlsl.size()));
    shaderBlobPutBytes(out, mGlsl.data(), mGlsl.size());

    std::vector<uint8_t> refl;
    shaderBlobPutWord(refl, mFlags);
    shaderBlobPutWord(refl, mTargetMask);
    shaderBlobPutWord(refl, static_cast<uint32_t>(mBindings.size()));
    for (const Binding& b : mBindings) {
        shaderBlobPutWord(refl, b.mType);
        shaderBlobPutWord(refl, b.mBindPoint);
        shaderBlobPutWord(refl, b.mSamplerPoint);
        shaderBlobPutWord(refl, static_cast<uint32_t>(b.mName.size()));
        shaderBlobPutBytes(refl, b.mName.data(), b.mName.size());
    }
    shaderBlobPutBytes(out, kShaderBlobRefl, 4);
    shaderBlobPutWord(out, static_cast<uint32_t>(refl.size()));
    shaderBlobPutBytes(out, refl.data(), refl.size());
    return out;
}

bool ZrGpuShaderBlob::read(const void* data, size_t size, ZrGpuShaderBlob* out, std::string* error) {
    if (!data || !out) return shaderBlobFail(error, "no blob");
    if (size > MAX_BYTES) return shaderBlobFail(error, "blob too large");
    ShaderBlobCursor c(static_cast<const uint8_t*>(data), size);
    const uint8_t* magic = c.bytes(4);
    uint32_t version, stage, chunkNum;
    if (!magic || std::memcmp(magic, kShaderBlobMagic, 4) != 0) return shaderBlobFail(error, "not a shader blob");
    if (!c.word(&version) || !c.word(&stage) || !c.word(&chunkNum)) return shaderBlobFail(error, "header cut short");
    if (version != VERSION) return shaderBlobFail(error, "unknown blob version");
    if (stage > static_cast<uint32_t>(ZrGpuStage::GEOMETRY)) return shaderBlobFail(error, "unknown stage");
    if (chunkNum == 0 || chunkNum > MAX_CHUNKS) return shaderBlobFail(error, "chunk count out of range");

    ZrGpuShaderBlob blob;
    blob.mStage = static_cast<ZrGpuStage>(stage);
    bool haveGlsl = false, haveRefl = false;
    for (uint32_t i = 0; i < chunkNum; ++i) {
        const uint8_t* tag = c.bytes(4);
        uint32_t chunkSize;
        if (!tag || !c.word(&chunkSize)) return shaderBlobFail(error, "chunk header past the end");
        const uint8_t* body = c.bytes(chunkSize);
        if (!body) return shaderBlobFail(error, "chunk past the end");
        if (std::memcmp(tag, kShaderBlobGlsl, 4) == 0) {
            if (haveGlsl) return shaderBlobFail(error, "two GLSL chunks");
            if (chunkSize == 0) return shaderBlobFail(error, "empty GLSL text");
            // The text goes to the GL as a C string: a zero inside would cut it.
            if (std::memchr(body, 0, chunkSize)) return shaderBlobFail(error, "zero byte in the GLSL text");
            blob.mGlsl.assign(reinterpret_cast<const char*>(body), chunkSize);
            haveGlsl = true;
        } else if (std::memcmp(tag, kShaderBlobRefl, 4) == 0) {
            if (haveRefl) return shaderBlobFail(error, "two reflection chunks");
            haveRefl = true;
            ShaderBlobCursor r(body, chunkSize);
            uint32_t bindingNum;
            if (!r.word(&blob.mFlags) || !r.word(&blob.mTargetMask) || !r.word(&bindingNum))
                return shaderBlobFail(error, "reflection cut short");
            if (blob.mFlags & ~(FLAG_DISCARD | FLAG_DEPTH_OUTPUT)) return shaderBlobFail(error, "unknown flags");
            if (blob.mTargetMask & ~0xFFu) return shaderBlobFail(error, "target beyond SV_TARGET7");
            if (bindingNum > MAX_BINDINGS) return shaderBlobFail(error, "too many bindings");
            blob.mBindings.resize(bindingNum);
            for (Binding& b : blob.mBindings) {
                uint32_t nameLength;
                if (!r.word(&b.mType) || !r.word(&b.mBindPoint) || !r.word(&b.mSamplerPoint) || !r.word(&nameLength))
                    return shaderBlobFail(error, "binding past the reflection");
                if (b.mType > Binding::SAMPLER) return shaderBlobFail(error, "unknown binding type");
                if (b.mBindPoint >= ZrGpuDevice::STAGE_SLOT_NUM)
                    return shaderBlobFail(error, "bind point out of range");
                if (b.mSamplerPoint != NO_SAMPLER &&
                    (b.mType != Binding::TEXTURE || b.mSamplerPoint >= ZrGpuDevice::STAGE_SLOT_NUM))
                    return shaderBlobFail(error, "sampler point out of range");
                if (nameLength == 0 || nameLength > MAX_NAME) return shaderBlobFail(error, "name length out of range");
                const uint8_t* name = r.bytes(nameLength);
                if (!name) return shaderBlobFail(error, "name past the reflection");
                if (std::memchr(name, 0, nameLength)) return shaderBlobFail(error, "zero byte in a name");
                b.mName.assign(reinterpret_cast<const char*>(name), nameLength);
            }
            if (!r.atEnd()) return shaderBlobFail(error, "bytes left after the bindings");
        }
    }
    if (!c.atEnd()) return shaderBlobFail(error, "bytes left after the chunks");
    if (!haveGlsl) return shaderBlobFail(error, "no GLSL chunk");
    if (!haveRefl) return shaderBlobFail(error, "no reflection chunk");
    *out = std::move(blob);
    return true;
}
