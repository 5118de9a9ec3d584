#include "engine/render/scene/rTexture.h"

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrDataReader.h"
#include "engine/io/ZrStream.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/nDrawTexture.h"
#include "platform/gpu/ZrGpuDevice.h"

#include <algorithm>
#include <bit>
#include <cstring>

ZR_DTI_DEFINE(rTexture, cResource, 0)

namespace {

/// A block of the temporary heap, freed when it goes out of scope.
class TempBlock {
public:
    explicit TempBlock(uint64_t size)
        : mpHeap(gZrAllocatorTable[ZrAllocator::CATEGORY_TEMPORARY]),
          mp(size <= UINT32_MAX ? static_cast<uint8_t*>(mpHeap->allocate(uint32_t(std::max<uint64_t>(size, 1)), 16))
                                : nullptr) {}
    ~TempBlock() {
        if (mp) mpHeap->free(mp);
    }
    TempBlock(const TempBlock&) = delete;
    TempBlock& operator=(const TempBlock&) = delete;
    uint8_t* get() const { return mp; }

private:
    ZrAllocator* mpHeap;
    uint8_t* mp;
};

/// Bytes of `levelNum` levels from the top of a `width` x `height` (x `depth`) image.
uint64_t levelsSize(uint32_t width, uint32_t height, uint32_t depth, uint32_t levelNum, uint32_t format) {
    uint64_t total = 0;
    for (uint32_t l = 0; l < levelNum; ++l) {
        uint32_t pitch, rows;
        nDraw::Texture::calcPitch(width, height, l, format, &pitch, &rows);
        total += uint64_t(pitch) * rows * std::max(1u, depth >> l);
    }
    return total;
}

/// Moves the reader to `offset` from the start of the file: forward by skipping, back only
/// on a stream that can seek.
bool moveTo(ZrDataReader& in, uint32_t offset) {
    const uint32_t at = in.tell();
    if (offset >= at) {
        in.skip(offset - at);
        return in.tell() == offset;
    }
    if (!in.getStream()->isSeekable()) return false;
    in.seek(offset, ZrStream::ORIGIN_BEGIN);
    return in.tell() == offset;
}

} // namespace

void rTexture::Header::unpack(const uint32_t words[3]) {
    mVersion = words[0] & 0xFFFF;
    mShift = (words[0] >> 24) & 0xF;
    mType = words[0] >> 28;
    mLevelNum = words[1] & 0x3F;
    mWidth = (words[1] >> 6) & 0x1FFF;
    mHeight = words[1] >> 19;
    mImageNum = words[2] & 0xFF;
    mFormat = (words[2] >> 8) & 0xFF;
    mDepth = (words[2] >> 16) & 0x1FFF;
}

void rTexture::Header::pack(uint32_t words[3]) const {
    words[0] = (mVersion & 0xFFFF) | ((mShift & 0xF) << 24) | ((mType & 0xF) << 28);
    words[1] = (mLevelNum & 0x3F) | ((mWidth & 0x1FFF) << 6) | ((mHeight & 0x1FFF) << 19);
    words[2] = (mImageNum & 0xFF) | ((mFormat & 0xFF) << 8) | ((mDepth & 0x1FFF) << 16);
}

rTexture::rTexture() { mAttr = 0x1010; }

rTexture::LevelChoice rTexture::chooseLevels(uint32_t width, uint32_t height, uint32_t levelNum, int32_t detail,
                                             int32_t quality, uint32_t shift, int32_t mipLimit) {
    LevelChoice choice;
    if (levelNum == 0) return choice;
    // Level k (0 the largest) is marked by bit b - k, b the bit length of the larger side:
    // a level's bit index is the bit length of its larger side.
    const int32_t b = static_cast<int32_t>(std::bit_width(std::max(width, height)));
    uint64_t mask = 0;
    for (int32_t k = 0; k < static_cast<int32_t>(levelNum) && b - k >= 0; ++k) mask |= uint64_t(1) << (b - k);

    // Large top levels go by the detail setting, but never one below 256 pixels.
    const int64_t g = std::clamp<int64_t>(int64_t(detail) - quality - int64_t(shift) + 2, 0, 5);
    while (choice.mFirst < g && choice.mFirst + 1 < levelNum && mask) {
        const int32_t top = 63 - std::countl_zero(mask);
        if (top <= 8) break;
        mask &= ~(uint64_t(1) << top);
        ++choice.mFirst;
    }
    // Small bottom levels go by the mip limit: bits 1..n, the levels below 2^n pixels.
    const int32_t n = std::clamp(mipLimit, 0, 62);
    mask &= ~(((uint64_t(1) << (n + 1)) - 1) & ~uint64_t(1));

    const uint32_t most = std::max(levelNum - choice.mFirst, 1u);
    choice.mLevelNum = std::clamp(static_cast<uint32_t>(std::popcount(mask)), 1u, most);
    return choice;
}

bool rTexture::load(ZrStream* stream) {
    if (!stream) return false;
    const uint32_t fileSize = stream->getSize();
    ZrDataReader in(stream, READ_BUFFER_SIZE);
    auto fail = [this](const char* why) {
        ZrLog::print("%s : %s. %s.%s\n", DTI.getName(), why, mPath, getExtension());
        return false;
    };

    if (in.readU32() != MAGIC) {
        printMagicError();
        return false;
    }
    uint32_t words[3];
    for (uint32_t& w : words) w = in.readU32();
    Header h;
    h.unpack(words);
    const sShader2* shader = sShader2::getInstance();
    const bool srgb = shader && shader->isSRGBEnable();
    if (h.mVersion != (srgb ? VERSION_SRGB : VERSION_LINEAR)) {
        printVersionError();
        return false;
    }
    if (in.tell() != HEADER_SIZE) return fail("header cut short");
    if (h.mType != TYPE_2D && h.mType != TYPE_2D_ALT && h.mType != TYPE_VOLUME && h.mType != TYPE_CUBE) {
        // No texture for this type: whatever was loaded before goes.
        clear();
        ZrLog::print("%s : no texture of type %u. %s.%s\n", DTI.getName(), h.mType, mPath, getExtension());
        return false;
    }
    const bool volume = h.mType == TYPE_VOLUME;
    const bool cube = h.mType == TYPE_CUBE;
    if (!volume) h.mDepth = 1;

    // The description must make a texture the device can take; a bad one would otherwise
    // reach the device (which ends the program on a refused call) or read past the data.
    if (h.mWidth == 0 || h.mHeight == 0 || h.mDepth == 0 || h.mLevelNum == 0 || h.mImageNum == 0)
        return fail("empty image");
    if (nDraw::Texture::getGpuFormat(h.mFormat) == ZrGpuFormat::UNKNOWN) return fail("unknown pixel format");
    const uint32_t largest = std::max({h.mWidth, h.mHeight, h.mDepth});
    if (h.mLevelNum > nDraw::Texture::calcLevelCount(largest)) return fail("more levels than the image size has");
    if (cube && h.mImageNum != 6) return fail("a cube map needs six faces");
    if (cube && h.mWidth != h.mHeight) return fail("a cube map must be square");
    if (volume && (largest > ZrGpuDevice::MAX_TEXTURE_3D || h.mDepth >= ZrGpuDevice::MAX_TEXTURE_3D))
        return fail("volume too large");

    const uint32_t offsetNum = h.mImageNum * h.mLevelNum;
    const uint64_t tableEnd = HEADER_SIZE + (cube ? CUBE_DATA_NUM * 4 : 0) + uint64_t(offsetNum) * 4;
    if (tableEnd > fileSize) return fail("level table beyond the file");
    float cubeData[CUBE_DATA_NUM] = {};
    if (cube) {
        for (float& f : cubeData) f = in.readF32();
    }
    TempBlock offsetBlock(uint64_t(offsetNum) * 4);
    uint32_t* offsets = reinterpret_cast<uint32_t*>(offsetBlock.get());
    if (!offsets) return fail("out of memory");
    if (in.read(offsets, offsetNum * 4) != offsetNum * 4) return fail("level table beyond the file");

    // Which levels to keep.
    sScene* scene = sScene::getInstance();
    const int32_t detail = scene ? scene->getTextureDetail(mPath) : sScene::TEXDETAIL_HIGHEST;
    const int32_t mipLimit = scene ? scene->getTextureMipLimit(mPath) : 1;
    const LevelChoice choice =
        chooseLevels(h.mWidth, h.mHeight, h.mLevelNum, detail, static_cast<int32_t>(getQuality()), h.mShift, mipLimit);
    const uint32_t first = choice.mFirst;
    const uint32_t levels = choice.mLevelNum;
    const uint32_t width = std::max(1u, h.mWidth >> first);
    const uint32_t height = std::max(1u, h.mHeight >> first);
    const uint32_t depth = std::max(1u, h.mDepth >> first);

    // The kept levels of each image, packed one after the other.
    const uint32_t images = cube ? 6 : 1;
    const uint64_t imageSize = levelsSize(width, height, volume ? depth : 1, levels, h.mFormat);
    if (imageSize > fileSize) return fail("image data beyond the file");
    TempBlock data(imageSize * images);
    if (!data.get()) return fail("out of memory");
    for (uint32_t f = 0; f < images; ++f) {
        const uint32_t offset = offsets[f * h.mLevelNum + first];
        if (uint64_t(offset) + imageSize > fileSize) return fail("image data beyond the file");
        if (!moveTo(in, offset)) return fail("image data out of reach");
        if (in.read(data.get() + f * imageSize, uint32_t(imageSize)) != imageSize) return fail("image data cut short");
    }

    // The file is sound: from here the resource changes.
    if (cube) std::memcpy(mCubeData, cubeData, sizeof(mCubeData));
    mWidth = h.mWidth << h.mShift;
    mHeight = h.mHeight << h.mShift;
    mDepth = h.mDepth << h.mShift;
    mInvWidth = 1.0f / float(mWidth);
    mInvHeight = 1.0f / float(mHeight);
    mLevelOffset = h.mShift + first;

    nDraw::Texture* texture = new nDraw::Texture();
    if (texture) {
        if (volume) {
            texture->initTexture3D(width, height, depth, levels, 1, h.mFormat, 0, 0, data.get());
        } else if (cube) {
            texture->initTexture2D(width, width, levels, 6, h.mFormat, 0, nDraw::Texture::FLAG_CUBE, data.get());
        } else {
            texture->initTexture2D(width, height, levels, 1, h.mFormat, 0, 0, data.get());
        }
    } else {
        ZrLog::print("%s : the texture cannot be allocated. %s.%s\n", DTI.getName(), mPath, getExtension());
    }
    setTexture(texture);
    return texture != nullptr;
}

void rTexture::clear() {
    if (mpTexture) mpTexture->release();
    mpTexture = nullptr;
}

void rTexture::setTexture(nDraw::Texture* texture) {
    clear();
    mpTexture = texture;
}

void rTexture::createProperty(ZrPropertyList* list) {
    cResource::createProperty(list);
    list->addField("mpTexture", ZrProperty::TYPE_CLASSREF, ZrProperty::ATTR_NOSTORE, this, &mpTexture);
    if (mpTexture) mpTexture->createProperty(list);
}
