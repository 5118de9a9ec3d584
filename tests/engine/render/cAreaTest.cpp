// The area base: its shader archive's name, the load step that requests the
// archive of the current shader model, and its release.

#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrFile.h"
#include "engine/io/cResource.h"
#include "engine/io/rArchive.h"
#include "engine/io/sResource.h"
#include "engine/render/cArea.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace {

class NamedArea : public cArea {
public:
    explicit NamedArea(const char* name) : mpName(name) {}
    const char* getName() override { return mpName; }
    const char* mpName;
};

TEST(cAreaTest, TheShaderArchiveNameDropsTheAreaLetterAndReplacesBrackets) {
    struct Case {
        const char* name;
        const char* archive;
    };
    const Case cases[] = {
        {"aTitle", "Title"},          {"aRoom000", "Room000"},    {"abc", "abc"},
        {"a", "a"},                   {"Title", "Title"},         {"aMenu<aTitle>", "Menu_aTitle_"},
        {"", ""},
    };
    for (const Case& c : cases) {
        NamedArea area(c.name);
        EXPECT_STREQ(area.getShaderArchiveName(), c.archive) << c.name;
    }
    // At most 255 characters; worked out once and kept.
    const std::string longName = "a" + std::string(300, 'X');
    NamedArea area(longName.c_str());
    EXPECT_EQ(std::string(area.getShaderArchiveName()), std::string(255, 'X'));
    area.mpName = "aOther";
    EXPECT_EQ(std::string(area.getShaderArchiveName()), std::string(255, 'X'));
}

TEST(cAreaTest, ThePropertiesShowTheAreaGroup) {
    NamedArea area("aTitle");
    ZrPropertyList list;
    area.createProperty(&list);
    for (const char* name : {"Area", "mInit", "mRno", "mAreaPt", "mpShaderArchive"})
        EXPECT_NE(list.find(name), nullptr) << name;
}

class cAreaLoadTest : public ZrTempDirTest {
protected:
    void SetUp() override {
        ZrTempDirTest::SetUp();
        std::filesystem::create_directories(mDir / "nativeDX10");
        mpResources = new sResource();
        mpResources->setRootDirectory(ZrFile::fromHostPath(mDir.c_str()).c_str());
    }
    void TearDown() override {
        delete mpResources;
        ZrTempDirTest::TearDown();
    }
    /// Runs load steps, one a millisecond, until one answers true (false after 10 s): the
    /// archive loads on the resource system's loader thread.
    static bool loadUntilDone(cArea& area) {
        for (int i = 0; i < 10000; ++i) {
            if (area.load()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    /// Whether the resource system still holds the archive at `path`.
    bool isLive(const char* path) {
        cResource* r = mpResources->getResource(&rArchive::DTI, path, sResource::LOAD_FIND_ONLY);
        if (r) r->release();
        return r != nullptr;
    }
    sResource* mpResources = nullptr;
};

TEST_F(cAreaLoadTest, AnAreaWithoutAnArchiveFileHasLoadedAtOnce) {
    NamedArea title("aTitle");
    EXPECT_TRUE(title.load());
    EXPECT_EQ(title.getShaderArchive(), nullptr);
}

TEST_F(cAreaLoadTest, TheArchiveOfTheShaderModelIsHeldUntilLeaveWhichReleasesItOnce) {
    // No renderer: shader model "DX101".
    zrWriteTestFile(mDir, "nativeDX10\\sa\\DX101\\Title.arc", {'A', 'R', 'C', 0, 7, 0, 0, 0});
    NamedArea title("aTitle");
    ASSERT_TRUE(loadUntilDone(title));
    ASSERT_NE(title.getShaderArchive(), nullptr);
    EXPECT_STREQ(title.getShaderArchive()->mPath, "sa\\DX101\\Title");
    EXPECT_TRUE(title.getShaderArchive()->getState() & cResource::STATE_LOADED);
    EXPECT_TRUE(title.load()) << "held and loaded: nothing more to do";
    EXPECT_TRUE(isLive("sa\\DX101\\Title"));
    ZrLogCapture log;
    title.leave();
    title.leave();
    EXPECT_EQ(title.getShaderArchive(), nullptr);
    EXPECT_FALSE(isLive("sa\\DX101\\Title"));
    EXPECT_EQ(log.text(ZrLog::CHANNEL_ERROR), "");
}

TEST_F(cAreaLoadTest, AnArchiveThatFailsToLoadEndsTheStepAndTheDestructorGivesItBack) {
    // Not an archive: the load fails and the area runs without it.
    zrWriteTestFile(mDir, "nativeDX10\\sa\\DX101\\Broken.arc", {'N', 'O', 'P', 'E', 7, 0, 0, 0});
    {
        NamedArea broken("aBroken");
        ZrLogCapture log;
        ASSERT_TRUE(loadUntilDone(broken));
        ASSERT_NE(broken.getShaderArchive(), nullptr);
        EXPECT_TRUE(broken.getShaderArchive()->getState() & cResource::STATE_FAILED);
    }
    EXPECT_FALSE(isLive("sa\\DX101\\Broken"));
}

} // namespace
