// The shader object database file: a written database reads back into the same
// objects, an absent object stays absent, and bad files fail with their message.

#include "engine/core/ZrLog.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/render/shader/nShaderFile.h"
#include "engine/render/shader/nDrawState.h"
#include "engine/render/shader/rShader2.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace {

uint32_t mfxTestGet32(const std::vector<uint8_t>& b, size_t at) { return nShaderFile::get32(b.data() + at); }

class rShader2FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        mDb.mVersion = 0x1234;
        mBuffer = mDb.addObject("CBMaterial", rShader2::KIND_CONSTANT_BUFFER);
        mDb.getObject(mBuffer)->mContents = {1, 2, 3};
        mOption = mDb.addObject("pOption", rShader2::KIND_PARAMETER);
        mLight = mDb.addObject("FLight", rShader2::KIND_FUNCTION);
        mGap = mDb.addObject("", rShader2::KIND_NONE);
        mPs = mDb.addObject("PSMesh", rShader2::KIND_FUNCTION);
        rShader2::Object* ps = mDb.getObject(mPs);
        ps->mFunctionDep = {static_cast<uint16_t>(mLight)};
        ps->mOtherDep = {static_cast<uint16_t>(mOption), static_cast<uint16_t>(mBuffer)};
        ps->mVersionList = {static_cast<uint16_t>(mLight)};
        ps->mVersionWord = 77;
        ps->mAnnotation = {{"ReferenceFunction", rShader2::ANNOTATION_STRING, "FLight"}};
        mTechnique = mDb.addObject("TMesh", rShader2::KIND_TECHNIQUE);
        rShader2::Pass pass;
        pass.mProgram[1] = 0xABCDE000u | mPs;
        pass.mStateWord = 0x00300201;
        pass.mName = "P0";
        mDb.getObject(mTechnique)->mPass = {pass, pass};
        mDb.getObject(mTechnique)->mbArea = true;
    }
    bool load(const std::vector<uint8_t>& bytes) {
        ZrMemoryStream stream(const_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                              ZrMemoryStream::MODE_READ);
        mRead.setPath("system\\shader\\ShaderPackage");
        return mRead.load(&stream);
    }
    rShader2 mDb, mRead;
    uint32_t mBuffer = 0, mOption = 0, mLight = 0, mGap = 0, mPs = 0, mTechnique = 0;
};

TEST_F(rShader2FileTest, AWrittenDatabaseReadsBackIntoTheSameObjects) {
    ASSERT_TRUE(load(mDb.write()));
    EXPECT_EQ(mRead.mVersion, 0x1234u);
    ASSERT_EQ(mRead.getObjectNum(), mDb.getObjectNum());
    EXPECT_EQ(mRead.getObject(mGap)->mKind, rShader2::KIND_NONE) << "an absent object stays absent";
    EXPECT_EQ(mRead.getObject(mBuffer)->mContents, (std::vector<uint32_t>{1, 2, 3}));
    const rShader2::Object* ps = mRead.getObject(mPs);
    EXPECT_EQ(ps->mName, "PSMesh");
    EXPECT_EQ(ps->mFunctionDep, (std::vector<uint16_t>{static_cast<uint16_t>(mLight)}));
    EXPECT_EQ(ps->mOtherDep, (std::vector<uint16_t>{static_cast<uint16_t>(mOption), static_cast<uint16_t>(mBuffer)}));
    EXPECT_EQ(ps->mVersionList, (std::vector<uint16_t>{static_cast<uint16_t>(mLight)}));
    EXPECT_EQ(ps->mVersionWord, 77u);
    ASSERT_EQ(ps->mAnnotation.size(), 1u);
    EXPECT_EQ(ps->mAnnotation[0].mName, "ReferenceFunction");
    EXPECT_EQ(ps->mAnnotation[0].mText, "FLight");
    const rShader2::Object* t = mRead.getObject(mTechnique);
    ASSERT_EQ(t->mPass.size(), 2u);
    EXPECT_TRUE(t->mbArea);
    EXPECT_EQ(t->mPass[1].mProgram[1], 0xABCDE000u | mPs);
    EXPECT_EQ(t->mPass[1].mStateWord, 0x00300201u);
    EXPECT_EQ(t->mPass[1].mName, "P0");
}

TEST_F(rShader2FileTest, BadFilesFailWithTheirMessageAndKeepTheObjects) {
    const std::vector<uint8_t> good = mDb.write();
    const uint32_t pool = mfxTestGet32(good, 16);
    const uint32_t psAt = mfxTestGet32(good, 20 + 4 * mPs);
    const uint32_t techniqueAt = mfxTestGet32(good, 20 + 4 * mTechnique);
    struct Case {
        const char* mName;
        std::function<void(std::vector<uint8_t>&)> mChange;
        std::string mMessage;
    };
    const std::vector<Case> cases = {
        {"short", [](std::vector<uint8_t>& b) { b.resize(12); }, "リソースファイルのサイズが合いません"},
        {"magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, "マジックが一致しません。"},
        {"major", [](std::vector<uint8_t>& b) { b[4] = 52; }, "バージョンが一致しません。"},
        {"minor", [](std::vector<uint8_t>& b) { b[6] = 32; }, "バージョンが一致しません。"},
        {"object count", [](std::vector<uint8_t>& b) { nShaderFile::put32(b, 12, 5000); }, "more objects"},
        {"object table", [&](std::vector<uint8_t>& b) { nShaderFile::put32(b, 12, 4000); }, "object table"},
        {"object offset", [&](std::vector<uint8_t>& b) { nShaderFile::put32(b, 20 + 4 * mPs, 0x7FFFFFF0); }, "past the file"},
        {"text past the file", [&](std::vector<uint8_t>& b) { nShaderFile::put32(b, psAt, 0x00FFFFFF); }, "text"},
        {"text without terminator", [&](std::vector<uint8_t>& b) {
             b.back() = 'x'; // the pool's last text loses its zero
         }, "terminator"},
        {"string pool", [](std::vector<uint8_t>& b) { nShaderFile::put32(b, 16, 0x7FFFFFFF); }, "string pool"},
        {"dependency count", [&](std::vector<uint8_t>& b) { nShaderFile::put32(b, psAt + 28, 1 | (400u << 10)); },
         "index list"},
        {"dependency index", [&](std::vector<uint8_t>& b) {
             const uint32_t list = mfxTestGet32(b, psAt + 52);
             b[list] = 0xF0;
         }, "dependency names no object"},
        {"pass count", [&](std::vector<uint8_t>& b) { nShaderFile::put32(b, techniqueAt + 24, 0xFFFF); }, "passes"},
        {"annotation count", [&](std::vector<uint8_t>& b) { nShaderFile::put32(b, psAt + 72, 0xFF000000u); }, "record"},
        {"kind", [&](std::vector<uint8_t>& b) { nShaderFile::put32(b, psAt + 8, 0x3F); }, "unknown kind"},
    };
    (void)pool;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<uint8_t> bytes = good;
        c.mChange(bytes);
        mRead.addObject("Kept", rShader2::KIND_PARAMETER);
        const uint32_t before = mRead.getObjectNum();
        ZrLogCapture log;
        EXPECT_FALSE(load(bytes));
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, c.mMessage)) << log.text(ZrLog::CHANNEL_ERROR);
        EXPECT_EQ(mRead.getObjectNum(), before);
    }
}

TEST_F(rShader2FileTest, StateDescriptionsAreCheckedAndMadeIntoDeviceStates) {
    ZrGpuRecordingDevice device;
    ZrGpuDevice::setCurrent(&device);
    // A database of this test's own, released before its device.
    auto holder = std::make_unique<rShader2>();
    rShader2& read = *holder;
    read.setPath("system\\shader\\ShaderPackage");
    auto load = [&read](const std::vector<uint8_t>& bytes) {
        ZrMemoryStream stream(const_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                              ZrMemoryStream::MODE_READ);
        return read.load(&stream);
    };
    // Linear sampling, clamped in U; alpha blending into target 0; a LESS_EQUAL depth test
    // with writes; solid fill culling back faces.
    const uint32_t sampler = mDb.addObject("sLinear", rShader2::KIND_SAMPLER);
    const uint32_t blend = mDb.addObject("BSAlpha", rShader2::KIND_BLEND);
    const uint32_t depth = mDb.addObject("DSSLessEqual", rShader2::KIND_DEPTH_STENCIL);
    const uint32_t raster = mDb.addObject("RSBack", rShader2::KIND_RASTERIZER);
    const uint32_t samplerWords[8] = {7 | 2u << 8, 0, 0, 0x7F7FFFFF};
    const uint32_t blendWords[4] = {1u << 1 | 4u << 9 | 5u << 17, 1, 0x0F, 0};
    const uint32_t depthWords[2] = {1 | 1u << 1 | 3u << 2, 0};
    const uint32_t rasterWords[4] = {1 | 2u << 3 | 1u << 7, 0, 0, 0};
    std::copy(std::begin(samplerWords), std::end(samplerWords), mDb.getObject(sampler)->mDescription);
    std::copy(std::begin(blendWords), std::end(blendWords), mDb.getObject(blend)->mDescription);
    std::copy(std::begin(depthWords), std::end(depthWords), mDb.getObject(depth)->mDescription);
    std::copy(std::begin(rasterWords), std::end(rasterWords), mDb.getObject(raster)->mDescription);
    const std::vector<uint8_t> good = mDb.write();

    {
        ZrLogCapture log;
        ASSERT_TRUE(load(good)) << log.text(ZrLog::CHANNEL_ERROR);
    }
    EXPECT_EQ(std::memcmp(read.getObject(blend)->mDescription, blendWords, sizeof(blendWords)), 0);
    EXPECT_EQ(read.getObject(sampler)->mDescription[3], 0x7F7FFFFFu);
    auto* s = dynamic_cast<nDraw::SamplerState*>(read.getObject(sampler)->mpState);
    auto* b = dynamic_cast<nDraw::BlendState*>(read.getObject(blend)->mpState);
    auto* d = dynamic_cast<nDraw::DepthStencilState*>(read.getObject(depth)->mpState);
    auto* r = dynamic_cast<nDraw::RasterizerState*>(read.getObject(raster)->mpState);
    ASSERT_TRUE(s && b && d && r);
    EXPECT_NE(s->mpState, nullptr);
    EXPECT_EQ(r->mpState[1] != nullptr, true);
    // What the device was asked for.
    const std::vector<std::string> calls = device.getLog("createSamplerState createBlendState createDepthStencilState "
                                                         "createRasterizerState");
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].rfind("createSamplerState filter 0x15 address 3 1 1 bias 0 anisotropy 0", 0), 0u) << calls[0];
    EXPECT_EQ(calls[1].rfind("createBlendState blend 1 mask f a2c 0 enable 10000000 masks f0000000 color 5 6 1 alpha 2 1 1",
                             0),
              0u)
        << calls[1];
    EXPECT_EQ(calls[2].rfind("createDepthStencilState depth 1 write 1 stencil 0 func 4", 0), 0u) << calls[2];
    EXPECT_EQ(calls[3].rfind("createRasterizerState fill 3 cull 3 scissor 0 ccw 0", 0), 0u) << calls[3];
    EXPECT_EQ(calls[4].rfind("createRasterizerState fill 3 cull 3 scissor 0 ccw 1", 0), 0u) << calls[4];
    EXPECT_EQ(device.getErrorNum(), 0u);

    // A field out of range fails the load by name before the device sees anything, and the
    // database keeps what it had.
    const uint32_t blendAt = mfxTestGet32(good, 20 + 4 * blend);
    const uint32_t samplerAt = mfxTestGet32(good, 20 + 4 * sampler);
    struct Case {
        uint32_t mAt;
        uint32_t mWord;
        const char* mMessage;
    };
    const Case cases[] = {
        {blendAt + 24, 17u << 9, "(BSAlpha): source blend factor 17 is out of range"},
        {blendAt + 28, 8u << 8, "destination alpha blend factor (a colour factor) 8"},
        {samplerAt + 24, 5u << 11, "address mode V 5"},
        {samplerAt + 28, 0x7FC00000u, "mip LOD bias"},
    };
    device.clearCalls();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mMessage);
        std::vector<uint8_t> bytes = good;
        nShaderFile::put32(bytes, c.mAt, c.mWord);
        ZrLogCapture log;
        EXPECT_FALSE(load(bytes));
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, c.mMessage)) << log.text(ZrLog::CHANNEL_ERROR);
        EXPECT_EQ(read.getObject(blend)->mpState, b) << "the loaded states stay";
    }
    EXPECT_TRUE(device.getLog("createSamplerState createBlendState").empty());
    // A description cut off by the end of the file.
    std::vector<uint8_t> cut = good;
    nShaderFile::put32(cut, 20 + 4 * raster, static_cast<uint32_t>(cut.size() - 28));
    {
        ZrLogCapture log;
        EXPECT_FALSE(load(cut));
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "past the file")) << log.text(ZrLog::CHANNEL_ERROR);
    }
    EXPECT_EQ(read.getObject(raster)->mpState, r);
    holder.reset();
    EXPECT_EQ(device.getLiveObjectNum(), 0u) << "the database releases its states";
    ZrGpuDevice::setCurrent(nullptr);
}

TEST(rShader2FileRegressionTest, ADatabaseThatLoadsWritesAFileThatLoadsAgain) {
    // Found by fuzzing: a constant buffer and a data type without members, at odd offsets,
    // and no string pool.
    std::vector<uint8_t> bytes = {
        0x4d, 0x46, 0x58, 0x00, 0x35, 0x00, 0x21, 0x00, 0x21, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x5d, 0x00, 0x00, 0x00, 0x85, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0xcc, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xcc, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0xa4, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x85, 0x2a, 0xfe, 0xff, 0xff, 0x41, 0xff, 0x4c, 0x58, 0x26,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x85, 0x00, 0x85, 0x2a, 0xfe, 0x1b, 0x00, 0x00,
    };
    rShader2 db;
    ZrMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    ASSERT_TRUE(db.load(&stream));
    std::vector<uint8_t> again = db.write();
    rShader2 back;
    ZrMemoryStream in(again.data(), static_cast<uint32_t>(again.size()), ZrMemoryStream::MODE_READ);
    ZrLogCapture log;
    ASSERT_TRUE(back.load(&in)) << log.text(ZrLog::CHANNEL_ERROR);
    ASSERT_EQ(back.getObjectNum(), db.getObjectNum());
    for (uint32_t i = 1; i < db.getObjectNum(); ++i) EXPECT_EQ(back.getObject(i)->mKind, db.getObject(i)->mKind) << i;
}

} // namespace
