#include "game/main/nProgram.h"

#include "engine/app/sApp.h"
#include "engine/app/sMain.h"
#include "engine/io/ZrRegistry.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

/// Sets an environment variable (null removes it) and puts the old value back at the end.
class cProgramTestEnv {
public:
    cProgramTestEnv(const char* name, const char* value) : mName(name) {
        if (const char* old = std::getenv(name)) mOld = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~cProgramTestEnv() {
        if (mOld) {
            setenv(mName.c_str(), mOld->c_str(), 1);
        } else {
            unsetenv(mName.c_str());
        }
    }
    cProgramTestEnv(const cProgramTestEnv&) = delete;
    cProgramTestEnv& operator=(const cProgramTestEnv&) = delete;

private:
    std::string mName;
    std::optional<std::string> mOld;
};

class nProgramTest : public ZrTempDirTest {
protected:
    void SetUp() override {
        ZrTempDirTest::SetUp();
        gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, (mDir / "config.ini").string().c_str(), 0);
        sApp::setInstanceLockFolder(mDir.string().c_str());
        // The run makes the user's folders and reads "config.ini" from the configuration folder.
        mConfigHome.emplace("XDG_CONFIG_HOME", (mDir / "config").string().c_str());
        mDataHome.emplace("XDG_DATA_HOME", (mDir / "data").string().c_str());
    }
    void TearDown() override {
        sApp::setInstanceLockFolder(nullptr);
        mConfigHome.reset();
        mDataHome.reset();
        gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, "config.ini", 0);
        ZrTempDirTest::TearDown();
    }
    std::optional<cProgramTestEnv> mConfigHome;
    std::optional<cProgramTestEnv> mDataHome;
};

TEST_F(nProgramTest, AResponseFileAfterTheProgramPathStandsInFrontOfTheRest) {
    const cProgramTestEnv driver("SDL_VIDEODRIVER", "dummy");
    const std::string file = (mDir / "opts.txt").string();
    std::ofstream(file, std::ios::binary) << "-noconsole -a\n-not-this-line\n";
    const std::string program = "/opt/brannoc/brannoc";
    const std::string at = "@" + file;
    const char* argv[] = {program.c_str(), at.c_str(), "-x", nullptr};

    // The game runs until its main system exists; this thread then reads the arguments
    // and asks to quit as the game's own exit does.
    std::vector<std::string> seen;
    std::thread closer([&seen] {
        for (int i = 0; i < 20000 && !sMain::getInstance(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sMain* main = sMain::getInstance();
        if (!main) return;
        for (int32_t i = 0; i < sApp::getArgc(); ++i) seen.emplace_back(sApp::getArgv()[i]);
        main->requestQuit();
    });
    const int32_t code = nProgram::run(3, argv);
    closer.join();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{program, "-noconsole", "-a", "-x"}));
    // The user's folders were made, and the settings went to the configuration folder's
    // "config.ini"; the start directory is back.
    EXPECT_TRUE(std::filesystem::is_directory(mDir / "data" / "TARNWICK" / "KALDOVANTOR"));
    EXPECT_TRUE(std::filesystem::exists(mDir / "config" / "TARNWICK" / "KALDOVANTOR" / "config.ini"));
    EXPECT_STREQ(nProgram::getCommandLineCopy(), (at + " -x").c_str());
    EXPECT_EQ(nProgram::getRecordedStartMode(), nProgram::START_NORMAL);
}

TEST_F(nProgramTest, WithoutADisplayItSaysHowToRunWithoutOneAndFails) {
    struct Case {
        const char* videoDriver; // null: none asked for
        const char* why;
    };
    const Case cases[] = {
        {"zr-no-such-driver", "the driver asked for does not start"},
        // No driver asked for and no display to reach: the video layer would fall back to
        // a driver whose window nobody sees.
        {nullptr, "no display"},
    };
    const cProgramTestEnv display("DISPLAY", ":zr-none");
    const cProgramTestEnv wayland("WAYLAND_DISPLAY", "zr-none");
    const char* argv[] = {"brannoc", "-noconsole", nullptr};
    for (const Case& c : cases) {
        const cProgramTestEnv driver("SDL_VIDEODRIVER", c.videoDriver);
        ZrLogCapture log;
        EXPECT_EQ(nProgram::run(2, argv), 1) << c.why;
        const std::vector<std::string> lines = log.lines(ZrLog::CHANNEL_ERROR);
        ASSERT_EQ(lines.size(), 1u) << c.why;
        EXPECT_EQ(lines[0].rfind("sApp: can't open the window (", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find("xvfb-run"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("SDL_VIDEODRIVER=offscreen"), std::string::npos) << lines[0];
        EXPECT_EQ(sMain::getInstance(), nullptr);
    }
}

TEST_F(nProgramTest, ASecondCopyFailsToStartAndRaisesTheFirst) {
    const cProgramTestEnv driver("SDL_VIDEODRIVER", "dummy");
    // The first copy's lock, held here.
    ZrPlatformInstanceLock first;
    ASSERT_TRUE(first.acquire("sKaldoMain", mDir.string().c_str()));
    const char* argv[] = {"brannoc", "-noconsole", nullptr};
    EXPECT_EQ(nProgram::run(2, argv), 1);
    char windowClass[64] = {};
    EXPECT_TRUE(first.pollRaiseRequest(windowClass, sizeof(windowClass)));
    EXPECT_STREQ(windowClass, "KALDO_VANTOR");
}

} // namespace
