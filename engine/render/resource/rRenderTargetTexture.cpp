#include "engine/render/resource/rRenderTargetTexture.h"

#include "engine/core/ZrLog.h"
#include "engine/io/ZrStream.h"
#include "engine/io/sResource.h"
#include "engine/render/sRender.h"
#include "engine/render/shader/nDrawTexture.h"
#include "platform/core/ZrLittleEndian.h"
#include "platform/gpu/ZrGpuDevice.h"

#include <algorithm>
#include <string>

ZR_DTI_DEFINE(rRenderTargetTexture, rTexture, 0)

namespace {

/// The back buffer targets are measured against; 0 x 0 without a renderer.
sRender::Size rtexBackBufferSize() {
    const sRender* render = sRender::getInstance();
    return render ? render->mBackBufferSize : sRender::Size{};
}

bool rtexIsSeparator(char c) { return c == '_' || c == '-' || (c >= '0' && c <= '9'); }

/// The pixels of a relative size field against a back-buffer side: units of 1/4096,
/// truncated to whole pixels.
uint32_t rtexRelativePixels(uint32_t field, int32_t back) {
    return uint32_t(float(field) * (1.0f / float(rRenderTargetTexture::RELATIVE_UNIT)) * float(back));
}

/// The smallest field (at most the 13-bit field's largest) that loads back to `pixels`
/// against `back` (positive): a saved relative target loads again at its size.
uint32_t rtexRelativeField(uint32_t pixels, int32_t back) {
    uint32_t field = uint32_t(uint64_t(pixels) * rRenderTargetTexture::RELATIVE_UNIT / uint32_t(back));
    while (field < 0x1FFF && rtexRelativePixels(field, back) < pixels) ++field;
    return std::min(field, 0x1FFFu);
}

} // namespace

rRenderTargetTexture::rRenderTargetTexture() { mAttr = ATTR_NATIVE; }

bool rRenderTargetTexture::isNamedNormalMap(const char* path) {
    if (!path) return false;
    char normalized[cResource::PATH_SIZE] = {};
    sResource::normalizePath(normalized, path);
    const char* name = normalized;
    for (const char* p = normalized; *p; ++p) {
        if (static_cast<unsigned char>(*p) >= 0x80) {
            // A double-byte character: its second byte is never a backslash.
            if (!*++p) break;
            continue;
        }
        if (*p == '\\' || *p == '/') name = p + 1;
    }
    // Upper-case the single-byte letters and compare each token between separators.
    std::string token;
    auto matches = [&token] { return token == "NM" || token == "PM" || token == "DM"; };
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x80) {
            token += *p;
            if (p[1]) token += *++p;
            continue;
        }
        if (rtexIsSeparator(*p)) {
            if (matches()) return true;
            token.clear();
            continue;
        }
        token += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : *p;
    }
    return matches();
}

bool rRenderTargetTexture::load(ZrStream* stream) {
    auto fail = [this](const char* why) {
        ZrLog::print("%s : %s. %s.%s\n", DTI.getName(), why, mPath, getExtension());
        setTexture(nullptr);
        return false;
    };
    uint8_t bytes[FILE_SIZE] = {};
    const uint32_t got = stream ? stream->read(bytes, FILE_SIZE) : 0;
    const uint32_t magic = ZrLittleEndian::get32(bytes);
    const uint32_t word1 = ZrLittleEndian::get32(bytes + 4);
    const uint32_t word2 = ZrLittleEndian::get32(bytes + 8);
    const uint32_t word3 = ZrLittleEndian::get32(bytes + 12);
    if (got < 4 || magic != MAGIC) {
        printMagicError();
        setTexture(nullptr);
        return false;
    }
    if (got < 8 || (word1 & 0xFFFF) != VERSION) {
        printVersionError();
        setTexture(nullptr);
        return false;
    }
    if (got < FILE_SIZE) return fail("header cut short");
    if (!(word3 & WORD3_RENDER_TARGET)) {
        ZrLog::print("header render target is null");
        setTexture(nullptr);
        return false;
    }

    const uint32_t kind = word1 >> 28;
    uint32_t mips = word2 & 0x3F;
    const uint32_t fieldWidth = (word2 >> 6) & 0x1FFF;
    const uint32_t fieldHeight = word2 >> 19;
    const uint32_t format = (word3 >> 8) & 0xFF;
    const bool relative = (word3 & WORD3_RELATIVE) != 0;
    const sRender::Size back = rtexBackBufferSize();

    uint32_t width = fieldWidth, height = fieldHeight;
    if (relative) {
        if (back.mWidth <= 0 || back.mHeight <= 0) return fail("a relative size without a back buffer");
        width = rtexRelativePixels(fieldWidth, back.mWidth);
        height = rtexRelativePixels(fieldHeight, back.mHeight);
    }
    // What is stored is the size asked for (a relative one in pixels), before any halving.
    mTargetWidth = width;
    mTargetHeight = height;
    mTargetInvWidth = width ? 1.0f / float(width) : 0.0f;
    mTargetInvHeight = height ? 1.0f / float(height) : 0.0f;
    mUserValue = 0;
    mHalvingNum = 0;
    if (!relative && back.mWidth > 0 && back.mHeight > 0) {
        // An absolute target larger than the back buffer is halved until it fits.
        while ((width > uint32_t(back.mWidth) || height > uint32_t(back.mHeight)) && width && height) {
            width /= 2;
            height /= 2;
            if (mips != 0) --mips;
            ++mHalvingNum;
        }
    }

    // Only a target the device can make goes on: it would otherwise refuse the call.
    // A kind without a texture: the creation says so.
    if (kind != KIND_2D && kind != KIND_2D_NAMED && kind != KIND_CUBE)
        return createTarget(kind, width, height, mips, format, relative);
    const uint32_t madeFormat = kind == KIND_2D_NAMED && isNamedNormalMap(mPath) ? nDraw::Texture::FORMAT_RGBA8 : format;
    const uint32_t madeHeight = kind == KIND_CUBE ? width : height;
    if (width == 0 || madeHeight == 0) return fail("empty target");
    if (width > ZrGpuDevice::MAX_TEXTURE_2D || madeHeight > ZrGpuDevice::MAX_TEXTURE_2D) return fail("target too large");
    if (nDraw::Texture::getGpuFormat(madeFormat) == ZrGpuFormat::UNKNOWN || nDraw::Texture::isBlockFormat(madeFormat))
        return fail("not a target format");
    if (mips > nDraw::Texture::calcLevelCount(std::max(width, madeHeight)))
        return fail("more levels than the target size has");
    return createTarget(kind, width, height, mips, format, relative);
}

bool rRenderTargetTexture::create(uint32_t kind, uint32_t width, uint32_t height, uint32_t mips, uint32_t format,
                                  bool relative) {
    mTargetWidth = width;
    mTargetHeight = kind == KIND_CUBE ? width : height;
    mTargetInvWidth = mTargetWidth ? 1.0f / float(mTargetWidth) : 0.0f;
    mTargetInvHeight = mTargetHeight ? 1.0f / float(mTargetHeight) : 0.0f;
    mHalvingNum = 0;
    return createTarget(kind, width, height, mips, format, relative);
}

bool rRenderTargetTexture::createTarget(uint32_t kind, uint32_t width, uint32_t height, uint32_t mips, uint32_t format,
                                  bool relative) {
    nDraw::Texture* texture = nullptr;
    uint32_t flags = relative ? uint32_t(nDraw::Texture::FLAG_SCREEN_RELATIVE) : 0u;
    if (kind == KIND_2D_NAMED && isNamedNormalMap(mPath)) {
        format = nDraw::Texture::FORMAT_RGBA8;
        flags |= NAMED_FLAGS;
    }
    if (kind == KIND_2D || kind == KIND_2D_NAMED) {
        texture = new nDraw::Texture();
        if (texture)
            texture->initTexture2D(width, height, mips, 1, format, nDraw::Buffer::USAGE_RENDER_TARGET, flags, nullptr);
    } else if (kind == KIND_CUBE) {
        texture = new nDraw::Texture();
        if (texture)
            texture->initTexture2D(width, width, mips, 6, format, nDraw::Buffer::USAGE_RENDER_TARGET, CUBE_FLAGS,
                                   nullptr);
    }
    setTexture(texture);
    if (!texture) {
        ZrLog::print("create Render Target failed.ptex is null\n");
        mKind = 0;
        return false;
    }
    mKind = kind;
    mRelative = relative;
    return true;
}

bool rRenderTargetTexture::save(ZrStream* stream) {
    const nDraw::Texture* texture = getTexture();
    if (!texture || !stream) return false;
    // Relative as made: a cube keeps no screen-relative flag of its own, and written as an
    // absolute size it would load again halved against a smaller back buffer.
    const bool relative = mRelative;
    uint32_t fieldWidth = mTargetWidth, fieldHeight = mTargetHeight;
    if (relative) {
        const sRender::Size back = rtexBackBufferSize();
        if (back.mWidth <= 0 || back.mHeight <= 0) return false;
        // Truncated both ways a size could shrink at every save and load: the field written
        // is the smallest that loads back to the same pixels.
        fieldWidth = rtexRelativeField(mTargetWidth, back.mWidth);
        fieldHeight = rtexRelativeField(mTargetHeight, back.mHeight);
    }
    // Our texture numbers its dimension kinds apart from the file's: a cube is written as a
    // cube, a two-dimensional target as the kind it was made as.
    const uint32_t kind = texture->getKind() == nDraw::Texture::KIND_CUBE ? uint32_t(KIND_CUBE)
                          : mKind == KIND_2D_NAMED                        ? uint32_t(KIND_2D_NAMED)
                                                                          : uint32_t(KIND_2D);
    // The size written is the one read, before any halving: so is the level count, one
    // level more for every halving, so that the file loads again to the same target.
    const uint32_t mips = texture->getLevelCount() + mHalvingNum;
    uint8_t bytes[FILE_SIZE];
    writeHeader(bytes, kind, fieldWidth, fieldHeight, mips, texture->getFormat(), relative, texture->getArrayCount(),
                mUserValue);
    // A texture made for another use is written without the render-target bit.
    if (texture->getUsageType() != nDraw::Buffer::USAGE_RENDER_TARGET)
        ZrLittleEndian::put32(bytes + 12, ZrLittleEndian::get32(bytes + 12) & ~WORD3_RENDER_TARGET);
    return stream->write(bytes, FILE_SIZE) == FILE_SIZE;
}

void rRenderTargetTexture::writeHeader(uint8_t out[FILE_SIZE], uint32_t kind, uint32_t width, uint32_t height,
                                       uint32_t mips, uint32_t format, bool relative, uint32_t slices,
                                       uint32_t userValue) {
    const uint32_t word1 = VERSION | kind << 28;
    const uint32_t word2 = (mips & 0x3F) | (width & 0x1FFF) << 6 | (height & 0x1FFF) << 19;
    const uint32_t word3 = (slices & 0xFF) | (format & 0xFF) << 8 | (userValue & 0x1FFF) << 16 |
                           (relative ? WORD3_RELATIVE : 0) | WORD3_RENDER_TARGET;
    ZrLittleEndian::put32(out, MAGIC);
    ZrLittleEndian::put32(out + 4, word1);
    ZrLittleEndian::put32(out + 8, word2);
    ZrLittleEndian::put32(out + 12, word3);
}
