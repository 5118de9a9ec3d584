#include "engine/app/sMain.h"
#include "engine/core/ZrAllocator.h"
#include "engine/io/ZrFile.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/io/cResource.h"
#include "engine/io/sResource.h"

#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

class sMainResourceTest : public ZrTempDirTest {
protected:
    void SetUp() override {
        ZrTempDirTest::SetUp();
        sMain::setLogicalProcessorOverride(2);
        std::filesystem::create_directories(mDir / "resource");
        mResources = std::make_unique<sResource>();
        mResources->setRootDirectory(ZrFile::fromHostPath(mDir.c_str()).c_str());
    }
    void TearDown() override {
        mResources.reset();
        sMain::setLogicalProcessorOverride(0);
        ZrTempDirTest::TearDown();
    }
    std::unique_ptr<sResource> mResources;
};

TEST_F(sMainResourceTest, LoadIniReadsTheConfigurationFromTheResourceFolder) {
    {
        sMain written;
        written.mMaxFps = 321;
        ZrMemoryStream config;
        ASSERT_TRUE(written.saveConfig(&config));
        std::ofstream(mDir / "resource" / "vini.xml", std::ios::binary).write(config.getBuffer(), config.tell());
    }
    auto main = std::make_unique<sMain>();
    main->loadIni(); // "ini.xml" is missing: nothing changes
    EXPECT_EQ(main->mMaxFps, 3000.0f);
    main->loadIni("vini.xml");
    EXPECT_EQ(main->mMaxFps, 321.0f);
}

TEST(sMainResourceAllocator, TheResourceRecordsAllocatorBecomesThreadSafe) {
    ZrRecordingAllocator a;
    ZrScopedAllocatorSlot slot(23, &a);
    const uint32_t saved = cResource::DTI.getAllocatorIndex();
    cResource::DTI.setAllocatorIndex(23);
    sMain::enableThreadSafeAllocators();
    cResource::DTI.setAllocatorIndex(saved);
    EXPECT_TRUE(a.mAttr & ZrAllocator::ATTR_THREADSAFE);
}

} // namespace
