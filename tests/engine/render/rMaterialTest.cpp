#include "engine/core/ZrCrc32.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/render/resource/nDrawAnimation.h"
#include "engine/render/resource/nDrawMaterial.h"
#include "engine/render/resource/rMaterial.h"
#include "engine/render/scene/rTexture.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/nDrawTexture.h"
#include "engine/render/shader/rShader2.h"
#include "platform/core/ZrLittleEndian.h"
#include "tests/engine/render/ZrRecordingDeviceTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Material = nDraw::Material;

void put(std::vector<uint8_t>& b, size_t at, uint32_t v) { ZrLittleEndian::put32(b.data() + at, v); }
void putF(std::vector<uint8_t>& b, size_t at, float f) {
    uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    put(b, at, v);
}

// Layout of the fixture file.
constexpr uint32_t TEX_TABLE = 28;
constexpr uint32_t MAT_TABLE = TEX_TABLE + 2 * rMaterial::TEXTURE_SIZE; // 180
constexpr uint32_t PARAMS = MAT_TABLE + 2 * rMaterial::MATERIAL_SIZE;   // 300
constexpr uint32_t PARAM_BYTES = 4 * 12 + 64;
constexpr uint32_t ANIM = PARAMS + PARAM_BYTES;                          // 412
constexpr uint32_t FILE_SIZE = ANIM + 52;
constexpr uint32_t SHADER_VERSION = 0x77;
// Draw-flag words of material 0: stencil 5, clip reference 0xAB, clip enable with mode
// 3, default pass 12, layer 2, pass-17 shadows; four parameters, ID 0x7F, fog kind,
// extra function variants.
constexpr uint32_t W6 = 4u | 0x7Fu << 21 | 1u << 29 | 1u << 31;
constexpr uint32_t W7 = 5u | 0xABu << 8 | 1u << 20 | 3u << 21 | 12u << 24 | 2u << 29 | 1u << 31;

class rMaterialTest : public ZrRecordingDeviceTest {
protected:
    void SetUp() override {
        ZrRecordingDeviceTest::SetUp();
        mBlend = mDb.addObject("BSOpaque", rShader2::KIND_BLEND);
        mDepth = mDb.addObject("DSDefault", rShader2::KIND_DEPTH_STENCIL);
        mRaster = mDb.addObject("RSSolid", rShader2::KIND_RASTERIZER);
        mBuffer = mDb.addObject("CBMaterialTest", rShader2::KIND_CONSTANT_BUFFER);
        mTexA = mDb.addObject("tAlbedoMap", rShader2::KIND_PARAMETER);
        mTexB = mDb.addObject("tMaskMap", rShader2::KIND_PARAMETER);
        mSamplerParam = mDb.addObject("SSAlbedo", rShader2::KIND_PARAMETER);
        mSampler = mDb.addObject("SSLinearWrap", rShader2::KIND_SAMPLER);
        mDb.mVersion = SHADER_VERSION;
        mpRender = std::make_unique<sRender>();
        mpShaders = std::make_unique<sShader2>();
        mpShaders->bindObjects(&mDb);
        mpShaders->setParamTables(64);
        mpShaders->mParamDesc[mBuffer] = {16, nullptr};
        mpDefaultTexture = (new nDraw::Texture())->initTexture2D(4, 4, 1, 1, 7, 0, 0, nullptr);
        mpShaders->mParamDefault[mTexB].mValue = reinterpret_cast<uintptr_t>(mpDefaultTexture);
    }
    void TearDown() override {
        mResource.clear();
        mpDefaultTexture->release();
        mpShaders->bindObjects(nullptr);
        mpShaders.reset();
        mpRender.reset();
        ZrRecordingDeviceTest::TearDown();
    }

    /// The file id of object `index` as another build of the database numbered it: the
    /// same name hash, a stale index.
    uint32_t fileId(uint32_t index) const { return (mpShaders->getObjectId(index) & 0xFFFFF000u) | 0xABC; }
    uint32_t id(uint32_t index) const { return mpShaders->getObjectId(index); }

    /// Two textures (a generated ramp and a file with no resource system to load it) and
    /// two materials: "skin" with a constant buffer, two textures and a sampler, and
    /// "cloth" without parameters but with one animation clip.
    std::vector<uint8_t> goodFile() const {
        std::vector<uint8_t> b(FILE_SIZE, 0);
        put(b, 0, rMaterial::MAGIC);
        put(b, 4, rMaterial::VERSION);
        put(b, 8, 2);
        put(b, 12, 2);
        put(b, 16, SHADER_VERSION);
        put(b, 20, TEX_TABLE);
        put(b, 24, MAT_TABLE);
        // Texture 1: shape 1 from 0 to 1, float format, width 8, one level.
        put(b, TEX_TABLE + 12, 1);
        put(b, TEX_TABLE + 16, rMaterial::CURVE_FORMAT);
        put(b, TEX_TABLE + 20, 8);
        put(b, TEX_TABLE + 24, 1);
        putF(b, TEX_TABLE + 28, 0.0f);
        putF(b, TEX_TABLE + 32, 1.0f);
        // Texture 2: a texture file.
        const uint32_t t2 = TEX_TABLE + rMaterial::TEXTURE_SIZE;
        put(b, t2, rTexture::DTI.getId());
        std::memcpy(&b[t2 + 12], "chr\\skin_BM", 12);
        // Material 0.
        put(b, MAT_TABLE, Material::DTI.getId());
        put(b, MAT_TABLE + 4, calcCrc32String("skin", 0xFFFFFFFFu));
        put(b, MAT_TABLE + 8, PARAM_BYTES);
        put(b, MAT_TABLE + 12, fileId(mBlend));
        put(b, MAT_TABLE + 16, fileId(mDepth));
        put(b, MAT_TABLE + 20, fileId(mRaster));
        put(b, MAT_TABLE + 24, W6);
        put(b, MAT_TABLE + 28, W7);
        putF(b, MAT_TABLE + 32, 0.5f);
        putF(b, MAT_TABLE + 44, 1.0f);
        put(b, MAT_TABLE + 52, PARAMS);
        // Its parameters: the buffer's data after the four entries.
        put(b, PARAMS + 0, Material::KIND_CBUFFER);
        put(b, PARAMS + 4, 48);
        put(b, PARAMS + 8, fileId(mBuffer));
        put(b, PARAMS + 12, Material::KIND_TEXTURE);
        put(b, PARAMS + 16, 1);
        put(b, PARAMS + 20, fileId(mTexA));
        put(b, PARAMS + 24, Material::KIND_TEXTURE);
        put(b, PARAMS + 28, 0);
        put(b, PARAMS + 32, fileId(mTexB));
        put(b, PARAMS + 36, Material::KIND_SAMPLER);
        put(b, PARAMS + 40, fileId(mSampler));
        put(b, PARAMS + 44, fileId(mSamplerParam));
        for (uint32_t w = 0; w < 16; ++w)
            putF(b, PARAMS + 48 + 4 * w, float(w) + 0.5f);
        // Material 1: no parameters, one looping clip started automatically.
        const uint32_t m1 = MAT_TABLE + rMaterial::MATERIAL_SIZE;
        put(b, m1, Material::DTI.getId());
        put(b, m1 + 4, calcCrc32String("cloth", 0xFFFFFFFFu));
        put(b, m1 + 12, fileId(mBlend));
        put(b, m1 + 16, fileId(mDepth));
        put(b, m1 + 20, fileId(mRaster));
        put(b, m1 + 56, ANIM);
        // One clip writing the constant buffer: a float track of one key.
        put(b, ANIM, 1);
        put(b, ANIM + 4, 8);
        put(b, ANIM + 8, 10);
        put(b, ANIM + 12, 3u | 1u << 2 | 1u << 18);
        put(b, ANIM + 16, 28);
        put(b, ANIM + 20, 0x1234);
        put(b, ANIM + 24, 32);
        put(b, ANIM + 28, fileId(mBuffer));
        put(b, ANIM + 32, fileId(mBuffer));
        put(b, ANIM + 36, 1u << 4 | 1u << 8);
        put(b, ANIM + 40, 2u << 12);
        putF(b, ANIM + 48, 0.25f);
        return b;
    }

    bool load(std::vector<uint8_t>& bytes) {
        mResource.setPath("chr\\pl000");
        ZrMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
        return mResource.load(&stream);
    }

    rShader2 mDb;
    uint32_t mBlend = 0, mDepth = 0, mRaster = 0, mBuffer = 0, mTexA = 0, mTexB = 0, mSamplerParam = 0, mSampler = 0;
    std::unique_ptr<sRender> mpRender;
    std::unique_ptr<sShader2> mpShaders;
    nDraw::Texture* mpDefaultTexture = nullptr;
    rMaterial mResource;
};

TEST_F(rMaterialTest, AGoodFileBuildsItsMaterialsWithParametersAndTexturesByNumber) {
    std::vector<uint8_t> bytes = goodFile();
    ASSERT_TRUE(load(bytes));
    ASSERT_TRUE(mResource.setup());
    ASSERT_EQ(mResource.getMaterialNum(), 2u);
    ASSERT_EQ(mResource.getTextureNum(), 2u);

    // The generated ramp: four samples, then their differences.
    const rMaterial::TextureSlot* ramp = mResource.getTextureSlot(0);
    ASSERT_NE(ramp->mpGenerated, nullptr);
    EXPECT_EQ(ramp->mCurve, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 0.25f, 0.25f, 0.25f, 0.25f}));
    EXPECT_EQ(mResource.getTexture(1), ramp->mpGenerated);
    EXPECT_EQ(mResource.getTexture(2), nullptr); // nothing loaded it
    EXPECT_EQ(mResource.getTexture(3), nullptr);

    Material* skin = mResource.findMaterial("skin");
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin, mResource.getMaterialAt(0));
    EXPECT_EQ(skin->getParameterNum(), 4u);
    EXPECT_EQ(skin->getRefusedNum(), 0u);
    // Parameter ids re-resolved by name: the entries sit at the current indices.
    const uint32_t* data = skin->getCBuffer(id(mBuffer));
    ASSERT_NE(data, nullptr);
    float first;
    std::memcpy(&first, data, sizeof first);
    EXPECT_EQ(first, 0.5f);
    const Material::Parameter* a = skin->findParameter(Material::KIND_TEXTURE, id(mTexA));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->mValue, reinterpret_cast<uintptr_t>(ramp->mpGenerated));
    const Material::Parameter* b = skin->findParameter(Material::KIND_TEXTURE, id(mTexB));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->mValue, reinterpret_cast<uintptr_t>(mpDefaultTexture)); // number 0: the default
    const Material::Parameter* s = skin->findParameter(Material::KIND_SAMPLER, id(mSamplerParam));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mKey & 0xFFFu, mSampler);

    EXPECT_EQ(skin->mDrawFlags,
              5u | 0xABu << 14 | 1u << 8 | 3u << 9 | 12u << 26 | 2u << 23 | 1u << 31);
    EXPECT_EQ(skin->mCounts & ~0x1FFu, 0x7Fu << 22 | 1u << 30);
    EXPECT_EQ(skin->mOptions, 2u);
    EXPECT_EQ(skin->mBlendFactor[0], 0.5f);
    EXPECT_EQ(skin->mBlendFactor[3], 1.0f);

    Material* cloth = mResource.findMaterial("cloth");
    ASSERT_NE(cloth, nullptr);
    ASSERT_NE(cloth->getAnimation(), nullptr);
    EXPECT_EQ(cloth->getAnimation()->getClipNum(), 1u);
    EXPECT_EQ(cloth->getAnimation()->findClipCrc(0x1234), 0);
    // The clip's ids are the current ones; the file block keeps what it read.
    const nDraw::Animation::Clip* clip = cloth->getAnimation()->getClip(0);
    ASSERT_EQ(clip->mIds.size(), 1u);
    EXPECT_EQ(clip->mIds[0], id(mBuffer));
    ASSERT_EQ(clip->mTracks.size(), 1u);
    EXPECT_EQ(clip->mTracks[0].mId, id(mBuffer));
    EXPECT_EQ(ZrLittleEndian::get32(mResource.getData().data() + ANIM + 32), fileId(mBuffer));
    // Without clip enable the clip mode field is 7.
    EXPECT_EQ(cloth->mDrawFlags, 7u << 9);

    // A model record names its material first.
    uint8_t record[rMaterial::RECORD_SIZE] = {};
    std::memcpy(record, "cloth", 6);
    EXPECT_EQ(mResource.getMaterial(record), cloth);
    EXPECT_EQ(mResource.findMaterial("hair"), nullptr);
    EXPECT_EQ(mResource.getMaterialByName("hair"), Material::getDefault());

    mResource.clear();
    EXPECT_EQ(mResource.getMaterialNum(), 0u);
    EXPECT_EQ(mResource.getMaterialByName("skin"), Material::getDefault());
    EXPECT_TRUE(mResource.getData().empty());
}

TEST_F(rMaterialTest, ATextureNumberEqualToTheCountIsAccepted) {
    std::vector<uint8_t> bytes = goodFile();
    put(bytes, PARAMS + 16, 2);
    ASSERT_TRUE(load(bytes));
    ASSERT_TRUE(mResource.setup());
    const Material::Parameter* a = mResource.getMaterialAt(0)->findParameter(Material::KIND_TEXTURE, id(mTexA));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->mValue, 0u); // the record's file was not loaded
}

TEST_F(rMaterialTest, AFailingRecordKeepsTheMaterialsBeforeIt) {
    std::vector<uint8_t> bytes = goodFile();
    put(bytes, MAT_TABLE + rMaterial::MATERIAL_SIZE + 56, FILE_SIZE + 4); // animation past the end
    ASSERT_TRUE(load(bytes));
    EXPECT_FALSE(mResource.setup());
    EXPECT_NE(mResource.findMaterial("skin"), nullptr);
    EXPECT_EQ(mResource.findMaterial("cloth"), nullptr);
}

TEST_F(rMaterialTest, GeneratedCurvesFollowTheirShape) {
    const auto curve = [](uint32_t shape, float param) {
        uint32_t w[16] = {};
        w[0] = shape;
        w[1] = rMaterial::CURVE_FORMAT;
        w[2] = 4;
        float start = 1.0f, end = 3.0f;
        std::memcpy(&w[4], &start, 4);
        std::memcpy(&w[5], &end, 4);
        std::memcpy(&w[6], &param, 4);
        std::vector<float> out;
        EXPECT_TRUE(rMaterial::makeCurve(w, out));
        return out;
    };
    EXPECT_EQ(curve(0, 0.5f), (std::vector<float>{2.0f, 2.0f, 0.0f, 0.0f}));
    EXPECT_EQ(curve(0, 4.0f), (std::vector<float>{3.0f, 3.0f, 0.0f, 0.0f})); // clamped to 1
    EXPECT_EQ(curve(2, 2.0f), (std::vector<float>{1.0f, 1.5f, 0.5f, 1.5f}));
    EXPECT_EQ(curve(4, 0.0f), (std::vector<float>{3.0f, 1.0f + 2.0f / 32.0f, 2.0f / 32.0f - 2.0f, -2.0f / 32.0f}));
}

TEST_F(rMaterialTest, TheKeyedCurveTakesItsEightKeysFromSixteenWords) {
    // Width 8 from 0 to 1: five samples at x = 0, 0.25 .. 1; 16-bit values in words 8-15,
    // the keys' x first, low half of each word first.
    const auto curve = [](const uint16_t (&values)[16]) {
        uint32_t w[16] = {};
        w[0] = 5;
        w[1] = rMaterial::CURVE_FORMAT;
        w[2] = 8;
        const float start = 0.0f, end = 1.0f;
        std::memcpy(&w[4], &start, 4);
        std::memcpy(&w[5], &end, 4);
        for (uint32_t j = 0; j < 16; ++j) w[8 + j / 2] |= uint32_t(values[j]) << (16 * (j % 2));
        std::vector<float> out;
        EXPECT_TRUE(rMaterial::makeCurve(w, out));
        return out;
    };
    // The straight ramp (0, 0) to (1, 1), the other keys at 1: the same as shape 1.
    const uint16_t ramp[16] = {0, 65535, 65535, 65535, 65535, 65535, 65535, 65535,
                               0, 65535, 65535, 65535, 65535, 65535, 65535, 65535};
    EXPECT_EQ(curve(ramp), (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 0.25f, 0.25f, 0.25f, 0.25f}));
    // A peak: (0, 0), (0.5, 1), (1, 0). The first segment leaves with the chord's slope and
    // arrives flat (the tangent through the peak's neighbours), the second mirrors it:
    // 0.625 at a quarter and at three quarters, 1 at the peak, and 0 at 1, the key there.
    const uint16_t peak[16] = {0, 32768, 65535, 65535, 65535, 65535, 65535, 65535,
                               0, 65535, 0, 0, 0, 0, 0, 0};
    const std::vector<float> texels = curve(peak);
    ASSERT_EQ(texels.size(), 8u);
    const float expected[8] = {0.0f, 0.625f, 1.0f, 0.625f, 0.625f, 0.375f, -0.375f, -0.625f};
    for (uint32_t i = 0; i < 8; ++i) EXPECT_NEAR(texels[i], expected[i], 2e-4f) << i;
    // 65535 is exactly 1 (the key at 1 is found as such): the last sample is the y at 1.
    const uint16_t high[16] = {0, 65535, 65535, 65535, 65535, 65535, 65535, 65535,
                               13107, 52428, 0, 0, 0, 0, 0, 0};
    const std::vector<float> up = curve(high);
    EXPECT_NEAR(up[3] + up[7], 52428.0f / 65535.0f, 1e-6f);
}

TEST_F(rMaterialTest, BadFilesFailCleanly) {
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> change;
        bool loads; // true: the load passes and `setup` fails
    };
    const uint32_t m1 = MAT_TABLE + rMaterial::MATERIAL_SIZE;
    const Case cases[] = {
        {"version 33", [](auto& b) { put(b, 4, 33); }, false},
        {"magic", [](auto& b) { put(b, 0, 0x004C524E); }, false},
        {"shader version", [](auto& b) { put(b, 16, SHADER_VERSION + 1); }, false},
        {"header cut", [](auto& b) { b.resize(20); }, false},
        {"tables cut", [](auto& b) { b.resize(MAT_TABLE + 70); }, false},
        {"texture table past the end", [](auto& b) { put(b, 20, FILE_SIZE - 8); }, false},
        {"texture count huge", [](auto& b) { put(b, 12, 0x03FFFFFF); }, false},
        {"material count wraps", [](auto& b) { put(b, 8, 0x44444445); }, false},
        {"counted table at offset 0", [](auto& b) { put(b, 24, 0); }, false},
        {"unknown texture class", [](auto& b) { put(b, TEX_TABLE + 76, 0x7EADBEEF); }, false},
        {"texture class not a resource", [](auto& b) { put(b, TEX_TABLE + 76, Material::DTI.getId()); }, false},
        {"path without terminator", [](auto& b) { std::memset(&b[TEX_TABLE + 76 + 12], 'a', 64); }, false},
        {"curve shape 6", [](auto& b) { put(b, TEX_TABLE + 12, 6); }, false},
        {"curve width huge", [](auto& b) { put(b, TEX_TABLE + 20, 0x10000000); }, false},
        {"curve width 0", [](auto& b) { put(b, TEX_TABLE + 20, 0); }, false},
        {"curve format unknown", [](auto& b) { put(b, TEX_TABLE + 16, 0x7E); }, false},
        {"curve format in blocks", [](auto& b) { put(b, TEX_TABLE + 16, nDraw::Texture::FORMAT_BC1); }, false},
        {"curve levels beyond the width", [](auto& b) { put(b, TEX_TABLE + 24, 5); }, false},
        {"texture number above the count", [](auto& b) { put(b, PARAMS + 16, 3); }, true},
        {"parameters past the end", [](auto& b) { put(b, MAT_TABLE + 52, FILE_SIZE - 12); }, true},
        {"byte size short of the entries", [](auto& b) { put(b, MAT_TABLE + 8, 40); }, true},
        {"parameter count above the limit", [](auto& b) { put(b, MAT_TABLE + 24, (W6 & ~0xFFFu) | 600); }, true},
        {"constant data outside the entries", [](auto& b) { put(b, PARAMS + 4, 0x7FFFFFF0); }, true},
        {"unknown parameter", [](auto& b) { put(b, PARAMS + 20, 0x12345ABC); }, true},
        {"unknown sampler", [](auto& b) { put(b, PARAMS + 40, 0x12345ABC); }, true},
        {"unknown blend state", [](auto& b) { put(b, MAT_TABLE + 12, 0x12345ABC); }, true},
        {"unknown depth-stencil state", [](auto& b) { put(b, MAT_TABLE + 16, 0); }, true},
        {"unknown rasterizer state", [](auto& b) { put(b, MAT_TABLE + 20, 0x12345ABC); }, true},
        {"unknown material class", [](auto& b) { put(b, MAT_TABLE, 0x7EADBEEF); }, true},
        {"class not a material", [](auto& b) { put(b, MAT_TABLE, rTexture::DTI.getId()); }, true},
        {"animation clip past the block", [m1](auto& b) { put(b, ANIM + 4, 0x100); (void)m1; }, true},
        {"animation offset past the end", [m1](auto& b) { put(b, m1 + 56, 0xFFFFFFF0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = goodFile();
        c.change(bytes);
        const bool loaded = load(bytes);
        EXPECT_EQ(loaded, c.loads);
        if (!loaded) {
            EXPECT_EQ(mResource.getMaterialNum(), 0u);
            EXPECT_EQ(mResource.getTextureNum(), 0u);
            EXPECT_TRUE(mResource.getData().empty());
        } else {
            EXPECT_FALSE(mResource.setup());
            EXPECT_EQ(mResource.getMaterialByName("cloth"), Material::getDefault());
        }
        mResource.clear();
    }
}

} // namespace
