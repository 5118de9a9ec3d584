// The shader object database file: a written database reads back into the same
// objects, an absent object stays absent, and bad files fail with their message.

#include "engine/core/ZrLog.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/render/shader/nShaderFile.h"
#include "engine/render/shader/rShader2.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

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
