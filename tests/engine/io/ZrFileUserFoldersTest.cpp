// The user's folders, free space and whole-file replacement of the file layer.
#include "engine/io/ZrFile.h"

#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

/// Sets an environment variable for the life of the object, then puts back what was there.
class ZrUserFoldersEnv {
public:
    ZrUserFoldersEnv(const char* name, const char* value) : mName(name) {
        const char* old = std::getenv(name);
        mHad = old != nullptr;
        if (old) mOld = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ZrUserFoldersEnv() {
        if (mHad)
            setenv(mName, mOld.c_str(), 1);
        else
            unsetenv(mName);
    }

private:
    const char* mName;
    bool mHad = false;
    std::string mOld;
};

class ZrFileUserFoldersTest : public ZrTempDirTest {
protected:
    void TearDown() override {
        ZrFile::setFreeSpaceQuery(nullptr);
        ZrTempDirTest::TearDown();
    }
    std::string enginePath(const fs::path& host) const { return ZrFile::fromHostPath(host.c_str()); }
    std::string readHost(const fs::path& p) const {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(ZrFileUserFoldersTest, ConfigurationAndDocumentsFollowTheXdgHomes) {
    const fs::path config = mDir / "config";
    const fs::path data = mDir / "data";
    {
        ZrUserFoldersEnv c("XDG_CONFIG_HOME", config.c_str());
        ZrUserFoldersEnv d("XDG_DATA_HOME", data.c_str());
        EXPECT_EQ(std::string(ZrFile::getLocalAppDataPath()), enginePath(config));
        EXPECT_EQ(std::string(ZrFile::getDocumentsPath()), enginePath(data));
    }
    // Unset or relative variables fall back to the home folder's defaults.
    ZrUserFoldersEnv home("HOME", mDir.c_str());
    ZrUserFoldersEnv c("XDG_CONFIG_HOME", "relative/config");
    ZrUserFoldersEnv d("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(std::string(ZrFile::getLocalAppDataPath()), enginePath(mDir / ".config"));
    EXPECT_EQ(std::string(ZrFile::getDocumentsPath()), enginePath(mDir / ".local/share"));

    // A folder name longer than a path may be leaves the buffer empty.
    const std::string deep = "/" + std::string(300, 'x');
    ZrUserFoldersEnv longData("XDG_DATA_HOME", deep.c_str());
    ZrLogCapture log;
    EXPECT_STREQ(ZrFile::getDocumentsPath(), "");
}

TEST_F(ZrFileUserFoldersTest, FreeSpaceComesFromTheVolumeOrTheReplacedQuery) {
    uint64_t bytes = 0;
    int error = -1;
    ASSERT_TRUE(ZrFile::getFreeSpace(enginePath(mDir).c_str(), &bytes, &error));
    EXPECT_EQ(error, 0);
    EXPECT_GT(bytes, 0u);
    EXPECT_FALSE(ZrFile::getFreeSpace(enginePath(mDir / "missing").c_str(), &bytes, &error));
    EXPECT_EQ(error, ENOENT);

    ZrFile::setFreeSpaceQuery([](const char*, uint64_t* out, int*) {
        *out = 1234;
        return true;
    });
    ASSERT_TRUE(ZrFile::getFreeSpace(enginePath(mDir).c_str(), &bytes));
    EXPECT_EQ(bytes, 1234u);
}

TEST_F(ZrFileUserFoldersTest, ReplacingAFileLeavesTheNewOneWholeOrTheOldOne) {
    const fs::path target = mDir / "slot.bin";
    const std::string path = enginePath(target);
    ASSERT_EQ(ZrFile::replaceContents(path.c_str(), "first", 5), 0);
    EXPECT_EQ(readHost(target), "first");
    ASSERT_EQ(ZrFile::replaceContents(path.c_str(), "second!", 7, 0600), 0);
    EXPECT_EQ(readHost(target), "second!");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(mDir / "slot.bi~"));

    // The file beside cannot be made (a folder has its name): the old file stays and
    // nothing is left beside it.
    fs::create_directory(mDir / "slot.bi~");
    ZrLogCapture log;
    EXPECT_NE(ZrFile::replaceContents(path.c_str(), "third", 5), 0);
    EXPECT_EQ(readHost(target), "second!");
    EXPECT_TRUE(fs::is_directory(mDir / "slot.bi~"));

    EXPECT_EQ(ZrFile::replaceContents((path + "\\").c_str(), "x", 1), EISDIR);
    EXPECT_EQ(ZrFile::replaceContents(nullptr, "x", 1), EISDIR);
}

} // namespace
