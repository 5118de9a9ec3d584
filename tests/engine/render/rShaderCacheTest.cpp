// Shader cache files: a written file loads with its ids remapped and its digest
// checked; a bad file, a description the database cannot serve, or another
// digest fails with its message.

#include "engine/core/ZrLog.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/ShaderKeyDesc.h"
#include "engine/render/shader/nDrawInputLayout.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/rShaderCache.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

class rShaderCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZrGpuDevice::setCurrent(&mDevice);
        mLayout = mDb.addObject("ILPosition", rShader2::KIND_INPUT_LAYOUT);
        mBuffer = mDb.addObject("CBMaterial", rShader2::KIND_CONSTANT_BUFFER);
        mDb.getObject(mBuffer)->mContents = {1, 2};
        mOption = mDb.addObject("pShadowQuality", rShader2::KIND_PARAMETER);
        mLight = mDb.addObject("FLight", rShader2::KIND_FUNCTION);
        mLightAlt = mDb.addObject("FLightToon", rShader2::KIND_FUNCTION);
        mVs = mDb.addObject("VSMesh", rShader2::KIND_FUNCTION);
        mPs = mDb.addObject("PSMesh", rShader2::KIND_FUNCTION);
        mHs = mDb.addObject("HSMesh", rShader2::KIND_FUNCTION);
        mTechnique = mDb.addObject("TMesh", rShader2::KIND_TECHNIQUE);
        mDb.getObject(mPs)->mFunctionDep = {static_cast<uint16_t>(mLight)};
        mDb.getObject(mPs)->mOtherDep = {static_cast<uint16_t>(mOption)};
        // Version words, and the pixel program's version list through the light slot.
        for (uint32_t i = 1; i < mDb.getObjectNum(); ++i) mDb.getObject(i)->mVersionWord = 0x100 + i;
        mDb.getObject(mPs)->mVersionList = {static_cast<uint16_t>(mLight)};
        mDb.setState(mLayout, new nDraw::InputLayout(12, false));
        mDb.getObject(mLayout)->mpState->release(); // the database keeps its own reference
        mShaders = std::make_unique<sShader2>();
        mShaders->bindObjects(&mDb);
        rShader2::Pass pass;
        pass.mProgram[0] = mShaders->getObjectId(mVs);
        pass.mProgram[1] = mShaders->getObjectId(mPs);
        pass.mProgram[3] = mShaders->getObjectId(mHs);
        mDb.getObject(mTechnique)->mPass = {pass};

        // A description choosing the toon light and option 3, its key and digest.
        ShaderKeyDesc& d = mImage.mDesc;
        d.mTechnique = mShaders->getObjectId(mTechnique);
        d.mLayout[0] = mShaders->getObjectId(mLayout);
        d.mEncoding = 0x13;
        d.mEntry = {{mShaders->getObjectId(mLight), mShaders->getObjectId(mLightAlt)},
                    {mShaders->getObjectId(mOption), 3}};
        d.mSize = ShaderKeyDesc::HEAD_SIZE + 8 * static_cast<uint32_t>(d.mEntry.size());
        std::vector<sShader2::Param> table(mShaders->getParamDefault(),
                                           mShaders->getParamDefault() + mShaders->getParamNum());
        table[mOption].mKey = 3;
        table[mLight] = {mShaders->getParamDefault()[mLightAlt].mValue,
                         ((mShaders->getObjectHash(mLight) ^ mShaders->getObjectHash(mLightAlt)) << 12) | mLightAlt};
        d.mKeyLow = mShaders->calcShaderKey(pass.mProgram, table.data(), d.mLayout, d.mEncoding, &d.mKeyHigh);
        ASSERT_NE(d.mKeyLow, 0u);
        mImage.mKeyLow = d.mKeyLow;
        mImage.mKeyHigh = d.mKeyHigh;
        mImage.mLayout[0] = d.mLayout[0];
        mImage.mLayoutWord = 0x77;
        mImage.mStage[0] = {{1, 2, 3, 4, 5}, 0xAAA};
        mImage.mStage[1] = {{6, 7}, 0xBBB};
        ASSERT_TRUE(mShaders->calcVersionDigest(d, mImage.mDigest, mShaders->getPlatform()));
    }
    void TearDown() override {
        mCache.reset();
        mShaders.reset();
        ZrGpuDevice::setCurrent(nullptr);
    }
    bool load(const std::vector<uint8_t>& bytes) {
        mCache = std::make_unique<rShaderCache>();
        mCache->setPath("sc\\DX101\\root\\0000000100000002");
        ZrMemoryStream stream(const_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                              ZrMemoryStream::MODE_READ);
        return mCache->load(&stream);
    }
    /// The id of `index` under another index, as a database built apart would give it.
    uint32_t movedId(uint32_t index) const { return (mShaders->getObjectId(index) & ~0xFFFu) | 0xFF0; }

    ZrGpuRecordingDevice mDevice;
    rShader2 mDb;
    std::unique_ptr<sShader2> mShaders;
    std::unique_ptr<rShaderCache> mCache;
    rShaderCache::Image mImage;
    uint32_t mLayout = 0, mBuffer = 0, mOption = 0, mLight = 0, mLightAlt = 0, mVs = 0, mPs = 0, mHs = 0,
             mTechnique = 0;
};

TEST_F(rShaderCacheTest, AWrittenFileLoadsWithItsIdsFoundAgainByNameHash) {
    // Ids of another index: the name hash finds each object again.
    mImage.mLayout[0] = movedId(mLayout);
    mImage.mDesc.mLayout[0] = movedId(mLayout);
    mImage.mDesc.mEntry[0].mSlot = movedId(mLight);
    mImage.mDesc.mEntry[0].mValue = movedId(mLightAlt);
    ZrLogCapture log;
    ASSERT_TRUE(load(rShaderCache::write(mImage))) << log.text(ZrLog::CHANNEL_ERROR);
    EXPECT_EQ(mCache->getLayout()[0], mShaders->getObjectId(mLayout));
    EXPECT_EQ(mCache->getLayout()[1], 0u) << "a stream without layout stays 0";
    EXPECT_EQ(mCache->getLayoutWord(), 0x77u);
    EXPECT_EQ(mCache->getKeyHigh(), mImage.mKeyHigh);
    ASSERT_NE(mCache->getCode(0), nullptr);
    EXPECT_EQ(std::memcmp(mCache->getCode(0), mImage.mStage[0].mCode.data(), 5), 0);
    EXPECT_EQ(mCache->getStage(1).mSize, 2u);
    EXPECT_EQ(mCache->getCode(2), nullptr);
    EXPECT_EQ(mCache->getKeyDesc().mEntry[0].mSlot, mShaders->getObjectId(mLight));
    EXPECT_EQ(mCache->getKeyDesc().mEntry[0].mValue, mShaders->getObjectId(mLightAlt));
}

TEST_F(rShaderCacheTest, AConstantBufferEntryPointsAtItsContentsInTheFile) {
    // The contents follow the description (no program reads the buffer, so the key stays).
    ShaderKeyDesc& d = mImage.mDesc;
    d.mEntry.push_back({mShaders->getObjectId(mBuffer), ShaderKeyDesc::HEAD_SIZE + 8 * 3});
    d.mSize += 8;
    mImage.mTail = {0xC0FFEE, 0xBEEF};
    ASSERT_TRUE(load(rShaderCache::write(mImage)));
    const auto* contents = reinterpret_cast<const uint32_t*>(mCache->getKeyDesc().mEntry[2].mValue);
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(contents[0], 0xC0FFEEu);
    // Contents that would reach past the file fail.
    const std::vector<uint8_t> bytes = rShaderCache::write(mImage);
    d.mEntry[2].mValue = bytes.size() - rShaderCache::DESC_OFFSET - 4; // one word of two inside
    ZrLogCapture log;
    EXPECT_FALSE(load(rShaderCache::write(mImage)));
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "Invalid object"));
}

TEST_F(rShaderCacheTest, TheVersionDigestFollowsThePlatformsStagesAndTheChosenFunctions) {
    const ShaderKeyDesc& d = mImage.mDesc;
    uint32_t dx10[5], dx101[5], dx11[5];
    ASSERT_TRUE(mShaders->calcVersionDigest(d, dx10, 3));
    ASSERT_TRUE(mShaders->calcVersionDigest(d, dx101, 4));
    ASSERT_TRUE(mShaders->calcVersionDigest(d, dx11, 5));
    // Platforms 3 and 4 take the same stages; platform 5 adds the fourth (HSMesh).
    EXPECT_EQ(std::memcmp(dx10, dx101, sizeof(dx10)), 0);
    EXPECT_NE(std::memcmp(dx101, dx11, sizeof(dx10)), 0);
    // Another version word of the chosen light changes it; of the one not chosen, not.
    mDb.getObject(mLight)->mVersionWord ^= 1;
    uint32_t again[5];
    ASSERT_TRUE(mShaders->calcVersionDigest(d, again, 4));
    EXPECT_EQ(std::memcmp(again, dx101, sizeof(again)), 0);
    mDb.getObject(mLightAlt)->mVersionWord ^= 1;
    ASSERT_TRUE(mShaders->calcVersionDigest(d, again, 4));
    EXPECT_NE(std::memcmp(again, dx101, sizeof(again)), 0);
    // So the file built before no longer loads.
    ZrLogCapture log;
    EXPECT_FALSE(load(rShaderCache::write(mImage)));
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "invalid shader: wrong version\n"));
}

TEST_F(rShaderCacheTest, BadFilesAndDescriptionsFailWithTheirMessages) {
    struct Case {
        const char* mName;
        std::function<void(rShaderCache::Image&)> mImageChange;
        std::function<void(std::vector<uint8_t>&)> mByteChange;
        std::vector<std::string> mMessages;
    };
    const uint32_t unknown = 0xFEDCB000u | 5;
    const std::vector<Case> cases = {
        {"short", nullptr, [](std::vector<uint8_t>& b) { b.resize(150); }, {"リソースファイルのサイズが合いません"}},
        {"magic", nullptr, [](std::vector<uint8_t>& b) { b[0] = 'X'; },
         {"マジックが一致しません。", "invalid shader: magic failed 484358 484353\n"}},
        {"major", [](rShaderCache::Image& i) { i.mMajor = 52; }, nullptr,
         {"バージョンが一致しません。", "invalid shader: major version failed\n"}},
        {"minor", [](rShaderCache::Image& i) { i.mMinor = 35; }, nullptr,
         {"バージョンが一致しません。", "invalid shader: minor version failed\n"}},
        {"byte code outside", nullptr, [](std::vector<uint8_t>& b) { b[rShaderCache::STAGE_OFFSET + 8] = 0xF0; },
         {"byte code lies outside"}},
        {"description size", [](rShaderCache::Image& i) { i.mDesc.mSize += 8; }, nullptr, {"key description's size"}},
        {"description count past the file", nullptr,
         [](std::vector<uint8_t>& b) {
             b[rShaderCache::DESC_OFFSET + 46] = 0xFF;
             b[rShaderCache::DESC_OFFSET + 12] = 0xFF;
             b[rShaderCache::DESC_OFFSET + 13] = 0x07; // 56 + 8 x 255 = 0x7f8
             b[rShaderCache::DESC_OFFSET + 12] = 0xF8;
         },
         {"key description's size"}},
        // An unknown layout fails before the (also bad) technique is looked at.
        {"layout before technique",
         [&](rShaderCache::Image& i) {
             i.mDesc.mLayout[1] = unknown;
             i.mDesc.mTechnique = 0;
         },
         nullptr, {"Invalid layout fedcb005\n", "invalid shader: shader key remapping failed\n"}},
        {"technique", [](rShaderCache::Image& i) { i.mDesc.mTechnique = 0; }, nullptr,
         {"Invalid technique 0 or version 9\n"}},
        {"version", [](rShaderCache::Image& i) { i.mDesc.mVersion = 8; }, nullptr, {"or version 8\n"}},
        {"object", [&](rShaderCache::Image& i) { i.mDesc.mEntry[1].mSlot = unknown; }, nullptr,
         {"Invalid object fedcb005\n"}},
        {"function", [&](rShaderCache::Image& i) { i.mDesc.mEntry[0].mValue = unknown; }, nullptr,
         {"Invalid function"}},
        {"object type", [&](rShaderCache::Image& i) { i.mDesc.mEntry[1].mSlot = mShaders->getObjectId(mTechnique); },
         nullptr, {"Invalid object type 1 : type 7"}},
        {"pass", [](rShaderCache::Image& i) { i.mDesc.mPass = 1; }, nullptr,
         {"Invalid technique pass\n", "Verify failed : "}},
        {"key", [](rShaderCache::Image& i) { i.mDesc.mKeyLow ^= 1; }, nullptr,
         {"Mismatch shader id", "Verify failed : [SHADERKEY]:DX101\\invalid:"}},
        {"digest", [](rShaderCache::Image& i) { i.mDigest[2] ^= 1; }, nullptr, {"invalid shader: wrong version\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        rShaderCache::Image image = mImage;
        if (c.mImageChange) c.mImageChange(image);
        std::vector<uint8_t> bytes = rShaderCache::write(image);
        if (c.mByteChange) c.mByteChange(bytes);
        ZrLogCapture log;
        EXPECT_FALSE(load(bytes));
        for (const std::string& m : c.mMessages)
            EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, m)) << m << " in:\n" << log.text(ZrLog::CHANNEL_ERROR);
        if (std::string(c.mName) == "layout before technique") {
            EXPECT_FALSE(log.contains(ZrLog::CHANNEL_ERROR, "Invalid technique"));
        }
        EXPECT_TRUE(mCache->getData().empty());
    }
}

} // namespace
