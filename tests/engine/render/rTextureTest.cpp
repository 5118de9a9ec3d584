#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrFile.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/io/sResource.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader2.h"
#include "engine/render/scene/rTexture.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/shader/nDrawTexture.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

namespace {

/// The byte at `i` of level `level` of image `image` in the fixtures.
uint8_t texel(uint32_t image, uint32_t level, uint32_t i) { return uint8_t(image * 41 + level * 7 + i * 13); }

/// Bytes of one stored level of a fixture.
uint32_t levelBytes(const rTexture::Header& h, uint32_t level) {
    uint32_t pitch, rows;
    nDraw::Texture::calcPitch(h.mWidth, h.mHeight, level, h.mFormat, &pitch, &rows);
    const uint32_t depth = h.mType == rTexture::TYPE_VOLUME ? std::max(1u, h.mDepth >> level) : 1u;
    return pitch * rows * depth;
}

/// A "TEX" file: header, cube block for cube maps, level offsets, then the levels of each
/// image in the order `imageOrder` gives (default: image 0 first).
std::vector<uint8_t> makeTex(const rTexture::Header& h, const float* cube = nullptr,
                             std::vector<uint32_t> imageOrder = {}) {
    if (imageOrder.empty()) {
        for (uint32_t f = 0; f < h.mImageNum; ++f) imageOrder.push_back(f);
    }
    std::vector<uint8_t> out(rTexture::HEADER_SIZE);
    const uint32_t magic = rTexture::MAGIC;
    uint32_t words[3];
    h.pack(words);
    std::memcpy(out.data(), &magic, 4);
    std::memcpy(out.data() + 4, words, 12);
    if (h.mType == rTexture::TYPE_CUBE) {
        out.resize(out.size() + rTexture::CUBE_DATA_NUM * 4);
        if (cube) std::memcpy(out.data() + rTexture::HEADER_SIZE, cube, rTexture::CUBE_DATA_NUM * 4);
    }
    const size_t table = out.size();
    out.resize(table + size_t(h.mImageNum) * h.mLevelNum * 4);
    for (uint32_t f : imageOrder) {
        for (uint32_t l = 0; l < h.mLevelNum; ++l) {
            const uint32_t offset = uint32_t(out.size());
            std::memcpy(out.data() + table + (size_t(f) * h.mLevelNum + l) * 4, &offset, 4);
            for (uint32_t i = 0; i < levelBytes(h, l); ++i) out.push_back(texel(f, l, i));
        }
    }
    return out;
}

/// The bytes a fixture holds for one level of one image.
std::vector<uint8_t> fileLevel(const rTexture::Header& h, uint32_t image, uint32_t level) {
    std::vector<uint8_t> bytes(levelBytes(h, level));
    for (uint32_t i = 0; i < bytes.size(); ++i) bytes[i] = texel(image, level, i);
    return bytes;
}

rTexture::Header header(uint32_t type, uint32_t width, uint32_t height, uint32_t levels, uint32_t format) {
    rTexture::Header h;
    h.mType = type;
    h.mWidth = width;
    h.mHeight = height;
    h.mLevelNum = levels;
    h.mFormat = format;
    h.mImageNum = type == rTexture::TYPE_CUBE ? 6 : 1;
    return h;
}

class rTextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZrGpuDevice::setCurrent(&mDevice);
        mpScene = new sScene();
        // The scene's own system and joint textures: the counts below are the loads' alone.
        mSceneObjectNum = mDevice.getLiveObjectNum();
        mTexture.setPath("tex\\a");
    }
    void TearDown() override {
        mTexture.clear();
        delete mpScene;
        EXPECT_EQ(mDevice.getLiveObjectNum(), 0u) << "device objects left behind";
        EXPECT_EQ(mDevice.getErrorNum(), 0u) << "a call the device refused";
        ZrGpuDevice::setCurrent(nullptr);
    }
    bool load(std::vector<uint8_t> bytes) { return load(mTexture, bytes); }
    static bool load(rTexture& texture, std::vector<uint8_t>& bytes) {
        ZrMemoryStream stream(bytes.data(), uint32_t(bytes.size()), ZrMemoryStream::MODE_READ);
        return texture.load(&stream);
    }
    /// The packed bytes the device got for one subresource of the loaded texture.
    std::vector<uint8_t> deviceLevel(uint32_t subresource) const {
        return mDevice.getData(mTexture.getTexture()->getDeviceTexture(), subresource);
    }

    ZrGpuRecordingDevice mDevice;
    sScene* mpScene = nullptr;
    uint32_t mSceneObjectNum = 0;
    rTexture mTexture;
};

TEST_F(rTextureTest, LevelChoiceByDetailQualityShiftAndMipLimit) {
    struct Case {
        uint32_t mWidth, mHeight, mLevels;
        int32_t mDetail, mQuality;
        uint32_t mShift;
        int32_t mMipLimit;
        uint32_t mFirst, mLevelNum;
    };
    const Case cases[] = {
        {1024, 1024, 11, 4, 2, 0, 1, 3, 7},  // lowest detail: 1024, 512, 256 go; 128 stays
        {1024, 1024, 11, 0, 2, 0, 1, 0, 10}, // highest: only the 1-pixel level goes
        {1024, 1024, 11, 0, 2, 0, 0, 0, 11}, // no mip limit: every level
        {1024, 1024, 11, 4, 2, 2, 1, 2, 8},  // a build shift counts as levels already left out
        {1024, 1024, 11, 2, 4, 0, 1, 0, 10}, // higher quality lowers the cut
        {1024, 1024, 2, 4, 0, 0, 1, 1, 1},   // never the last level
        {256, 256, 9, 1, 2, 0, 1, 1, 7},     // the 256-pixel level goes at g = 1
        {256, 256, 9, 4, 0, 0, 1, 1, 7},     // and no further
        {128, 128, 8, 4, 0, 0, 1, 0, 7},     // 128 is never reduced
        {1024, 16, 11, 4, 2, 0, 1, 3, 7},    // the larger side decides
        {16, 16, 5, 0, 2, 0, 3, 0, 2},       // mip limit 3 (8): 16 and 8 stay
        {64, 64, 7, 0, 2, 0, 7, 0, 1},       // everything below 128 goes but the top
        {64, 64, 7, 0, 2, 0, -3, 0, 7},      // a negative limit keeps all
        {1024, 1024, 11, 100, -100, 0, 100, 3, 1}, // out-of-range settings are held in range
    };
    for (const Case& c : cases) {
        const rTexture::LevelChoice choice =
            rTexture::chooseLevels(c.mWidth, c.mHeight, c.mLevels, c.mDetail, c.mQuality, c.mShift, c.mMipLimit);
        EXPECT_EQ(choice.mFirst, c.mFirst) << c.mWidth << " detail " << c.mDetail << " quality " << c.mQuality;
        EXPECT_EQ(choice.mLevelNum, c.mLevelNum) << c.mWidth << " detail " << c.mDetail << " quality " << c.mQuality;
    }
}

TEST_F(rTextureTest, LoadsTheLevelsTheDetailSettingKeeps) {
    struct Case {
        int32_t mDetail;
        uint32_t mQuality, mShift;
        uint32_t mFirst, mLevelNum;
    };
    const Case cases[] = {{4, 2, 0, 3, 7}, {0, 2, 0, 0, 10}, {4, 2, 1, 3, 7}, {1, 3, 0, 0, 10}};
    rTexture::Header h = header(rTexture::TYPE_2D, 1024, 1024, 11, nDraw::Texture::FORMAT_BC1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "detail " << c.mDetail << " quality " << c.mQuality << " shift " << c.mShift);
        h.mShift = c.mShift;
        mpScene->TextureDetail = c.mDetail;
        mTexture.setQuality(c.mQuality);
        ASSERT_TRUE(load(makeTex(h)));
        const nDraw::Texture* t = mTexture.getTexture();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getWidth(), 1024u >> c.mFirst);
        EXPECT_EQ(t->getHeight(), 1024u >> c.mFirst);
        EXPECT_EQ(t->getLevelCount(), c.mLevelNum);
        EXPECT_EQ(t->getArrayCount(), 1u);
        EXPECT_EQ(t->getKind(), uint32_t(nDraw::Texture::KIND_2D));
        EXPECT_EQ(mTexture.getWidth(), 1024u << c.mShift);
        EXPECT_EQ(mTexture.getHeight(), 1024u << c.mShift);
        EXPECT_FLOAT_EQ(mTexture.getInvWidth(), 1.0f / float(1024u << c.mShift));
        EXPECT_EQ(mTexture.getLevelOffset(), c.mShift + c.mFirst);
        // The device got the kept levels, from the first one kept down.
        EXPECT_EQ(deviceLevel(0), fileLevel(h, 0, c.mFirst));
        EXPECT_EQ(deviceLevel(c.mLevelNum - 1), fileLevel(h, 0, c.mFirst + c.mLevelNum - 1));
    }
    // One texture at a time: each load gave the previous one back.
    EXPECT_EQ(mDevice.getLiveObjectNum() - mSceneObjectNum, 2u);

    // The property list shows the reference and then the texture's own entries.
    ZrPropertyList list;
    mTexture.createProperty(&list);
    ASSERT_NE(list.find("mpTexture"), nullptr);
    EXPECT_EQ(list.find("mpTexture")->mType, ZrProperty::TYPE_CLASSREF);
    ASSERT_NE(list.find("LevelCount"), nullptr);
    EXPECT_EQ(list.find("LevelCount")->getU32(), 10u);
    ASSERT_NE(list.find("mQuality"), nullptr);
}

TEST_F(rTextureTest, CubeMapsReadTheirBlockAndEveryFaceFromItsOffset) {
    float cube[rTexture::CUBE_DATA_NUM];
    for (uint32_t i = 0; i < rTexture::CUBE_DATA_NUM; ++i) cube[i] = 0.5f * float(i) - 3.0f;
    const rTexture::Header h = header(rTexture::TYPE_CUBE, 8, 8, 4, nDraw::Texture::FORMAT_RGBA8);
    // Faces stored back to front, so each face needs its own offset.
    ASSERT_TRUE(load(makeTex(h, cube, {5, 4, 3, 2, 1, 0})));
    const nDraw::Texture* t = mTexture.getTexture();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getKind(), uint32_t(nDraw::Texture::KIND_CUBE));
    EXPECT_EQ(t->getArrayCount(), 6u);
    EXPECT_EQ(t->getHeight(), t->getWidth());
    EXPECT_EQ(t->getLevelCount(), 3u); // the 1-pixel level goes by the mip limit
    for (uint32_t f = 0; f < 6; ++f) {
        for (uint32_t l = 0; l < 3; ++l) EXPECT_EQ(deviceLevel(f * 3 + l), fileLevel(h, f, l)) << f << " " << l;
    }
    EXPECT_EQ(std::memcmp(mTexture.getCubeData(), cube, sizeof(cube)), 0);

    // Another type leaves the block as it was.
    ASSERT_TRUE(load(makeTex(header(rTexture::TYPE_2D, 4, 4, 1, nDraw::Texture::FORMAT_RGBA8))));
    EXPECT_EQ(std::memcmp(mTexture.getCubeData(), cube, sizeof(cube)), 0);
}

TEST_F(rTextureTest, VolumeTexturesKeepEveryDepthSliceOfTheirLevels) {
    rTexture::Header h = header(rTexture::TYPE_VOLUME, 4, 4, 3, nDraw::Texture::FORMAT_RGBA8);
    h.mDepth = 4;
    mpScene->TextureMipLimite = 0;
    ASSERT_TRUE(load(makeTex(h)));
    const nDraw::Texture* t = mTexture.getTexture();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getKind(), uint32_t(nDraw::Texture::KIND_3D));
    EXPECT_EQ(t->getDepth(), 4u);
    EXPECT_EQ(mTexture.getDepth(), 4u);
    for (uint32_t l = 0; l < 3; ++l) EXPECT_EQ(deviceLevel(l), fileLevel(h, 0, l)) << l;
}

TEST_F(rTextureTest, BrokenFilesFailWithTheirMessageAndKeepWhatWasLoaded) {
    const rTexture::Header good = header(rTexture::TYPE_2D, 16, 16, 5, nDraw::Texture::FORMAT_RGBA8);
    using Edit = std::function<void(std::vector<uint8_t>&)>;
    auto withHeader = [](std::function<void(rTexture::Header&)> change) -> Edit {
        return [change](std::vector<uint8_t>& b) {
            uint32_t words[3];
            std::memcpy(words, b.data() + 4, 12);
            rTexture::Header h;
            h.unpack(words);
            change(h);
            h.pack(words);
            std::memcpy(b.data() + 4, words, 12);
        };
    };
    auto setOffset = [](uint32_t index, uint32_t value) -> Edit {
        return [=](std::vector<uint8_t>& b) { std::memcpy(b.data() + 16 + 4 * index, &value, 4); };
    };
    struct Case {
        const char* mName;
        Edit mEdit;
        const char* mMessage;
    };
    const Case cases[] = {
        {"magic", [](std::vector<uint8_t>& b) { b[3] = '1'; }, "マジックが一致しません。 rTexture tex\\a.tex\n"},
        {"sRGB version", withHeader([](rTexture::Header& h) { h.mVersion = rTexture::VERSION_SRGB; }),
         "バージョンが一致しません。 rTexture tex\\a.tex\n"},
        {"short header", [](std::vector<uint8_t>& b) { b.erase(b.begin() + 14, b.end()); }, "header cut short"},
        {"no width", withHeader([](rTexture::Header& h) { h.mWidth = 0; }), "empty image"},
        {"no levels", withHeader([](rTexture::Header& h) { h.mLevelNum = 0; }), "empty image"},
        {"no images", withHeader([](rTexture::Header& h) { h.mImageNum = 0; }), "empty image"},
        {"format 0", withHeader([](rTexture::Header& h) { h.mFormat = 0; }), "unknown pixel format"},
        {"format 48", withHeader([](rTexture::Header& h) { h.mFormat = 48; }), "unknown pixel format"},
        {"format 200", withHeader([](rTexture::Header& h) { h.mFormat = 200; }), "unknown pixel format"},
        {"levels past 1 pixel", withHeader([](rTexture::Header& h) { h.mLevelNum = 6; }), "more levels than the image"},
        {"cube of one face", withHeader([](rTexture::Header& h) { h.mType = rTexture::TYPE_CUBE; }), "six faces"},
        {"cube not square", withHeader([](rTexture::Header& h) { h.mType = rTexture::TYPE_CUBE; h.mImageNum = 6; h.mHeight = 8; }),
         "must be square"},
        {"volume too deep", withHeader([](rTexture::Header& h) { h.mType = rTexture::TYPE_VOLUME; h.mDepth = 4096; h.mLevelNum = 1; }),
         "volume too large"},
        {"level table cut", [](std::vector<uint8_t>& b) { b.erase(b.begin() + 16 + 8, b.end()); }, "level table beyond the file"},
        {"images past the table", withHeader([](rTexture::Header& h) { h.mImageNum = 255; h.mLevelNum = 5; }),
         "level table beyond the file"},
        {"offset past the end", setOffset(0, 0xFFFFFFF0u), "image data beyond the file"},
        {"data cut", [](std::vector<uint8_t>& b) { b.pop_back(); }, "image data beyond the file"},
    };
    mpScene->TextureMipLimite = 0; // every level is read, down to the last byte of the file
    std::vector<uint8_t> bytes = makeTex(good);
    ASSERT_TRUE(load(bytes));
    const nDraw::Texture* before = mTexture.getTexture();
    ASSERT_NE(before, nullptr);
    for (const Case& c : cases) {
        std::vector<uint8_t> broken = makeTex(good);
        c.mEdit(broken);
        ZrLogCapture log;
        EXPECT_FALSE(load(broken)) << c.mName;
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, c.mMessage)) << c.mName << ": " << log.text(ZrLog::CHANNEL_ERROR);
        EXPECT_EQ(mTexture.getTexture(), before) << c.mName;
        EXPECT_EQ(mTexture.getWidth(), 16u) << c.mName;
    }

    // A type without a texture leaves none.
    std::vector<uint8_t> odd = makeTex(good);
    withHeader([](rTexture::Header& h) { h.mType = 5; })(odd);
    ZrLogCapture log;
    EXPECT_FALSE(load(odd));
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "no texture of type 5"));
    EXPECT_EQ(mTexture.getTexture(), nullptr);
}

TEST_F(rTextureTest, TheAcceptedVersionFollowsTheShaderSystemsSRGBSwitch) {
    const rTexture::Header linear = header(rTexture::TYPE_2D, 4, 4, 1, nDraw::Texture::FORMAT_RGBA8);
    rTexture::Header srgb = linear;
    srgb.mVersion = rTexture::VERSION_SRGB;
    sRender render;
    render.mSRGBEnable = true;
    sShader2 shader;
    ZrLogCapture log;
    EXPECT_TRUE(load(makeTex(srgb)));
    EXPECT_FALSE(load(makeTex(linear)));
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), std::vector<std::string>{"バージョンが一致しません。 rTexture tex\\a.tex\n"});
}

TEST_F(rTextureTest, ATextureObjectThatCannotBeAllocatedFailsTheLoad) {
    const rTexture::Header h = header(rTexture::TYPE_2D, 4, 4, 1, nDraw::Texture::FORMAT_RGBA8);
    ASSERT_TRUE(load(makeTex(h)));
    ZrRecordingAllocator refusing;
    refusing.mRefuse = true;
    const uint32_t savedIndex = nDraw::Texture::DTI.getAllocatorIndex();
    nDraw::Texture::DTI.setAllocatorIndex(40);
    {
        ZrScopedAllocatorSlot slot(40, &refusing);
        ZrLogCapture log;
        EXPECT_FALSE(load(makeTex(h)));
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "cannot be allocated"));
    }
    nDraw::Texture::DTI.setAllocatorIndex(savedIndex);
    EXPECT_EQ(mTexture.getTexture(), nullptr);
    EXPECT_EQ(mDevice.getLiveObjectNum() - mSceneObjectNum, 0u);
}

TEST_F(rTextureTest, ATextureIsKeptWhateverTheDeviceReports) {
    mDevice.failCreation(0x80000001); // logged by the renderer, not fatal
    ZrLogCapture log;
    EXPECT_TRUE(load(makeTex(header(rTexture::TYPE_2D, 4, 4, 1, nDraw::Texture::FORMAT_RGBA8))));
    ASSERT_NE(mTexture.getTexture(), nullptr);
    EXPECT_EQ(mTexture.getTexture()->getDeviceTexture(), nullptr);
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "Abort 0x80000001"));
}

TEST_F(rTextureTest, SetTextureReplacesAndClearGivesTheReferenceBack) {
    auto* first = (new nDraw::Texture())->initTexture2D(4, 4, 1, 1, 7, 0, 0, nullptr);
    auto* second = (new nDraw::Texture())->initTexture2D(4, 4, 1, 1, 7, 0, 0, nullptr);
    mTexture.setTexture(first);
    EXPECT_EQ(mDevice.getLiveObjectNum() - mSceneObjectNum, 4u);
    mTexture.setTexture(second);
    EXPECT_EQ(mDevice.getLiveObjectNum() - mSceneObjectNum, 2u);
    EXPECT_EQ(mTexture.getTexture(), second);
    mTexture.clear();
    EXPECT_EQ(mTexture.getTexture(), nullptr);
    EXPECT_EQ(mDevice.getLiveObjectNum() - mSceneObjectNum, 0u);
}

class rTextureSystemTest : public ZrTempDirTest {};

TEST_F(rTextureSystemTest, TheResourceSystemLoadsTexFilesFromTheNativeFolder) {
    ZrGpuRecordingDevice device;
    ZrGpuDevice::setCurrent(&device);
    const std::vector<uint8_t> bytes = makeTex(header(rTexture::TYPE_2D, 8, 4, 4, nDraw::Texture::FORMAT_RGBA8));
    std::filesystem::create_directories(mDir / "nativeDX10" / "ui");
    std::ofstream(mDir / "nativeDX10" / "ui" / "font.tex", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    {
        sResource system;
        system.setRootDirectory(ZrFile::fromHostPath(mDir.c_str()).c_str());
        auto* t = static_cast<rTexture*>(system.getResource(&rTexture::DTI, "ui\\font", sResource::LOAD_SYNC));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->mAttr, 0x1010u);
        ASSERT_NE(t->getTexture(), nullptr);
        EXPECT_EQ(t->getTexture()->getWidth(), 8u);
        EXPECT_EQ(t->getTexture()->getLevelCount(), 3u);
        EXPECT_EQ(system.getResource(&rTexture::DTI, "ui\\missing", sResource::LOAD_SYNC), nullptr);
        t->release();
    }
    EXPECT_EQ(device.getLiveObjectNum(), 0u);
    ZrGpuDevice::setCurrent(nullptr);
}

} // namespace
