// The shader system's packages: the conflict scan between loaded packages, common
// package slots, and "ClearShader" with the cache folder it may delete from.

#include "engine/core/ZrLog.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/ShaderEntry.h"
#include "engine/render/shader/rShaderPackage.h"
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
