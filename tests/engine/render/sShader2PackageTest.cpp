// The shader system's packages: the conflict scan between loaded packages, common
// package slots, and "ClearShader" with the cache folder it may delete from.

#include "engine/core/ZrLog.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/ShaderEntry.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/rShaderPackage.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"
#include "platform/gpu/ZrGpuShaderBlob.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

class sShader2PackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        mShaders = std::make_unique<sShader2>();
        mRoot.setPath("sc\\DX10\\root");
        mArea.setPath("sc\\DX10\\area");
        mEntry.mFlags = 1;
        mEntry.mStageCount[1] = 0x00010101;
        mEntry.mpObjectList = mObjects;
        mEntry.mObjectNum = 2;
        mOther = mEntry;
        mOther.mFlags = 3;
    }
    uint32_t mObjects[2] = {5, 6};
    std::unique_ptr<sShader2> mShaders;
    rShaderPackage mRoot, mArea;
    ShaderEntry mEntry, mOther;
};

TEST_F(sShader2PackageTest, EqualShadersUnderOneKeyInTwoPackagesCountTwiceAndPrintNothing) {
    ASSERT_TRUE(mRoot.addShader(0x1234, 7, mEntry));
    ShaderEntry copy = mEntry; // equal contents, another object
    uint32_t objects[2] = {5, 6};
    copy.mpObjectList = objects;
    ASSERT_TRUE(mArea.addShader(0x1234, 7, copy));
    mShaders->setPackage(sShader2::PACKAGE_ROOT, &mRoot);
    mShaders->setPackage(sShader2::PACKAGE_AREA, &mArea);
    ZrLogCapture log;
    mShaders->checkHashConflicts();
    EXPECT_EQ(mShaders->mDuplicatedShader, 2u);
    EXPECT_EQ(mShaders->getConflictNum(), 0u);
    EXPECT_TRUE(log.all().empty());
    // A second scan starts the count again.
    mShaders->checkHashConflicts();
    EXPECT_EQ(mShaders->mDuplicatedShader, 2u);
}

TEST_F(sShader2PackageTest, DifferentShadersUnderOneLowWordAreConflictsAndLeaveTheLowWordSearch) {
    ASSERT_TRUE(mRoot.addShader(0x1234, 7, mEntry));
    ASSERT_TRUE(mArea.addShader(0x1234, 7, mOther)); // the whole key: critical
    mShaders->setPackage(sShader2::PACKAGE_ROOT, &mRoot);
    mShaders->setPackage(sShader2::PACKAGE_AREA, &mArea);
    EXPECT_NE(mShaders->findShader32(0x1234), nullptr);
    ZrLogCapture log;
    mShaders->checkHashConflicts();
    EXPECT_EQ(mShaders->mDuplicatedShader, 0u);
    EXPECT_EQ(mShaders->getConflictNum(), 1u);
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "sShader2: [WRN]32bit hash conflict(1234)[sc\\DX10\\root vs sc\\DX10\\area]"));
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "[CRITICAL_ERR]64bit hash conflict(700001234)"));
    // The low word is entered once although both packages report it.
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_INFO), std::vector<std::string>{"sShader2: [REPT]32bit hash conflict(1234)\n"});
    EXPECT_EQ(mShaders->findShader32(0x1234), nullptr);
    EXPECT_EQ(mShaders->findShader64(0x1234, 7), mRoot.findShader64(0x1234, 7));
}

TEST_F(sShader2PackageTest, ALowWordSharedInsideAnotherPackageGoesToTheConflictList) {
    ASSERT_TRUE(mRoot.addShader(0x1234, 7, mEntry));
    ASSERT_TRUE(mArea.addShader(0x1234, 8, mOther));
    ASSERT_TRUE(mArea.addShader(0x1234, 9, mOther)); // marked: the area answers null by low word
    mShaders->setPackage(sShader2::PACKAGE_ROOT, &mRoot);
    mShaders->setPackage(sShader2::PACKAGE_AREA, &mArea);
    ZrLogCapture log;
    mShaders->checkHashConflicts();
    EXPECT_EQ(mShaders->getConflictNum(), 1u);
    EXPECT_EQ(mShaders->findShader32(0x1234), nullptr);
    EXPECT_FALSE(log.contains(ZrLog::CHANNEL_ERROR, "[CRITICAL_ERR]"));
}

TEST_F(sShader2PackageTest, TheConflictListRefusesAndCountsPastItsSize) {
    for (uint32_t i = 0; i < sShader2::CONFLICT_NUM; ++i) ASSERT_TRUE(mShaders->addConflictKey(i + 1));
    ZrLogCapture log;
    EXPECT_TRUE(mShaders->addConflictKey(1)) << "already there";
    EXPECT_FALSE(mShaders->addConflictKey(0x99999));
    EXPECT_FALSE(mShaders->addConflictKey(0x99998));
    EXPECT_EQ(mShaders->getConflictOverflowNum(), 2u);
    EXPECT_EQ(mShaders->getConflictNum(), sShader2::CONFLICT_NUM);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR).size(), 1u);
}

TEST_F(sShader2PackageTest, ACommonSlotTakesANewPackageAndRescansButNotTheSameOneAgain) {
    ASSERT_TRUE(mRoot.addShader(0x1234, 7, mEntry));
    ASSERT_TRUE(mArea.addShader(0x1234, 7, mEntry));
    mShaders->setPackage(sShader2::PACKAGE_ROOT, &mRoot);
    mShaders->setCommonPackage(&mArea, 2);
    EXPECT_EQ(mShaders->mDuplicatedShader, 2u);
    EXPECT_EQ(mShaders->findShader64(0x1234, 7), mRoot.findShader64(0x1234, 7));
    // The same package again: no scan (the count stays as set here).
    mShaders->mDuplicatedShader = 77;
    mShaders->setCommonPackage(&mArea, 2);
    EXPECT_EQ(mShaders->mDuplicatedShader, 77u);
    mShaders->setCommonPackage(nullptr, 2);
    EXPECT_EQ(mShaders->mDuplicatedShader, 0u);
    mShaders->setCommonPackage(&mArea, 4); // no such slot
    EXPECT_EQ(mShaders->mDuplicatedShader, 0u);
}

class sShader2ClearTest : public ZrTempDirTest {};

TEST_F(sShader2ClearTest, ClearShaderDeletesOnlyThePlatformTreeOfAnAbsoluteCacheFolder) {
    namespace fs = std::filesystem;
    sShader2 shaders;
    const fs::path root = fs::path(mDir);
    const fs::path tree = root / "cache" / "sc" / sShader2::getPlatformName(-1);
    fs::create_directories(tree / "root");
    std::ofstream(tree / "root" / "0000000100000002.sch") << "x";
    // A link inside the tree to a folder outside: removed as a link, its target kept.
    fs::create_directories(root / "keep");
    std::ofstream(root / "keep" / "precious") << "y";
    fs::create_directory_symlink(root / "keep", tree / "elsewhere");
    std::ofstream(root / "cache" / "other") << "z";

    ZrLogCapture log;
    // Refused: no folder, a relative one, the root.
    for (const char* bad : {"", "cache", "/"}) {
        SCOPED_TRACE(bad);
        shaders.mShaderCacheFolder = bad;
        EXPECT_FALSE(shaders.clearShader());
    }
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR).size(), 3u);
    // A cache folder reached through a link is refused too.
    fs::create_directory_symlink(root / "cache", root / "cachelink");
    shaders.mShaderCacheFolder = (root / "cachelink").string();
    EXPECT_FALSE(shaders.clearShader());
    EXPECT_TRUE(fs::exists(tree / "root"));

    shaders.mShaderCacheFolder = (root / "cache").string();
    EXPECT_TRUE(shaders.clearShader());
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_TRUE(fs::exists(root / "keep" / "precious"));
    EXPECT_TRUE(fs::exists(root / "cache" / "other"));
    EXPECT_TRUE(fs::exists(root / "cache" / "sc"));
    EXPECT_EQ(shaders.getShaderListNum(), 0u);
}

} // namespace

namespace {

/// A database with the objects a program binds by name, and blobs that bind them.
class sShader2CompileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZrGpuDevice::setCurrent(&mDevice);
        mBuffer = mDb.addObject("CBMaterial", rShader2::KIND_CONSTANT_BUFFER);
        mDb.getObject(mBuffer)->mContents = {1, 2, 3, 4};
        mTexture = mDb.addObject("tAlbedo", rShader2::KIND_PARAMETER);
        mSampler = mDb.addObject("sLinear", rShader2::KIND_PARAMETER);
        mShaders = std::make_unique<sShader2>();
        mShaders->bindObjects(&mDb);
        mBase = mDevice.getLiveObjectNum(); // the constant buffer's device buffer
    }
    void TearDown() override {
        mShaders.reset();
        EXPECT_EQ(mDevice.getLiveObjectNum(), 0u);
        ZrGpuDevice::setCurrent(nullptr);
    }
    /// A stage record over a blob kept by the fixture.
    sShader2::StageRecord stage(ZrGpuStage s, uint32_t hash, std::vector<ZrGpuShaderBlob::Binding> bindings,
                                uint32_t flags = 0, uint32_t targets = 0) {
        ZrGpuShaderBlob blob;
        blob.mStage = s;
        blob.mGlsl = "#version 450\nvoid main() {}\n";
        blob.mBindings = std::move(bindings);
        blob.mFlags = flags;
        blob.mTargetMask = targets;
        mBlobs.push_back(std::make_unique<std::vector<uint8_t>>(blob.write()));
        return {static_cast<uint32_t>(mBlobs.back()->size()) << 10, hash, mBlobs.back()->data()};
    }

    ZrGpuRecordingDevice mDevice;
    rShader2 mDb;
    std::unique_ptr<sShader2> mShaders;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> mBlobs;
    uint32_t mBuffer = 0, mTexture = 0, mSampler = 0;
    uint32_t mBase = 0;
};

TEST_F(sShader2CompileTest, ACompiledShaderReflectsItsStagesAndSharesDeviceShadersByIdentity) {
    using B = ZrGpuShaderBlob::Binding;
    const auto vs = stage(ZrGpuStage::VERTEX, 0x10, {{"CBMaterial", B::CBUFFER, 1, ZrGpuShaderBlob::NO_SAMPLER}});
    const auto ps = stage(ZrGpuStage::PIXEL, 0x20,
                          {{"tAlbedo", B::TEXTURE, 3, 2}, {"CBMaterial", B::CBUFFER, 1, ZrGpuShaderBlob::NO_SAMPLER},
                           {"sLinear", B::SAMPLER, 2, ZrGpuShaderBlob::NO_SAMPLER}},
                          ZrGpuShaderBlob::FLAG_DISCARD | ZrGpuShaderBlob::FLAG_DEPTH_OUTPUT, 0x5);
    const sShader2::StageRecord none;
    const ShaderEntry* e = mShaders->createShader(0x111, 0x222, vs, none, ps, false);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->mFlags, 0x305u) << "discard, depth, targets 0 and 2";
    EXPECT_NE(e->mpShader[0], nullptr);
    EXPECT_NE(e->mpShader[1], nullptr);
    EXPECT_EQ(e->mpShader[2], nullptr) << "no geometry code, no shader";
    EXPECT_EQ(e->mStageCount[0], 0x01000001u);
    EXPECT_EQ(e->mStageCount[1], 0x01010103u) << "three words: a sampler, a texture, a buffer";
    EXPECT_EQ(e->mStageCount[2], 0u);
    // The buffer leads the object list, once; then the sampler and the texture.
    ASSERT_EQ(e->mObjectNum, 3u);
    EXPECT_EQ(e->mpObjectList[0], mBuffer);
    EXPECT_EQ(e->mpObjectList[1], mSampler);
    EXPECT_EQ(e->mpObjectList[2], mTexture);
    EXPECT_EQ(e->mConstantBufferNum, 1u);
    // Vertex word: position 0, the buffer, register 1; pixel words samplers, textures, buffers.
    EXPECT_EQ(e->mpBindings[0], 0u | mBuffer << 10 | 1u << 26);
    EXPECT_EQ(e->mpBindings[1], 1u | mSampler << 10 | 2u << 26);
    EXPECT_EQ(e->mpBindings[2], 2u | mTexture << 10 | 3u << 26);
    EXPECT_EQ(e->mpBindings[3], 0u | mBuffer << 10 | 1u << 26);
    const sShader2::ListRecord r = mShaders->getShaderListRecord(0);
    EXPECT_EQ(r.mpShader, e);
    EXPECT_EQ(r.mKind, sShader2::LIST_KIND);
    EXPECT_EQ(r.mKeyHigh, 0x222u);

    // The same programs again share their device shaders; an area shader gets its own.
    const ShaderEntry* again = mShaders->createShader(0x333, 0x444, vs, none, ps, false);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->mpShader[0], e->mpShader[0]);
    EXPECT_EQ(again->mpShader[1], e->mpShader[1]);
    EXPECT_EQ(mShaders->getDeviceCacheNum(), 2u);
    const ShaderEntry* area = mShaders->createShader(0x555, 0x666, vs, none, ps, true);
    ASSERT_NE(area, nullptr);
    EXPECT_NE(area->mpShader[0], e->mpShader[0]);
    EXPECT_EQ(mShaders->getShaderListRecord(2).mKind, sShader2::LIST_KIND | sShader2::LIST_AREA);
    EXPECT_EQ(mDevice.getLiveObjectNum(), mBase + 4u);

    // Byte code that is not a blob fails the shader.
    const uint8_t junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ZrLogCapture log;
    EXPECT_EQ(mShaders->createShader(1, 2, vs, none, {8u << 10, 0x99, junk}, false), nullptr);
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "cannot be read"));
    EXPECT_EQ(mShaders->getShaderListNum(), 3u);
}

TEST_F(sShader2CompileTest, TheDeviceCacheRefusesPastItsSizeAndSwitchingLoadingReleasesTheList) {
    const auto vs = stage(ZrGpuStage::VERTEX, 1, {});
    ZrLogCapture log;
    for (uint32_t i = 0; i < sShader2::DEVICE_CACHE_NUM; ++i) {
        sShader2::StageRecord r = vs;
        r.mHash = i + 1;
        ASSERT_NE(mShaders->getStageShader(sShader2::CACHE_VERTEX, r, false), nullptr);
    }
    sShader2::StageRecord r = vs;
    r.mHash = 0xFFFFFF;
    EXPECT_EQ(mShaders->getStageShader(sShader2::CACHE_VERTEX, r, false), nullptr);
    EXPECT_EQ(mShaders->getStageShader(sShader2::CACHE_VERTEX, r, false), nullptr);
    EXPECT_EQ(mShaders->getDeviceCacheOverflowNum(), 2u);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR).size(), 1u);
    EXPECT_EQ(mDevice.getLiveObjectNum(), mBase + sShader2::DEVICE_CACHE_NUM);

    // Compiled shaders in the list go when dynamic loading switches.
    r.mHash = 1;
    ASSERT_NE(mShaders->createShader(1, 2, r, {}, r, false), nullptr);
    mShaders->setDynamicShaderLoading(true);
    EXPECT_EQ(mShaders->getShaderListNum(), 0u);
}

} // namespace
