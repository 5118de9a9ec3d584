#include "tools/demo_data/cDemoDataBuilder.h"

#include "engine/collision/rCollision.h"
#include "engine/io/ZrFile.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/io/rArchive.h"
#include "engine/io/sResource.h"
#include "engine/render/cDraw.h"
#include "engine/render/resource/rRenderTargetTexture.h"
#include "engine/render/shader/nDrawTexture.h"
#include "engine/render/scene/rTexture.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/ShaderEntry.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/rShaderPackage.h"
#include "engine/sound/rSoundStreamRequest.h"
#include "game/data/rMessage.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"
#include "tests/support/ZrTestSupport.h"
#include "tools/shader_tool/cShaderBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// The set the program's walk to the first room reads, named exactly as it asks for them.
const std::set<std::string> kDemoDataExpected = {
    "nativeDX10/rom/system/kaldo_cmn.arc",
    "nativeDX10/rom/gui/loading/now_loading_jpn.arc",
    "nativeDX10/rom_pc/gui/common.arc",
    "nativeDX10/rom/gui/common/common_eng.arc",
    "nativeDX10/rom_pc/gui/title_00_win_eng.arc",
    "nativeDX10/rom_pc/id/pause.arc",
    "nativeDX10/rom/id/title/title_sound.arc",
    "nativeDX10/rom/system/game_cmn.arc",
    "nativeDX10/rom/player/uPlayerSolen.arc",
    "nativeDX10/rom/room/st998.arc",
    "nativeDX10/sound/bgm/id/id_pc.stqr",
    "nativeDX10/sound/sep_for/sep_for.stqr",
    "nativeDX10/sound/bgm/battle/battle.stqr",
    "nativeDX10/sound/demo/Demo.stqr",
    "nativeDX10/sound/demo_k/Demo.stqr",
    "nativeDX10/sound/demo_vm/Demo.stqr",
    "nativeDX10/sound/bgm/stage/stage.stqr",
    "nativeDX10/app_shader/AppShaderPackage.mfx",
    "nativeDX10/system/shader/ShaderPackage.mfx",
    "nativeDX10/sa/DX10/root.arc",
    "nativeDX10/system/texture/detail_sysfont_AM_NOMIP.tex",
    "nativeDX10/system/filter/BcTempSceneTexture.rtex",
    "nativeDX10/id/mclear/BcScreenBreak.rtex",
    "nativeDX10/id/message/msg_debug.msg",
    "nativeDX10/id/message/msg_debug.tex",
    "nativeDX10/language/America/comon_msg.msg",
    "nativeDX10/language/moji00_u16_NOMIP_BM_HQ.tex",
};

/// Every regular file below `root`, as '/'-separated paths relative to it, names as stored.
std::set<std::string> demoDataListFiles(const fs::path& root) {
    std::set<std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) files.insert(fs::relative(e.path(), root).generic_string());
    }
    return files;
}

std::vector<uint8_t> demoDataReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Reads a database file of the set through the database's own reader.
bool demoDataLoadDatabase(const fs::path& file, rShader2& db) {
    std::vector<uint8_t> bytes = demoDataReadFile(file);
    ZrMemoryStream in(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    return !bytes.empty() && db.load(&in);
}

class cDemoDataBuilderTest : public ZrTempDirTest {
protected:
    /// Writes the set into `folder` below the temporary folder and returns its path.
    fs::path writeSet(const std::string& folder) {
        const fs::path root = mDir / folder;
        std::string error;
        EXPECT_TRUE(cDemoDataBuilder::writeSet(root.string(), &error)) << error;
        return root;
    }
};

} // namespace

TEST_F(cDemoDataBuilderTest, WritesExactlyTheSetWithTheNamesCaseKept) {
    const fs::path root = writeSet("data");
    // Nothing more and nothing less; "uPlayerSolen" and "Demo" keep their capitals.
    EXPECT_EQ(demoDataListFiles(root), kDemoDataExpected);

    // The build's list of outputs (what it rebuilds when the tool changes) is the same set.
    std::set<std::string> built;
    std::stringstream list(ZR_DEMO_DATA_FILES);
    for (std::string item; std::getline(list, item, '|');) built.insert(item);
    EXPECT_EQ(built, kDemoDataExpected);

    // Each file's path is the one its resource class is asked for.
    for (const cDemoDataBuilder::File& file : cDemoDataBuilder::getFiles()) {
        EXPECT_EQ(kDemoDataExpected.count(cDemoDataBuilder::getHostPath(file)), 1u) << file.mPath;
    }
}

TEST_F(cDemoDataBuilderTest, EveryFileLoadsEmptyThroughItsEngineClass) {
    const fs::path root = writeSet("data");
    sResource system;
    system.setRootDirectory(ZrFile::fromHostPath(root.c_str()).c_str());
    ZrLogCapture log;
    for (const cDemoDataBuilder::File& file : cDemoDataBuilder::getFiles()) {
        SCOPED_TRACE(file.mPath);
        const uintmax_t size = fs::file_size(root / cDemoDataBuilder::getHostPath(file));
        // The root shader archive's package takes a shader system (ShaderDataLoadsIntoTheShaderSystem).
        if (file.mKind == cDemoDataBuilder::KIND_SHADER_ARCHIVE) continue;
        if (file.mKind == cDemoDataBuilder::KIND_SHADER_DATABASE) {
            rShader2 db;
            ASSERT_TRUE(demoDataLoadDatabase(root / cDemoDataBuilder::getHostPath(file), db));
            // The target quad's technique, where the draw context's clears address it.
            const rShader2::Object* t = db.getObject(cDraw::TECHNIQUE_TARGET_QUAD & 0xFFF);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->mKind, rShader2::KIND_TECHNIQUE);
            EXPECT_EQ(t->mPass.size(), size_t(cShaderBuilder::PASS_NUM));
            continue;
        }
        if (file.mKind == cDemoDataBuilder::KIND_DEBUG_FONT) {
            // The path the scene's system textures ask for: a 256 x 256 texture.
            ZrGpuRecordingDevice device;
            ZrGpuDevice::setCurrent(&device);
            auto* font = static_cast<rTexture*>(system.getResource(&rTexture::DTI, file.mPath, sResource::LOAD_SYNC));
            ASSERT_NE(font, nullptr);
            EXPECT_TRUE(font->getState() & cResource::STATE_LOADED);
            EXPECT_NE(font->getTexture(), nullptr);
            EXPECT_EQ(font->getWidth(), 256u);
            EXPECT_EQ(font->getHeight(), 256u);
            font->release();
            ZrGpuDevice::setCurrent(nullptr);
            continue;
        }
        if (file.mKind == cDemoDataBuilder::KIND_RENDER_TARGET) {
            // A screen-sized render target: it takes the renderer's back buffer.
            EXPECT_EQ(size, uintmax_t(rRenderTargetTexture::FILE_SIZE));
            ZrGpuRecordingDevice device;
            ZrGpuDevice::setCurrent(&device);
            {
                sRender render(320, 180);
                auto* target = static_cast<rRenderTargetTexture*>(
                    system.getResource(&rRenderTargetTexture::DTI, file.mPath, sResource::LOAD_SYNC));
                ASSERT_NE(target, nullptr);
                EXPECT_TRUE(target->getState() & cResource::STATE_LOADED);
                ASSERT_NE(target->getTexture(), nullptr);
                EXPECT_EQ(target->getTexture()->getWidth(), uint32_t(render.mBackBufferSize.mWidth));
                EXPECT_EQ(target->getTexture()->getHeight(), uint32_t(render.mBackBufferSize.mHeight));
                EXPECT_EQ(target->getTexture()->getLevelCount(), 1u);
                EXPECT_NE(target->getTexture()->getTargetView(0), nullptr);
                target->release();
            }
            ZrGpuDevice::setCurrent(nullptr);
            continue;
        }
        if (file.mKind == cDemoDataBuilder::KIND_MESSAGE_FONT) {
            ZrGpuRecordingDevice device;
            ZrGpuDevice::setCurrent(&device);
            auto* font = static_cast<rTexture*>(system.getResource(&rTexture::DTI, file.mPath, sResource::LOAD_SYNC));
            ASSERT_NE(font, nullptr);
            EXPECT_TRUE(font->getState() & cResource::STATE_LOADED);
            EXPECT_EQ(font->getWidth(), 512u);
            EXPECT_EQ(font->getHeight(), 512u);
            font->release();
            ZrGpuDevice::setCurrent(nullptr);
            continue;
        }
        if (file.mKind == cDemoDataBuilder::KIND_MESSAGE_GLYPHS || file.mKind == cDemoDataBuilder::KIND_MESSAGE) {
            auto* messages = static_cast<rMessage*>(system.getResource(&rMessage::DTI, file.mPath, sResource::LOAD_SYNC));
            ASSERT_NE(messages, nullptr) << log.text(ZrLog::CHANNEL_ERROR) << log.text(ZrLog::CHANNEL_MESSAGE);
            EXPECT_TRUE(messages->getState() & cResource::STATE_LOADED);
            EXPECT_EQ(messages->getMessageNum(), 1u);
            // The debug glyph table: " " to "~", character c at word c - 32 and its cell.
            const uint32_t glyphs = file.mKind == cDemoDataBuilder::KIND_MESSAGE_GLYPHS ? 95u : 1u;
            const rMessage::Word* first = messages->getMessageStart(0);
            ASSERT_NE(first, nullptr);
            for (uint32_t i = 0; i < glyphs; ++i) {
                EXPECT_FALSE(messages->isEnd(first + i)) << i;
                EXPECT_EQ(first[i].mCode, i);
            }
            EXPECT_TRUE(messages->isEnd(first + glyphs));
            messages->release();
            continue;
        }
        if (file.mKind == cDemoDataBuilder::KIND_ROOM_ARCHIVE) {
            // The first room's archive holds the box room's collision: one part of six
            // faces, twelve triangles on eight corners.
            auto* archive = static_cast<rArchive*>(system.getResource(&rArchive::DTI, file.mPath, sResource::LOAD_SYNC));
            ASSERT_NE(archive, nullptr);
            EXPECT_TRUE(archive->getState() & cResource::STATE_LOADED);
            EXPECT_FALSE(archive->getState() & cResource::STATE_FAILED);
            ASSERT_EQ(archive->getEntryNum(), 1u);
            const cResource* entry = archive->getEntry(0);
            ASSERT_NE(entry, nullptr);
            ASSERT_EQ(entry->getDTI(), &rCollision::DTI);
            const auto* room = static_cast<const rCollision*>(entry);
            EXPECT_TRUE(room->getState() & cResource::STATE_LOADED);
            EXPECT_EQ(room->mHeader.mPartsNum, 1u);
            EXPECT_EQ(room->mHeader.mTriangleNum, 12u);
            EXPECT_EQ(room->mHeader.mPolygonNum, 6u);
            EXPECT_EQ(room->mHeader.mVertexNum, 8u);
            archive->release();
            continue;
        }
        if (file.mKind == cDemoDataBuilder::KIND_ARCHIVE) {
            EXPECT_EQ(size, 8u); // the header alone
            auto* archive = static_cast<rArchive*>(system.getResource(&rArchive::DTI, file.mPath, sResource::LOAD_SYNC));
            ASSERT_NE(archive, nullptr);
            EXPECT_TRUE(archive->getState() & cResource::STATE_LOADED);
            EXPECT_FALSE(archive->getState() & cResource::STATE_FAILED);
            EXPECT_EQ(archive->getEntryNum(), 0u);
            archive->release();
        } else {
            EXPECT_EQ(size, 64u); // the 56-byte header padded to 16
            auto* table = static_cast<rSoundStreamRequest*>(
                system.getResource(&rSoundStreamRequest::DTI, file.mPath, sResource::LOAD_SYNC));
            ASSERT_NE(table, nullptr);
            EXPECT_TRUE(table->getState() & cResource::STATE_LOADED);
            EXPECT_FALSE(table->getState() & cResource::STATE_FAILED);
            EXPECT_EQ(table->getStreamNum(), 0u);
            EXPECT_EQ(table->getRequestNum(), 0u);
            table->release();
        }
    }
    // No reader complained about any file: the archives' load profile is all that is printed.
    for (const ZrLogCapture::Line& line : log.all()) {
        if (line.text.rfind("====Archive profile result.", 0) != 0) ADD_FAILURE() << line.text;
    }
}

TEST_F(cDemoDataBuilderTest, ASecondRunWritesIdenticalBytes) {
    const fs::path first = writeSet("first");
    const fs::path second = writeSet("second");
    // Over a set already there, the files are replaced, not added to.
    const fs::path again = writeSet("first");
    for (const std::string& file : kDemoDataExpected) {
        SCOPED_TRACE(file);
        const std::vector<uint8_t> bytes = demoDataReadFile(first / file);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(demoDataReadFile(second / file), bytes);
        EXPECT_EQ(demoDataReadFile(again / file), bytes);
    }
    EXPECT_EQ(demoDataListFiles(again), kDemoDataExpected);
}

TEST_F(cDemoDataBuilderTest, TheBuildsDataFolderHoldsTheSameSet) {
    // The build wrote the set into its data folder before this program was linked.
    const fs::path built = ZR_DEMO_DATA_DIR;
    const fs::path fresh = writeSet("fresh");
    for (const std::string& file : kDemoDataExpected) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(fs::is_regular_file(built / file));
        EXPECT_EQ(demoDataReadFile(built / file), demoDataReadFile(fresh / file));
    }
}

TEST_F(cDemoDataBuilderTest, AFolderThatCannotBeMadeFailsNamingIt) {
    // A file stands where the set's folder would go.
    const fs::path blocked = mDir / "blocked";
    std::ofstream(blocked) << "x";
    std::string error;
    EXPECT_FALSE(cDemoDataBuilder::writeSet(blocked.string(), &error));
    EXPECT_NE(error.find(blocked.string()), std::string::npos) << error;
}

TEST_F(cDemoDataBuilderTest, ShaderDataLoadsIntoTheShaderSystem) {
    // The keys the set's package was built with (the builder runs without a shader system).
    cShaderBuilder builder;
    std::string error;
    ASSERT_TRUE(builder.build(cShaderBuilder::getSourceFolder(), &error)) << error;
    const std::vector<cShaderBuilder::Built> built = builder.getBuilt();

    const fs::path root = writeSet("data");
    sResource system;
    system.setRootDirectory(ZrFile::fromHostPath(root.c_str()).c_str());
    ZrLogCapture log;
    // The game's database, bound as the shader system binds it.
    rShader2 db;
    ASSERT_TRUE(demoDataLoadDatabase(root / "nativeDX10/app_shader/AppShaderPackage.mfx", db));
    EXPECT_EQ(db.mVersion, builder.getVersion());
    // The shader system's default database is the same file.
    EXPECT_EQ(demoDataReadFile(root / "nativeDX10/system/shader/ShaderPackage.mfx"),
              demoDataReadFile(root / "nativeDX10/app_shader/AppShaderPackage.mfx"));
    {
        sShader2 shaders;
        shaders.bindObjects(&db);
        EXPECT_EQ(shaders.getObjectId(cDraw::TECHNIQUE_TARGET_QUAD & 0xFFF), cDraw::TECHNIQUE_TARGET_QUAD);
        EXPECT_EQ(shaders.findObject(cDraw::INPUT_TARGET_QUAD), cDraw::INPUT_TARGET_QUAD);

        // The root archive brings the root package, which takes the database's version.
        auto* arc = static_cast<rArchive*>(system.getResource(&rArchive::DTI, "sa\\DX10\\root", sResource::LOAD_SYNC));
        ASSERT_NE(arc, nullptr);
        ASSERT_EQ(arc->getEntryNum(), 1u);
        auto* package = static_cast<rShaderPackage*>(
            system.getResource(&rShaderPackage::DTI, cDemoDataBuilder::ROOT_PACKAGE_PATH, 0));
        ASSERT_NE(package, nullptr);
        ASSERT_TRUE(package->getState() & cResource::STATE_LOADED);
        EXPECT_FALSE(package->getState() & cResource::STATE_FAILED);
        EXPECT_EQ(package->getShaderNum(), built.size());
        for (const cShaderBuilder::Built& b : built) EXPECT_NE(package->findShader64(b.mKeyLow, b.mKeyHigh), nullptr);

        // The clear of one to four targets, asked for as the draw context asks: the technique
        // handle, its pass, the quad's layout, encoding 0, the default table.
        shaders.setPackage(sShader2::PACKAGE_ROOT, package);
        std::vector<sShader2::Param> table(shaders.getParamDefault(), shaders.getParamDefault() + shaders.getParamNum());
        const uint32_t layout[4] = {cDraw::INPUT_TARGET_QUAD, 0, 0, 0};
        const uint32_t fills[4] = {cShaderBuilder::PASS_FILL1, cShaderBuilder::PASS_FILL2, cShaderBuilder::PASS_FILL3,
                                   cShaderBuilder::PASS_FILL4};
        for (uint32_t n = 0; n < 4; ++n) {
            const ShaderEntry* e = shaders.getShader(cDraw::TECHNIQUE_TARGET_QUAD, fills[n], table.data(), layout, 0, 0);
            ASSERT_NE(e, nullptr) << n + 1 << " targets";
            EXPECT_EQ(e->mFlags, (1u << (n + 1)) - 1) << "targets written";
            EXPECT_NE(e->mpShader[0], nullptr);
            EXPECT_NE(e->mpShader[1], nullptr);
            EXPECT_EQ(e->mpShader[2], nullptr);
            EXPECT_EQ(e->mObjectNum, 0u);
        }
        // The texture copy, asked for as the renderer's copies ask: its copy pass under the
        // copy layout it finds by name. It reads its sampler and the texture at the renderer's
        // copy-source slot, through their binding words.
        const uint32_t copyLayout[4] = {sRender::findCopyLayout(), 0, 0, 0};
        EXPECT_EQ(copyLayout[0], cShaderBuilder::getObjectId(cShaderBuilder::INDEX_LAYOUT_COPY_QUAD));
        EXPECT_EQ(uint32_t(cShaderBuilder::INDEX_COPY_SOURCE), sRender::SLOT_COPY_SOURCE);
        const ShaderEntry* copy = shaders.getShader(cDraw::TECHNIQUE_TARGET_QUAD, sRender::COPY_PASS,
                                                    table.data(), copyLayout, 5, 0);
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->mObjectNum, 2u);
        EXPECT_EQ(copy->mpObjectList[0], uint32_t(cShaderBuilder::INDEX_COPY_SAMPLER));
        EXPECT_EQ(copy->mpObjectList[1], uint32_t(cShaderBuilder::INDEX_COPY_SOURCE));
        EXPECT_EQ(copy->mStageCount[0], 0u);
        EXPECT_EQ(copy->mStageCount[1], 2u | 1u << 8 | 1u << 16); // one sampler, one texture
        EXPECT_EQ(copy->mpBindings[0], 0u | cShaderBuilder::INDEX_COPY_SAMPLER << 10);
        EXPECT_EQ(copy->mpBindings[1], 1u | cShaderBuilder::INDEX_COPY_SOURCE << 10);
        shaders.setPackage(sShader2::PACKAGE_ROOT, nullptr);
        arc->release();
        package->release();
    }
    for (const ZrLogCapture::Line& line : log.all()) {
        if (line.text.rfind("====Archive profile result.", 0) != 0) ADD_FAILURE() << line.text;
    }
}
