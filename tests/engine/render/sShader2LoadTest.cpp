// The shader system over files: the database and the root package at start,
// packages by area, input layouts from the database's vertex formats, and
// shader cache files read when dynamic loading is on. The files are written by
// the classes' own writers below a temporary resource folder.

#include "engine/core/ZrCrc32.h"
#include "engine/core/ZrLog.h"
#include "engine/io/ZrFile.h"
#include "engine/io/sResource.h"
#include "engine/render/cArea.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/ShaderEntry.h"
#include "engine/render/shader/ShaderKeyDesc.h"
#include "engine/render/shader/nDrawInputLayout.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/rShaderCache.h"
#include "engine/render/shader/rShaderPackage.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"
#include "platform/gpu/ZrGpuShaderBlob.h"
#include "tests/engine/render/ZrRenderTestFrame.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <string>
#include <vector>

namespace {

/// The id a database built apart gives an object: its name hash over an index of its own.
uint32_t shaderTestId(const char* name) { return ((calcCrc32String(name, 0xFFFFFFFFu) & 0xFFFFF) << 12) | 0xFFF; }

/// An area whose name the test chooses.
class ShaderTestArea : public cArea {
public:
    explicit ShaderTestArea(const char* name) : mpName(name) {}
    const char* getName() override { return mpName; }
    const char* mpName;
};

class sShader2LoadTest : public ZrTempDirTest {
protected:
    void SetUp() override {
        ZrTempDirTest::SetUp();
        ZrGpuDevice::setCurrent(&mDevice);
        std::filesystem::create_directories(mDir / "resource");
        std::filesystem::create_directories(mDir / "nativeDX10");
        mpResources = new sResource();
        mpResources->setRootDirectory(ZrFile::fromHostPath(mDir.c_str()).c_str());

        // Two vertex formats of two elements each (a float4 and a colour, which stay two
        // device elements), two programs, a technique of one pass and an area technique.
        mDb.mVersion = 7;
        for (const char* name : {"ILPosColor", "ILTanColor"}) {
            const uint32_t i = mDb.addObject(name, rShader2::KIND_INPUT_LAYOUT);
            mDb.getObject(i)->mElementName = {"Position", "Color"};
            mDb.getObject(i)->mElementWord = {kFloat4At0, kColorAt16};
        }
        mDb.addObject("CBMaterial", rShader2::KIND_CONSTANT_BUFFER);
        mDb.getObject(3)->mContents = {1, 2, 3, 4};
        const uint32_t vs = mDb.addObject("VSMesh", rShader2::KIND_FUNCTION);
        const uint32_t ps = mDb.addObject("PSMesh", rShader2::KIND_FUNCTION);
        rShader2::Pass pass;
        pass.mProgram[0] = shaderTestId("VSMesh");
        pass.mProgram[1] = shaderTestId("PSMesh");
        pass.mProgram[0] = (pass.mProgram[0] & ~0xFFFu) | vs;
        pass.mProgram[1] = (pass.mProgram[1] & ~0xFFFu) | ps;
        for (const char* name : {"TMesh", "TZoneWater"}) {
            const uint32_t t = mDb.addObject(name, rShader2::KIND_TECHNIQUE);
            mDb.getObject(t)->mPass = {pass};
            mDb.getObject(t)->mbArea = name[1] == 'Z';
        }
        mVertex = blob(ZrGpuStage::VERTEX, {{"CBMaterial", ZrGpuShaderBlob::Binding::CBUFFER, 0, ZrGpuShaderBlob::NO_SAMPLER}});
        mPixel = blob(ZrGpuStage::PIXEL, {});
    }
    void TearDown() override {
        mShaders.reset();
        delete mpResources;
        ZrGpuDevice::setCurrent(nullptr);
        ZrTempDirTest::TearDown();
    }

    static std::vector<uint8_t> blob(ZrGpuStage stage, std::vector<ZrGpuShaderBlob::Binding> bindings) {
        ZrGpuShaderBlob b;
        b.mStage = stage;
        b.mGlsl = "#version 450\nvoid main() {}\n";
        b.mBindings = std::move(bindings);
        b.mTargetMask = stage == ZrGpuStage::PIXEL ? 1 : 0;
        return b.write();
    }
    void writeDatabase(const char* path) { zrWriteTestFile(mDir, std::string("nativeDX10\\") + path + ".mfx", mDb.write()); }
    /// An empty archive: the package beside it stands for its member.
    void writeArchive(const std::string& path) {
        zrWriteTestFile(mDir, "nativeDX10\\" + path + ".arc", {'A', 'R', 'C', 0, 7, 0, 0, 0});
    }
    /// A package of one shader under (low, high) whose layout record names `layout`.
    void writePackage(const std::string& path, uint32_t low, uint32_t high, std::array<uint32_t, 4> layout,
                      uint32_t version = 7) {
        rShaderPackage::Image image;
        image.mVersion = version;
        image.mLayouts = {layout};
        image.mVertex = {{mVertex, 0x51}};
        image.mPixel = {{mPixel, 0x52}};
        rShaderPackage::Image::Shader s;
        s.mKeyLow = low;
        s.mKeyHigh = high;
        s.mFlags = 1;
        image.mShaders = {s};
        zrWriteTestFile(mDir, "nativeDX10\\" + path + ".spkg", rShaderPackage::write(image));
    }
    /// The system started on the written files.
    void start(const char* database, bool root) { mShaders = std::make_unique<sShader2>(database, root); }
    uint32_t id(const char* name) const { return mShaders->findObjectByName(name); }
    std::vector<std::string> layoutLog() const { return mDevice.getLog("createInputLayout"); }

    // Element words: type (bits 6-10), components (11-17), byte offset (22-30).
    static constexpr uint32_t kFloat4At0 = 1u << 6 | 4u << 11;
    static constexpr uint32_t kColorAt16 = 14u << 6 | 1u << 11 | 16u << 22;

    ZrGpuRecordingDevice mDevice;
    sResource* mpResources = nullptr;
    rShader2 mDb;
    std::unique_ptr<sShader2> mShaders;
    std::vector<uint8_t> mVertex, mPixel;
};

TEST_F(sShader2LoadTest, StartUpBindsTheDatabaseAndTheRootPackageWithItsInputLayouts) {
    writeDatabase("app_shader\\AppShaderPackage");
    writeArchive("sa\\DX101\\root");
    // Streams 0 and 2: the semantics run on over the streams, each keeps its stream as slot.
    writePackage("sc\\DX101\\root", 0x1234, 0x5678, {shaderTestId("ILPosColor"), 0, shaderTestId("ILTanColor"), 0});
    const uint32_t base = mDevice.getLiveObjectNum();
    ZrLogCapture log;
    start("app_shader\\AppShaderPackage", true);
    EXPECT_EQ(log.text(ZrLog::CHANNEL_ERROR), "");
    ASSERT_NE(mShaders->getDatabase(), nullptr);
    EXPECT_EQ(mShaders->getObjectNum(), mDb.getObjectNum());
    EXPECT_NE(id("TMesh"), 0u);
    // The loaded database's vertex formats sit in their default slots.
    const auto* format = reinterpret_cast<const nDraw::InputLayout*>(mShaders->getParamDefault()[id("ILTanColor") & 0xFFF].mValue);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->getElementNum(), 2u);
    EXPECT_EQ(format->getStride(), 20u);
    ASSERT_NE(mShaders->getPackage(sShader2::PACKAGE_ROOT), nullptr);
    const ShaderEntry* e = mShaders->findShader64(0x1234, 0x5678);
    ASSERT_NE(e, nullptr);
    EXPECT_NE(e->mpShader[0], nullptr);
    EXPECT_NE(e->mpInputLayout, nullptr);
    EXPECT_EQ(layoutLog(), std::vector<std::string>{"createInputLayout 4 elements POSITION0:R32G32B32A32_FLOAT@0+0 "
                                                    "NORMAL0:R8G8B8A8_UNORM@0+16 TANGENT0:R32G32B32A32_FLOAT@2+0 "
                                                    "BINORMAL0:R8G8B8A8_UNORM@2+16 -> #2"});
    // The picker starts with its colours.
    EXPECT_EQ(mShaders->mShaderPickerColor[1].r, 255);
    EXPECT_EQ(mShaders->mDynamicShaderPickerColor.g, 255);

    // Shut down: every device object made for the database and the package is gone.
    mShaders.reset();
    EXPECT_EQ(mDevice.getLiveObjectNum(), base);
    EXPECT_EQ(mDevice.getErrorNum(), 0u);
}

TEST_F(sShader2LoadTest, MissingShaderDataIsReportedAndTheSystemGoesOnWithout) {
    {
        // Nothing at all: both messages, no objects, no shader for any request.
        ZrLogCapture log;
        start(nullptr, true);
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "Shader compile failed. system\\shader\\ShaderPackage"));
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "sShader2: Root shader package is not loaded."));
        EXPECT_EQ(mShaders->getObjectNum(), 0u);
        uint32_t layout[4] = {};
        EXPECT_EQ(mShaders->getShader(1, 0, nullptr, layout, 0, 0), nullptr);
        mShaders.reset();
    }
    writeDatabase("system\\shader\\ShaderPackage");
    writePackage("sc\\DX101\\root", 0x1234, 0x5678, {0, 0, 0, 0});
    {
        // The package without its archive is not looked for.
        ZrLogCapture log;
        start(nullptr, true);
        EXPECT_NE(mShaders->getDatabase(), nullptr);
        EXPECT_EQ(mShaders->getPackage(sShader2::PACKAGE_ROOT), nullptr);
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "Root shader package is not loaded."));
        mShaders.reset();
    }
    writeArchive("sa\\DX101\\root");
    {
        // With the archive, but the root package not asked for.
        ZrLogCapture log;
        start(nullptr, false);
        EXPECT_EQ(mShaders->getPackage(sShader2::PACKAGE_ROOT), nullptr);
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "Root shader package is not loaded."));
        mShaders.reset();
    }
    writePackage("sc\\DX101\\root", 0x1234, 0x5678, {0, 0, 0, 0}, 8);
    {
        // Built against another database: refused.
        ZrLogCapture log;
        start(nullptr, true);
        EXPECT_EQ(mShaders->getPackage(sShader2::PACKAGE_ROOT), nullptr);
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "shader version"));
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "Root shader package is not loaded."));
    }
}

TEST_F(sShader2LoadTest, TheAreaPackageFollowsTheAreasShaderArchiveName) {
    writeDatabase("system\\shader\\ShaderPackage");
    writeArchive("sa\\DX101\\Zone");
    writePackage("sc\\DX101\\Zone", 0xAAA, 0xBBB, {shaderTestId("ILPosColor"), 0, 0, 0});
    start(nullptr, false);
    const uint32_t base = mDevice.getLiveObjectNum();

    ShaderTestArea zone("aZone");
    mShaders->changeArea(&zone);
    rShaderPackage* package = mShaders->getPackage(sShader2::PACKAGE_AREA);
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(mShaders->mAreaName, "Zone");
    EXPECT_NE(mShaders->findShader64(0xAAA, 0xBBB), nullptr);

    // A root shader and an area shader made from programs.
    const sShader2::StageRecord vs{static_cast<uint32_t>(mVertex.size()) << 10, 0x61, mVertex.data()};
    const sShader2::StageRecord ps{static_cast<uint32_t>(mPixel.size()) << 10, 0x62, mPixel.data()};
    ASSERT_NE(mShaders->createShader(1, 2, vs, {}, ps, false), nullptr);
    ASSERT_NE(mShaders->createShader(3, 4, vs, {}, ps, true), nullptr);
    ASSERT_EQ(mShaders->getShaderListNum(), 2u);
    const uint32_t withShaders = mDevice.getLiveObjectNum();

    // Another area of the same archive name keeps everything.
    ShaderTestArea same("Zone");
    mShaders->changeArea(&same);
    EXPECT_EQ(mShaders->getPackage(sShader2::PACKAGE_AREA), package);
    EXPECT_EQ(mShaders->getShaderListNum(), 2u);
    EXPECT_EQ(mDevice.getLiveObjectNum(), withShaders);

    // An area without an archive: the area shaders and the old package go, the root shader stays.
    ShaderTestArea desert("aDesert");
    mShaders->changeArea(&desert);
    EXPECT_EQ(mShaders->getPackage(sShader2::PACKAGE_AREA), nullptr);
    EXPECT_EQ(mShaders->mAreaName, "Desert");
    ASSERT_EQ(mShaders->getShaderListNum(), 1u);
    EXPECT_EQ(mShaders->getShaderListRecord(0).mKeyLow, 1u);
    EXPECT_EQ(mShaders->getDeviceCacheNum(), 2u) << "the root shader's two programs";
    EXPECT_EQ(mDevice.getLiveObjectNum(), base + 2u);
    EXPECT_EQ(mShaders->findShader64(0xAAA, 0xBBB), nullptr);
}

TEST_F(sShader2LoadTest, InputLayoutsAreSharedByProgramAndLayoutWordWhateverTheirIds) {
    writeDatabase("system\\shader\\ShaderPackage");
    start(nullptr, false);
    const sShader2::StageRecord vs{static_cast<uint32_t>(mVertex.size()) << 10, 0x61, mVertex.data()};
    const sShader2::LayoutRecord pos{{id("ILPosColor"), 0, 0, 0}, 0x77};
    const sShader2::LayoutRecord tan{{0, id("ILTanColor"), 0, 0}, 0x77};
    ZrGpuInputLayout* a = mShaders->getInputLayout(pos, vs, false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(mShaders->getInputLayout(tan, vs, false), a);
    EXPECT_NE(mShaders->getInputLayout({pos.mLayout[0], 0, 0, 0, 0x78}, vs, false), a) << "another layout word";
    EXPECT_NE(mShaders->getInputLayout(pos, vs, true), a) << "an area layout is one of its own";
    EXPECT_EQ(mShaders->getDeviceCacheNum(), 3u);

    // An id naming another kind of object, or none at all, leaves its stream out.
    const uint32_t streams[4] = {id("CBMaterial"), id("ILTanColor"), 0, 0x12345FFF};
    ZrGpuInputLayout* made = mShaders->createInputLayout(streams, vs);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(layoutLog().back(), "createInputLayout 2 elements POSITION0:R32G32B32A32_FLOAT@1+0 NORMAL0:R8G8B8A8_UNORM@1+16 -> #5");
    mDevice.release(made);
    const uint32_t none[4] = {id("CBMaterial"), 0, 0, 0};
    EXPECT_EQ(mShaders->createInputLayout(none, vs), nullptr);
}

TEST_F(sShader2LoadTest, DynamicLoadingReadsAMissingKeyFromItsCacheFileOnce) {
    writeDatabase("system\\shader\\ShaderPackage");
    start(nullptr, false);
    const uint32_t technique = id("TMesh");
    std::vector<sShader2::Param> table(mShaders->getParamDefault(), mShaders->getParamDefault() + mShaders->getParamNum());
    uint32_t layout[4] = {id("ILPosColor"), 0, 0, 0};
    const rShader2::Pass& pass = mShaders->getDatabase()->getObject(technique & 0xFFF)->mPass[0];

    // The cache file of the pass's key: its description, digest, programs and layout.
    rShaderCache::Image image;
    ShaderKeyDesc& d = image.mDesc;
    d.mTechnique = technique;
    std::copy(layout, layout + 4, d.mLayout);
    d.mSize = ShaderKeyDesc::HEAD_SIZE;
    d.mKeyLow = mShaders->calcShaderKey(pass.mProgram, table.data(), layout, 0, &d.mKeyHigh);
    ASSERT_TRUE(mShaders->calcVersionDigest(d, image.mDigest, mShaders->getPlatform()));
    image.mKeyLow = d.mKeyLow;
    image.mKeyHigh = d.mKeyHigh;
    image.mLayout[0] = layout[0];
    image.mLayoutWord = 0x77;
    image.mStage[0] = {mVertex, 0x61};
    image.mStage[1] = {mPixel, 0x62};
    const std::string path = sShader2::makeDynamicPath("root", d.mKeyHigh, d.mKeyLow);
    char expected[64];
    std::snprintf(expected, sizeof(expected), "sc\\DX101\\root\\%08x%08x", d.mKeyHigh, d.mKeyLow);
    EXPECT_EQ(path, expected);
    zrWriteTestFile(mDir, "nativeDX10\\" + path + ".sch", rShaderCache::write(image));

    {
        // Without dynamic loading the key is reported, not read.
        ZrLogCapture log;
        EXPECT_EQ(mShaders->getShader(technique, 0, table.data(), layout, 0, 0), nullptr);
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "[SHADERKEY]"));
    }
    mShaders->setDynamicShaderLoading(true);
    ZrLogCapture log;
    const ShaderEntry* e = mShaders->getShader(technique, 0, table.data(), layout, 0, 0);
    ASSERT_NE(e, nullptr) << log.text(ZrLog::CHANNEL_ERROR);
    EXPECT_NE(e->mpShader[0], nullptr);
    EXPECT_NE(e->mpShader[1], nullptr);
    EXPECT_EQ(e->mpShader[2], nullptr);
    EXPECT_NE(e->mpInputLayout, nullptr);
    EXPECT_EQ(e->mObjectNum, 1u);
    EXPECT_EQ(mShaders->getShaderListNum(), 1u);
    const sShader2::ListRecord r = mShaders->getShaderListRecord(0);
    EXPECT_EQ(r.mKeyLow, d.mKeyLow);
    EXPECT_EQ(r.mKind, sShader2::LIST_KIND);

    // Asked again: the list answers, the file is not read again.
    std::filesystem::remove(mDir / "nativeDX10" / "sc" / "DX101" / "root" / (std::string(path.c_str() + 14) + ".sch"));
    EXPECT_EQ(mShaders->getShader(technique, 0, table.data(), layout, 0, 0), e);

    // A key without a file: no shader, nothing reported, and one record however often asked.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(mShaders->getShader(technique, 0, table.data(), layout, 1, 0), nullptr);
    EXPECT_EQ(mShaders->getShaderListNum(), 2u);
    EXPECT_FALSE(log.contains(ZrLog::CHANNEL_ERROR, "[SHADERKEY]"));

    // An area technique's file lies under the area's name, and its shader is an area one.
    mShaders->mAreaName = "Zone";
    d.mTechnique = id("TZoneWater");
    d.mEncoding = 2;
    d.mKeyLow = mShaders->calcShaderKey(pass.mProgram, table.data(), layout, 2, &d.mKeyHigh);
    ASSERT_TRUE(mShaders->calcVersionDigest(d, image.mDigest, mShaders->getPlatform()));
    image.mKeyLow = d.mKeyLow;
    image.mKeyHigh = d.mKeyHigh;
    zrWriteTestFile(mDir, "nativeDX10\\" + sShader2::makeDynamicPath("Zone", d.mKeyHigh, d.mKeyLow) + ".sch",
                    rShaderCache::write(image));
    const ShaderEntry* area = mShaders->getShader(id("TZoneWater"), 0, table.data(), layout, 2, 0);
    ASSERT_NE(area, nullptr) << log.text(ZrLog::CHANNEL_ERROR);
    EXPECT_EQ(mShaders->getShaderListRecord(2).mKind, sShader2::LIST_KIND | sShader2::LIST_AREA);
    EXPECT_EQ(mDevice.getErrorNum(), 0u);
}

class sShader2ClearFrameTest : public ZrRenderFrameTest {};

TEST_F(sShader2ClearFrameTest, ClearShaderWaitsForNoFrameButDoesNothingWhileOneIsRendered) {
    namespace fs = std::filesystem;
    start(true);
    const fs::path cache = fs::temp_directory_path() / ("zr_clear_frame_" + std::to_string(std::random_device()()));
    const fs::path file = cache / "sc" / "DX10" / "root" / "0000000100000002.sch";
    fs::create_directories(file.parent_path());
    std::ofstream(file).put('x');
    sShader2 shaders;
    shaders.mShaderCacheFolder = cache.string();

    // The rendering thread is held in its flush until the test lets it go.
    std::mutex gateLock;
    std::condition_variable gateSignal;
    bool open = false;
    const std::thread::id game = std::this_thread::get_id();
    mDevice.setHook([&](const char* call) {
        if (std::strcmp(call, "flush") != 0 || std::this_thread::get_id() == game) return;
        std::unique_lock<std::mutex> lock(gateLock);
        gateSignal.wait(lock, [&] { return open; });
    });
    mRender->kickFrame();
    mRender->move();
    EXPECT_TRUE(mRender->isFrameInFlight());
    EXPECT_FALSE(shaders.clearShader());
    EXPECT_TRUE(fs::exists(file)) << "nothing is deleted while a frame is rendered";
    {
        std::lock_guard<std::mutex> lock(gateLock);
        open = true;
    }
    gateSignal.notify_all();
    mRender->waitFrame();
    mDevice.setHook(nullptr);
    EXPECT_FALSE(mRender->isFrameInFlight());
    EXPECT_TRUE(shaders.clearShader());
    EXPECT_FALSE(fs::exists(cache / "sc" / "DX10"));
    fs::remove_all(cache);
}

} // namespace
