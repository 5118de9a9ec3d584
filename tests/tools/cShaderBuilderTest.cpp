#include "tools/shader_tool/cShaderBuilder.h"

#include "engine/io/ZrMemoryStream.h"
#include "engine/render/cDraw.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/nDrawState.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// The repository's program texts, by file name.
std::vector<std::pair<std::string, std::string>> builderTexts() {
    std::vector<std::pair<std::string, std::string>> texts;
    for (const cShaderBuilder::Program& p : cShaderBuilder::getPrograms()) {
        std::ifstream in(fs::path(cShaderBuilder::getSourceFolder()) / p.mpFile, std::ios::binary);
        texts.emplace_back(p.mpFile, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        EXPECT_FALSE(texts.back().second.empty()) << p.mpFile;
    }
    return texts;
}

std::vector<uint8_t> builderReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class cShaderBuilderTest : public ZrTempDirTest {};

} // namespace

TEST_F(cShaderBuilderTest, TheDatabaseHoldsTheCatalogueWhereTheDrawContextLooks) {
    cShaderBuilder builder;
    std::string error;
    ASSERT_TRUE(builder.build(cShaderBuilder::getSourceFolder(), &error)) << error;

    rShader2 db;
    std::vector<uint8_t> bytes = builder.getDatabaseBytes();
    ZrMemoryStream in(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    ASSERT_TRUE(db.load(&in));
    EXPECT_EQ(db.mVersion, builder.getVersion());
    EXPECT_EQ(db.getObjectNum(), uint32_t(cShaderBuilder::INDEX_TECHNIQUE_TARGET_QUAD) + 1);

    // The ids of the clear quad's technique and layout are the draw context's handles.
    EXPECT_EQ(cShaderBuilder::getObjectId(cShaderBuilder::INDEX_TECHNIQUE_TARGET_QUAD), cDraw::TECHNIQUE_TARGET_QUAD);
    EXPECT_EQ(cShaderBuilder::getObjectId(cShaderBuilder::INDEX_LAYOUT_TARGET_QUAD), cDraw::INPUT_TARGET_QUAD);
    EXPECT_EQ(db.getObject(cDraw::TECHNIQUE_TARGET_QUAD & 0xFFF)->mKind, rShader2::KIND_TECHNIQUE);
    EXPECT_EQ(db.getObject(cDraw::INPUT_TARGET_QUAD & 0xFFF)->mKind, rShader2::KIND_INPUT_LAYOUT);
    // Indices the catalogue leaves empty are absent, not objects without a name.
    EXPECT_EQ(db.getObject(100)->mKind, rShader2::KIND_NONE);

    // Each pass with programs names a vertex and a pixel function of the catalogue.
    const rShader2::Object* t = db.getObject(cShaderBuilder::INDEX_TECHNIQUE_TARGET_QUAD);
    ASSERT_EQ(t->mPass.size(), size_t(cShaderBuilder::PASS_NUM));
    for (uint32_t pass : {cShaderBuilder::PASS_COPY_TEXTURE, cShaderBuilder::PASS_FILL1, cShaderBuilder::PASS_FILL2,
                          cShaderBuilder::PASS_FILL3, cShaderBuilder::PASS_FILL4}) {
        SCOPED_TRACE(pass);
        for (uint32_t stage = 0; stage < 2; ++stage) {
            const uint32_t id = t->mPass[pass].mProgram[stage];
            ASSERT_NE(db.getObject(id & 0xFFF), nullptr);
            EXPECT_EQ(db.getObject(id & 0xFFF)->mKind, rShader2::KIND_FUNCTION);
            EXPECT_EQ(id, cShaderBuilder::getObjectId(id & 0xFFF));
        }
        EXPECT_EQ(t->mPass[pass].mProgram[2], 0u); // no geometry program
    }
    // The clears of n targets use the fill of n targets.
    EXPECT_EQ(t->mPass[cShaderBuilder::PASS_FILL4].mProgram[1] & 0xFFF, uint32_t(cShaderBuilder::INDEX_PS_TARGET_FILL1 + 3));
}

TEST_F(cShaderBuilderTest, TheStatesOfClearsAndCopiesReachTheDeviceAsDescribed) {
    cShaderBuilder builder;
    std::string error;
    ASSERT_TRUE(builder.build(cShaderBuilder::getSourceFolder(), &error)) << error;

    ZrGpuRecordingDevice device;
    ZrGpuDevice::setCurrent(&device);
    {
        rShader2 db;
        std::vector<uint8_t> bytes = builder.getDatabaseBytes();
        ZrMemoryStream in(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
        ASSERT_TRUE(db.load(&in));
        // Each state object at its slot carries the draw object of its kind.
        EXPECT_NE(dynamic_cast<nDraw::SamplerState*>(db.getObject(cShaderBuilder::INDEX_COPY_SAMPLER)->mpState), nullptr);
        for (uint32_t i : {384u, 398u, 471u, 484u})
            EXPECT_NE(dynamic_cast<nDraw::BlendState*>(db.getObject(i)->mpState), nullptr) << i;
        for (uint32_t i : {435u, 439u, 440u, 443u})
            EXPECT_NE(dynamic_cast<nDraw::DepthStencilState*>(db.getObject(i)->mpState), nullptr) << i;
        EXPECT_NE(dynamic_cast<nDraw::RasterizerState*>(db.getObject(444)->mpState), nullptr);

        // The device saw them in object order with these descriptions.
        std::vector<std::string> calls =
            device.getLog("createSamplerState createBlendState createDepthStencilState createRasterizerState");
        for (std::string& c : calls) c = c.substr(0, c.find(" ->"));
        ASSERT_EQ(calls.size(), 23u);
        const std::vector<std::string> expected = {
            "createSamplerState filter 0x0 address 3 3 3 bias 0 anisotropy 0",
            "createBlendState blend 0 mask f a2c 0 enable 00000000 masks ffffffff color 2 1 1 alpha 2 1 1",
            "createBlendState blend 0 mask 0 a2c 0 enable 00000000 masks 00000000 color 2 1 1 alpha 2 1 1",
            "createDepthStencilState depth 0 write 0 stencil 0 func 1 masks 0 0 stencil func 1 ops 1 1 1",
            "createDepthStencilState depth 1 write 1 stencil 0 func 8 masks 0 0 stencil func 1 ops 1 1 1",
            "createDepthStencilState depth 1 write 1 stencil 1 func 8 masks ff ff stencil func 8 ops 1 1 3",
            "createDepthStencilState depth 0 write 0 stencil 1 func 1 masks ff ff stencil func 8 ops 1 1 3",
            "createRasterizerState fill 3 cull 1 scissor 0 ccw 0 bias 0 slope 0 multisample 0",
            "createRasterizerState fill 3 cull 1 scissor 0 ccw 1 bias 0 slope 0 multisample 0",
            "createBlendState blend 0 mask 1 a2c 0 enable 00000000 masks 11111111 color 2 1 1 alpha 2 1 1",
        };
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(calls[i], expected[i]) << i;
        EXPECT_EQ(calls.back(),
                  "createBlendState blend 0 mask e a2c 0 enable 00000000 masks eeeeeeee color 2 1 1 alpha 2 1 1");
        EXPECT_EQ(device.getErrorNum(), 0u);
    }
    EXPECT_EQ(device.getLiveObjectNum(), 0u);
    ZrGpuDevice::setCurrent(nullptr);
}

TEST_F(cShaderBuilderTest, ThePackageHoldsEveryVariantUnderTheEnginesKeys) {
    cShaderBuilder builder;
    std::string error;
    ASSERT_TRUE(builder.build(cShaderBuilder::getSourceFolder(), &error)) << error;
    const std::vector<cShaderBuilder::Built>& built = builder.getBuilt();
    // The texture copy under every encoding of one target, plain, gamma-correcting and of one
    // level, and four fills.
    ASSERT_EQ(built.size(), 3 * size_t(cShaderBuilder::ENCODING_NUM) + 4);
    const rShaderPackage::Image& image = builder.getPackageImage();
    EXPECT_EQ(image.mVersion, builder.getVersion());
    // Programs are stored once: two vertex records (one per program and layout), seven pixel
    // ones (the copy, its gamma-correcting and level functions and four fills).
    EXPECT_EQ(image.mVertex.size(), 2u);
    EXPECT_EQ(image.mPixel.size(), 7u);
    ASSERT_EQ(image.mLayouts.size(), 2u);
    EXPECT_EQ(image.mLayouts[1][0], cDraw::INPUT_TARGET_QUAD);

    // The keys are the ones the shader system computes from the loaded database.
    rShader2 db;
    std::vector<uint8_t> bytes = builder.getDatabaseBytes();
    ZrMemoryStream in(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    ASSERT_TRUE(db.load(&in));
    sShader2 shaders;
    shaders.bindObjects(&db);
    const rShader2::Object* t = db.getObject(cShaderBuilder::INDEX_TECHNIQUE_TARGET_QUAD);
    uint32_t gammaNum = 0, levelNum = 0;
    for (const cShaderBuilder::Built& b : built) {
        const uint32_t program[2] = {t->mPass[b.mVariant.mPass].mProgram[0], t->mPass[b.mVariant.mPass].mProgram[1]};
        // A gamma (level) variant is what a draw context with the gamma (level) function in the
        // copy's function slot asks for; the plain one what the slot bound to itself asks for.
        std::vector<sShader2::Param> table(shaders.getParamDefault(), shaders.getParamDefault() + shaders.getParamNum());
        if (b.mVariant.mFunction != 0) {
            ASSERT_TRUE(b.mVariant.mFunction == cShaderBuilder::INDEX_COPY_GAMMA_FUNCTION ||
                        b.mVariant.mFunction == cShaderBuilder::INDEX_COPY_LEVEL_FUNCTION);
            table[cShaderBuilder::INDEX_COPY_FUNCTION] = {
                table[b.mVariant.mFunction].mValue,
                cShaderBuilder::getFunctionKey(cShaderBuilder::INDEX_COPY_FUNCTION, b.mVariant.mFunction)};
            ++(b.mVariant.mFunction == cShaderBuilder::INDEX_COPY_GAMMA_FUNCTION ? gammaNum : levelNum);
        }
        uint32_t high = 0;
        const uint32_t low =
            shaders.calcShaderKey(program, table.data(), b.mVariant.mLayout.data(), b.mVariant.mEncoding, &high);
        EXPECT_EQ(low, b.mKeyLow);
        EXPECT_EQ(high, b.mKeyHigh);
    }
    EXPECT_EQ(gammaNum, cShaderBuilder::ENCODING_NUM);
    EXPECT_EQ(levelNum, cShaderBuilder::ENCODING_NUM);

    // The bytes load through the engine's package reader while that database is bound.
    rShaderPackage package;
    std::vector<uint8_t> packageBytes = builder.getPackageBytes();
    ZrMemoryStream pin(packageBytes.data(), static_cast<uint32_t>(packageBytes.size()), ZrMemoryStream::MODE_READ);
    ASSERT_TRUE(package.load(&pin));
    for (const cShaderBuilder::Built& b : built) {
        const ShaderEntry* e = package.findShader64(b.mKeyLow, b.mKeyHigh);
        ASSERT_NE(e, nullptr);
        EXPECT_NE(e->mpShader[0], nullptr); // the device took the blobs
        EXPECT_NE(e->mpShader[1], nullptr);
    }
}

TEST_F(cShaderBuilderTest, TheSameSourcesGiveTheSameBytesAndAnEditAnotherVersion) {
    cShaderBuilder a, b, c;
    std::string error;
    ASSERT_TRUE(a.buildFromTexts(builderTexts(), &error)) << error;
    ASSERT_TRUE(b.build(cShaderBuilder::getSourceFolder(), &error)) << error;
    EXPECT_EQ(a.getDatabaseBytes(), b.getDatabaseBytes());
    EXPECT_EQ(a.getPackageBytes(), b.getPackageBytes());

    // A changed program: another version, so the old package is refused by the new database.
    std::vector<std::pair<std::string, std::string>> texts = builderTexts();
    texts.back().second += "// edited\n";
    ASSERT_TRUE(c.buildFromTexts(texts, &error)) << error;
    EXPECT_NE(c.getVersion(), a.getVersion());

    rShader2 db;
    std::vector<uint8_t> bytes = c.getDatabaseBytes();
    ZrMemoryStream in(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    ASSERT_TRUE(db.load(&in));
    sShader2 shaders;
    shaders.bindObjects(&db);
    rShaderPackage old;
    std::vector<uint8_t> oldBytes = a.getPackageBytes();
    ZrMemoryStream pin(oldBytes.data(), static_cast<uint32_t>(oldBytes.size()), ZrMemoryStream::MODE_READ);
    ZrLogCapture log;
    EXPECT_FALSE(old.load(&pin));
}

TEST_F(cShaderBuilderTest, ABadProgramFailsNamingItsFileAndKeepsNothing) {
    struct Case {
        const char* mFile;
        std::string mText;
        const char* mReason;
    };
    const Case cases[] = {
        // A binding that names no object of the database.
        {"copy_texture.ps.glsl", "#version 450\nlayout(binding = 0) uniform sampler2D tNothing;\nvoid main() {}\n",
         "names no object"},
        // A binding that names an object of another kind (the sampler as a texture).
        {"copy_texture.ps.glsl", "#version 450\nlayout(binding = 0) uniform sampler2D sCopySource;\nvoid main() {}\n",
         "names no object"},
        {"target_fill1.ps.glsl", "#version 450\nuniform float f;\n", "target_fill1.ps.glsl: line 2"},
        {"target_quad.vs.glsl", "", "target_quad.vs.glsl: line 1: the text is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFile);
        std::vector<std::pair<std::string, std::string>> texts = builderTexts();
        for (auto& t : texts) {
            if (t.first == c.mFile) t.second = c.mText;
        }
        cShaderBuilder builder;
        std::string error;
        EXPECT_FALSE(builder.buildFromTexts(texts, &error));
        EXPECT_NE(error.find(c.mReason), std::string::npos) << error;
        EXPECT_TRUE(builder.getDatabaseBytes().empty());
        EXPECT_TRUE(builder.getPackageBytes().empty());
    }
    // A program missing from the texts, and from a folder.
    std::vector<std::pair<std::string, std::string>> texts = builderTexts();
    std::erase_if(texts, [](const auto& t) { return t.first == "copy_texture.ps.glsl"; });
    cShaderBuilder builder;
    std::string error;
    EXPECT_FALSE(builder.buildFromTexts(texts, &error));
    EXPECT_NE(error.find("copy_texture.ps.glsl: no such program text"), std::string::npos) << error;
    EXPECT_FALSE(builder.build((mDir / "none").string(), &error));
    EXPECT_NE(error.find("target_quad.vs.glsl"), std::string::npos) << error;
}

TEST_F(cShaderBuilderTest, RefusesWhileAShaderSystemExists) {
    sShader2 running;
    cShaderBuilder builder;
    std::string error;
    EXPECT_FALSE(builder.build(cShaderBuilder::getSourceFolder(), &error));
    EXPECT_NE(error.find("shader system exists"), std::string::npos) << error;
    EXPECT_EQ(sShader2::getInstance(), &running); // the running system is left alone
}

TEST_F(cShaderBuilderTest, WritesBothFilesMakingFolders) {
    cShaderBuilder builder;
    std::string error;
    ASSERT_TRUE(builder.build(cShaderBuilder::getSourceFolder(), &error)) << error;
    const fs::path db = mDir / "a" / "ShaderPackage.mfx", package = mDir / "b" / "c" / "root.spkg";
    ASSERT_TRUE(builder.writeFiles(db.string(), package.string(), &error)) << error;
    EXPECT_EQ(builderReadFile(db), builder.getDatabaseBytes());
    EXPECT_EQ(builderReadFile(package), builder.getPackageBytes());
    // A file where a folder must go.
    std::ofstream(mDir / "blocked") << "x";
    EXPECT_FALSE(builder.writeFiles((mDir / "blocked" / "x.mfx").string(), package.string(), &error));
    EXPECT_NE(error.find("blocked"), std::string::npos) << error;
}

TEST_F(cShaderBuilderTest, EveryProgramCompilesWithTheReferenceCompiler) {
    // glslangValidator (Debian glslang-tools) checks the GLSL where it is installed.
    if (std::system("command -v glslangValidator >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "glslangValidator is not installed";
    for (const cShaderBuilder::Program& p : cShaderBuilder::getPrograms()) {
        SCOPED_TRACE(p.mpFile);
        const fs::path file = fs::path(cShaderBuilder::getSourceFolder()) / p.mpFile;
        const std::string command = std::string("glslangValidator -S ") +
                                    (p.mStage == ZrGpuStage::PIXEL ? "frag" : "vert") + " \"" + file.string() +
                                    "\" >\"" + (mDir / "glslang.txt").string() + "\" 2>&1";
        const int rc = std::system(command.c_str());
        std::ifstream log(mDir / "glslang.txt");
        EXPECT_EQ(rc, 0) << std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
    }
}
